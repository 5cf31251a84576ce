// SPDX-License-Identifier: MIT
// The speaker voice: tick timing against the sample clock, the waveform it
// renders, the waits of the music player on the headless machine, and the
// WAV recording of a headless run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <span>
#include <thread>
#include <vector>

#include "display/music.h"
#include "platform/voice.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

// The sample in which a voice started on an idle tick ends its `ticks`-th
// tick, plus one: 48000 x 2048 / 1193180 samples a tick, rounded up.
int64_t samplesForTicks(int64_t ticks) {
    return (ticks * Voice::SAMPLE_RATE * PLAYER_TICK_DIVIDER + PIT_HZ - 1) / PIT_HZ;
}

// Music-player ticks in a span of virtual time, to the nearest tick.
int64_t ticksIn(int64_t micros) {
    return std::llround(static_cast<double>(micros) * PIT_HZ / PLAYER_TICK_DIVIDER / 1e6);
}

std::vector<int16_t> render(Voice& voice, int64_t count) {
    std::vector<int16_t> samples(static_cast<size_t>(count));
    voice.play(samples);
    return samples;
}

// Plays sample by sample until the voice is idle; the samples it took.
int64_t samplesUntilIdle(Voice& voice) {
    int64_t count = 0;
    while (voice.progress().ticksLeft > 0 && count < 100'000'000) {
        voice.advance(1);
        ++count;
    }
    return count;
}

Note tone(uint16_t ticks, uint16_t hz) { return Note{true, ticks, hz}; }

TEST(VoiceTiming, NoteOnAnIdleVoiceLastsExactlyItsTicks) {
    for (int idleSamples : {0, 1, 17, 83}) {
        for (int ticks : {1, 2, 7, 41, 100}) {
            Voice voice;
            voice.queue(tone(1, 440));
            samplesUntilIdle(voice);
            voice.advance(idleSamples);
            voice.queue(tone(static_cast<uint16_t>(ticks), 440));
            EXPECT_EQ(samplesUntilIdle(voice), samplesForTicks(ticks)) << idleSamples << " idle, " << ticks << " ticks";
            EXPECT_EQ(voice.ticksPlayed(), static_cast<uint64_t>(1 + ticks));
        }
    }
}

struct Playback {
    std::vector<int16_t> samples;
    int64_t idleAfter = 0;  // samples played when the voice was first seen idle
    uint64_t ticks = 0;
};

// Plays the notes in buffers of `chunk` samples, queuing more after each
// buffer, until the voice is idle; then on to `length` samples. Unheard,
// the voice only advances and the samples stay 0.
Playback playAll(const std::vector<Note>& notes, int chunk, int64_t length, bool heard = true) {
    Voice voice;
    Playback run;
    size_t next = 0;
    auto refill = [&] {
        while (next < notes.size() && voice.queue(notes[next])) ++next;
    };
    refill();
    while (voice.progress().ticksLeft > 0 || static_cast<int64_t>(run.samples.size()) < length) {
        if (voice.progress().ticksLeft == 0 && run.idleAfter == 0)
            run.idleAfter = static_cast<int64_t>(run.samples.size());
        size_t at = run.samples.size();
        run.samples.resize(at + static_cast<size_t>(chunk));
        if (heard) voice.play(std::span(run.samples).subspan(at));
        else voice.advance(chunk);
        refill();
    }
    run.ticks = voice.ticksPlayed();
    return run;
}

TEST(VoiceTiming, HundredNotesLastExactlyTheirTicksInAnyBufferSize) {
    std::vector<Note> notes;
    int64_t total = 0;
    for (int i = 0; i < 100; ++i) {
        auto ticks = static_cast<uint16_t>(1 + i * 13 % 60);
        notes.push_back(Note{i % 4 != 3, ticks, static_cast<uint16_t>(200 + 37 * i)});
        total += ticks;
    }
    int64_t length = samplesForTicks(total) + 2 * Voice::RAMP_SAMPLES;
    Playback exact = playAll(notes, 1, length);
    EXPECT_EQ(exact.ticks, static_cast<uint64_t>(total));
    EXPECT_EQ(exact.idleAfter, samplesForTicks(total));
    for (int chunk : {37, 512}) {
        Playback run = playAll(notes, chunk, length);
        EXPECT_EQ(run.ticks, static_cast<uint64_t>(total)) << chunk;
        EXPECT_TRUE(std::equal(exact.samples.begin(), exact.samples.begin() + length, run.samples.begin())) << chunk;
    }
    // Unheard, the same notes end on the same samples, in any buffer size.
    for (int chunk : {1, 37, 512, 4096}) {
        Playback unheard = playAll(notes, chunk, length + chunk, false);
        EXPECT_EQ(unheard.ticks, static_cast<uint64_t>(total)) << chunk;
        EXPECT_EQ(unheard.idleAfter, (exact.idleAfter + chunk - 1) / chunk * chunk) << chunk;
    }
}

