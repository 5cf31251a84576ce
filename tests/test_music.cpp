// SPDX-License-Identifier: MIT
// The music-string player: the entries it queues for a string, the settings
// it keeps between strings, and its waits on a full queue.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "display/music.h"
#include "platform/back_end.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

// A machine whose voice only records what it is given. Each wait takes the
// oldest entry off its queue, which holds SPEAKER_QUEUE_SIZE at most.
struct RecordingPlatform : BackEnd {
    std::vector<Note> queued;
    std::deque<Note> pending;
    int refusals = 0;
    int waits = 0;

    void enterGraphicsMode() override {}
    void enterTextMode() override {}
    uint8_t readPort() override { return 0; }
    bool takeKey(KeyStroke&) override { return false; }
    TimeOfDay timeOfDay() override { return {}; }
    bool queueNote(const Note& note) override {
        if (pending.size() == SPEAKER_QUEUE_SIZE) {
            ++refusals;
            return false;
        }
        queued.push_back(note);
        pending.push_back(note);
        return true;
    }
    VoiceProgress voiceProgress() override {
        VoiceProgress p;
        p.waitingEntries = static_cast<int>(pending.size());
        for (const Note& n : pending) p.waitingTones += n.tone ? 1 : 0;
        p.ticksLeft = pending.empty() ? 0 : 1;
        return p;
    }
    void waitForVoice() override {
        ++waits;
        if (!pending.empty()) pending.pop_front();
    }
};

// A tone of so many ticks and hertz, or a silence of so many ticks.
Note tone(uint16_t ticks, uint16_t hz) { return Note{true, ticks, hz}; }
Note gap(uint16_t ticks) { return Note{false, ticks, 0}; }

std::string describe(const std::vector<Note>& notes) {
    std::string s;
    for (const Note& n : notes) {
        s += n.tone ? "tone " + std::to_string(n.ticks) + "@" + std::to_string(n.frequency)
                    : "gap " + std::to_string(n.ticks);
        s += "; ";
    }
    return s;
}

// The entries a fresh player queues for the strings, one after the other.
std::vector<Note> entriesOf(const std::vector<std::string>& strings) {
    RecordingPlatform platform;
    Game game(platform);
    for (const std::string& s : strings) playMusic(game, s);
    return platform.queued;
}

struct Case {
    const char* what;
    std::vector<std::string> strings;
    std::vector<Note> expected;
};

void expectEntries(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(describe(entriesOf(c.strings)), describe(c.expected)) << c.what;
    }
}

// Each cue's notes, and how long it sounds in ticks of the voice.
TEST(MusicString, GameCuesQueueTheirNotes) {
    struct Cue {
        const char* what;
        std::string_view text;
        std::vector<Note> expected;
        int totalTicks;
    };
    const Cue cues[] = {
        {"rotate", TUNE_ROTATE, {tone(7, 440), tone(7, 330), tone(7, 440)}, 21},
        {"land",
         TUNE_LAND,
         {tone(7, 220), tone(7, 247), tone(7, 131), tone(7, 147), tone(7, 131), tone(7, 247), tone(7, 220)},
         49},
        {"line clear",
         TUNE_LINE_CLEAR,
         {tone(30, 523), tone(30, 587), tone(30, 659), tone(30, 988), tone(30, 784), tone(30, 587), tone(30, 659),
          tone(30, 988), tone(30, 523)},
         270},
    };
    for (const Cue& cue : cues) {
        SCOPED_TRACE(cue.what);
        const std::vector<Note> queued = entriesOf({std::string(cue.text)});
        EXPECT_EQ(describe(queued), describe(cue.expected));
        int ticks = 0;
        for (const Note& n : queued) ticks += n.ticks;
        EXPECT_EQ(ticks, cue.totalTicks);
    }
}

