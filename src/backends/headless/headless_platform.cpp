// SPDX-License-Identifier: MIT
#include "backends/headless/headless_platform.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/close_signals.h"
#include "platform/keys.h"
#include "platform/png_image.h"
#include "platform/translate.h"

namespace tumbrill {

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options) : options_(std::move(options)) {
    port_.holdTaps(options_.responsive);
    outputs.endRunAtOnce();
}

void HeadlessPlatform::recordSound(const std::string& path) {
    wav_ = std::make_unique<WavWriter>(path, Voice::SAMPLE_RATE, outputs);
}

void HeadlessPlatform::recordVideo(std::unique_ptr<VideoEncoder> encoder, bool fromDemo) {
    videoOut_ = std::move(encoder);
    videoWaitsForDemo_ = fromDemo;
    if (!fromDemo) videoFrom_ = now_;
}

void HeadlessPlatform::useControls(Controls controls) {
    port_.useControls(controls);
    if (controls == Controls::Demo && videoOut_ && videoFrom_ < 0) videoFrom_ = now_;
}

void HeadlessPlatform::finishOutputs() {
    if (wav_) wav_->finish();
    if (videoOut_) videoOut_->finish();
}

void HeadlessPlatform::poll() { advanceTo(now_ + POLL_MICROS); }

void HeadlessPlatform::advanceTo(int64_t micros) {
    moveClockTo(micros);
    while (nextEventMicros() <= now_) {
        if (scriptEventNext()) {
            fire(options_.script[nextEvent_++]);
        } else {
            Typing typing = typing_.top();
            typing_.pop();
            fireTyped(typing);
        }
        pollCount_ = 0;
    }
    if (closeSignalled()) throw CloseRequested{};
    if (options_.maxMicros >= 0 && now_ > options_.maxMicros) throw RunTimeExceeded{options_.maxIsScriptEnd};
}

// The clock moves on with nothing drawn meanwhile: the frames due by then
// show the picture as it stands.
void HeadlessPlatform::moveClockTo(int64_t micros) {
    playVoiceTo(micros);
    makeFramesTo(micros);
    now_ = micros;
}

void HeadlessPlatform::makeFramesTo(int64_t micros) {
    if (videoFrom_ < 0) return;
    constexpr int64_t FPS = VideoEncoder::FRAMES_PER_SECOND;
    while (videoFrom_ + (videoFrames_ * 1000000 + FPS - 1) / FPS <= micros) {
        videoOut_->picture(video);
        ++videoFrames_;
    }
}

void HeadlessPlatform::playVoiceTo(int64_t micros) {
    int64_t samples = micros * Voice::SAMPLE_RATE / 1000000;
    if (samples <= samplesPlayed_) return;
    bool videoHears = videoFrom_ >= 0;
    if (!wav_ && !videoHears) {
        voice_.advance(samples - samplesPlayed_);
        samplesPlayed_ = samples;
        return;
    }
    // A long wait is recorded a piece at a time.
    constexpr int64_t PIECE = Voice::SAMPLE_RATE / 10;
    while (samplesPlayed_ < samples) {
        int64_t count = std::min(samples - samplesPlayed_, PIECE);
        wavBuffer_.resize(static_cast<size_t>(count));
        voice_.play(wavBuffer_);
        if (wav_) wav_->write(wavBuffer_);
        if (videoHears) videoOut_->sound(wavBuffer_);
        samplesPlayed_ += count;
    }
}

