// SPDX-License-Identifier: MIT
// Pixel checks on the 320 x 200 picture: areas, colour counts, the glyph
// samples of the 8 x 8 font and the text it shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/font.h"
#include "platform/machine.h"

namespace tumbrill::test {

// A rectangle of pixels, both corners included.
struct Area {
    int x1, y1, x2, y2;
    int size() const { return (x2 - x1 + 1) * (y2 - y1 + 1); }
    bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

inline uint8_t pixelAt(const VideoMemory& video, int x, int y) {
    return video.pixels[static_cast<size_t>(y * SCREEN_WIDTH + x)];
}

// Paints the whole screen, counted as a drawing operation as the game's own are.
inline void paintScreen(VideoMemory& video, uint8_t colour) {
    video.pixels.fill(colour);
    ++video.writes;
}

inline int countColour(const VideoMemory& video, const Area& area, uint8_t colour) {
    int count = 0;
    for (int y = area.y1; y <= area.y2; ++y)
        for (int x = area.x1; x <= area.x2; ++x) count += pixelAt(video, x, y) == colour;
    return count;
}

inline int countColourOutside(const VideoMemory& video, const Area& area, uint8_t colour) {
    int count = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) count += !area.contains(x, y) && pixelAt(video, x, y) == colour;
    return count;
}

// Whether pixel (col, row) of the text's sample print (8 pixels a character,
// row 0 at the top) is lit in the font; false outside the print.
inline bool sampleLit(std::string_view text, int col, int row) {
    if (col < 0 || row < 0 || row > 7 || col >= 8 * static_cast<int>(text.size())) return false;
    const uint8_t code = static_cast<uint8_t>(text[static_cast<size_t>(col / 8)]);
    return (FONT_8X8[code][static_cast<size_t>(row)] & (0x80 >> (col % 8))) != 0;
}

// The characters the 8 x 8 font shows in text cells (row, column) onwards,
// `length` of them, in the PC's character set: each cell's lit pixels (those
// not of the ground colour) matched against the glyphs from the space on;
// '?' for a cell that is none of them.
inline std::string textAt(const VideoMemory& video, int row, int column, int length, uint8_t ground) {
    std::string text;
    for (int cell = column; cell < column + length; ++cell) {
        char shown = '?';
        for (int code = ' '; code <= 0xFF; ++code) {
            bool same = true;
            for (int y = 0; y < 8 && same; ++y)
                for (int x = 0; x < 8 && same; ++x)
                    same = (pixelAt(video, cell * 8 + x, row * 8 + y) != ground) ==
                           ((FONT_8X8[static_cast<size_t>(code)][static_cast<size_t>(y)] & (0x80 >> x)) != 0);
            if (same) {
                shown = static_cast<char>(code);
                break;
            }
        }
        text += shown;
    }
    return text;
}

}  // namespace tumbrill::test
