/*
 * Runs the game without a window, on a clock that moves only when the game asks for something.
 * Reading the port, the key buffer, the time of day or the voice's progress first polls, and each
 * poll moves the clock on by a fixed step. Moving the clock plays the sound due, fires the
 * script's events due, and then looks for a reason to stop, which leaves as an exception through
 * whichever call moved the clock.
 */
#include "platform/headless/headless_platform.h"

#include <cstdio>
#include <vector>

#include "platform/close_signals.h"
#include "platform/keys.h"
#include "platform/png_image.h"

namespace tumbrill {

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options) : options_(std::move(options)) {
    outputs.endRunAtOnce();
    // The path is read from the member, as the parameter has been moved from.
    if (!options_.wavPath.empty()) wav_ = std::make_unique<WavWriter>(options_.wavPath, Voice::SAMPLE_RATE, outputs);
}

void HeadlessPlatform::finishOutputs() {
    if (wav_) wav_->finish();
}

void HeadlessPlatform::poll() { advanceTo(now_ + POLL_MICROS); }

void HeadlessPlatform::advanceTo(int64_t micros) {
    now_ = micros;
    // Counted from the start of the run and not from the last step, so that the fractions lost in
    // rounding never add up.
    int64_t samples = now_ * Voice::SAMPLE_RATE / 1000000;
    if (samples > samplesPlayed_) {
        int64_t count = samples - samplesPlayed_;
        if (wav_) {
            wavBuffer_.resize(static_cast<size_t>(count));
            voice_.play(wavBuffer_.data(), static_cast<int>(count));
            wav_->write(wavBuffer_.data(), wavBuffer_.size());
        } else {
            voice_.play(nullptr, static_cast<int>(count));
        }
        samplesPlayed_ = samples;
    }
    // Only the next event is looked at, so the script must be in order of time. The index moves on
    // before the event fires, as a Close event throws.
    while (nextEvent_ < options_.script.size() && options_.script[nextEvent_].micros <= now_) {
        fire(options_.script[nextEvent_++]);
    }
    if (closeSignalled()) throw CloseRequested{};
    if (options_.maxMicros >= 0 && now_ > options_.maxMicros) throw RunTimeExceeded{};
}

void HeadlessPlatform::pressKey(uint8_t makeCode, std::optional<KeyStroke> stroke) {
    port_ = makeCode;
    // With the buffer full the stroke is dropped, but the port still shows the key.
    if (stroke && keyBuffer_.size() < KEY_BUFFER_SIZE) keyBuffer_.push_back(*stroke);
}

void HeadlessPlatform::fire(const ScriptEvent& event) {
    switch (event.kind) {
        case ScriptEvent::Kind::KeyDown:
            pressKey(event.makeCode, plainKeyStroke(*findKeyByHidUsage(event.hidUsage)));
            break;
        case ScriptEvent::Kind::Type:
            pressKey(event.makeCode, KeyStroke{event.character, event.makeCode});
            break;
        case ScriptEvent::Kind::KeyUp:
            // A release is the make code plus 128: 30 gives 158. The key buffer gets nothing.
            port_ = static_cast<uint8_t>(event.makeCode + 128);
            break;
        case ScriptEvent::Kind::Port:
            port_ = event.makeCode;
            break;
        case ScriptEvent::Kind::Screenshot: {
            std::string error;
            if (!writeScreenPng(event.path, video, error)) outputs.failed("screenshot: " + error);
            break;
        }
        case ScriptEvent::Kind::State: {
            std::string error;
            if (options_.writeState && !options_.writeState(event.path, error)) outputs.failed(error);
            break;
        }
        case ScriptEvent::Kind::Close:
            throw CloseRequested{};
    }
}

uint8_t HeadlessPlatform::readPort() {
    poll();
    return port_;
}

bool HeadlessPlatform::takeKey(KeyStroke& key) {
    poll();
    if (keyBuffer_.empty()) return false;
    key = keyBuffer_.front();
    keyBuffer_.pop_front();
    return true;
}

TimeOfDay HeadlessPlatform::timeOfDay() {
    poll();
    // The remainder wraps the clock at midnight. 4530250 hundredths come out as 12:35:02.50.
    int64_t centis = (options_.startCentiseconds + now_ / 10000) % CENTISECONDS_PER_DAY;
    TimeOfDay t;
    t.hundredths = static_cast<int>(centis % 100);
    t.seconds = static_cast<int>(centis / 100 % 60);
    t.minutes = static_cast<int>(centis / 6000 % 60);
    t.hours = static_cast<int>(centis / 360000);
    return t;
}

bool HeadlessPlatform::queueNote(const Note& note) { return voice_.queue(note); }

VoiceProgress HeadlessPlatform::voiceProgress() {
    poll();
    return voice_.progress();
}

void HeadlessPlatform::waitForVoice() {
    int64_t samples = voice_.samplesUntilNextTick();
    if (samples <= 0) {
        // Time moves on even with no tick to wait for, so a loop around this call still reaches
        // its events and limits.
        poll();
        return;
    }
    int64_t target = samplesPlayed_ + samples;
    // Rounded up, or advanceTo would stop a sample short: at 44100 a second, sample 1 needs 23
    // microseconds, as 22 still give 0.
    advanceTo((target * 1000000 + Voice::SAMPLE_RATE - 1) / Voice::SAMPLE_RATE);
}

}  // namespace tumbrill
