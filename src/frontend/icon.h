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

}  // namespace tumbrill
