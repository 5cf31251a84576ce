// SPDX-License-Identifier: MIT
// The page's voice while a replay is paused: it stands still, the speaker
// is quiet, and after the pause it goes on from where it stood. A note that
// wakes the page's resting sound waits for it.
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

// The page's sound rested (its node asked for nothing for long); a note
// wakes it, and the voice waits for the node to ask again, so that the note
// is heard from its start. A node that does not come back in time leaves the
// voice playing silently, at the game's pace.
TEST(WebSound, ANoteThatWakesTheRestingSoundWaitsForIt) {
    const Clock::time_point start = Clock::now() + std::chrono::seconds(1);
    for (bool comesBack : {true, false}) {
        WebSound sound;
        sound.fill(0);
        sound.catchUp(start);  // long after the node last asked
        ASSERT_TRUE(sound.queue(Note{true, 30, 440}));
        sound.awaitAudio(start);
        sound.catchUp(start + milliseconds(100));
        EXPECT_EQ(sound.ticksPlayed(), 0u) << "the note played on before the sound woke";
        if (comesBack) {
            // As from a node that never rested.
            WebSound awake;
            ASSERT_TRUE(awake.queue(Note{true, 30, 440}));
            const int16_t* expected = awake.fill(4800);
            const int16_t* samples = sound.fill(4800);
            EXPECT_TRUE(std::equal(samples, samples + 4800, expected)) << "the note's start is not heard";
            EXPECT_EQ(sound.progress().ticksLeft, awake.progress().ticksLeft);
        } else {
            sound.catchUp(start + milliseconds(400));
            sound.catchUp(start + std::chrono::seconds(3));
            EXPECT_EQ(sound.progress().ticksLeft, 0u) << "the note never played silently";
        }
    }
}

}  // namespace
}  // namespace tumbrill
