// SPDX-License-Identifier: MIT
// Full rows, the score and the level.
#pragma once

#include "engine/game.h"

namespace tumbrill {

// Every ten cleared lines the level rises and the drop delay shortens by one
// tick, until it reaches three ticks.
constexpr int16_t LINES_PER_LEVEL = 10;
constexpr int16_t FASTEST_DROP_DELAY = 3;
// The score stops here.
constexpr int32_t SCORE_CEILING = 999999;

// The drop delay, in ticks, of a game started at `level`.
constexpr int16_t dropDelayFor(int16_t level) { return static_cast<int16_t>(15 - level); }

void clearFullLines(Game& game);
void checkLevelUp(Game& game);
void addScore(Game& game, int16_t points);

}  // namespace tumbrill
