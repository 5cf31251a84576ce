// SPDX-License-Identifier: MIT
// The real time of day, for the back ends that run on the machine's clock
// (the window, the browser): read, stepped as the PC's timer steps it, and
// told as hours, minutes, seconds and hundredths.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/machine.h"

namespace tumbrill {

constexpr int64_t MICROS_PER_CENTISECOND = 10000;
constexpr int64_t MICROS_PER_DAY = CENTISECONDS_PER_DAY * MICROS_PER_CENTISECOND;

// The local time of day in microseconds since midnight.
int64_t microsOfDay();
// The time-of-day tick that is current `micros` after midnight.
int64_t stepAt(int64_t micros);
// Time from `micros` until the clock's next step (or midnight); at least 1 µs.
std::chrono::microseconds untilNextStep(int64_t micros);
// `micros` as a time of day: whole days before or after taken away.
int64_t intoDay(int64_t micros);
// The time from the time of day `from` on to `to`, across midnight.
int64_t microsFromTo(int64_t from, int64_t to);
// `micros` after midnight as the clock tells it.
TimeOfDay timeOfDayAt(int64_t micros);

}  // namespace tumbrill
