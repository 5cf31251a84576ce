// SPDX-License-Identifier: MIT
#include "backends/sdl/status_line.h"

#include <algorithm>
#include <cstring>

#include "platform/font.h"

namespace tumbrill {
namespace {

constexpr int GLYPH = 8;
constexpr int STRIP_ROWS = GLYPH + 2;  // a font pixel of room above and below the letters
// The font grows a step for each this many output rows: 10 rows in a
// window of 320 x 240, 20 at 960 x 720, 30 on a screen of 1080 rows.
constexpr int ROWS_PER_SCALE = 360;

}  // namespace

WindowLayout layOutWindow(int outputWidth, int outputHeight, int logicalHeight, bool wholeMultiples, bool withLine) {
    WindowLayout layout;
    layout.scale = std::max(1, outputHeight / ROWS_PER_SCALE);
    int strip = withLine ? std::min(STRIP_ROWS * layout.scale, outputHeight / 2) : 0;
    layout.picture = fitPicture(outputWidth, outputHeight - strip, logicalHeight, wholeMultiples);
    layout.strip = {0, outputHeight - strip, outputWidth, strip};
    return layout;
}

void paintStatusLine(const std::string& line, const WindowLayout& layout, uint32_t ink, uint32_t paper,
                     std::span<uint8_t> out, int pitch) {
    const PictureArea& strip = layout.strip;
    const int scale = layout.scale;
    auto row = [&](int y) {
        return reinterpret_cast<uint32_t*>(out.data() + static_cast<size_t>(y) * static_cast<size_t>(pitch));
    };
    for (int y = 0; y < strip.height; ++y) std::fill_n(row(y), strip.width, paper);
    const int width = static_cast<int>(line.size()) * GLYPH * scale;
    const int left = std::max(0, (strip.width - width) / 2);
    const int top = std::max(0, (strip.height - GLYPH * scale) / 2);
    for (int y = 0; y < GLYPH * scale && top + y < strip.height; ++y) {
        uint32_t* target = row(top + y);
        for (int x = 0; x < width && left + x < strip.width; ++x) {
            auto glyph = static_cast<unsigned char>(line[static_cast<size_t>(x / (GLYPH * scale))]);
            uint8_t bits = FONT_8X8[glyph][static_cast<size_t>(y / scale)];
            if (bits & (0x80 >> (x / scale % GLYPH))) target[left + x] = ink;
        }
    }
}

}  // namespace tumbrill
