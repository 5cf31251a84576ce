// SPDX-License-Identifier: MIT
// Magnified text with a drop shadow, sampled from the 8 x 8 font.
#pragma once

#include <string_view>

#include "engine/game.h"

namespace tumbrill {

void drawBigText(Game& game, std::string_view text, int16_t x, int16_t y, float scaleX, float scaleY, int shadowColour,
                 int colour);

}  // namespace tumbrill