// Called at the end of every poll with what it found. Inside a waiting
// loop, once its turns repeat, the polls that could only find the same
// again are skipped whole turns at a time.
void HeadlessPlatform::answered(PollKind kind, int64_t answer) {
    if (waitingLoops == 0 || !options_.skipWaits) {
        pollCount_ = 0;
        return;
    }
    polls_[static_cast<size_t>(pollCount_ % polls_.size())] = {
        kind, answer, video.writes + video.paletteVersion + notesQueued_, now_, voice_.ticksPlayed()};
    ++pollCount_;
    int turn = repeatingTurn();
    if (turn == 0) return;
    // The next polls come at now_ + j * POLL_MICROS, j = 1, 2, ...; the
    // first at or after the change may find something new, so the turns
    // that end before it are skipped.
    int64_t firstNew = (nextChange(turn) - now_ + POLL_MICROS - 1) / POLL_MICROS;
    int64_t skipped = (firstNew - 1) / turn * turn;
    if (skipped <= 0) return;
    moveClockTo(now_ + skipped * POLL_MICROS);
    pollCount_ = 0;
}

const HeadlessPlatform::PollRecord& HeadlessPlatform::latest(int back) const {
    constexpr int WINDOW = static_cast<int>(std::tuple_size_v<decltype(polls_)>);
    return polls_[static_cast<size_t>((pollCount_ - 1 - back) % WINDOW)];
}

// The polls of one turn of the loop, when the latest polls are that turn
// over and over with nothing drawn or queued among them; else 0.
int HeadlessPlatform::repeatingTurn() const {
    constexpr int WINDOW = static_cast<int>(std::tuple_size_v<decltype(polls_)>);
    if (pollCount_ < WINDOW) return 0;
    if (latest(0).work != latest(WINDOW - 1).work) return 0;
    for (int turn = 1; turn <= MAX_LOOP_POLLS; ++turn) {
        bool repeats = true;
        for (int back = 0; back + turn < WINDOW && repeats; ++back) {
            repeats =
                latest(back).kind == latest(back + turn).kind && latest(back).answer == latest(back + turn).answer;
        }
        if (repeats) return turn;
    }
    return 0;
}

// The earliest virtual time at which a poll of the loop can find anything
// new: the clock's next step (or midnight), the next script event, the end
// of --max-seconds, and the voice's next tick when the loop asks for the
// voice. Each skipped poll repeats the poll one turn before it, so the
// clock and the voice count from the first poll of the latest turn: a step
// or a tick that came after that poll, though before now, is news that the
// loop's next polls of the clock or the voice have not seen yet.
int64_t HeadlessPlatform::nextChange(int turn) const {
    const PollRecord& first = latest(turn - 1);
    int64_t elapsed = first.micros / 10000;
    int64_t centis = (options_.startCentiseconds + elapsed) % CENTISECONDS_PER_DAY;
    int64_t nextStep = std::min(firstCentisecondOfStep(clockStepAt(centis) + 1), CENTISECONDS_PER_DAY);
    int64_t change = (elapsed + nextStep - centis) * 10000;
    change = std::min(change, nextEventMicros());
    if (options_.maxMicros >= 0) change = std::min(change, options_.maxMicros + 1);
    for (int back = 0; back < turn; ++back) {
        if (latest(back).kind != PollKind::Voice) continue;
        if (voice_.ticksPlayed() != first.ticks) return now_;
        if (int64_t samples = voice_.samplesUntilNextTick()) {
            int64_t target = samplesPlayed_ + samples;
            change = std::min(change, (target * 1000000 + Voice::SAMPLE_RATE - 1) / Voice::SAMPLE_RATE);
        }
        break;
    }
    return change;
}

// Each character is tapped: pressed, and released TAP_MICROS later, just
// before the next one is pressed.
void HeadlessPlatform::fireTyped(const Typing& typing) {
    const uint8_t character = static_cast<uint8_t>((*typing.text)[typing.step / 2]);
    const uint8_t makeCode = findKeyForCharacter(character)->makeCode;
    if (typing.step % 2 == 0) {
        pressKey(makeCode, KeyStroke{character, makeCode});
        typing_.push({typing.micros + TAP_MICROS, typing.line, typing.step + 1, typing.text});
    } else {
        port_.put(static_cast<uint8_t>(makeCode + 128));
        if (typing.step / 2 + 1 < typing.text->size())
            typing_.push({typing.micros, typing.line, typing.step + 1, typing.text});
    }
}

