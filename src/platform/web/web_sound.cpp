// SPDX-License-Identifier: MIT
#include "platform/web/web_sound.h"

#include <algorithm>

namespace tumbrill {
namespace {

// The audio node asks for a buffer every 21 ms or so; one that has not
// asked for this long has stalled (a hidden tab, a suspended context).
constexpr auto AUDIO_STALL = std::chrono::milliseconds(250);

}  // namespace

WebSound::WebSound() : silentStart_(Clock::now()) {}

void WebSound::catchUp(Clock::time_point now) {
    if (lastFill_ && now - *lastFill_ < AUDIO_STALL) return;
    if (!silent_) {
        silent_ = true;
        silentStart_ = now;
        silentSamples_ = 0;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - silentStart_).count();
    int64_t due = elapsed * Voice::SAMPLE_RATE / 1000000;
    if (silentSamples_ < due) {
        voice_.advance(due - silentSamples_);
        silentSamples_ = due;
    }
}

std::optional<std::chrono::microseconds> WebSound::untilNextTick() const {
    int64_t samples = voice_.samplesUntilNextTick();
    if (samples <= 0) return std::nullopt;
    return std::chrono::microseconds((samples * 1000000 + Voice::SAMPLE_RATE - 1) / Voice::SAMPLE_RATE);
}

const int16_t* WebSound::fill(int count) {
    lastFill_ = Clock::now();
    silent_ = false;
    samples_.resize(static_cast<size_t>(std::max(count, 0)));
    voice_.play(samples_);
    return samples_.data();
}

}  // namespace tumbrill
