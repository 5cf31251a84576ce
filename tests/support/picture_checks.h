// SPDX-License-Identifier: MIT
// Checks of whole pictures: an expected picture is built up as a layer of
// known pixels (the rest unknown) and compared with the screen.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "display/screen.h"
#include "platform/font.h"
#include "support/test_support.h"

namespace tumbrill::test {

constexpr int UNKNOWN = -1;

struct Picture {
    std::vector<int> pixels = std::vector<int>(SCREEN_WIDTH * SCREEN_HEIGHT, UNKNOWN);
    int& at(int x, int y) { return pixels[static_cast<size_t>(y * SCREEN_WIDTH + x)]; }
    int at(int x, int y) const { return pixels[static_cast<size_t>(y * SCREEN_WIDTH + x)]; }

    void fill(int x1, int y1, int x2, int y2, int colour) {
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                if (x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT) at(x, y) = colour;
            }
        }
    }
    void forget(int x1, int y1, int x2, int y2) { fill(x1, y1, x2, y2, UNKNOWN); }

    // What a magnified text leaves behind, laid over the picture, worked out
    // from the font's bitmaps and not by the game's drawing: each lit pixel
    // of a glyph (row r, column c of the text) is a shadow box at
    // (x + c * scaleX, y + r * scaleY) and a text box one pixel up and left,
    // both rounded half to even as the screen rounds points, the size of the
    // factor less a half, rounded, plus one; row by row, shadow then text.
    void text(std::string_view s, int16_t x, int16_t y, float scaleX, float scaleY, int shadowColour, int colour) {
        const int width = static_cast<int>(std::nearbyint(scaleX - 0.5f)) + 1;
        const int height = static_cast<int>(std::nearbyint(scaleY - 0.5f)) + 1;
        auto box = [&](float left, float top, int boxColour) {
            int bx = static_cast<int>(std::nearbyint(left)), by = static_cast<int>(std::nearbyint(top));
            fill(bx, by, bx + width - 1, by + height - 1, boxColour);
        };
        for (int row = 0; row < 8; ++row) {
            for (size_t i = 0; i < s.size(); ++i) {
                const uint8_t bits = FONT_8X8[static_cast<uint8_t>(s[i])][static_cast<size_t>(row)];
                for (int bit = 0; bit < 8; ++bit) {
                    if (!(bits & (0x80 >> bit))) continue;
                    const float column = static_cast<float>(8 * static_cast<int>(i) + bit);
                    box(x + column * scaleX, y + row * scaleY, shadowColour);
                    box((x - 1) + column * scaleX, (y - 1) + row * scaleY, colour);
                }
            }
        }
    }

    // Printed text: every pixel of its cells, as printAt leaves them.
    void print(int row, int column, std::string_view s, int colour) {
        Machine alone;
        printAt(alone.game, row, column, s, colour, false);
        fill(8 * (column - 1), 8 * (row - 1), 8 * (column - 1 + static_cast<int>(s.size())) - 1, 8 * row - 1, 0);
        for (int y = 8 * (row - 1); y < 8 * row; ++y) {
            for (int x = 8 * (column - 1); x < 8 * (column - 1 + static_cast<int>(s.size())) && x < SCREEN_WIDTH; ++x) {
                at(x, y) = alone.platform.video.pixels[static_cast<size_t>(y * SCREEN_WIDTH + x)];
            }
        }
    }
};

// A copy of a picture that failed its comparison, kept out of the test's
// scratch folder (in the build's tests/failed-pictures/, named after the
// test): its path, for the failure's message.
std::filesystem::path keepFailedPicture(const std::filesystem::path& actual);
// The screen as a picture file there, for a screen that failed.
std::filesystem::path keepFailedScreen(const VideoMemory& shown);

// Two indexed picture files compared pixel for pixel and colour register
// for colour register; a failure names how many pixels differ, the first
// with both its colours, and where the actual picture was kept.
::testing::AssertionResult samePictureFile(const std::filesystem::path& expected, const std::filesystem::path& actual);

// Every known pixel of the expected picture against a screen of 320 x 200
// colour indices; names the first few that differ.
template <typename Pixels>
::testing::AssertionResult screenMatches(const Pixels& screen, const Picture& expected) {
    std::ostringstream differences;
    int count = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            int want = expected.at(x, y);
            int got = screen[static_cast<size_t>(y * SCREEN_WIDTH + x)];
            if (want == UNKNOWN || want == got) continue;
            if (count++ < 8) differences << " (" << x << ", " << y << ") is " << got << " not " << want << ";";
        }
    }
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " pixels differ:" << differences.str();
}

// The same against the screen itself; a failure also names the file where
// the screen was kept.
inline ::testing::AssertionResult screenMatches(const VideoMemory& shown, const Picture& expected) {
    ::testing::AssertionResult result = screenMatches(shown.pixels, expected);
    if (!result) result << " (the screen is kept in " << keepFailedScreen(shown).string() << ")";
    return result;
}

}  // namespace tumbrill::test
