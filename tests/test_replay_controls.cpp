// SPDX-License-Identifier: MIT
// The replay controls as logic: what each key does to the clock's rate, the
// pause, a step and the jumps, and what the title says; and the game's
// clock that runs at that rate.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/local_clock.h"
#include "platform/replay_controls.h"

namespace tumbrill {
namespace {

// Each press doubles or halves the rate, so every value is a power of two that a double holds
// exactly, and EXPECT_EQ can compare them directly.
TEST(ReplayControls, SpeedsRunFromAQuarterToEightTimesAndStopAtTheEnds) {
    ReplayControls c;
    c.gameStarts(1, 2);
    EXPECT_EQ(c.rate(), 1);
    // The last value stands twice: a press at 8x must leave the rate there. The slower list does
    // the same at 0.25, and it starts from the 8x this loop ends on.
    const double faster[] = {2, 4, 8, 8};
    for (double rate : faster) {
        c.press(ReplayKey::Faster);
        EXPECT_EQ(c.rate(), rate);
    }
    const double slower[] = {4, 2, 1, 0.5, 0.25, 0.25};
    for (double rate : slower) {
        c.press(ReplayKey::Slower);
        EXPECT_EQ(c.rate(), rate);
    }
    // 75.5 s shows as 1:15, the half second dropped, and the rate 0.25 shows as a fraction.
    EXPECT_EQ(c.status(75'500'000), "game 1 of 2, 1:15, 1/4x");
}

TEST(ReplayControls, APauseStandsStillAndAStepRunsToTheEndOfOneTick) {
    ReplayControls c;
    c.gameStarts(2, 3);
    c.press(ReplayKey::Faster);
    c.press(ReplayKey::Step);  // not paused: nothing to step
    EXPECT_EQ(c.rate(), 2);
    c.press(ReplayKey::Pause);
    EXPECT_TRUE(c.paused());
    EXPECT_EQ(c.rate(), 0);
    // The title keeps the chosen 2x although rate() is 0 while paused; that kept speed is what the
    // last Pause press below returns to.
    EXPECT_EQ(c.status(0), "game 2 of 3, 0:00, 2x, paused");
    c.press(ReplayKey::Step);
    EXPECT_FALSE(c.paused());
    EXPECT_EQ(c.rate(), 1) << "a step runs at 1x";
    c.ticked();
    EXPECT_TRUE(c.paused()) << "and ends with the tick";
    c.press(ReplayKey::Pause);
    EXPECT_EQ(c.rate(), 2) << "resumed at the speed chosen";
}

TEST(ReplayControls, AJumpWhilePausedRunsToTheEndOfItsTickAndThePauseStays) {
    const ReplayKey jumps[] = {ReplayKey::Next, ReplayKey::Previous, ReplayKey::Restart};
    for (ReplayKey key : jumps) {
        // Fresh controls for each key, since the pause left by one jump would turn the next Pause
        // press into a resume.
        ReplayControls c;
        c.gameStarts(1, 2);
        c.press(ReplayKey::Faster);
        c.press(ReplayKey::Pause);
        c.press(key);
        EXPECT_FALSE(c.paused()) << "the tick runs on to where the jump is taken";
        EXPECT_EQ(c.rate(), 1);
        c.ticked();
        EXPECT_FALSE(c.paused()) << "a tick's end with the jump not yet taken";
        // Taking the jump is what brings the pause back; ticked() alone does so only for a step.
        EXPECT_NE(c.takeJump(), ReplayJump::None);
        EXPECT_TRUE(c.paused()) << "the next game starts paused";
        EXPECT_EQ(c.rate(), 0);
    }
}

TEST(ReplayControls, AJumpIsTakenOnceAndStoppingForgetsIt) {
    ReplayControls c;
    EXPECT_FALSE(c.active());
    c.gameStarts(1, 2);
    EXPECT_TRUE(c.active());
    const std::pair<ReplayKey, ReplayJump> keys[] = {
        {ReplayKey::Next, ReplayJump::Next},
        {ReplayKey::Previous, ReplayJump::Previous},
        {ReplayKey::Restart, ReplayJump::Restart},
        {ReplayKey::Stop, ReplayJump::Stop},
    };
    for (auto [key, jump] : keys) {
        c.press(key);
        EXPECT_EQ(c.takeJump(), jump);
        // Taking a jump clears it, so a second look finds nothing and one key press cannot skip
        // two games.
        EXPECT_EQ(c.takeJump(), ReplayJump::None);
    }
    // Leaves both a jump and a pause press behind, for stop() to clear.
    c.press(ReplayKey::Next);
    c.press(ReplayKey::Pause);
    c.stop();
    EXPECT_FALSE(c.active());
    EXPECT_EQ(c.takeJump(), ReplayJump::None);
    EXPECT_FALSE(c.paused());
}

// A second of real time after each control: the game's clock goes on by
// the rate the controls had over that second.
TEST(ReplayClock, RunsEachSpanAtTheRateOfThatSpan) {
    ReplayControls c;
    ReplayClock clock(c);
    // The cases share one set of controls and one clock, so each starts from the state the one
    // before it left, and their order matters.
    struct Case {
        const char* what;
        void (*act)(ReplayControls&);
        int64_t gameMicros;  // over the next real second
    };
    // Faster pressed before any replay leaves the clock at 1x for that second, but the choice is
    // kept: the replay then starts at 2x.
    const Case cases[] = {
        {"no replay yet", [](ReplayControls& r) { r.press(ReplayKey::Faster); }, 1'000'000},
        {"a replay at 2x", [](ReplayControls& r) { r.gameStarts(1, 2); }, 2'000'000},
        {"8x",
         [](ReplayControls& r) {
             r.press(ReplayKey::Faster);
             r.press(ReplayKey::Faster);
         },
         8'000'000},
        {"paused", [](ReplayControls& r) { r.press(ReplayKey::Pause); }, 0},
        {"a step", [](ReplayControls& r) { r.press(ReplayKey::Step); }, 1'000'000},
        {"its tick ended", [](ReplayControls& r) { r.ticked(); }, 0},
        {"1/4x, resumed",
         [](ReplayControls& r) {
             // Five presses go from 8x through 4, 2, 1 and 1/2 to 1/4. They are made while paused,
             // so the new speed shows only once Pause resumes.
             for (int i = 0; i < 5; ++i) r.press(ReplayKey::Slower);
             r.press(ReplayKey::Pause);
         },
         250'000},
        {"the replay over", [](ReplayControls& r) { r.stop(); }, 1'000'000},
    };
    int64_t real = 40'000'000;
    // The first reading is the baseline; only differences between readings are compared.
    int64_t game = clock.gameMicros(real);
    for (const Case& k : cases) {
        // The control acts right at the last reading, so the whole next second runs at the new
        // rate.
        k.act(c);
        real += 1'000'000;
        int64_t now = clock.gameMicros(real);
        EXPECT_EQ(now - game, k.gameMicros) << k.what;
        game = now;
    }
}

TEST(ReplayClock, GoesOnAcrossMidnightAndScalesTheWaitForItsNextStep) {
    using std::chrono::microseconds;
    ReplayControls c;
    ReplayClock clock(c);
    c.gameStarts(1, 1);
    c.press(ReplayKey::Faster);
    c.press(ReplayKey::Faster);  // 4x
    // Sets the starting point, 2 s before midnight; the value returned is not needed.
    clock.gameMicros(MICROS_PER_DAY - 2'000'000);
    EXPECT_EQ(clock.gameMicros(MICROS_PER_DAY - 1'000'000), 2'000'000) << "4 s on from 2 s before midnight";
    // 1000 game microseconds at 4x take 250 real ones, and the result is one more, so the wait
    // does not end short of the step.
    EXPECT_EQ(clock.realSpan(microseconds(1000), microseconds(250'000)), microseconds(251));
    c.press(ReplayKey::Pause);
    // At rate 0 the game's time never gets there, so the second argument comes back whole as the
    // wait.
    EXPECT_EQ(clock.realSpan(microseconds(1000), microseconds(250'000)), microseconds(250'000));
    c.stop();
    // With the replay stopped the rate is 1 again: 1000 and the one extra.
    EXPECT_EQ(clock.realSpan(microseconds(1000), microseconds(250'000)), microseconds(1001));
}

}  // namespace
}  // namespace tumbrill