TEST(VoiceTiming, WaitingNeedsTheSamplesToTheNextTick) {
    Voice voice;
    EXPECT_EQ(voice.samplesUntilNextTick(), 0);
    voice.queue(tone(3, 440));
    voice.queue(tone(2, 330));
    VoiceProgress p = voice.progress();
    EXPECT_EQ(p.waitingEntries, 1);
    EXPECT_EQ(p.waitingTones, 1);
    EXPECT_EQ(p.ticksLeft, 3u);
    int64_t played = 0;
    for (int tick = 1; tick <= 5; ++tick) {
        int64_t samples = voice.samplesUntilNextTick();
        voice.advance(static_cast<int>(samples - 1));
        EXPECT_EQ(voice.ticksPlayed(), static_cast<uint64_t>(tick - 1));
        voice.advance(1);
        EXPECT_EQ(voice.ticksPlayed(), static_cast<uint64_t>(tick));
        played += samples;
        EXPECT_EQ(played, samplesForTicks(tick));
    }
    EXPECT_EQ(voice.progress().ticksLeft, 0u);
    EXPECT_EQ(voice.samplesUntilNextTick(), 0);
}

TEST(VoiceTiming, QueueHoldsThirtyEightBehindTheNotePlaying) {
    Voice voice;
    for (int i = 0; i < 1 + SPEAKER_QUEUE_SIZE; ++i) EXPECT_TRUE(voice.queue(tone(2, 440))) << i;
    EXPECT_FALSE(voice.queue(tone(2, 440)));
    EXPECT_EQ(voice.progress().waitingEntries, SPEAKER_QUEUE_SIZE);
    voice.advance(static_cast<int>(samplesForTicks(2)));
    EXPECT_TRUE(voice.queue(tone(2, 440)));
    EXPECT_FALSE(voice.queue(tone(2, 440)));
}

int maxJump(const std::vector<int16_t>& s, int64_t from, int64_t to) {
    int jump = 0;
    for (int64_t i = from; i + 1 < to; ++i)
        jump = std::max(jump, std::abs(s[static_cast<size_t>(i + 1)] - s[static_cast<size_t>(i)]));
    return jump;
}

TEST(VoiceSound, SameToneAcrossAJoinIsOneUnbrokenTone) {
    Voice joined, single;
    joined.queue(tone(7, 440));
    joined.queue(tone(7, 440));
    single.queue(tone(14, 440));
    int64_t length = samplesForTicks(14) + 2 * Voice::RAMP_SAMPLES;
    EXPECT_EQ(render(joined, length), render(single, length));
}

TEST(VoiceSound, DifferentTonesJoinWithoutAJump) {
    Voice voice;
    for (int i = 0; i < 12; ++i) voice.queue(tone(7, i % 2 ? 330 : 440));
    std::vector<int16_t> s = render(voice, samplesForTicks(84));
    int steady = maxJump(s, Voice::RAMP_SAMPLES, samplesForTicks(7) - 3);
    for (int i = 1; i < 12; ++i) {
        int64_t join = samplesForTicks(7 * i);
        EXPECT_LE(maxJump(s, join - 3, join + 3), steady) << "join " << i;
    }
}

// Near an edge between sound and silence the samples stay within an
// envelope that grows from zero.
void expectRampFrom(const std::vector<int16_t>& s, int64_t edge, int direction, const char* what) {
    for (int k = 0; k < 8; ++k) {
        EXPECT_LE(std::abs(s[static_cast<size_t>(edge + direction * k)]), Voice::PEAK * (k + 1) / 16)
            << what << " +" << k;
    }
}

int64_t lastSound(const std::vector<int16_t>& s, int64_t from, int64_t to) {
    int64_t last = -1;
    for (int64_t i = from; i < to; ++i) {
        if (s[static_cast<size_t>(i)] != 0) last = i;
    }
    return last;
}

TEST(VoiceSound, SoundStartsAndStopsWithoutAClick) {
    Voice voice;
    voice.queue(tone(10, 440));
    voice.queue(Note{false, 5, 0});
    voice.queue(tone(10, 330));
    int64_t stop1 = samplesForTicks(10), start2 = samplesForTicks(15), stop2 = samplesForTicks(25);
    std::vector<int16_t> s = render(voice, stop2 + 1000);

    expectRampFrom(s, 0, 1, "start");
    int64_t fade1 = lastSound(s, stop1, start2);
    ASSERT_GE(fade1, stop1);
    EXPECT_LT(fade1, stop1 + Voice::RAMP_SAMPLES);
    expectRampFrom(s, fade1, -1, "gap");
    expectRampFrom(s, start2, 1, "after gap");
    int64_t fade2 = lastSound(s, stop2, static_cast<int64_t>(s.size()));
    ASSERT_GE(fade2, stop2);
    EXPECT_LT(fade2, stop2 + Voice::RAMP_SAMPLES);
    expectRampFrom(s, fade2, -1, "end");
}

