// The high-score table, its file and its screen.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void loadHighScores(Game& game);
void saveHighScores(Game& game);
void showHighScores(Game& game, int16_t highlightRank);
void drawTileBorder(Game& game);

}  // namespace tumbrill
