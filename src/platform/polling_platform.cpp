// SPDX-License-Identifier: MIT
#include "platform/polling_platform.h"

#include <algorithm>

#include "platform/local_clock.h"

namespace tumbrill {
namespace {

// A paused replay's poll rests this long at a time unless an event comes.
constexpr auto REPLAY_PAUSED_WAIT = std::chrono::milliseconds(250);

}  // namespace

uint8_t PollingPlatform::readPort() {
    poll();
    // A read that brings a held tap forward changes what the next read
    // finds, as a key taken from the buffer does.
    bool bringsForward = portHoldsMore();
    uint8_t value = portNow();
    if (bringsForward) quietPolls_.reset();
    return value;
}

bool PollingPlatform::takeKey(KeyStroke& key) {
    poll();
    if (!takeBufferedKey(key)) return false;
    quietPolls_.reset();
    return true;
}

TimeOfDay PollingPlatform::timeOfDay() {
    poll();
    quietPolls_.timeRead();
    return timeOfDayAt(micros_);
}

VoiceProgress PollingPlatform::voiceProgress() {
    poll();
    quietPolls_.timeRead();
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

int64_t PollingPlatform::realMicrosOfDay() { return microsOfDay(); }

// At the replay's speed; a paused replay waits for a key.
PollingPlatform::Clock::duration PollingPlatform::untilClockStep() const {
    return replayClock_.realSpan(untilNextStep(micros_), REPLAY_PAUSED_WAIT);
}

// A loop of the game that only waits and has read neither the clock nor
// the voice since it last saw something new (the pause, a question, a wait
// for a key) reads the port and the key buffer alone, and only an event
// changes those. While recorded games play, their keys come with the clock.
bool PollingPlatform::waitsForEventsAlone() const {
    return waitingLoops > 0 && !replaying() && quietPolls_.sawNoTime();
}

// Sleeps until the clock's next step (for a loop that waits for events
// alone, until the back end's own work is due), the voice's next tick or
// the next event, whichever comes first, showing the picture on the way.
void PollingPlatform::rest() {
    Clock::duration span = untilClockStep();
    if (waitsForEventsAlone()) span = std::min<Clock::duration>(LONGEST_REST_FOR_EVENTS, untilOwnWork());
    Clock::time_point until = now_ + span;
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

void PollingPlatform::replayStarts(int number, int count) {
    replay_.gameStarts(number, count);
    replayFrom_ = micros_;
    tellReplay();
}

void PollingPlatform::replayTicked() {
    bool paused = replay_.paused();
    replay_.ticked();
    ++replayTicks_;
    if (replay_.paused() && !paused) holdVoice(true, Clock::now());
}

// A jump asked for while paused leaves the game it names paused.
ReplayJump PollingPlatform::takeReplayJump() {
    bool paused = replay_.paused();
    ReplayJump jump = replay_.takeJump();
    if (replay_.paused() && !paused) holdVoice(true, Clock::now());
    return jump;
}

void PollingPlatform::pressReplay(ReplayKey key) {
    bool paused = replay_.paused();
    micros_ = gameMicrosOfDay();  // the time so far at the speed it ran
    replay_.press(key);
    if (replay_.paused() != paused) holdVoice(replay_.paused(), Clock::now());
    tellReplay();
}

void PollingPlatform::tellReplay() {
    std::string status = replay_.active() ? replay_.status(microsFromTo(replayFrom_, micros_), replayHeld_) : "";
    if (status == replayShown_) return;
    replayShown_ = status;
    showReplay(status);
}

void PollingPlatform::holdReplay(bool held) {
    replayHeld_ = held;
    tellReplay();
}

void PollingPlatform::endReplayUnlessDemo(Controls controls) {
    if (controls == Controls::Demo || !replay_.active()) return;
    if (replay_.paused()) holdVoice(false, Clock::now());
    replay_.stop();
    tellReplay();
}

}  // namespace tumbrill
