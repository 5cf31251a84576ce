// SPDX-License-Identifier: MIT
#include "input/clock.h"

#include <algorithm>
#include <cstring>

#include "engine/trace.h"
#include "input/keyboard.h"

namespace tumbrill {
namespace {

// Clock steps from one reading to a later one, across midnight too, where
// the time of day starts again from step 0.
int64_t stepsBetween(int64_t first, int64_t last) {
    return last >= first ? last - first : last + CLOCK_STEPS_PER_DAY - first;
}

}  // namespace

float readClock(Game& game) {
    TimeOfDay t = game.machine.timeOfDay();
    int64_t centiseconds = ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
    game.clockStep = clockStepAt(centiseconds);
    return clockReadingAt(game.clockStep);
}

// The BIOS counts the time of day in timer ticks and turns the tick count
// into hundredths, so the reading only moves once a tick.
float clockReadingAt(int64_t step) {
    int64_t stepped = step * CLOCK_STEP_DIVIDER * 100 / PIT_HZ;
    return static_cast<float>(stepped / 100) + static_cast<float>(stepped % 100) / 100.0f;
}

uint32_t bitsOfReading(float reading) {
    // Older standard libraries (the browser build's) lack std::bit_cast.
    uint32_t bits = 0;
    std::memcpy(&bits, &reading, sizeof bits);
    return bits;
}

// A reading lies within a step or so of its value in steps, so the few steps
// around that are the only ones that can give it.
bool isClockReadingBits(uint32_t bits) {
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!(value >= 0.0f && value < 86400.0f)) return false;
    auto near = static_cast<int64_t>(static_cast<double>(value) * PIT_HZ / CLOCK_STEP_DIVIDER);
    for (int64_t step = std::max<int64_t>(near - 2, 0); step <= std::min(near + 2, CLOCK_STEPS_PER_DAY - 1); ++step)
        if (bitsOfReading(clockReadingAt(step)) == bits) return true;
    return false;
}

void timedWait(Game& game, float seconds, int16_t skip) {
    if (game.unseen) return;
    GameState& s = game.state;
    if (skip <= s.delayCallCount) {
        float start = readClock(game);
        int64_t firstStep = game.clockStep;
        WaitingLoop waiting(game.machine);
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
