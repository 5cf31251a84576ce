// SPDX-License-Identifier: MIT
// The speaker voice in Web Audio. The page's audio node asks for samples;
// until it runs (browsers start sound only after a key press or a click),
// or while it stalls, the voice plays silently on the real-time clock, so
// the game keeps its pace.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine.h"
#include "platform/voice.h"

namespace tumbrill {

class WebSound {
public:
    using Clock = std::chrono::steady_clock;

    bool queue(const Note& note) { return voice_.queue(note); }
    VoiceProgress progress() const { return voice_.progress(); }
    uint64_t ticksPlayed() const { return voice_.ticksPlayed(); }

    // Plays silently up to `now` unless the page's audio node plays the voice.
    void catchUp(Clock::time_point now);
    // How long until the voice finishes its next tick; none while idle.
    std::optional<std::chrono::microseconds> untilNextTick() const {
        return playingTime(voice_.samplesUntilNextTick());
    }
    // The page's audio node wakes from its rest: the voice waits for it
    // to ask, as for a node that has just asked.
    void awaitAudio(Clock::time_point now);
    // The next `count` samples for the page's audio node.
    const int16_t* fill(int count);
    // While a replay is paused the voice stands still and the speaker is quiet.
    void pause(Clock::time_point now);
    void resume(Clock::time_point now);

private:
    Voice voice_;
    std::vector<int16_t> samples_;
    std::optional<Clock::time_point> lastFill_;  // when the audio node last asked
    bool silent_ = true;
    std::optional<Clock::time_point> pausedAt_;
    SilentPlayback silentPlayback_;
};

}  // namespace tumbrill
