// SPDX-License-Identifier: MIT
// The speaker voice: plays the note queue as a square wave.
//
// The voice counts music-player ticks (1193180 / 2048 per second) against a
// 48 kHz sample clock with an exact fractional count, takes the next entry
// of the queue at the tick where the previous one ends, and sounds a
// band-limited square wave of 1193180 / d Hz, d = floor(1193180 / f), that
// keeps its phase across notes. Sound starts and stops with a ramp of a
// millisecond, so that it never clicks. A Voice belongs to one thread;
// SharedVoice is the same voice for a game thread and an audio thread.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "platform/machine.h"

namespace tumbrill {

class Voice {
public:
    static constexpr int SAMPLE_RATE = 48000;
    static constexpr int PEAK = 8192;        // the square wave's amplitude, -12 dBFS
    static constexpr int RAMP_SAMPLES = 48;  // from silence to full level and back

    // Appends a note; false when SPEAKER_QUEUE_SIZE entries are waiting. On
    // an idle voice the note starts at once, at the start of a fresh tick. A
    // note of 0 ticks takes no time and is dropped.
    bool queue(const Note& note);
    VoiceProgress progress() const;
    // The level, in percent of PEAK (100 unless set): the player's volume.
    void setVolume(int percent);

    // Plays as many samples as `out` holds, into it; true when a tick ended
    // among them.
    bool play(std::span<int16_t> out);
    // Goes through `count` samples that nobody hears: the notes keep their
    // timing, no sample is made and the wave does not move on.
    bool advance(int64_t count);
    // Samples until the voice next finishes a tick; 0 when it is idle.
    int64_t samplesUntilNextTick() const;
    // Ticks the voice has played since it was made.
    uint64_t ticksPlayed() const { return ticksPlayed_; }

private:
    void start(const Note& note);
    void finishTick();
    int16_t nextSample();

    std::array<Note, SPEAKER_QUEUE_SIZE> waiting_{};
    int head_ = 0;
    int count_ = 0;
    uint32_t ticksLeft_ = 0;  // of the entry playing; 0: idle
    int64_t tickPhase_ = 0;   // into the tick playing, in 1/(48000 * 2048) of a tick
    uint64_t ticksPlayed_ = 0;
    bool sounding_ = false;  // the entry playing is a tone the samples can carry
    double step_ = 0.0;      // of the square wave's phase, a sample
    double phase_ = 0.0;     // of the square wave, 0..1
    int envelope_ = 0;       // 0..RAMP_SAMPLES: the ramps against clicks
    int peak_ = PEAK;        // the amplitude at the player's volume
};

// The voice shared by the game thread, which queues and waits, and the
// audio thread, which plays.
class SharedVoice {
public:
    bool queue(const Note& note);
    VoiceProgress progress() const;
    void setVolume(int percent);
    void play(std::span<int16_t> out);
    void advance(int64_t count);
    int64_t samplesUntilNextTick() const;
    uint64_t ticksPlayed() const;
    // Rests until a tick has been played or the timeout has passed; returns
    // at once when the voice is idle.
    void waitForTick(std::chrono::milliseconds timeout);

private:
    mutable std::mutex mutex_;
    std::condition_variable ticked_;
    Voice voice_;
};

// The voice's pace where nothing plays it (no sound card, a stalled audio
// node): the samples that the real-time clock says are due.
class SilentPlayback {
public:
    using Clock = std::chrono::steady_clock;

    // Counts from `now` on.
    void start(Clock::time_point now) {
        start_ = now;
        counted_ = 0;
    }
    // The samples due by `now` that an earlier call did not count.
    int64_t dueBy(Clock::time_point now);
    // The clock stood still for `span` (the game was paused).
    void standStill(Clock::duration span) { start_ += span; }

private:
    Clock::time_point start_ = Clock::now();
    int64_t counted_ = 0;
};

// How long `samples` of the voice take, rounded up; none for 0 (an idle voice).
std::optional<std::chrono::microseconds> playingTime(int64_t samples);

}  // namespace tumbrill
