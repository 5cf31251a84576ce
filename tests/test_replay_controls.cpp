// SPDX-License-Identifier: MIT
// The window's replay controls as logic: what each key does to the clock's
// rate, the pause, a step and the jumps, and what the title says.
#include <gtest/gtest.h>

#include "platform/replay_controls.h"

namespace tumbrill {
namespace {

TEST(ReplayControls, SpeedsRunFromAQuarterToEightTimesAndStopAtTheEnds) {
    ReplayControls c;
    c.gameStarts(1, 2);
    EXPECT_EQ(c.rate(), 1);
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
    EXPECT_EQ(c.status(0), "game 2 of 3, 0:00, 2x, paused");
    c.press(ReplayKey::Step);
    EXPECT_FALSE(c.paused());
    EXPECT_EQ(c.rate(), 1) << "a step runs at 1x";
    c.ticked();
    EXPECT_TRUE(c.paused()) << "and ends with the tick";
    c.press(ReplayKey::Pause);
    EXPECT_EQ(c.rate(), 2) << "resumed at the speed chosen";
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
    };
    for (auto [key, jump] : keys) {
        c.press(key);
        EXPECT_EQ(c.takeJump(), jump);
        EXPECT_EQ(c.takeJump(), ReplayJump::None);
    }
    c.press(ReplayKey::Next);
    c.press(ReplayKey::Pause);
    c.stop();
    EXPECT_FALSE(c.active());
    EXPECT_EQ(c.takeJump(), ReplayJump::None);
    EXPECT_FALSE(c.paused());
}

}  // namespace
}  // namespace tumbrill
