// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "input/clock.h"
#include "input/keyboard.h"
#include "support/test_support.h"
#include "support/trace_reader.h"

namespace tumbrill {
namespace {

using test::Machine;

constexpr double STEP_SECONDS = test::CLOCK_STEP;

int64_t centiseconds(int h, int m, int s, int cc) { return ((h * 60 + m) * 60 + s) * 100 + cc; }

TEST(Clock, AdvancesInWholeTimerTicks) {
    Machine m;
    float first = readClock(m.game);
    std::vector<float> readings{first};
    while (readings.size() < 40) {
        float now = readClock(m.game);
        if (now != readings.back()) readings.push_back(now);
    }
    for (size_t i = 1; i < readings.size(); ++i) {
        int hundredths = static_cast<int>(std::lround((readings[i] - readings[i - 1]) * 100));
        EXPECT_TRUE(hundredths == 5 || hundredths == 6) << "step " << i << ": " << hundredths;
    }
    // 39 steps of 54.9 ms in virtual time, give or take the last one.
    double elapsed = m.platform.virtualMicros() / 1e6;
    EXPECT_NEAR(elapsed, 39 * STEP_SECONDS, STEP_SECONDS);
}

// The seeds the game can have are exactly the bit patterns of the clock's
// readings: every step's reading is one, and of all other patterns none,
// tried on the neighbours of every reading and on random patterns against
// the whole set of readings.
TEST(Clock, TheReadingBitPatternsAreExactlyThoseOfTheDaysSteps) {
    std::vector<uint32_t> readings;
    for (int64_t step = 0; step < CLOCK_STEPS_PER_DAY; ++step) readings.push_back(bitsOfReading(clockReadingAt(step)));
    EXPECT_EQ(readings.size(), 1573040u);
    EXPECT_TRUE(std::ranges::is_sorted(readings)) << "readings rise through the day";
    EXPECT_EQ(std::ranges::adjacent_find(readings), readings.end()) << "no two steps read the same";
    auto isReading = [&](uint32_t bits) { return std::ranges::binary_search(readings, bits); };
    int wrong = 0;
    for (uint32_t bits : readings) {
        for (uint32_t candidate : {bits, bits - 1, bits + 1, bits ^ 0x80000000u}) {
            if (isClockReadingBits(candidate) != isReading(candidate) && ++wrong <= 5)
                ADD_FAILURE() << "bits " << candidate << ": " << isClockReadingBits(candidate);
        }
    }
    std::mt19937 random(437);
    for (int i = 0; i < 1000000; ++i) {
        uint32_t bits = static_cast<uint32_t>(random());
        if (isClockReadingBits(bits) != isReading(bits) && ++wrong <= 10) ADD_FAILURE() << "bits " << bits;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(isClockReadingBits(5));
    Machine m("", centiseconds(23, 59, 59, 99));
    EXPECT_TRUE(isClockReadingBits(bitsOfReading(readClock(m.game))));
}

// Whether each call of timedWait(0.01, skip) waited, from a fresh counter.
std::vector<bool> waitPattern(Machine& m, std::vector<int16_t> skips) {
    std::vector<bool> waited;
    for (int16_t skip : skips) {
        int64_t before = m.platform.virtualMicros();
        timedWait(m.game, skip == 99 ? 0.1f : 0.01f, skip == 99 ? 0 : skip);
        waited.push_back(m.platform.virtualMicros() - before > 10000);
    }
    return waited;
}

TEST(TimedWait, SkipModes) {
    struct Case {
        const char* what;
        std::vector<int16_t> skips;  // 99: a plain 0.1 s wait between them
        std::vector<bool> waited;
    };
    const Case cases[] = {
        {"plain", {0, 0, 0}, {true, true, true}},
        {"negative is plain", {-3, -3}, {true, true}},
        {"every first call passes", {1, 1, 1, 1}, {false, true, true, true}},
        {"skip 2", {2, 2, 2, 2, 2, 2, 2}, {false, false, true, false, true, false, true}},
        {"a plain wait restarts the count", {2, 2, 2, 99, 2, 2, 2}, {false, false, true, true, false, false, true}},
    };
    for (const Case& c : cases) {
        Machine m;
        EXPECT_EQ(waitPattern(m, c.skips), c.waited) << c.what;
    }
}

TEST(TimedWait, ZeroSecondsEmptiesTheBufferOnceAndLeavesTheCountAtZero) {
    Machine m("at 0 type \"abc\"\n");
    while (m.platform.virtualMicros() < 200000) m.platform.readPort();
    m.game.state.delayCallCount = 7;
    timedWait(m.game, 0, 0);
    EXPECT_EQ(readKey(m.game), "");
    EXPECT_EQ(m.game.state.delayCallCount, 0);
}

TEST(TimedWait, ShortWaitsEndAtTheNextClockStep) {
    Machine m;
    timedWait(m.game, 0.01f);  // brings us to a step boundary
    for (int i = 0; i < 20; ++i) {
        int64_t before = m.platform.virtualMicros();
        timedWait(m.game, 0.01f);
        EXPECT_NEAR((m.platform.virtualMicros() - before) / 1e6, STEP_SECONDS, 0.011);
    }
    int64_t before = m.platform.virtualMicros();
    timedWait(m.game, 0.2f);  // four steps reach 0.2 s
    EXPECT_NEAR((m.platform.virtualMicros() - before) / 1e6, 4 * STEP_SECONDS, 0.011);
}

TEST(TimedWait, AWaitAcrossMidnightLastsItsFullLengthAfterMidnight) {
    Machine m("", centiseconds(23, 59, 59, 95));
    timedWait(m.game, 0.5f);
    double afterMidnight = m.platform.virtualMicros() / 1e6 - 0.05;
    EXPECT_GE(afterMidnight, 0.5 - STEP_SECONDS);
    EXPECT_LT(afterMidnight, 0.5 + 2 * STEP_SECONDS);
    EXPECT_LT(readClock(m.game), 1.0f);
}

// The trace counts the clock steps a wait took on the clock that runs on
// through midnight, where the time of day starts again from step 0.
TEST(TimedWait, TheTraceCountsTheStepsOfAWaitAcrossMidnight) {
    struct Case {
        int64_t start;
        float seconds;
    };
    for (const Case& c : {Case{centiseconds(12, 0, 0, 0), 0.5f}, Case{centiseconds(23, 59, 59, 95), 0.1f},
                          Case{centiseconds(23, 59, 59, 90), 0.5f}, Case{centiseconds(23, 59, 59, 99), 2.0f}}) {
        Machine m("", c.start);
        test::TraceCapture trace(m.game);
        timedWait(m.game, c.seconds);
        int64_t elapsed = clockStepAt(c.start + m.platform.virtualMicros() / 10000) - clockStepAt(c.start);
        std::vector<test::TraceEvent> events = trace.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].event, "wait");
        EXPECT_EQ(events[0]["steps"], elapsed) << "from " << c.start << " for " << c.seconds << " s";
        EXPECT_GT(events[0]["steps"], 0);
    }
}

}  // namespace
}  // namespace tumbrill
