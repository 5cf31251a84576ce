// SPDX-License-Identifier: MIT
// The time of day in whole timer ticks, and the one waiting routine.
#pragma once

#include "engine/game.h"

namespace tumbrill {

// Seconds since midnight, advancing in steps of 65536 / 1193180 s.
float readClock(Game& game);
void timedWait(Game& game, float seconds, int16_t skip = 0);

}  // namespace tumbrill