TEST(VoiceSound, SilenceAndIdleAreSilent) {
    Voice voice;
    std::vector<int16_t> idle = render(voice, 1000);
    voice.queue(Note{false, 20, 0});
    std::vector<int16_t> rest = render(voice, samplesForTicks(20) + 1000);
    for (int16_t v : idle) ASSERT_EQ(v, 0);
    for (int16_t v : rest) ASSERT_EQ(v, 0);
}

TEST(VoiceSound, PeakIsAboutTwelveDecibelsBelowFullScale) {
    Voice voice;
    voice.queue(tone(100, 440));
    std::vector<int16_t> s = render(voice, samplesForTicks(100));
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    double dbfs = 20 * std::log10(peak / 32767.0);
    EXPECT_GT(dbfs, -13.0);
    EXPECT_LT(dbfs, -11.0);
}

// The amplitude of one frequency in a Hann-windowed stretch of samples,
// relative to a full-scale sine.
double amplitudeAt(const std::vector<int16_t>& s, size_t from, size_t count, double hz) {
    double re = 0, im = 0;
    for (size_t i = 0; i < count; ++i) {
        double window =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count));
        double angle = 2 * std::numbers::pi * hz * static_cast<double>(i) / Voice::SAMPLE_RATE;
        re += window * s[from + i] * std::cos(angle);
        im += window * s[from + i] * std::sin(angle);
    }
    return 4 * std::hypot(re, im) / static_cast<double>(count) / 32767.0;
}

// The highest note of the game's octaves: the harmonics of a plain square
// wave above 24 kHz would fold back as tones between the wanted ones.
TEST(VoiceSound, HighNotesDoNotAlias) {
    Voice voice;
    voice.queue(tone(1000, 7902));
    std::vector<int16_t> s = render(voice, samplesForTicks(1000));
    double hz = static_cast<double>(PIT_HZ) / (PIT_HZ / 7902);
    double fundamental = amplitudeAt(s, 1000, 32768, hz);
    // The smoothed edges take a little off the top notes.
    EXPECT_NEAR(fundamental, 4 / std::numbers::pi * Voice::PEAK / 32767.0, 0.15 * fundamental);
    for (int harmonic : {5, 7, 9, 11, 13}) {
        double folded = std::fmod(harmonic * hz, Voice::SAMPLE_RATE);
        if (folded > Voice::SAMPLE_RATE / 2) folded = Voice::SAMPLE_RATE - folded;
        // A plain square wave has 1 / harmonic of the fundamental there.
        EXPECT_LT(amplitudeAt(s, 1000, 32768, folded), 0.1 * fundamental / harmonic) << harmonic;
    }
}

