// SPDX-License-Identifier: MIT
#include "display/music.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "engine/trace.h"

namespace tumbrill {
namespace {

// The notes of the top octave, C to B, in hertz; each octave below halves
// them.
constexpr std::array<int, 12> TOP_OCTAVE_HZ = {4186, 4435, 4699, 4978, 5274, 5588, 5920, 6272, 6645, 7040, 7459, 7902};
constexpr int TOP_OCTAVE = 6;
constexpr int HIGHEST_NOTE_NUMBER = 84;  // "N": 1 is C of octave 0, 0 a rest
// The ranges of the tempo and length settings; a number outside leaves the
// setting as it was.
constexpr int LOWEST_TEMPO = 32;
constexpr int HIGHEST_TEMPO = 255;
constexpr int LONGEST_LENGTH = 1;
constexpr int SHORTEST_LENGTH = 64;

// Semitones above C of the letters A to G.
constexpr std::array<int, 7> LETTER_SEMITONES = {9, 11, 0, 2, 4, 5, 7};

// A note lasts 96000 / (tempo x length) units of 1/400 second; each dot
// after it makes it half as long again.
constexpr int64_t WHOLE_NOTE_UNITS = 96000;
constexpr int MAX_NUMBER = 65535;  // numbers in a string stop growing here
constexpr int MAX_DOTS = 16;       // further dots change nothing
constexpr int64_t MAX_TICKS = 65535;

// A semitone counted from C of octave 0; -1 (C flat of octave 0) and 84
// (B sharp of octave 6) still have a frequency.
uint16_t frequencyOf(int semitone) {
    int octave = (semitone + 12) / 12 - 1;
    int shift = TOP_OCTAVE - octave;
    int top = TOP_OCTAVE_HZ[static_cast<size_t>((semitone + 12) % 12)];
    if (shift <= 0) return static_cast<uint16_t>(top << -shift);
    return static_cast<uint16_t>((top + (1 << (shift - 1))) >> shift);
}

uint16_t ticksOf(int64_t units) { return static_cast<uint16_t>(std::min(units + units / 2, MAX_TICKS)); }

// The game's cues by name, any other string as itself.
std::string_view cueName(std::string_view text) {
    if (text == TUNE_ROTATE) return "rotate";
    if (text == TUNE_LAND) return "land";
    if (text == TUNE_LINE_CLEAR) return "lineClear";
    return text;
}

class MusicString {
public:
    MusicString(Game& game, std::string_view text) : game_(game), music_(game.music), text_(text) {}

    void play() {
        while (at_ < text_.size()) element();
        traceCue(game_, cueName(text_), music_.foreground);
        if (music_.foreground) waitUntilAllButSounded();
    }

private:
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
    char next() { return upper(text_[at_++]); }
    bool take(char wanted) {
        if (at_ >= text_.size() || upper(text_[at_]) != wanted) return false;
        ++at_;
        return true;
    }
    std::optional<int> number() {
        if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return std::nullopt;
        int value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            value = std::min(value * 10 + (text_[at_++] - '0'), MAX_NUMBER);
        }
        return value;
    }
    int dots() {
        int count = 0;
        while (take('.')) ++count;
        return std::min(count, MAX_DOTS);
    }
    // The number after an element when it lies in [low, high].
    std::optional<int> numberIn(int low, int high) {
        std::optional<int> n = number();
        if (n && *n >= low && *n <= high) return n;
        return std::nullopt;
    }

    void element() {
        char c = next();
        if (c >= 'A' && c <= 'G') {
            letterNote(LETTER_SEMITONES[static_cast<size_t>(c - 'A')]);
            return;
        }
        switch (c) {
            case 'T':
                if (auto n = numberIn(LOWEST_TEMPO, HIGHEST_TEMPO)) music_.tempo = *n;
                break;
            case 'L':
                if (auto n = numberIn(LONGEST_LENGTH, SHORTEST_LENGTH)) music_.length = *n;
                break;
            case 'O':
                if (auto n = numberIn(0, TOP_OCTAVE)) music_.octave = *n;
                break;
            case '<': music_.octave = std::max(music_.octave - 1, 0); break;
            case '>': music_.octave = std::min(music_.octave + 1, TOP_OCTAVE); break;
            case 'M': mode(); break;
            case 'N': numberedNote(); break;
            case 'P':
                if (auto n = numberIn(1, MAX_NUMBER)) rest(durationOf(*n, dots()));
                break;
            default:  // anything else, blanks among it, is passed over
                break;
        }
    }

    void mode() {
        if (take('L')) music_.articulation = Articulation::Legato;
        else if (take('N')) music_.articulation = Articulation::Normal;
        else if (take('S')) music_.articulation = Articulation::Staccato;
        else if (take('F')) music_.foreground = true;
        else if (take('B')) music_.foreground = false;
    }

    void letterNote(int semitone) {
        if (take('#') || take('+')) ++semitone;
        else if (take('-')) --semitone;
        int length = numberIn(1, MAX_NUMBER).value_or(music_.length);
        tone(frequencyOf(12 * music_.octave + semitone), durationOf(length, dots()));
    }

    void numberedNote() {
        std::optional<int> n = numberIn(0, HIGHEST_NOTE_NUMBER);
        if (!n) return;
        int64_t units = durationOf(music_.length, dots());
        if (*n == 0) rest(units);
        else tone(frequencyOf(*n - 1), units);
    }

    int64_t durationOf(int length, int dotCount) const {
        int64_t numerator = WHOLE_NOTE_UNITS;
        int64_t denominator = static_cast<int64_t>(music_.tempo) * length;
        for (int i = 0; i < dotCount; ++i) {
            numerator *= 3;
            denominator *= 2;
        }
        return numerator / denominator;
    }

    // A note sounds for all of its length (legato), seven eighths (normal) or
    // three quarters (staccato), the rest of it silent.
    void tone(uint16_t frequency, int64_t units) {
        if (units == 0) return;
        int64_t sounding = units;
        int64_t gap = 0;
        if (music_.articulation == Articulation::Normal) {
            sounding = 7 * units / 8;
            gap = units / 8;
        } else if (music_.articulation == Articulation::Staccato) {
            sounding = 3 * units / 4;
            gap = units / 4;
        }
        append(Note{true, ticksOf(std::max<int64_t>(sounding, 1)), frequency});
        if (gap > 0) append(Note{false, ticksOf(gap), 0});
    }

    void rest(int64_t units) {
        if (units > 0) append(Note{false, ticksOf(units), 0});
    }

    void append(const Note& note) {
        while (!game_.machine.queueNote(note)) game_.machine.waitForVoice();
    }

    // Until at most one tone waits behind the entry playing and that entry
    // has at most one tick to go.
    void waitUntilAllButSounded() {
        for (;;) {
            VoiceProgress p = game_.machine.voiceProgress();
            if (p.waitingTones <= 1 && p.ticksLeft <= 1) return;
            game_.machine.waitForVoice();
        }
    }

    Game& game_;
    MusicSettings& music_;
    std::string_view text_;
    size_t at_ = 0;
};

}  // namespace

void playMusic(Game& game, std::string_view musicString) {
    if (!game.unseen) MusicString(game, musicString).play();
}

}  // namespace tumbrill
