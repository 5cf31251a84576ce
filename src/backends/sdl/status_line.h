// SPDX-License-Identifier: MIT
// The line that tells how a replay stands ("game 1 of 2, 0:12, 4x,
// paused"), in a strip of the window below the picture, in the game's own
// 8 x 8 font. The picture makes room for the strip while there is a line
// to show, in a window and in fullscreen alike, so the line is never drawn
// over the game: screenshots and videos, which are the picture's, never
// hold it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/sharp_scaler.h"

namespace tumbrill {

// The grey of the letters (of 255), the game's own light grey.
inline constexpr uint8_t LINE_INK = 0xAA;

struct WindowLayout {
    PictureArea picture;
    PictureArea strip;  // the status line's, the window's whole width; no height without a line
    int scale = 1;      // output pixels to a pixel of the font
};

// Where the picture and the line go in an output of that size; without a
// line the picture is where fitPicture puts it.
WindowLayout layOutWindow(int outputWidth, int outputHeight, int logicalHeight, bool wholeMultiples, bool withLine);

// The strip painted: `ink` letters on `paper`, centred, cut where the strip
// ends. `out` starts at the strip's top-left pixel, `pitch` bytes a row, 32
// bits a pixel.
void paintStatusLine(const std::string& line, const WindowLayout& layout, uint32_t ink, uint32_t paper,
                     std::span<uint8_t> out, int pitch);

}  // namespace tumbrill
