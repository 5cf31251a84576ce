// SPDX-License-Identifier: MIT
// What the back ends on the machine's clock (the window, the browser) share:
// every question the game asks is a poll that takes in the events, the time
// and the voice; a loop that keeps asking and finds nothing new rests until
// something is due (quiet_polls.h); the picture is shown at most once a
// display frame.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/platform.h"
#include "platform/quiet_polls.h"

namespace tumbrill {

class PollingPlatform : public Platform {
public:
    uint8_t readPort() final;
    bool takeKey(KeyStroke& key) final;
    TimeOfDay timeOfDay() final;
    VoiceProgress voiceProgress() final;

protected:
    using Clock = std::chrono::steady_clock;

    // Takes in the events, the time (`now_`, `micros_`) and the voice;
    // true when an event came.
    virtual bool takeIn() = 0;
    // Waits at most `span` for an event, and takes it in; true when one came.
    virtual bool waitForEvent(Clock::duration span) = 0;
    virtual uint8_t portNow() = 0;
    virtual bool takeBufferedKey(KeyStroke& key) = 0;
    virtual VoiceProgress voiceNow() const = 0;
    virtual uint64_t ticksPlayed() const = 0;
    // How long until the voice finishes its next tick; none while idle.
    virtual std::optional<std::chrono::microseconds> untilNextTick() const = 0;
    // Whether the window shows anything else than the picture as it is.
    virtual bool needsPresent() const = 0;
    virtual Clock::duration frameInterval() const = 0;
    virtual void present() = 0;
    // Real time until the clock the game reads takes its next step.
    virtual Clock::duration untilClockStep() const;

    // Shows the picture at most once a display frame: while the game draws,
    // once it has stood unshown for a frame; when the game starts to wait,
    // as soon as a frame has passed since the last one.
    void presentIfDue(bool resting);
    // The longest wait before the picture is due to be shown: `span`, or less.
    Clock::duration untilPresentDue(Clock::duration span) const;

    Clock::time_point now_ = Clock::now();
    int64_t micros_ = 0;  // the time of day at the latest poll

private:
    void poll();
    void look();
    void rest();

    Clock::time_point lastPresent_{};
    std::optional<Clock::time_point> unshownSince_;  // the picture changed and is not yet shown
    // What the previous poll saw, to tell whether anything changed since.
    QuietPolls quietPolls_;
    PictureSeen seenPicture_;
};

}  // namespace tumbrill
