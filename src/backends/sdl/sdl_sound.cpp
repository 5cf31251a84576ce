// SPDX-License-Identifier: MIT
#include "backends/sdl/sdl_sound.h"

#include <dlfcn.h>

#include <string_view>

#include "platform/translate.h"

namespace tumbrill {
namespace {

// ALSA's library writes every step of a failed look for a sound card on
// stderr ("ALSA lib confmisc.c:855:(parse_card) cannot find card '0'" and
// six more), before SDL's error says the same in one line, which the game
// tells. Its error handler is set to one that says nothing, in the library
// that SDL then opens itself; without ALSA's library there is nothing to do.
void sayNothing(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using Handler = decltype(&sayNothing);
    static void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);  // kept open: SDL shares it
    if (!alsa) return;
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(sayNothing);
}

// 10 ms a buffer: short enough that a cue starts at once, and a whole
// number of milliseconds, which keeps SDL's timer-driven drivers on time.
constexpr int BUFFER_SAMPLES = 480;

void SDLCALL fillBuffer(void* voice, Uint8* stream, int bytes) {
    static_cast<SharedVoice*>(voice)->play(
        {reinterpret_cast<int16_t*>(stream), static_cast<size_t>(bytes) / sizeof(int16_t)});
}

std::string noSound() { return fill("no sound ({1}); the game goes on silently", {SDL_GetError()}); }

}  // namespace

SdlSound::SdlSound(bool mute, int volume) : muted_(mute) {
    voice_.setVolume(volume);
    playSilently();
    if (!mute) takeCard();
}

void SdlSound::takeCard() {
    quietAlsa();
    if (!audioStarted_ && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem_ = noSound();
        return;
    }
    audioStarted_ = true;
    problem_ = open() ? "" : noSound();
    // SDL's disk driver writes the sound to a file in real time, which would
    // lose the quiet stretches: that one always plays.
    const char* driver = SDL_GetCurrentAudioDriver();
    mayLetGo_ = !driver || std::string_view(driver) != "disk";
}

SdlSound::~SdlSound() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSound::open() {
    SDL_AudioSpec want{};
    want.freq = Voice::SAMPLE_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = BUFFER_SAMPLES;
    want.callback = fillBuffer;
    want.userdata = &voice_;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

bool SdlSound::queue(const Note& note) {
    if (asleep_) wake();
    quietSince_.reset();
    return voice_.queue(note);
}

// The card is taken again as a note comes, or when the game goes on with
// one still playing. A card that cannot be had again leaves the voice
// playing silently, as a card that went away does.
void SdlSound::wake() {
    asleep_ = false;
    quietSince_.reset();
    if (!open()) return playSilently();
    if (paused_) SDL_PauseAudioDevice(device_, 1);
}

void SdlSound::playSilently() { silent_.start(Clock::now()); }

void SdlSound::catchUp(Clock::time_point now) {
    if (paused_) {
        // The voice stands still; a paused card is let go all the same.
        if (device_ != 0 && !asleep_) sleepWhenQuiet(now);
        return;
    }
    if (asleep_) {
        if (voice_.samplesUntilNextTick() > 0) wake();
        return;
    }
    if (device_ != 0) {
        sleepWhenQuiet(now);
        return;
    }
    if (int64_t due = silent_.dueBy(now)) voice_.advance(due);
}

// An open sound device costs its thread's wake-ups (a hundred a second)
// even when it plays silence or stands paused, and the sound server keeps
// mixing its stream: SDL's paused device still plays silence, and a device
// whose thread is held keeps its stream running, empty. After a second
// without a note the device is closed, until the next one opens it again.
void SdlSound::sleepWhenQuiet(Clock::time_point now) {
    if (!paused_ && voice_.samplesUntilNextTick() > 0) {
        quietSince_.reset();
        return;
    }
    if (!quietSince_) quietSince_ = now;
    if (!mayLetGo_ || now - *quietSince_ < QUIET_BEFORE_SLEEP) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    asleep_ = true;
}

std::optional<SdlSound::Clock::time_point> SdlSound::letGoDue() const {
    if (device_ == 0 || !mayLetGo_ || !quietSince_) return std::nullopt;
    return *quietSince_ + QUIET_BEFORE_SLEEP;
}

void SdlSound::pause(Clock::time_point now) {
    catchUp(now);
    pausedAt_ = now;
    paused_ = true;
    if (!quietSince_) quietSince_ = now;  // the speaker is quiet from now on
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void SdlSound::resume(Clock::time_point now) {
    paused_ = false;
    silent_.standStill(now - pausedAt_);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void SdlSound::setMute(bool mute, Clock::time_point now) {
    if (mute == muted_) return;
    muted_ = mute;
    if (!mute) {
        takeCard();
        if (device_ != 0 && paused_) SDL_PauseAudioDevice(device_, 1);
        return;
    }
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    asleep_ = false;
    quietSince_.reset();
    // Silently from where the voice stands: a paused voice stood still
    // since the pause began, and goes on from there when it ends.
    silent_.start(paused_ ? pausedAt_ : now);
}

void SdlSound::deviceRemoved(SDL_AudioDeviceID device) {
    if (device_ == 0 || device != device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    playSilently();
}

}  // namespace tumbrill
