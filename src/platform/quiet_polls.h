// SPDX-License-Identifier: MIT
// When a back end on the machine's clock (the window, the browser) rests: a
// game loop that keeps polling and finds nothing new is spinning until the
// clock steps, the voice ticks or a key comes, and the back end then sleeps
// until one of those is due instead of spinning with it. A loop that reads
// neither the clock nor the voice sees nothing change until an event comes,
// and may rest until one does.
#pragma once

#include <chrono>
#include <cstdint>

namespace tumbrill {

// A few polls in a row that see nothing new are ordinary: the menu reads the
// clock twice before it draws, a turn reads the port before its wait starts.
// A loop that has asked this many times and got the same answers is
// spinning until the clock steps or a key comes, and may rest until then.
constexpr int QUIET_POLLS_BEFORE_REST = 8;

// The longest rest of a loop that waits for events alone: the back end's
// own work (its close signals, a note to clear) may shorten it.
constexpr auto LONGEST_REST_FOR_EVENTS = std::chrono::seconds(1);

class QuietPolls {
public:
    // Counts one look: `changed` says whether an event or the picture was
    // new; the clock step and the voice's ticks are compared here.
    void look(bool changed, int64_t step, uint64_t ticks) {
        changed = changed || ticks != seenTicks_ || step != seenStep_;
        seenTicks_ = ticks;
        seenStep_ = step;
        if (changed) reset();
        else ++quiet_;
    }
    // Something new came (a key was taken) or the back end has rested.
    void reset() {
        quiet_ = 0;
        timeRead_ = false;
    }
    bool restDue() const { return quiet_ >= QUIET_POLLS_BEFORE_REST; }
    // The game read the time of day or the voice's progress: what it reads
    // may change without an event.
    void timeRead() { timeRead_ = true; }
    // None of the quiet polls so far read the time: nothing they saw
    // changes before an event.
    bool sawNoTime() const { return !timeRead_; }

    // One poll: `look()`; after enough quiet looks in a row, `rest()` until
    // something is due and `look()` again, else `presentIfDue()` while the
    // game is busy.
    template <class Look, class Rest, class Present>
    void poll(Look look, Rest rest, Present presentIfDue) {
        look();
        if (!restDue()) {
            presentIfDue();
            return;
        }
        rest();
        look();
        reset();
    }

private:
    int quiet_ = 0;
    bool timeRead_ = false;
    uint64_t seenTicks_ = 0;
    int64_t seenStep_ = -1;
};

}  // namespace tumbrill