// An audio thread that plays the voice in buffers of 512 samples, a little
// faster than real time, until it goes.
class AudioThread {
public:
    explicit AudioThread(SharedVoice& voice)
        : thread_([this, &voice] {
              std::vector<int16_t> buffer(512);
              while (!stop_) {
                  voice.play(buffer);
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    ~AudioThread() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// Rests on the voice; a wait that runs into its timeout was not woken by
// the tick it waited for.
void expectWokenByATick(SharedVoice& voice) {
    auto started = std::chrono::steady_clock::now();
    voice.waitForTick(std::chrono::seconds(10));
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(VoiceThreads, AudioThreadPlaysWhatTheGameThreadQueues) {
    SharedVoice voice;
    AudioThread audio(voice);
    uint64_t total = 0;
    for (int i = 0; i < 300; ++i) {
        Note note = tone(static_cast<uint16_t>(1 + i % 5), static_cast<uint16_t>(100 + i));
        while (!voice.queue(note)) ASSERT_NO_FATAL_FAILURE(expectWokenByATick(voice));
        total += note.ticks;
    }
    while (voice.progress().ticksLeft > 0) ASSERT_NO_FATAL_FAILURE(expectWokenByATick(voice));
    EXPECT_EQ(voice.ticksPlayed(), total);
}

TEST(VoiceThreads, WaitingOnAnIdleVoiceReturnsAtOnce) {
    SharedVoice voice;
    auto started = std::chrono::steady_clock::now();
    voice.waitForTick(std::chrono::seconds(60));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// The music player on the headless machine, in virtual time.

TEST(MusicWaits, LandingCueHoldsTheGameUntilItsSixthNoteHasOneTickLeft) {
    test::Machine m;
    playMusic(m.game, TUNE_LAND);
    EXPECT_EQ(ticksIn(m.platform.virtualMicros()), 41);
    VoiceProgress p = m.platform.voiceProgress();
    EXPECT_EQ(p.waitingTones, 1);
    EXPECT_EQ(p.ticksLeft, 1u);
}

TEST(MusicWaits, LandingCueRightAfterTheLineClearCueWaitsForBoth) {
    test::Machine m;
    playMusic(m.game, TUNE_LINE_CLEAR);
    playMusic(m.game, TUNE_LAND);
    EXPECT_EQ(ticksIn(m.platform.virtualMicros()), 270 + 41);
}

// Three staccato notes, each a tone of 4 ticks and a gap of 1: the wait
// ends when the second tone has one tick left and only one tone waits.
TEST(MusicWaits, ForegroundWaitCountsTonesNotGaps) {
    test::Machine m;
    playMusic(m.game, "T255L64MSMFO2AAA");
    EXPECT_EQ(ticksIn(m.platform.virtualMicros()), 5 + 3);
}

void waitTicks(test::Machine& m, int64_t ticks) {
    int64_t until = m.platform.virtualMicros();
    while (ticksIn(m.platform.virtualMicros() - until) < ticks) m.platform.waitForVoice();
}

TEST(MusicWaits, BackgroundCuesReturnAtOnceAndQueueBehindEachOther) {
    test::Machine m;
    int64_t tick = 1'000'000 * PLAYER_TICK_DIVIDER / PIT_HZ;
    playMusic(m.game, TUNE_LINE_CLEAR);
    EXPECT_LT(m.platform.virtualMicros(), tick);
    waitTicks(m, 100);  // in the line-clear cue's fourth note
    int64_t before = m.platform.virtualMicros();
    playMusic(m.game, TUNE_ROTATE);
    EXPECT_LT(m.platform.virtualMicros() - before, tick);
    EXPECT_EQ(m.platform.voiceProgress().waitingEntries, 5 + 3);
    while (m.platform.voiceProgress().ticksLeft > 0) m.platform.waitForVoice();
    EXPECT_EQ(ticksIn(m.platform.virtualMicros()), 270 + 21);
}

TEST(MusicWaits, BackgroundModeCarriesToTheNextString) {
    test::Machine m;
    playMusic(m.game, "MB");
    playMusic(m.game, "T255L64MLO2ABCDEFG");
    EXPECT_EQ(m.platform.virtualMicros(), 0);
    // Eight notes of 7 ticks: the seventh has one tick left.
    playMusic(m.game, "MFA");
    EXPECT_EQ(ticksIn(m.platform.virtualMicros()), 6 * 7 + 6);
}

// The tone of a stretch of samples from its zero crossings: from the first
// to the last, interpolated between samples.
double measuredHz(const std::vector<int16_t>& s, size_t from, size_t to) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = from; i + 1 < to; ++i) {
        if ((s[i] < 0) != (s[i + 1] < 0)) {
            double at = static_cast<double>(i) + static_cast<double>(s[i]) / (s[i] - s[i + 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 3 ? 0 : (crossings - 1) / 2.0 / ((last - first) / Voice::SAMPLE_RATE);
}

TEST(WavRecording, HeadlessRunRecordsTheRotateCue) {
    test::ScratchFolder folder;
    std::filesystem::path wav = folder / "cue.wav";
    {
        HeadlessPlatform platform(HeadlessOptions{});
        platform.recordSound(wav.string());
        Game game(platform);
        playMusic(game, TUNE_ROTATE);
        while (platform.voiceProgress().ticksLeft > 0) platform.waitForVoice();
        while (platform.virtualMicros() < 50'000) platform.voiceProgress();
        platform.finishOutputs();
    }
    std::string bytes = test::readFile(wav);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    uint32_t rate = 0, dataBytes = 0;
    std::memcpy(&rate, bytes.data() + 24, 4);
    std::memcpy(&dataBytes, bytes.data() + 40, 4);
    EXPECT_EQ(rate, 48000u);
    ASSERT_EQ(dataBytes, bytes.size() - 44);
    std::vector<int16_t> s(dataBytes / 2);
    std::memcpy(s.data(), bytes.data() + 44, dataBytes);
    EXPECT_GE(s.size(), 2400u);  // 50 ms

    // Each note's 7 ticks, less a millisecond at either end.
    const double expected[] = {440.13, 330.06, 440.13};
    for (int note = 0; note < 3; ++note) {
        auto from = static_cast<size_t>(samplesForTicks(7 * note) + 48);
        auto to = static_cast<size_t>(samplesForTicks(7 * note + 7) - 48);
        EXPECT_NEAR(measuredHz(s, from, to), expected[note], 0.01 * expected[note]) << "note " << note;
    }
    auto end = static_cast<size_t>(samplesForTicks(21));
    for (size_t i = end + Voice::RAMP_SAMPLES; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
}

}  // namespace
}  // namespace tumbrill
