// SPDX-License-Identifier: MIT
// The page's voice while a replay is paused: it stands still, the speaker
// is quiet, and after the pause it goes on from where it stood.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "backends/web/web_sound.h"

namespace tumbrill {
namespace {

using Clock = WebSound::Clock;
using std::chrono::milliseconds;

// A voice with a long tone, playing silently on the clock from `start` on
// (its audio node asked once, long before).
void startSilently(WebSound& sound, Clock::time_point start) {
    ASSERT_TRUE(sound.queue(Note{true, 3000, 440}));
    sound.fill(0);
    sound.catchUp(start);
}

TEST(WebSound, APausedVoiceGoesOnAsIfThePauseHadNotBeen) {
    const Clock::time_point start = Clock::now() + std::chrono::seconds(1);
    WebSound plain, paused;
    startSilently(plain, start);
    startSilently(paused, start);

    paused.catchUp(start + milliseconds(100));
    paused.pause(start + milliseconds(100));
    const uint64_t atPause = paused.ticksPlayed();
    EXPECT_GT(atPause, 0u);
    paused.catchUp(start + milliseconds(1500));
    EXPECT_EQ(paused.ticksPlayed(), atPause) << "the voice went on while paused";
    paused.resume(start + milliseconds(1900));

    // 1.8 s paused: 300 ms of playing each.
    plain.catchUp(start + milliseconds(300));
    paused.catchUp(start + milliseconds(2100));
    EXPECT_EQ(paused.ticksPlayed(), plain.ticksPlayed());
    EXPECT_EQ(paused.progress().ticksLeft, plain.progress().ticksLeft);
}

TEST(WebSound, ThePageGetsSilenceWhileTheVoiceIsPaused) {
    WebSound sound;
    ASSERT_TRUE(sound.queue(Note{true, 3000, 440}));
    const int16_t* playing = sound.fill(4800);
    EXPECT_TRUE(std::any_of(playing, playing + 4800, [](int16_t s) { return s != 0; })) << "the tone is not heard";
    const uint64_t ticks = sound.ticksPlayed();
    sound.pause(Clock::now());
    const int16_t* quiet = sound.fill(4800);
    EXPECT_TRUE(std::all_of(quiet, quiet + 4800, [](int16_t s) { return s == 0; })) << "a paused voice is heard";
    EXPECT_EQ(sound.ticksPlayed(), ticks);
    sound.resume(Clock::now());
    sound.fill(4800);
    EXPECT_GT(sound.ticksPlayed(), ticks) << "the voice did not go on";
}

}  // namespace
}  // namespace tumbrill