void HeadlessPlatform::pressKey(uint8_t makeCode, std::optional<KeyStroke> stroke) {
    port_.put(makeCode);
    if (stroke) port_.type(*stroke);
}

// Whether the next event is the script's own rather than a key of a typed
// text under way.
bool HeadlessPlatform::scriptEventNext() const {
    if (nextEvent_ == options_.script.size()) return false;
    if (typing_.empty()) return true;
    const ScriptEvent& event = options_.script[nextEvent_];
    return std::tie(event.micros, event.line) < std::tie(typing_.top().micros, typing_.top().line);
}

int64_t HeadlessPlatform::nextEventMicros() const {
    if (scriptEventNext()) return options_.script[nextEvent_].micros;
    return typing_.empty() ? INT64_MAX : typing_.top().micros;
}

void HeadlessPlatform::fire(const ScriptEvent& event) {
    switch (event.kind) {
        case ScriptEvent::Kind::KeyDown:
            pressKey(event.makeCode, plainKeyStroke(*findKeyByHidUsage(event.hidUsage)));
            break;
        case ScriptEvent::Kind::Type: typing_.push({event.micros, event.line, 0, event.text}); break;
        case ScriptEvent::Kind::KeyUp: port_.put(static_cast<uint8_t>(event.makeCode + 128)); break;
        case ScriptEvent::Kind::Port: port_.put(event.makeCode); break;
        case ScriptEvent::Kind::Screenshot: {
            std::string error;
            if (!writeScreenPng(*event.text, video, error)) outputs.failed(fill("screenshot: {1}", {error}));
            break;
        }
        case ScriptEvent::Kind::State: {
            std::string error;
            if (options_.writeState && !options_.writeState(*event.text, error)) outputs.failed(error);
            break;
        }
        case ScriptEvent::Kind::Close: throw CloseRequested{};
    }
}

uint8_t HeadlessPlatform::readPort() {
    poll();
    // A read that brings a held byte forward changes what the next read
    // finds, as a key taken from the buffer does.
    bool bringsForward = port_.holdsMore();
    uint8_t value = port_.read();
    if (bringsForward) pollCount_ = 0;
    else answered(PollKind::Port, value);
    return value;
}

bool HeadlessPlatform::takeKey(KeyStroke& key) {
    poll();
    if (!port_.take(key)) {
        answered(PollKind::Key, 0);
        return false;
    }
    pollCount_ = 0;
    return true;
}

TimeOfDay HeadlessPlatform::timeOfDay() {
    poll();
    int64_t centis = (options_.startCentiseconds + now_ / 10000) % CENTISECONDS_PER_DAY;
    TimeOfDay t;
    t.hundredths = static_cast<int>(centis % 100);
    t.seconds = static_cast<int>(centis / 100 % 60);
    t.minutes = static_cast<int>(centis / 6000 % 60);
    t.hours = static_cast<int>(centis / 360000);
    // The game reads the time of day a clock step at a time.
    answered(PollKind::Clock, clockStepAt(centis));
    return t;
}

bool HeadlessPlatform::queueNote(const Note& note) {
    ++notesQueued_;
    return voice_.queue(note);
}

VoiceProgress HeadlessPlatform::voiceProgress() {
    poll();
    VoiceProgress p = voice_.progress();
    answered(PollKind::Voice, (int64_t{p.waitingEntries} << 48) | (int64_t{p.waitingTones} << 32) | p.ticksLeft);
    return p;
}

void HeadlessPlatform::waitForVoice() {
    pollCount_ = 0;
    int64_t samples = voice_.samplesUntilNextTick();
    if (samples <= 0) {
        poll();
        return;
    }
    int64_t target = samplesPlayed_ + samples;
    advanceTo((target * 1000000 + Voice::SAMPLE_RATE - 1) / Voice::SAMPLE_RATE);
}

}  // namespace tumbrill
