// SPDX-License-Identifier: MIT
// The high-score screen (the file is score_file.h).
#pragma once

#include "engine/game.h"

namespace tumbrill {

void showHighScores(Game& game, int16_t highlightRank);
void drawTileBorder(Game& game);

}  // namespace tumbrill
