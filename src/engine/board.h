// SPDX-License-Identifier: MIT
// The well, the shape table and the falling piece.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void loadShapes(Game& game);
void fillBoard(Game& game, int16_t value);
void stampPiece(Game& game);
void erasePiece(Game& game);
int16_t countPieceCells(Game& game);
// Takes the falling piece out of the well, then tells whether it would fit
// with its frame at (x, y) in `rotation`: every cell inside the well and empty.
bool pieceFits(Game& game, int16_t x, int16_t y, int16_t rotation);
// Whether every one of the seven pieces would find its cells empty at (x, y).
bool spawnAreaClear(Game& game, int16_t x, int16_t y, int16_t rotation);

}  // namespace tumbrill
