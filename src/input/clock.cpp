// SPDX-License-Identifier: MIT
#include "input/clock.h"

#include "engine/trace.h"
#include "input/keyboard.h"

namespace tumbrill {
namespace {

// Clock steps from one reading to a later one, across midnight too, where
// the time of day starts again from step 0.
int64_t stepsBetween(int64_t first, int64_t last) {
    constexpr int64_t STEPS_PER_DAY = clockStepAt(CENTISECONDS_PER_DAY - 1) + 1;
    return last >= first ? last - first : last + STEPS_PER_DAY - first;
}

}  // namespace

float readClock(Game& game) {
    TimeOfDay t = game.platform.timeOfDay();
    int64_t centiseconds = ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
    // The BIOS counts the time of day in timer ticks and turns the tick
    // count into hundredths, so the reading only moves once a tick.
    game.clockStep = clockStepAt(centiseconds);
    int64_t stepped = game.clockStep * CLOCK_STEP_DIVIDER * 100 / PIT_HZ;
    return static_cast<float>(stepped / 100) + static_cast<float>(stepped % 100) / 100.0f;
}

void timedWait(Game& game, float seconds, int16_t skip) {
    GameState& s = game.state;
    if (skip <= s.delayCallCount) {
        float start = readClock(game);
        int64_t firstStep = game.clockStep;
        WaitingLoop waiting(game.platform);
        do {
            drainKeyBuffer(game);
            if (readClock(game) - start < 0) start = readClock(game);
        } while (readClock(game) - start < seconds);
        s.delayCallCount = 0;
        traceWait(game, seconds, stepsBetween(firstStep, game.clockStep));
    }
    if (skip > 0) s.delayCallCount = static_cast<int16_t>(s.delayCallCount + 1);
}

}  // namespace tumbrill
