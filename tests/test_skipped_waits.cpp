// SPDX-License-Identifier: MIT
// The headless clock skips the polls of a wait that could only repeat what
// the wait already saw. Every wait of the game must end at the same virtual
// time, on the same clock step, with the same key, as when every poll is
// made 20 us after the last.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "backends/headless/script.h"
#include "display/music.h"
#include "engine/game.h"
#include "input/clock.h"
#include "input/keyboard.h"
#include "platform/machine.h"

namespace tumbrill {
namespace {

// Keys at awkward moments: within clock steps, on a wait's last turn, while
// a cue plays.
const std::string KEYS =
    "at 0.3333 down Left\n"
    "at 0.4567 up Left\n"
    "at 1.2345 type \"ab\"\n"
    "at 2.0001 down Down\n"
    "at 3.5 up Down\n"
    "at 5.4321 tap Z\n";

struct WaitLog {
    std::vector<std::string> log;  // one line after each wait
    int64_t endMicros = 0;
    int64_t musicMicros = -1;  // when the music wait began
};

// Runs the game's waits one after the other, as the menu, a game and the
// prompts use them, and notes where each one ended.
struct Case {
    const char* name;
    int64_t startCentiseconds = 12 * 360000;
    int64_t maxMicros = -1;
    std::string moreScript = "";
    bool responsive = false;
};

WaitLog runWaits(bool skipWaits, const Case& c) {
    HeadlessOptions options;
    options.script = parseScript(KEYS + c.moreScript, "keys");
    options.startCentiseconds = c.startCentiseconds;
    options.maxMicros = c.maxMicros;
    options.responsive = c.responsive;
    options.skipWaits = skipWaits;
    HeadlessPlatform platform(options);
    Game game(platform);
    WaitLog run;
    auto note = [&](const std::string& what) {
        run.log.push_back(what + " at " + std::to_string(platform.virtualMicros()) + " us, step " +
                          std::to_string(game.clockStep) + ", ticks " + std::to_string(platform.ticksPlayed()));
    };
    try {
        for (float seconds : {0.01f, 0.01f, 0.01f, 0.2f}) {
            timedWait(game, seconds);
            note("wait");
        }
        waitForKeyRelease(game);
        note("release");
        note("key " + waitForKey(game));
        note("key " + waitForKey(game));
        playMusic(game, TUNE_ROTATE);
        timedWait(game, 1.0f);
        note("wait under a cue");
        playMusic(game, TUNE_LAND);
        note("cue");
        for (int i = 0; i < 4; ++i) {
            timedWait(game, 0.01f, 2);
            note("every other wait");
        }
        waitForKeyRelease(game);
        note("release");
        timedWait(game, 0.5f);
        note("key " + waitForKey(game));
        // The menu's pace: a wait of a clock step, over and over.
        for (int i = 0; i < 60; ++i) {
            timedWait(game, 0.01f);
            note("short wait");
        }
        // A music wait: a long note queued, and a loop that watches the
        // voice and the clock until the note has sounded, noting each tick
        // of the voice when it sees it.
        run.musicMicros = platform.virtualMicros();
        platform.queueNote(Note{true, 120, 440});
        WaitingLoop waiting(platform);
        for (uint32_t seen = UINT32_MAX;;) {
            const uint32_t left = platform.voiceProgress().ticksLeft;
            if (left != seen) note("ticks left " + std::to_string(seen = left));
            if (left == 0) break;
            platform.timeOfDay();
            platform.timeOfDay();
        }
    } catch (const RunTimeExceeded&) {
        note("out of time");
    }
    run.endMicros = platform.virtualMicros();
    return run;
}

// Script events that do nothing to the game (state dumps, with no writer
// here) a few polls before the clock steps, at every phase of the waits'
// turns: each starts the skip's count of repeating polls over, which then
// fills up just as the time of day reaches the step that ends a wait.
std::string eventsBeforeClockSteps(int64_t startCentiseconds) {
    std::string script;
    for (int k = 1; k <= 180; ++k) {
        int64_t step = clockStepAt(startCentiseconds) + k;
        int64_t edge = (firstCentisecondOfStep(step) - startCentiseconds) * 10000;
        if (edge <= 0) continue;  // past midnight
        int64_t micros = edge - 281 - k % 60;
        char line[64];
        std::snprintf(line, sizeof line, "at %lld.%06lld state none.json\n", static_cast<long long>(micros / 1000000),
                      static_cast<long long>(micros % 1000000));
        script += line;
    }
    return script;
}

// Taps put on the port faster than the game reads it, held for its reads.
std::string floodOfTaps() {
    std::string script;
    for (int i = 0; i < 24; ++i) script += "at 0.4 port 30\nat 0.4 port 158\n";
    return script;
}

// Script events through the music wait at every phase of the voice's
// ticks: each starts the skip's count of repeating polls over, which then
// fills up just after a tick that came after the turn's poll of the voice.
std::string eventsThroughTheMusicWait(const Case& c);

TEST(SkippedWaits, EveryWaitEndsAsWhenEveryPollIsMade) {
    const Case cases[] = {
        {"noon"},
        {"midnight during the first waits", 24 * 360000 - 37},
        {"midnight during the cue", 24 * 360000 - 201},
        {"--max-seconds within a wait", 12 * 360000, 3210000},
        {"--max-seconds within a key wait", 12 * 360000, 4999999},
        {"script events just before clock steps", 12 * 360000, -1, eventsBeforeClockSteps(12 * 360000)},
        {"the same with midnight on the way", 24 * 360000 - 150, -1, eventsBeforeClockSteps(24 * 360000 - 150)},
        {"held taps read one by one", 12 * 360000, -1, floodOfTaps(), true},
        {"script events at every phase of the voice's ticks", 12 * 360000, -1, eventsThroughTheMusicWait(Case{"noon"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitLog everyPoll = runWaits(false, c);
        WaitLog skipping = runWaits(true, c);
        EXPECT_EQ(skipping.log, everyPoll.log);
        EXPECT_EQ(skipping.endMicros, everyPoll.endMicros);
    }
}

std::string eventsThroughTheMusicWait(const Case& c) {
    const int64_t start = runWaits(false, c).musicMicros;
    std::string script;
    // 120 ticks of 2048 / 1193180 s (1716 us): about 206 ms; an event
    // every 1999 us falls at another phase of the tick each time, with room
    // for a skip after it.
    for (int64_t micros = start + 100; micros < start + 210000; micros += 1999) {
        char line[64];
        std::snprintf(line, sizeof line, "at %lld.%06lld state none.json\n", static_cast<long long>(micros / 1000000),
                      static_cast<long long>(micros % 1000000));
        script += line;
    }
    return script;
}

}  // namespace
}  // namespace tumbrill
