// SPDX-License-Identifier: MIT
#include "platform/polling_platform.h"

#include <algorithm>

#include "platform/local_clock.h"

namespace tumbrill {

uint8_t PollingPlatform::readPort() {
    poll();
    return portNow();
}

bool PollingPlatform::takeKey(KeyStroke& key) {
    poll();
    if (!takeBufferedKey(key)) return false;
    quietPolls_.reset();
    return true;
}

TimeOfDay PollingPlatform::timeOfDay() {
    poll();
    return timeOfDayAt(micros_);
}

VoiceProgress PollingPlatform::voiceProgress() {
    poll();
    return voiceNow();
}

void PollingPlatform::poll() {
    quietPolls_.poll([this] { look(); }, [this] { rest(); }, [this] { presentIfDue(false); });
}

// Takes in the time, events and the voice, and counts the polls in a row
// that found nothing new: no event, no drawing, no tick of the voice, the
// same clock step.
void PollingPlatform::look() {
    bool changed = takeIn();
    changed = changed || seenPicture_.changedIn(video);
    seenPicture_.look(video);
    quietPolls_.look(changed, stepAt(micros_), ticksPlayed());
}

PollingPlatform::Clock::duration PollingPlatform::untilClockStep() const { return untilNextStep(micros_); }

// Sleeps until the clock's next step, the voice's next tick or the next
// event, whichever comes first, showing the picture on the way.
void PollingPlatform::rest() {
    Clock::time_point until = now_ + untilClockStep();
    if (auto tick = untilNextTick()) until = std::min(until, now_ + *tick);
    for (;;) {
        presentIfDue(true);
        if (now_ >= until) return;
        if (waitForEvent(untilPresentDue(until - now_))) return;
    }
}

void PollingPlatform::presentIfDue(bool resting) {
    if (!needsPresent()) {
        unshownSince_.reset();
        return;
    }
    if (!unshownSince_) unshownSince_ = now_;
    auto frame = frameInterval();
    if (now_ - lastPresent_ < frame) return;
    if (!resting && now_ - *unshownSince_ < frame) return;
    present();
    lastPresent_ = now_;
    unshownSince_.reset();
}

PollingPlatform::Clock::duration PollingPlatform::untilPresentDue(Clock::duration span) const {
    if (!needsPresent()) return span;
    return std::min(span, lastPresent_ + frameInterval() - now_);
}

}  // namespace tumbrill
