// The parts of the game screen that change during play.
#pragma once

#include "engine/game.h"

namespace tumbrill {

constexpr int BOARD_LEFT = 82;
constexpr int BOARD_TOP = 10;
constexpr int CELL_WIDTH = 15;
constexpr int CELL_HEIGHT = 13;

void drawBoard(Game& game);
void drawWellFrame(Game& game);
void drawNextPreview(Game& game);
void drawStats(Game& game);

}  // namespace tumbrill
