// SPDX-License-Identifier: MIT
// The CRT look in software, against stored pixels of each kind of row: the
// middle of a game row, the rows towards its edges, the meeting of two rows.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/crt_look.h"
#include "platform/sharp_scaler.h"

namespace tumbrill {
namespace {

constexpr int WIDTH = 8;

// An area of one colour, 3 bytes a pixel, with the look put on every row.
std::vector<uint8_t> lookedAt(int height, std::array<uint8_t, 3> colour, int bytesPerPixel = 3) {
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH * height * bytesPerPixel), 0x77);
    for (size_t at = 0; at < pixels.size(); at += static_cast<size_t>(bytesPerPixel))
        for (int c = 0; c < 3; ++c) pixels[at + static_cast<size_t>(c)] = colour[static_cast<size_t>(c)];
    CrtLook(WIDTH, height).apply(pixels.data(), WIDTH * bytesPerPixel, bytesPerPixel, 0, height - 1);
    return pixels;
}

// At 1600 x 1200 each game row is six output rows: the stored colour of
// each of them over a plain orange, the same in every game row.
TEST(CrtLook, EachRowOfAGameRowAsStored) {
    const std::vector<uint8_t> out = lookedAt(1200, {200, 100, 50});
    const std::array<std::array<int, 3>, 6> stored = {
        {{154, 77, 38}, {204, 102, 51}, {228, 114, 57}, {228, 114, 57}, {204, 102, 51}, {154, 77, 38}}};
    for (int gameRow : {0, 1, 99, 199}) {
        for (int k = 0; k < 6; ++k) {
            const int y = gameRow * 6 + k;
            for (int x : {0, 3, WIDTH - 1})
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(out[static_cast<size_t>((y * WIDTH + x) * 3 + c)],
                              stored[static_cast<size_t>(k)][static_cast<size_t>(c)])
                        << "row " << y << " column " << x << " channel " << c;
        }
    }
}

// A picture too low for scanlines (fewer than two output rows a game row)
// only glows: every row alike. White stays white, black black; the fourth
// byte of a pixel is left as it was.
TEST(CrtLook, WithoutRoomForScanlinesOnlyTheGlowAndTheColoursEnds) {
    const std::vector<uint8_t> low = lookedAt(300, {100, 100, 100}, 4);
    for (int y = 0; y < 300; ++y) {
        ASSERT_EQ(low[static_cast<size_t>(y * WIDTH * 4)], 115) << "row " << y;
        ASSERT_EQ(low[static_cast<size_t>(y * WIDTH * 4 + 3)], 0x77) << "row " << y;
    }
    EXPECT_EQ(lookedAt(1200, {255, 255, 255})[3 * 3 * WIDTH], 255);
    EXPECT_EQ(lookedAt(1200, {0, 0, 0})[3 * 3 * WIDTH], 0);
}

// A lit column glows into the dark ones beside it, and no further.
TEST(CrtLook, ALitColumnGlowsIntoItsNeighbours) {
    std::vector<uint8_t> row(WIDTH * 3, 0);
    for (int c = 0; c < 3; ++c) row[4 * 3 + c] = 240;
    std::vector<uint8_t> tall(row.size() * 400);
    for (int y = 0; y < 400; ++y)
        std::copy(row.begin(), row.end(), tall.begin() + y * static_cast<ptrdiff_t>(row.size()));
    CrtLook look(WIDTH, 400);
    look.apply(tall.data(), WIDTH * 3, 3, 0, 399);
    const int middle = 0;  // row 0 is at the edge of game row 0 (2 rows a game row)
    EXPECT_EQ(tall[static_cast<size_t>(middle * WIDTH * 3 + 2 * 3)], 0);
    EXPECT_GT(tall[static_cast<size_t>(middle * WIDTH * 3 + 3 * 3)], 0);
    EXPECT_GT(tall[static_cast<size_t>(middle * WIDTH * 3 + 5 * 3)], 0);
    EXPECT_EQ(tall[static_cast<size_t>(middle * WIDTH * 3 + 6 * 3)], 0);
}

// Only the rows asked for take the look.
TEST(CrtLook, OnlyTheRowsAskedFor) {
    std::vector<uint8_t> pixels(static_cast<size_t>(WIDTH * 1200 * 3), 200);
    const std::vector<uint8_t> before = pixels;
    CrtLook(WIDTH, 1200).apply(pixels.data(), WIDTH * 3, 3, 6, 11);
    for (int y = 0; y < 1200; ++y) {
        const bool changed = !std::equal(pixels.begin() + y * WIDTH * 3, pixels.begin() + (y + 1) * WIDTH * 3,
                                         before.begin() + y * WIDTH * 3);
        ASSERT_EQ(changed, y >= 6 && y <= 11) << "row " << y;
    }
}

}  // namespace
}  // namespace tumbrill
