// SPDX-License-Identifier: MIT
// The game's icon, drawn by its own drawing code: a corner of the well with
// a falling piece over settled cells. The desktop's icon files and the
// window's icon are the same picture.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/game.h"

namespace tumbrill {

// Draws the icon's scene on the game's screen.
void drawIconScene(Game& game);

// The icon, size x size pixels of 8-bit red, green and blue, row by row,
// from the screen drawIconScene left.
std::vector<uint8_t> iconRgb(const VideoMemory& video, int size);

// The icon for launchers that cut it to a circle or a rounded square: the
// same picture, MASKABLE_INNER_SIXTEENTHS / 16 of the size across, in the
// middle of the empty well, so that every mask leaves it whole (the
// safe part is the circle of four fifths of the size).
constexpr int MASKABLE_INNER_SIXTEENTHS = 9;
std::vector<uint8_t> maskableIconRgb(const VideoMemory& video, int size);

}  // namespace tumbrill
