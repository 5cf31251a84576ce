// SPDX-License-Identifier: MIT
// The parts of the game screen that change during play.
#pragma once

#include "engine/game.h"

namespace tumbrill {

constexpr int BOARD_LEFT = 82;
constexpr int BOARD_TOP = 10;
constexpr int CELL_WIDTH = 15;
constexpr int CELL_HEIGHT = 13;
// The two colours full rows flash in before they go; the well draws cells of
// these colours flat, without the bevel of a piece's cell.
constexpr int16_t FLASH_LIT = 15;
constexpr int16_t FLASH_DARK = 0;

void drawBoard(Game& game);
void drawWellFrame(Game& game);
void drawNextPreview(Game& game);
void drawStats(Game& game);

}  // namespace tumbrill
