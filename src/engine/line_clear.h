// Full rows, the score and the level.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void clearFullLines(Game& game);
void checkLevelUp(Game& game);
void addScore(Game& game, int16_t points);

}  // namespace tumbrill
