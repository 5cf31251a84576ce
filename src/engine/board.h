// The well, the shape table and the falling piece.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void loadShapes(Game& game);
void fillBoard(Game& game, int16_t value);
void stampPiece(Game& game);
void erasePiece(Game& game);
int16_t countPieceCells(Game& game);
int16_t pieceFits(Game& game, int16_t x, int16_t y, int16_t rotation);
int16_t spawnAreaClear(Game& game, int16_t x, int16_t y, int16_t rotation);

}  // namespace tumbrill
