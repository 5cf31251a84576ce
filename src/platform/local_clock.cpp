// SPDX-License-Identifier: MIT
#include "platform/local_clock.h"

#include <algorithm>
#include <ctime>

namespace tumbrill {

// Reads the wall clock as microseconds since local midnight, the unit that the other functions
// turn into timer steps, waits and clock fields. A leap second, 60, counts as 59, so the result
// stays below MICROS_PER_DAY.
int64_t microsOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    int64_t whole = (local.tm_hour * 60 + local.tm_min) * 60 + std::min(local.tm_sec, 59);
    return whole * 1000000 + now.tv_nsec / 1000;
}

int64_t stepAt(int64_t micros) { return clockStepAt(micros / MICROS_PER_CENTISECOND); }

// At 0 the current step is 0 and step 1 begins at centisecond 6, so the wait is 60000.
std::chrono::microseconds untilNextStep(int64_t micros) {
    int64_t next = std::min(firstCentisecondOfStep(stepAt(micros) + 1) * MICROS_PER_CENTISECOND, MICROS_PER_DAY);
    return std::chrono::microseconds(std::max<int64_t>(next - micros, 1));
}

// The remainder of a negative number is negative, hence the added day: -1 becomes 86399999999.
int64_t intoDay(int64_t micros) { return (micros % MICROS_PER_DAY + MICROS_PER_DAY) % MICROS_PER_DAY; }

int64_t microsFromTo(int64_t from, int64_t to) { return intoDay(to - from); }

TimeOfDay timeOfDayAt(int64_t micros) {
    int64_t centis = micros / MICROS_PER_CENTISECOND;
    return TimeOfDay{static_cast<int>(centis / 360000), static_cast<int>(centis / 6000 % 60),
                     static_cast<int>(centis / 100 % 60), static_cast<int>(centis % 100)};
}

}  // namespace tumbrill
