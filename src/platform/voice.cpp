// SPDX-License-Identifier: MIT
#include "platform/voice.h"

#include <algorithm>
#include <cmath>

namespace tumbrill {
namespace {

// The tick clock counts in units of 1/(48000 * 2048) of a tick, so that one
// sample is exactly 1193180 of them.
constexpr int64_t TICK_UNITS = Voice::SAMPLE_RATE * PLAYER_TICK_DIVIDER;
constexpr int64_t SAMPLE_UNITS = PIT_HZ;
// A sample adds 1193180 units and a tick takes 48000 * 2048 = 98304000, about 82.4 samples.
// Because a sample is the smaller, a single subtraction in play is enough to carry the clock into
// the next tick.
static_assert(SAMPLE_UNITS < TICK_UNITS, "at most one tick ends in a sample");

// The polyBLEP residual: smooths a step of the square wave that falls
// within a sample of phase t (0..1), the wave advancing dt a sample.
double polyBlep(double t, double dt) {
    // Just after the step the residual climbs from -1 to 0, just before it from 0 to 1: half a
    // sample away it is -0.25 and 0.25.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// The wave steps up at phase 0 and down at 0.5, so the second residual is taken half a turn on and
// subtracted. At phase 0 the sum is 1 - 1 = 0, the middle of the step.
double bandLimitedSquare(double phase, double dt) {
    double naive = phase < 0.5 ? 1.0 : -1.0;
    double falling = phase + 0.5;
    if (falling >= 1.0) falling -= 1.0;
    return naive + polyBlep(phase, dt) - polyBlep(falling, dt);
}

}  // namespace

bool Voice::queue(const Note& note) {
    if (note.ticks == 0) return true;
    // Idle also means that nothing waits: finishTick goes idle only on an empty queue, and the
    // check above keeps out entries of 0 ticks. So a note started here overtakes none.
    if (ticksLeft_ == 0) {
        tickPhase_ = 0;
        start(note);
        return true;
    }
    if (count_ == SPEAKER_QUEUE_SIZE) return false;
    waiting_[static_cast<size_t>((head_ + count_) % SPEAKER_QUEUE_SIZE)] = note;
    ++count_;
    return true;
}

VoiceProgress Voice::progress() const {
    VoiceProgress p;
    p.waitingEntries = count_;
    for (int i = 0; i < count_; ++i) {
        if (waiting_[static_cast<size_t>((head_ + i) % SPEAKER_QUEUE_SIZE)].tone) ++p.waitingTones;
    }
    p.ticksLeft = ticksLeft_;
    return p;
}

// The speaker sounds 1193180 / d Hz for the divider d the timer is loaded
// with. A tone the sample rate cannot carry is silent.
void Voice::start(const Note& note) {
    // The phase, the step and the envelope stay as they are for a rest, so the last tone fades out
    // at its own pitch.
    ticksLeft_ = note.ticks;
    sounding_ = false;
    if (!note.tone || note.frequency == 0) return;
    // The inner division is in whole numbers, as the timer's divider is: 440 Hz gives d = 2711 and
    // sounds at about 440.13 Hz.
    double hertz = static_cast<double>(PIT_HZ) / static_cast<double>(PIT_HZ / note.frequency);
    if (hertz >= SAMPLE_RATE / 2) return;
    sounding_ = true;
    step_ = hertz / SAMPLE_RATE;
}

// The next entry starts at the tick where the last one ends.
void Voice::finishTick() {
    ++ticksPlayed_;
    // The counter is unsigned and would wrap at 0, so play and advance call this only while an
    // entry is playing.
    if (--ticksLeft_ > 0) return;
    if (count_ == 0) {
        sounding_ = false;
        return;
    }
    start(waiting_[static_cast<size_t>(head_)]);
    head_ = (head_ + 1) % SPEAKER_QUEUE_SIZE;
    --count_;
}

void Voice::setVolume(int percent) { peak_ = PEAK * std::clamp(percent, 0, 100) / 100; }

int16_t Voice::nextSample() {
    if (sounding_) {
        if (envelope_ < RAMP_SAMPLES) ++envelope_;
    } else if (envelope_ > 0) {
        --envelope_;
    }
    // The phase rests once the ramp has reached 0, and the next tone picks the wave up from there.
    if (envelope_ == 0) return 0;
    double value = bandLimitedSquare(phase_, step_);
    phase_ += step_;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return static_cast<int16_t>(std::lrint(value * peak_ * envelope_ / RAMP_SAMPLES));
}

bool Voice::play(std::span<int16_t> out) {
    bool ticked = false;
    for (int16_t& sample : out) {
        sample = nextSample();
        // An idle voice still goes through the rest of the buffer, which takes the end of the ramp
        // and then silence.
        if (ticksLeft_ == 0) continue;
        tickPhase_ += SAMPLE_UNITS;
        if (tickPhase_ >= TICK_UNITS) {
            // The remainder is kept, so no time is lost between ticks: a fresh tick ends after 83
            // samples with 729940 units over, and the next one needs only 82.
            tickPhase_ -= TICK_UNITS;
            finishTick();
            ticked = true;
        }
    }
    return ticked;
}

// The tick clock of play, taken a whole tick at a time.
bool Voice::advance(int64_t count) {
    bool ticked = false;
    while (count > 0 && ticksLeft_ > 0) {
        int64_t toTick = samplesUntilNextTick();
        // A tick that ends exactly on the last sample counts as finished, as in play. Samples left
        // over when the voice falls idle are dropped.
        if (toTick > count) {
            tickPhase_ += count * SAMPLE_UNITS;
            break;
        }
        tickPhase_ += toTick * SAMPLE_UNITS - TICK_UNITS;
        count -= toTick;
        finishTick();
        ticked = true;
    }
    return ticked;
}

int64_t Voice::samplesUntilNextTick() const {
    if (ticksLeft_ == 0) return 0;
    // Rounded up to the sample in which the tick ends. The phase stays below TICK_UNITS, so this
    // is at least 1 and advance moves on at each turn.
    return (TICK_UNITS - tickPhase_ + SAMPLE_UNITS - 1) / SAMPLE_UNITS;
}

bool SharedVoice::queue(const Note& note) {
    std::lock_guard lock(mutex_);
    return voice_.queue(note);
}

VoiceProgress SharedVoice::progress() const {
    std::lock_guard lock(mutex_);
    return voice_.progress();
}

void SharedVoice::play(std::span<int16_t> out) {
    bool ticked;
    {
        std::lock_guard lock(mutex_);
        ticked = voice_.play(out);
    }
    // Notified after the lock is released, so that a woken waiter need not block on the mutex at
    // once.
    if (ticked) ticked_.notify_all();
}

void SharedVoice::setVolume(int percent) {
    std::lock_guard lock(mutex_);
    voice_.setVolume(percent);
}

void SharedVoice::advance(int64_t count) {
    bool ticked;
    {
        std::lock_guard lock(mutex_);
        ticked = voice_.advance(count);
    }
    if (ticked) ticked_.notify_all();
}

int64_t SharedVoice::samplesUntilNextTick() const {
    std::lock_guard lock(mutex_);
    return voice_.samplesUntilNextTick();
}

uint64_t SharedVoice::ticksPlayed() const {
    std::lock_guard lock(mutex_);
    return voice_.ticksPlayed();
}

void SharedVoice::waitForTick(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Read under the lock that wait_for gives up as it starts to wait, so no tick slips by in
    // between; comparing counts also sees through spurious wakeups.
    uint64_t before = voice_.ticksPlayed();
    ticked_.wait_for(lock, timeout, [&] { return voice_.ticksPlayed() != before || voice_.progress().ticksLeft == 0; });
}

int64_t SilentPlayback::dueBy(Clock::time_point now) {
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count();
    // Reckoned from the start and not from the last call, so fractions don't add up to a drift:
    // calls at 50, 100 and 150 microseconds yield 2, 2 and 3 samples.
    int64_t due = elapsed * Voice::SAMPLE_RATE / 1000000;
    if (due <= counted_) return 0;
    int64_t count = due - counted_;
    counted_ = due;
    return count;
}

std::optional<std::chrono::microseconds> playingTime(int64_t samples) {
    if (samples <= 0) return std::nullopt;
    // One sample becomes 21 microseconds, at which dueBy counts it; at 20 it would not yet be due.
    return std::chrono::microseconds((samples * 1000000 + Voice::SAMPLE_RATE - 1) / Voice::SAMPLE_RATE);
}

}  // namespace tumbrill
