// SPDX-License-Identifier: MIT
// The headless clock skips the polls of a wait that could only repeat what
// the wait already saw. Every wait of the game must end at the same virtual
// time, on the same clock step, with the same key, as when every poll is
// made 20 us after the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/music.h"
#include "engine/game.h"
#include "input/clock.h"
#include "input/keyboard.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/script.h"

namespace tumbrill {
namespace {

// Keys at awkward moments: within clock steps, on a wait's last turn, while
// a cue plays.
constexpr const char* KEYS =
    "at 0.3333 down Left\n"
    "at 0.4567 up Left\n"
    "at 1.2345 type \"ab\"\n"
    "at 2.0001 down Down\n"
    "at 3.5 up Down\n"
    "at 5.4321 tap Z\n";

struct WaitLog {
    std::vector<std::string> log;  // one line after each wait
    int64_t endMicros = 0;
};

// Runs the game's waits one after the other, as the menu, a game and the
// prompts use them, and notes where each one ended.
WaitLog runWaits(bool skipWaits, int64_t startCentiseconds, int64_t maxMicros = -1) {
    HeadlessOptions options;
    options.script = parseScript(KEYS, "keys");
    options.startCentiseconds = startCentiseconds;
    options.maxMicros = maxMicros;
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
    } catch (const RunTimeExceeded&) {
        note("out of time");
    }
    run.endMicros = platform.virtualMicros();
    return run;
}

TEST(SkippedWaits, EveryWaitEndsAsWhenEveryPollIsMade) {
    struct Case {
        const char* name;
        int64_t startCentiseconds;
        int64_t maxMicros;
    };
    const Case cases[] = {
        {"noon", 12 * 360000, -1},
        {"midnight during the first waits", 24 * 360000 - 37, -1},
        {"midnight during the cue", 24 * 360000 - 201, -1},
        {"--max-seconds within a wait", 12 * 360000, 3210000},
        {"--max-seconds within a key wait", 12 * 360000, 4999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaitLog everyPoll = runWaits(false, c.startCentiseconds, c.maxMicros);
        WaitLog skipping = runWaits(true, c.startCentiseconds, c.maxMicros);
        EXPECT_EQ(skipping.log, everyPoll.log);
        EXPECT_EQ(skipping.endMicros, everyPoll.endMicros);
    }
}

}  // namespace
}  // namespace tumbrill
