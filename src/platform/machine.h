// SPDX-License-Identifier: MIT
// The machine the game runs on.
//
// The game was written for a PC with a VGA adapter, a speaker, a keyboard
// controller and the BIOS time of day. This header is everything the game
// may ask of that machine; each back end (backends/) provides it. What the
// program around the game offers (messages, outputs, the replay's controls)
// is the Host's (platform/host.h).
#pragma once

#include <array>
#include <cstdint>

namespace tumbrill {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;
constexpr int PALETTE_SIZE = 256;
constexpr int KEY_BUFFER_SIZE = 15;     // the BIOS type-ahead buffer
constexpr int SPEAKER_QUEUE_SIZE = 38;  // notes waiting behind the one playing

// The programmable interval timer's input clock, and the two dividers the
// game's timing rests on: the time-of-day tick (about 54.9 ms) and the music
// player's tick (about 1.716 ms).
constexpr int64_t PIT_HZ = 1193180;
constexpr int64_t CLOCK_STEP_DIVIDER = 65536;
constexpr int64_t PLAYER_TICK_DIVIDER = 2048;
constexpr int64_t CENTISECONDS_PER_DAY = 24 * 60 * 60 * 100;

// The time-of-day tick that is current at a time of day given in
// centiseconds, and the first centisecond of a tick.
constexpr int64_t clockStepAt(int64_t centiseconds) { return centiseconds * PIT_HZ / (CLOCK_STEP_DIVIDER * 100); }
constexpr int64_t firstCentisecondOfStep(int64_t step) {
    return (step * CLOCK_STEP_DIVIDER * 100 + PIT_HZ - 1) / PIT_HZ;
}

struct Rgb6 {
    uint8_t red, green, blue;  // 0..63 each
};

// VGA memory: the 320 x 200 picture and the colour registers. `writes`
// counts drawing operations and `paletteVersion` palette changes, so that a
// back end can tell whether the picture changed since it last looked.
struct VideoMemory {
    std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels{};
    std::array<Rgb6, PALETTE_SIZE> palette{};
    uint64_t writes = 0;
    uint64_t paletteVersion = 0;
};

// What the picture looked like when a reader of the video memory last took
// it: its counts of drawing operations and palette changes. Before the first
// look, everything counts as changed.
class PictureSeen {
public:
    bool changedIn(const VideoMemory& video) const { return paletteChangedIn(video) || video.writes != writes_; }
    bool paletteChangedIn(const VideoMemory& video) const { return !seen_ || video.paletteVersion != palette_; }
    void look(const VideoMemory& video) {
        seen_ = true;
        writes_ = video.writes;
        palette_ = video.paletteVersion;
    }
    void forget() { seen_ = false; }

private:
    bool seen_ = false;
    uint64_t writes_ = 0;
    uint64_t palette_ = 0;
};

struct TimeOfDay {
    int hours, minutes, seconds, hundredths;
};

// One entry of the BIOS key buffer: the character (0 for keys without one)
// and the key's scan code.
struct KeyStroke {
    uint8_t character;
    uint8_t scanCode;
};

// One entry of the speaker's note queue, in music-player ticks.
struct Note {
    bool tone;  // false: a silence
    uint16_t ticks;
    uint16_t frequency;  // Hz, tones only
};

// How far the voice has got: the entries still waiting behind the one that
// plays, how many of those are tones, and the ticks left of the one playing
// (0 when the voice is idle).
struct VoiceProgress {
    int waitingEntries = 0;
    int waitingTones = 0;
    uint32_t ticksLeft = 0;
};

// Thrown out of a poll when the player closes the window, presses Ctrl+C or
// the process gets SIGTERM: the program leaves through its shutdown.
struct CloseRequested {};

// Thrown out of a poll when a headless run passes its --max-seconds, or
// (`scriptEnded`) the time it is given after the last action of a script
// without `close`.
struct RunTimeExceeded {
    bool scriptEnded = false;
};

class Machine {
public:
    virtual ~Machine() = default;

    VideoMemory video;

    // Enters the 320 x 200 picture (opens the window) and leaves it again.
    virtual void enterGraphicsMode() = 0;
    virtual void enterTextMode() = 0;

    // Polls. Each of them is a moment at which the back end takes in window
    // events, shows the picture when due, and may rest when nothing changed.
    virtual uint8_t readPort() = 0;            // keyboard controller data port
    virtual bool takeKey(KeyStroke& key) = 0;  // false: the buffer is empty
    virtual TimeOfDay timeOfDay() = 0;

    // The speaker voice. queueNote returns false when the queue is full.
    virtual bool queueNote(const Note& note) = 0;
    virtual VoiceProgress voiceProgress() = 0;
    // Rests until the voice has played at least one more tick.
    virtual void waitForVoice() = 0;

    // How many loops the game is in that only wait for a poll to find
    // something new (see WaitingLoop). A back end may let time pass there
    // without the polls, as long as every poll it answers sees what it
    // would have seen.
    int waitingLoops = 0;
};

// Marks a loop of the game that only waits: each turn polls the same way
// and changes nothing until a poll finds something new (a key, another
// clock step, the voice further on). A loop that counts its turns, draws
// or queues notes is no such loop.
class WaitingLoop {
public:
    explicit WaitingLoop(Machine& machine) : machine_(machine) { ++machine_.waitingLoops; }
    ~WaitingLoop() { --machine_.waitingLoops; }
    WaitingLoop(const WaitingLoop&) = delete;
    WaitingLoop& operator=(const WaitingLoop&) = delete;

private:
    Machine& machine_;
};

}  // namespace tumbrill
