// The speaker voice: plays the note queue as a square wave.
//
// The voice counts music-player ticks (1193180 / 2048 per second) against a
// 48 kHz sample clock with an exact fractional count, takes the next entry
// of the queue at the tick where the previous one ends, and sounds a
// band-limited square wave of 1193180 / d Hz, d = floor(1193180 / f), that
// keeps its phase across notes. All members may be called from the game
// thread and the audio thread at once.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/platform.h"

namespace tumbrill {

class Voice {
public:
    static constexpr int SAMPLE_RATE = 48000;

    // Appends a note; false when SPEAKER_QUEUE_SIZE entries are waiting.
    bool queue(const Note& note);
    VoiceProgress progress() const;

    // Plays `count` samples, writing them to `out` unless it is null.
    void play(int16_t* out, int count);
    // Samples until the voice next finishes a tick; 0 when it is idle.
    int64_t samplesUntilNextTick() const;
    // Ticks the voice has played since it was made.
    uint64_t ticksPlayed() const;
    // Rests until a tick has been played or the timeout has passed.
    void waitForTick(std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable ticked_;
    std::array<Note, SPEAKER_QUEUE_SIZE> waiting_{};
    int head_ = 0;
    int count_ = 0;
    Note playing_{};
    uint32_t ticksLeft_ = 0;      // of the entry playing; 0: idle
    int64_t tickPhase_ = 0;       // fraction of a tick, in 1/24576000 units
    uint64_t ticksPlayed_ = 0;
    double phase_ = 0.0;          // of the square wave, 0..1
    float level_ = 0.0f;          // short ramps against clicks
};

}  // namespace tumbrill
