// SPDX-License-Identifier: MIT
// The controls of a replay of recorded games (--demo FILE in the window, a
// watched recording in the page): pause and resume, one tick forward while
// paused, speeds from 1/4 x to 8 x, the next and the previous game, the game
// again from its start, and leaving the replay for the title. They work
// only while recorded games play; elsewhere every key is the game's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host.h"

namespace tumbrill {

enum class ReplayKey { Pause, Step, Faster, Slower, Next, Previous, Restart, Stop };

class ReplayControls {
public:
    static constexpr int SPEEDS = 6;  // 1/4, 1/2, 1, 2, 4, 8

    // A recorded game starts (from 1, of `count`), or the replay ends.
    void gameStarts(int number, int count);
    void stop();
    bool active() const { return number_ > 0; }

    // A control key while active; what it does shows in the title.
    void press(ReplayKey key);
    // The end of a tick: a step asked for while paused ends here.
    void ticked();
    ReplayJump takeJump();

    // How fast the game's clock runs against the real one: 0 while paused.
    double rate() const;
    bool paused() const;
    // "game 1 of 2, 0:12, 4x, paused", from the game's time into it;
    // paused too while the window holds the whole game (`held`).
    std::string status(int64_t gameMicros, bool held = false) const;

private:
    int number_ = 0;
    int count_ = 0;
    int speed_ = 2;  // into 1/4, 1/2, 1, 2, 4, 8
    bool paused_ = false;
    bool stepping_ = false;
    ReplayJump jump_ = ReplayJump::None;
};

// The time of day the game reads while recorded games play: the real one
// run at the controls' rate, standing still while they are paused. Every
// reading adds the time since the one before at the rate of that span, so
// the clock is read just before a control changes the rate.
class ReplayClock {
public:
    explicit ReplayClock(const ReplayControls& controls) : controls_(controls) {}

    // The game's time of day (microseconds after midnight) at the real one.
    int64_t gameMicros(int64_t realMicros);
    // Real time until the game's clock has gone `span` further; `whilePaused`
    // while it stands still.
    std::chrono::microseconds realSpan(std::chrono::microseconds span, std::chrono::microseconds whilePaused) const;

private:
    const ReplayControls& controls_;
    double aheadMicros_ = 0;  // how far the replay's speeds put the game's clock ahead, all told
    std::optional<int64_t> lastReal_;
};

}  // namespace tumbrill
