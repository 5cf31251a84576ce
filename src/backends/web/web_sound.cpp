// SPDX-License-Identifier: MIT
#include "backends/web/web_sound.h"

#include <algorithm>

namespace tumbrill {
namespace {

// The audio node asks for a buffer every 21 ms or so; one that has not
// asked for this long has stalled (a hidden tab, a suspended context).
constexpr auto AUDIO_STALL = std::chrono::milliseconds(250);

}  // namespace

void WebSound::catchUp(Clock::time_point now) {
    if (pausedAt_) return;
    if (lastFill_ && now - *lastFill_ < AUDIO_STALL) return;
    if (!silent_) {
        silent_ = true;
        silentPlayback_.start(now);
    }
    if (int64_t due = silentPlayback_.dueBy(now)) voice_.advance(due);
}

void WebSound::awaitAudio(Clock::time_point now) {
    lastFill_ = now;
    silent_ = false;
}

const int16_t* WebSound::fill(int count) {
    lastFill_ = Clock::now();
    silent_ = false;
    samples_.assign(static_cast<size_t>(std::max(count, 0)), 0);
    if (!pausedAt_) voice_.play(samples_);
    return samples_.data();
}

void WebSound::pause(Clock::time_point now) {
    catchUp(now);
    pausedAt_ = now;
}

void WebSound::resume(Clock::time_point now) {
    if (!pausedAt_) return;
    silentPlayback_.standStill(now - *pausedAt_);
    pausedAt_.reset();
}

}  // namespace tumbrill
