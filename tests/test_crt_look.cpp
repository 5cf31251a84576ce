// SPDX-License-Identifier: MIT
// The CRT look in software, against stored pixels of each kind of row: the
// middle of a game row, the rows towards its edges, the meeting of two rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <sstream>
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

// The look put on by the scaler as it writes the rows gives the same bytes
// as the look put over the scaler's picture afterwards: random pictures,
// colours (their fourth byte too) and changed rows, at window sizes with
// and without room for scanlines, odd ones, and with a pitch wider than
// the area.
TEST(CrtLook, PutOnAsTheRowsAreWrittenAsOverThePicture) {
    struct Size {
        int width, height;
        bool wholeMultiples;
    };
    const std::array<Size, 10> sizes = {{{1920, 1080, false},
                                         {1600, 1200, false},
                                         {1600, 1200, true},
                                         {1021, 767, false},
                                         {1366, 768, true},
                                         {641, 401, false},
                                         {500, 300, false},
                                         {320, 200, false},
                                         {7, 5, false},
                                         {1, 1, false}}};
    for (const Size& size : sizes) {
        for (unsigned seed = 1; seed <= 2; ++seed) {
            std::mt19937 random(seed);
            SharpScaler plain(size.width, size.height, 240, size.wholeMultiples);
            SharpScaler fused(size.width, size.height, 240, size.wholeMultiples);
            const PictureArea area = plain.area();
            CrtLook look(area.width, area.height);
            const int pitch = area.width * 4 + static_cast<int>(seed % 2) * 12;
            std::vector<uint8_t> expected(static_cast<size_t>(pitch) * static_cast<size_t>(area.height));
            for (size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<uint8_t>(i * 131 + seed);
            std::vector<uint8_t> got = expected;
            std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels;
            for (uint8_t& p : pixels) p = static_cast<uint8_t>(random() % PALETTE_SIZE);
            std::array<uint32_t, PALETTE_SIZE> colours;
            for (uint32_t& c : colours) c = static_cast<uint32_t>(random());
            for (int frame = 0; frame < 4; ++frame) {
                std::array<bool, SCREEN_HEIGHT> changed{};
                for (int y = 0; y < SCREEN_HEIGHT; ++y) {
                    changed[y] = frame == 0 || random() % 5 == 0;
                    if (frame > 0 && changed[y])
                        for (int x = 0; x < SCREEN_WIDTH; ++x)
                            if (random() % 3 == 0) pixels[y * SCREEN_WIDTH + x] = static_cast<uint8_t>(random());
                }
                std::ostringstream which;
                which << size.width << " x " << size.height << (size.wholeMultiples ? " in whole multiples" : "")
                      << ", seed " << seed << ", frame " << frame;
                const std::vector<RowSpan> spans = plain.paint(pixels, colours, changed, expected, pitch);
                for (const RowSpan& span : spans) look.apply(expected.data(), pitch, 4, span.first, span.last);
                const std::vector<RowSpan>& fusedSpans = fused.paint(pixels, colours, changed, got, pitch, &look);
                ASSERT_EQ(fusedSpans.size(), spans.size()) << which.str();
                const auto at =
                    static_cast<size_t>(std::mismatch(got.begin(), got.end(), expected.begin()).first - got.begin());
                ASSERT_EQ(at, got.size()) << which.str() << ": row " << at / static_cast<size_t>(pitch) << ", byte "
                                          << at % static_cast<size_t>(pitch);
            }
        }
    }
}

}  // namespace
}  // namespace tumbrill
