// SPDX-License-Identifier: MIT
// What the back ends on the machine's clock (the window, the browser) share:
// every question the game asks is a poll that takes in the events, the time
// and the voice; a loop that keeps asking and finds nothing new rests until
// something is due (quiet_polls.h); the picture is shown at most once a
// display frame; while recorded games play, their replay's controls run the
// game's clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/back_end.h"
#include "platform/quiet_polls.h"
#include "platform/replay_controls.h"

namespace tumbrill {

class PollingPlatform : public BackEnd {
public:
    uint8_t readPort() final;
    bool takeKey(KeyStroke& key) final;
    TimeOfDay timeOfDay() final;
    VoiceProgress voiceProgress() final;

    void replayStarts(int number, int count) final;
    void replayTicked() final;
    ReplayJump takeReplayJump() final;

protected:
    using Clock = std::chrono::steady_clock;

    // Takes in the events, the time (`now_`, `micros_`) and the voice;
    // true when an event came.
    virtual bool takeIn() = 0;
    // Waits at most `span` for an event, and takes it in; true when one came.
    virtual bool waitForEvent(Clock::duration span) = 0;
    virtual uint8_t portNow() = 0;
    // Whether taps wait behind the byte the port shows: a read then brings
    // the next one forward.
    virtual bool portHoldsMore() const { return false; }
    virtual bool takeBufferedKey(KeyStroke& key) = 0;
    virtual VoiceProgress voiceNow() const = 0;
    virtual uint64_t ticksPlayed() const = 0;
    // How long until the voice finishes its next tick; none while idle.
    virtual std::optional<std::chrono::microseconds> untilNextTick() const = 0;
    // How long a rest for events alone may last before the back end has
    // work of its own to do (a look for close signals, a note to clear).
    virtual Clock::duration untilOwnWork() const { return LONGEST_REST_FOR_EVENTS; }
    // Whether the window shows anything else than the picture as it is.
    virtual bool needsPresent() const = 0;
    virtual Clock::duration frameInterval() const = 0;
    virtual void present() = 0;
    // The voice stands still (while a replay is paused) or goes on.
    virtual void holdVoice(bool held, Clock::time_point now) = 0;
    // How the replay stands ("game 1 of 2, 0:12, 4x"), or "" once none plays.
    virtual void showReplay(const std::string& status) = 0;
    // The real time of day, in microseconds after midnight, that the game's
    // clock runs from.
    virtual int64_t realMicrosOfDay();

    // Shows the picture at most once a display frame: while the game draws,
    // once it has stood unshown for a frame; when the game starts to wait,
    // as soon as a frame has passed since the last one.
    void presentIfDue(bool resting);
    // The longest wait before the picture is due to be shown: `span`, or less.
    Clock::duration untilPresentDue(Clock::duration span) const;

    // The time of day the game reads: the real one, at the replay's speed
    // while recorded games play.
    int64_t gameMicrosOfDay() { return replayClock_.gameMicros(realMicrosOfDay()); }
    bool replaying() const { return replay_.active(); }
    // A paused replay: the game's clock stands still.
    bool replayPaused() const { return replay_.active() && replay_.paused(); }
    // A control key of the replay, while recorded games play.
    void pressReplay(ReplayKey key);
    // Shows how the replay stands, when that has changed.
    void tellReplay();
    // The whole game stands still (the window is away): a replay's status
    // says it is paused, whatever its own controls say.
    void holdReplay(bool held);
    // The meaning of the game's keys changed: a replay ends with the demo.
    void endReplayUnlessDemo(Controls controls);
    const std::string& replayStatus() const { return replayShown_; }
    // The ticks of every recorded game played so far.
    uint64_t replayTicks() const { return replayTicks_; }

    Clock::time_point now_ = Clock::now();
    int64_t micros_ = 0;  // the time of day at the latest poll

private:
    void poll();
    void look();
    void rest();
    bool waitsForEventsAlone() const;
    // Real time until the clock the game reads takes its next step.
    Clock::duration untilClockStep() const;

    Clock::time_point lastPresent_{};
    std::optional<Clock::time_point> unshownSince_;  // the picture changed and is not yet shown
    // What the previous poll saw, to tell whether anything changed since.
    QuietPolls quietPolls_;
    PictureSeen seenPicture_;

    ReplayControls replay_;
    ReplayClock replayClock_{replay_};
    int64_t replayFrom_ = 0;  // the game's time of day as the recorded game started
    uint64_t replayTicks_ = 0;
    std::string replayShown_;
    bool replayHeld_ = false;
};

}  // namespace tumbrill
