// SPDX-License-Identifier: MIT
// The speaker voice on the sound card. Without one (or muted) the voice
// plays silently on the real-time clock, so the game keeps its pace. The
// card is let go (closed) after a second of quiet and taken again for the
// next note.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/voice.h"

namespace tumbrill {

class SdlSound {
public:
    using Clock = std::chrono::steady_clock;

    SdlSound(bool mute, int volume);
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // How long the voice stays quiet before the card is let go.
    static constexpr auto QUIET_BEFORE_SLEEP = std::chrono::seconds(1);

    bool queue(const Note& note);
    VoiceProgress progress() const { return voice_.progress(); }
    uint64_t ticksPlayed() const { return voice_.ticksPlayed(); }

    // The card plays the voice (it is open).
    bool onDevice() const { return device_ != 0; }
    // The card is let go while the voice is quiet.
    bool asleep() const { return asleep_; }
    // Why there is no sound, when the player asked for it; empty otherwise.
    const std::string& problem() const { return problem_; }
    // Without a device: plays silently up to `now`. On one: lets it go
    // after a quiet second, and takes it again for a voice that plays on.
    void catchUp(Clock::time_point now);
    // When a catch-up is next due to let the card go: none while the voice
    // plays or the card is let go already.
    std::optional<Clock::time_point> letGoDue() const;
    // How long until the voice finishes its next tick; none while idle.
    std::optional<std::chrono::microseconds> untilNextTick() const {
        return playingTime(voice_.samplesUntilNextTick());
    }
    // On the device: rests until the voice has played a tick or the
    // timeout has passed.
    void waitForTick(std::chrono::milliseconds timeout) { voice_.waitForTick(timeout); }
    // While the game is paused the voice stands still and the speaker is
    // silent; afterwards it plays on from where it stopped.
    void pause(Clock::time_point now);
    void resume(Clock::time_point now);
    // The sound card went away: the voice goes on silently.
    void deviceRemoved(SDL_AudioDeviceID device);
    // The player's choices while the game runs, from the voice's next
    // sample on: muted, the card is let go and the voice plays on silently;
    // unmuted, the card is taken (problem() tells why it could not be).
    void setVolume(int volume) { voice_.setVolume(volume); }
    void setMute(bool mute, Clock::time_point now);

private:
    void takeCard();
    bool open();
    void wake();
    void sleepWhenQuiet(Clock::time_point now);
    void playSilently();

    SharedVoice voice_;
    SDL_AudioDeviceID device_ = 0;
    std::string problem_;
    bool audioStarted_ = false;
    bool muted_;
    SilentPlayback silent_;
    Clock::time_point pausedAt_{};
    bool paused_ = false;
    bool asleep_ = false;
    bool mayLetGo_ = true;
    std::optional<Clock::time_point> quietSince_;
};

}  // namespace tumbrill
