// SPDX-License-Identifier: MIT
// The machine without a window or a sound device, on a virtual clock.
//
// Virtual time starts at 0 and advances by a fixed quantum at every poll, so
// that the same script gives the same run on any machine. Script events
// fire at the first poll at or after their time; the voice plays in virtual
// time and can be recorded as a WAV file.
//
// While the game only waits (inside a WaitingLoop, its polls repeating the
// same answers with nothing drawn or queued between them), the clock skips
// the polls that could only repeat those answers: up to the last turn of
// the loop before the next clock step, script event, tick of the voice (when
// the loop asks for it) or --max-seconds. Every poll the game makes still
// sees what it would have seen poll by poll, at the same virtual time.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <tuple>
#include <vector>

#include "backends/headless/script.h"
#include "platform/back_end.h"
#include "platform/key_port.h"
#include "platform/video_encoder.h"
#include "platform/voice.h"
#include "platform/wav_writer.h"

namespace tumbrill {

struct HeadlessOptions {
    std::vector<ScriptEvent> script;
    int64_t startCentiseconds = 12 * 3600 * 100;  // the time of day at start
    int64_t maxMicros = -1;                       // none
    bool maxIsScriptEnd = false;                  // maxMicros is the end given to a script without `close`
    bool responsive = false;                      // taps between two looks at the port still count
    // Writes the game's state to a file; false, with a message, when it cannot.
    std::function<bool(const std::string& path, std::string& error)> writeState;
    bool skipWaits = true;  // false: every poll of a wait is made, 20 us apart
};

class HeadlessPlatform : public BackEnd {
public:
    static constexpr int64_t POLL_MICROS = 20;

    explicit HeadlessPlatform(HeadlessOptions options);

    int64_t virtualMicros() const { return now_; }
    uint64_t ticksPlayed() const { return voice_.ticksPlayed(); }
    const HeadlessOptions& options() const { return options_; }
    void setStateWriter(std::function<bool(const std::string&, std::string&)> writer) {
        options_.writeState = std::move(writer);
    }
    // Replaces the script before the run begins.
    void replaceScript(std::vector<ScriptEvent> script) {
        options_.script = std::move(script);
        nextEvent_ = 0;
        typing_ = {};
    }

    void enterGraphicsMode() override {}
    void enterTextMode() override {}
    uint8_t readPort() override;
    bool takeKey(KeyStroke& key) override;
    TimeOfDay timeOfDay() override;
    bool queueNote(const Note& note) override;
    VoiceProgress voiceProgress() override;
    void waitForVoice() override;
    void finishOutputs() override;
    void useControls(Controls controls) override;

    // Writes what the voice plays from now on to a WAV file. Throws
    // OutputError naming the file when it cannot be created.
    void recordSound(const std::string& path);
    // Gives the pictures and the sound to `encoder`, 60 frames a second,
    // from now on; or with `fromDemo`, from the moment the demo starts
    // (the video of a replay begins with its first game).
    void recordVideo(std::unique_ptr<VideoEncoder> encoder, bool fromDemo);

private:
    // What one poll asked and found, when, and how much had been drawn,
    // queued and played by then.
    enum class PollKind : uint8_t { Port, Key, Clock, Voice };
    struct PollRecord {
        PollKind kind;
        int64_t answer;
        uint64_t work;
        int64_t micros;
        uint64_t ticks;
    };
    static constexpr int MAX_LOOP_POLLS = 8;  // polls in one turn of a waiting loop

    void poll();
    void advanceTo(int64_t micros);
    void moveClockTo(int64_t micros);
    void playVoiceTo(int64_t micros);
    void makeFramesTo(int64_t micros);
    void answered(PollKind kind, int64_t answer);
    int repeatingTurn() const;
    int64_t nextChange(int turn) const;
    const PollRecord& latest(int back) const;
    // A typed text under way: its next press or release.
    struct Typing {
        int64_t micros;
        uint32_t line;
        size_t step;  // 2k: the press of character k; 2k + 1: its release
        std::shared_ptr<const std::string> text;
    };
    // Orders the typings' keys after the others of the same time as the
    // script's lines came, as if each text were written out key by key.
    struct LaterTyping {
        bool operator()(const Typing& a, const Typing& b) const {
            return std::tie(a.micros, a.line, a.step) > std::tie(b.micros, b.line, b.step);
        }
    };
    bool scriptEventNext() const;
    int64_t nextEventMicros() const;
    void fire(const ScriptEvent& event);
    void fireTyped(const Typing& typing);
    void pressKey(uint8_t makeCode, std::optional<KeyStroke> stroke);

    HeadlessOptions options_;
    size_t nextEvent_ = 0;
    std::priority_queue<Typing, std::vector<Typing>, LaterTyping> typing_;
    int64_t now_ = 0;
    int64_t samplesPlayed_ = 0;
    uint64_t notesQueued_ = 0;
    std::array<PollRecord, 2 * MAX_LOOP_POLLS> polls_{};  // the latest, oldest first
    int pollCount_ = 0;                                   // of them, valid
    KeyPort port_;
    Voice voice_;
    std::unique_ptr<WavWriter> wav_;
    std::vector<int16_t> wavBuffer_;  // kept, so that recording allocates only as it grows
    std::unique_ptr<VideoEncoder> videoOut_;
    bool videoWaitsForDemo_ = false;
    int64_t videoFrom_ = -1;  // the virtual time of the video's first frame; -1: not yet
    int64_t videoFrames_ = 0;
};

}  // namespace tumbrill
