// SPDX-License-Identifier: MIT
// The time of day in whole timer ticks, and the one waiting routine.
#pragma once

#include <cstdint>

#include "engine/game.h"

namespace tumbrill {

// Seconds since midnight, advancing in steps of 65536 / 1193180 s.
float readClock(Game& game);

// The time-of-day steps of a day, and what the clock reads in step `step`
// (0 from midnight).
constexpr int64_t CLOCK_STEPS_PER_DAY = clockStepAt(CENTISECONDS_PER_DAY - 1) + 1;
float clockReadingAt(int64_t step);

// The bits of a reading, which the random generator is seeded from, and
// whether a bit pattern is one that some reading of the clock has.
uint32_t bitsOfReading(float reading);
bool isClockReadingBits(uint32_t bits);
void timedWait(Game& game, float seconds, int16_t skip = 0);

}  // namespace tumbrill