TEST(MusicString, ArticulationSplitsNotesIntoToneAndGap) {
    expectEntries({
        // D = 96000 / (120 x 4) = 200.
        {"legato", {"T120L4MLO4A"}, {tone(300, 1760)}},
        {"normal: 175 + 25", {"T120L4MNO4A"}, {tone(262, 1760), gap(37)}},
        {"staccato: 150 + 50", {"T120L4MSO4A"}, {tone(225, 1760), gap(75)}},
        // D = 5: a normal gap of 5 / 8 is 0 and left out.
        {"normal, short", {"T255L64MNO2A"}, {tone(6, 440)}},
        {"staccato, short: 3 + 1", {"T255L64MSO2A"}, {tone(4, 440), gap(1)}},
        // D = 96000 / (255 x 256) = 1: the tone of 7 / 8 is 0 and becomes 1.
        {"shortest tone", {"T255MNO2A256"}, {tone(1, 440)}},
        {"D of 0 is skipped", {"T255O2A512L64B"}, {tone(6, 494)}},
        // D = 96000 x 3^7 / (32 x 2^7) = 51257, 76885 ticks.
        {"at most 65535 ticks", {"T32L1MLO2A......."}, {tone(65535, 440)}},
    });
}

TEST(MusicString, OctavesHalveTheTopOctaveRoundingHalvesUp) {
    expectEntries({
        {"octave 0", {"T255L64MLO0CG"}, {tone(7, 65), tone(7, 98)}},
        {"C and B of octave 3", {"T255L64MLO3CB"}, {tone(7, 523), tone(7, 988)}},
        {"1046.5 and 1318.5", {"T255L64MLO4CE"}, {tone(7, 1047), tone(7, 1319)}},
        {"2349.5", {"T255L64MLO5D"}, {tone(7, 2350)}},
        {"octave 6", {"T255L64MLO6CB"}, {tone(7, 4186), tone(7, 7902)}},
    });
}

TEST(MusicString, SettingsCarryFromOneStringToTheNext) {
    expectEntries({
        {"start: T120 L4 O4 normal", {"C"}, {tone(262, 1047), gap(37)}},
        {"all kept", {"T240L8MSO3", "C"}, {tone(55, 523), gap(18)}},
        {"only what the next string sets changes", {"T240L8MSO3", "MLO2A", "L16B"}, {tone(75, 440), tone(37, 494)}},
    });
    RecordingPlatform platform;
    Game game(platform);
    playMusic(game, "MBT200");
    playMusic(game, "L32MS");
    EXPECT_EQ(game.music.tempo, 200);
    EXPECT_EQ(game.music.length, 32);
    EXPECT_EQ(game.music.articulation, Articulation::Staccato);
    EXPECT_FALSE(game.music.foreground);
}

// Beyond the elements of the game's cues the player reads the classic
// music-macro elements: sharps and flats, lengths and dots after a note,
// numbered notes, pauses, octave steps, lower case and blanks.
TEST(MusicString, ClassicElements) {
    expectEntries({
        {"sharps and flats", {"T255L64MLO4A#A+B-"}, {tone(7, 1865), tone(7, 1865), tone(7, 1865)}},
        {"across the octave", {"T255L64MLO4C-O3B#"}, {tone(7, 988), tone(7, 1047)}},
        {"beyond octaves 0 and 6", {"T255L64MLO0C-O6B#"}, {tone(7, 62), tone(7, 8372)}},
        {"length after a note", {"T120L4MLO2A8B"}, {tone(150, 440), tone(300, 494)}},
        {"dots", {"T120L4MLO2A.A..A8."}, {tone(450, 440), tone(675, 440), tone(225, 440)}},
        {"numbered notes", {"T255L64MLN1N34N84"}, {tone(7, 65), tone(7, 440), tone(7, 7902)}},
        {"N0 and P are silences", {"T120L4MSN0P8P4."}, {gap(300), gap(150), gap(450)}},
        {"octave steps", {"T255L64MLO2>A<<A<<<A>>>>>>>>A"}, {tone(7, 880), tone(7, 220), tone(7, 110), tone(7, 7040)}},
        {"lower case and blanks", {"t255 l64 ml o2 a e a"}, {tone(7, 440), tone(7, 330), tone(7, 440)}},
    });
}

