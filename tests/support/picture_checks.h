// SPDX-License-Identifier: MIT
// Checks of whole pictures: an expected picture is built up as a layer of
// known pixels (the rest unknown) and compared with the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "display/big_text.h"
#include "display/screen.h"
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

    // What a magnified text leaves behind, laid over the picture: the text
    // drawn alone on a black screen in two marker colours tells which pixels
    // end in the shadow colour and which in the text colour.
    void text(std::string_view s, int16_t x, int16_t y, float scaleX, float scaleY, int shadowColour, int colour) {
        Machine alone;
        drawBigText(alone.game, s, x, y, scaleX, scaleY, 1, 2);
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint8_t v = alone.platform.video.pixels[i];
            if (v == 1) pixels[i] = shadowColour;
            if (v == 2) pixels[i] = colour;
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

}  // namespace tumbrill::test