TEST(MusicString, MalformedElementsArePassedOver) {
    expectEntries({
        {"no number or out of range: setting kept", {"T255L64MLO2", "TLOT0L0O7A"}, {tone(7, 440)}},
        // D = 96000 / (32 x 1) = 3000, 4500 ticks; then D = 5, 7 ticks.
        {"tempo 32 and 255, length 1 and 64 are taken", {"T32L1MLO2A", "T255L64A"}, {tone(4500, 440), tone(7, 440)}},
        {"tempo 31 and 256 keep the tempo", {"T255L64MLO2", "T31A", "T256A"}, {tone(7, 440), tone(7, 440)}},
        {"length 0 and 65 keep the length", {"T255L64MLO2", "L0A", "L65A"}, {tone(7, 440), tone(7, 440)}},
        {"unknown letters and signs", {"T255L64MLO2XA?Z1!"}, {tone(7, 440)}},
        {"M with an unknown letter", {"T255L64MLO2MZA"}, {tone(7, 440)}},
        {"note length 0 or too long: the current one", {"T255L64MLO2A0"}, {tone(7, 440)}},
        {"N and P out of range", {"T255L64MLN85P0PN"}, {}},
        {"huge numbers stop growing, out of range",
         {"T99999999999999999999L99999999999999999999A"},
         {tone(262, 1760), gap(37)}},
        {"an element cut off at the end", {"T255L64MLO2A#"}, {tone(7, 466)}},
        {"a trailing M", {"M"}, {}},
    });
}

// Whatever bytes it is given, the player comes back with sensible entries.
TEST(MusicString, RandomStringsNeverHang) {
    std::string alphabet = "ABCDEFGabcdefgTLOMNPSFB<>#+-.0123456789 X";
    alphabet += '\0';
    std::mt19937 random(7);
    RecordingPlatform platform;
    Game game(platform);
    for (int i = 0; i < 2000; ++i) {
        std::string s;
        int length = static_cast<int>(random() % 24);
        for (int k = 0; k < length; ++k) s += alphabet[random() % alphabet.size()];
        playMusic(game, s);
        platform.pending.clear();
    }
    for (const Note& n : platform.queued) {
        ASSERT_GE(n.ticks, 1);
        if (n.tone) {
            ASSERT_GE(n.frequency, 62);
            ASSERT_LE(n.frequency, 8372);
        }
    }
}

// A string longer than the queue waits for the voice before each entry that
// does not fit, and loses none.
TEST(MusicString, FullQueueWaitsForTheVoice) {
    RecordingPlatform platform;
    Game game(platform);
    std::string s = "T255L64MLMBO2";
    for (int i = 0; i < 50; ++i) s += "CDEFGAB"[i % 7];
    playMusic(game, s);
    ASSERT_EQ(platform.queued.size(), 50u);
    EXPECT_EQ(platform.waits, 50 - SPEAKER_QUEUE_SIZE);
    EXPECT_EQ(platform.refusals, platform.waits);
    EXPECT_EQ(platform.queued[49].frequency, 262);  // the 50th, a C
    EXPECT_EQ(platform.pending.size(), static_cast<size_t>(SPEAKER_QUEUE_SIZE));
}

// Music-player ticks in a span of virtual time, to the nearest tick.
int64_t ticksIn(int64_t micros) {
    return std::llround(static_cast<double>(micros) * PIT_HZ / PLAYER_TICK_DIVIDER / 1e6);
}

TEST(MusicString, FullQueueOnTheHeadlessVoice) {
    test::Machine m;
    std::string s = "T255L64MLMBO2";
    for (int i = 0; i < 50; ++i) s += 'A';
    playMusic(m.game, s);
    // One entry plays and 38 wait; the 50th goes in when the 12th starts.
    EXPECT_EQ(ticksIn(m.platform.virtualMicros()), 11 * 7);
    VoiceProgress p = m.platform.voiceProgress();
    EXPECT_EQ(p.waitingEntries, SPEAKER_QUEUE_SIZE);
    EXPECT_EQ(p.ticksLeft, 7u);
    while (m.platform.voiceProgress().ticksLeft > 0) m.platform.waitForVoice();
    EXPECT_EQ(ticksIn(m.platform.virtualMicros()), 50 * 7);
}

}  // namespace
}  // namespace tumbrill
