// SPDX-License-Identifier: MIT
// How long the back ends on the machine's clock rest while the game waits:
// a loop that reads only the port and the key buffer (the pause, a
// question over the well, a wait for a key) rests until an event comes,
// every other one until the clock's next step, and the game sees the same
// answers to its reads either way. Measured on a stand-in back end whose
// clock moves only while it rests, with key events at set times.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/key_port.h"
#include "platform/local_clock.h"
#include "platform/polling_platform.h"
#include "platform/quiet_polls.h"
#include "support/random.h"

namespace tumbrill {
namespace {

using std::chrono::microseconds;

constexpr int64_t TICK_MICROS = 1716;  // a tick of the music player

struct KeyEvent {
    int64_t at;  // microseconds after the start
    bool down;
    uint8_t scanCode;
    uint8_t character;
};

// The stand-in's time ran past the end of its events.
struct RunEnded {};

// A back end whose clock moves only while it rests: each rest lasts until
// its end or the next key event, so that a run is the same every time.
class StandInBackEnd final : public PollingPlatform {
public:
    // `plain`: every rest lasts until the clock's next step at most, as
    // before loops that wait for events alone rested longer.
    StandInBackEnd(int64_t startMicros, std::vector<KeyEvent> events, int64_t endMicros, bool holdTaps, bool plain)
        : start_(startMicros), events_(std::move(events)), end_(endMicros), plain_(plain) {
        port_.holdTaps(holdTaps);
        port_.useControls(Controls::Play);
        now_ = Clock::time_point{};
        micros_ = gameMicrosOfDay();
    }

    void enterGraphicsMode() override {}
    void enterTextMode() override {}
    bool queueNote(const Note& note) override {
        voiceFrom_ = elapsed_;
        voiceTicks_ = note.ticks;
        return true;
    }
    void waitForVoice() override {}

    // The game begins a round of its reads: the keys that came by now reach
    // the port and the key buffer. Where inside a round a key comes in is
    // the machine's timing on either path (how long each poll takes), not
    // the rest's, so they come between rounds here.
    void roundStarts() {
        for (; next_ < events_.size() && events_[next_].at <= elapsed_; ++next_, delivered_ = true) {
            const KeyEvent& e = events_[next_];
            port_.put(e.down ? e.scanCode : static_cast<uint8_t>(e.scanCode + 128));
            if (e.down) port_.type({e.character, e.scanCode});
        }
    }
    int rests() const { return rests_; }
    int64_t elapsed() const { return elapsed_; }

private:
    int64_t realMicrosOfDay() override { return intoDay(start_ + elapsed_); }
    bool takeIn() override {
        now_ = Clock::time_point{} + microseconds(elapsed_);
        micros_ = gameMicrosOfDay();
        return std::exchange(delivered_, false);
    }
    bool waitForEvent(Clock::duration span) override {
        ++rests_;
        int64_t until = elapsed_ + std::chrono::ceil<microseconds>(span).count();
        if (next_ < events_.size() && events_[next_].at <= until) until = std::max(elapsed_, events_[next_].at);
        if (until > end_) throw RunEnded{};
        elapsed_ = until;
        takeIn();
        return next_ < events_.size() && events_[next_].at <= elapsed_;
    }
    uint8_t portNow() override { return port_.read(); }
    bool portHoldsMore() const override { return port_.holdsMore(); }
    bool takeBufferedKey(KeyStroke& key) override { return port_.take(key); }
    int64_t ticksDone() const { return std::min<int64_t>(voiceTicks_, (elapsed_ - voiceFrom_) / TICK_MICROS); }
    VoiceProgress voiceNow() const override {
        return VoiceProgress{0, 0, static_cast<uint32_t>(voiceTicks_ - ticksDone())};
    }
    uint64_t ticksPlayed() const override { return static_cast<uint64_t>(ticksDone()); }
    std::optional<microseconds> untilNextTick() const override {
        if (ticksDone() >= voiceTicks_) return std::nullopt;
        return microseconds(voiceFrom_ + (ticksDone() + 1) * TICK_MICROS - elapsed_);
    }
    Clock::duration untilOwnWork() const override {
        if (plain_) return untilNextStep(micros_) + microseconds(1);
        return PollingPlatform::untilOwnWork();
    }
    bool needsPresent() const override { return false; }
    Clock::duration frameInterval() const override { return microseconds(16667); }
    void present() override {}
    void holdVoice(bool, Clock::time_point) override {}
    void showReplay(const std::string&) override {}

    int64_t start_;
    std::vector<KeyEvent> events_;
    size_t next_ = 0;  // the first event not yet delivered
    bool delivered_ = false;
    int64_t end_;
    bool plain_;
    int64_t elapsed_ = 0;
    int rests_ = 0;
    KeyPort port_;
    int64_t voiceFrom_ = 0;
    int64_t voiceTicks_ = 0;
};

enum class Read { Port, Key, Time, Voice };

// One of the game's reads, and its answer as a number.
int64_t answer(Machine& machine, Read read) {
    switch (read) {
        case Read::Port: return machine.readPort();
        case Read::Key: {
            KeyStroke key{};
            return machine.takeKey(key) ? 1000 + key.character * 256 + key.scanCode : -1;
        }
        case Read::Time: {
            TimeOfDay t = machine.timeOfDay();
            return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
        }
        case Read::Voice: {
            VoiceProgress v = machine.voiceProgress();
            return v.ticksLeft * 100 + v.waitingEntries;
        }
    }
    return 0;
}

const char* nameOf(Read read) {
    switch (read) {
        case Read::Port: return "port";
        case Read::Key: return "key";
        case Read::Time: return "time";
        case Read::Voice: return "voice";
    }
    return "?";
}

// What the game does between its reads: a waiting loop repeats its reads
// until an answer differs from its first round's; a busy one reads a number
// of times without marking itself as waiting, then reads the time.
struct Step {
    enum Kind { Wait, Busy, Draw, Note } kind;
    std::vector<Read> reads;
    int count = 0;  // a busy loop's rounds, a note's ticks
};

std::string describe(const std::vector<Step>& steps) {
    std::string text;
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Wait: text += "wait for"; break;
            case Step::Busy: text += "busy x" + std::to_string(step.count) + " on"; break;
            case Step::Draw: text += "draw"; break;
            case Step::Note: text += "note of " + std::to_string(step.count) + " ticks"; break;
        }
        for (Read read : step.reads) text += std::string(" ") + nameOf(read);
        text += "; ";
    }
    return text;
}

std::string describe(const std::vector<KeyEvent>& events) {
    std::string text;
    for (const KeyEvent& e : events)
        text += std::to_string(e.at) + (e.down ? " down " : " up ") + std::to_string(e.scanCode) + "; ";
    return text;
}

// The answers from the `at`th on, a few of them.
std::string around(const std::vector<int64_t>& answers, size_t at) {
    std::string text;
    for (size_t i = at; i < std::min(answers.size(), at + 12); ++i) text += std::to_string(answers[i]) + " ";
    return text;
}

// Every answer the game's loops saw, a waiting loop's rounds that repeated
// the round before left out (how often a loop that waits goes round is the
// back end's business), until the stand-in's events ran out.
std::vector<int64_t> run(StandInBackEnd& machine, const std::vector<Step>& steps) {
    std::vector<int64_t> seen;
    auto round = [&](const std::vector<Read>& reads) {
        machine.roundStarts();
        std::vector<int64_t> answers;
        for (Read read : reads) answers.push_back(answer(machine, read));
        return answers;
    };
    auto note = [&](const std::vector<int64_t>& answers) {
        seen.insert(seen.end(), answers.begin(), answers.end());
        seen.push_back(-2);  // the end of a round
    };
    try {
        for (int pass = 0; pass < 50; ++pass) {
            for (const Step& step : steps) {
                switch (step.kind) {
                    case Step::Wait: {
                        WaitingLoop waiting(machine);
                        std::vector<int64_t> first = round(step.reads), last = first;
                        note(first);
                        while (last == first) {
                            std::vector<int64_t> now = round(step.reads);
                            if (now != last) note(now);
                            last = now;
                        }
                        break;
                    }
                    case Step::Busy:
                        for (int i = 0; i < step.count; ++i) note(round(step.reads));
                        note(round({Read::Time}));
                        break;
                    case Step::Draw: ++machine.video.writes; break;
                    case Step::Note: machine.queueNote(Note{true, static_cast<uint16_t>(step.count), 440}); break;
                }
            }
        }
    } catch (const RunEnded&) {}
    return seen;
}

std::vector<Read> randomReads(test::Random& random) {
    static const Read READS[] = {Read::Port, Read::Key, Read::Key, Read::Time, Read::Voice};
    std::vector<Read> reads(1 + random.below(3));
    for (Read& read : reads) read = random.pick(READS);
    return reads;
}

// Random games of reads against random keys: the game must see the same
// answers whether its loops that wait for events alone rest until the next
// event or, as every loop once did, until the clock's next step.
TEST(QuietRest, TheGameSeesTheSameAnswersAsWhenEveryRestEndsAtTheClocksStep) {
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        test::Random random(seed);
        std::vector<Step> steps;
        int count = 1 + random.below(6);
        for (int i = 0; i < count; ++i) {
            int kind = random.below(10);
            if (kind < 6) steps.push_back({Step::Wait, randomReads(random)});
            else if (kind < 8) steps.push_back({Step::Busy, randomReads(random), 1 + random.below(30)});
            else if (kind < 9) steps.push_back({Step::Draw, {}});
            else steps.push_back({Step::Note, {}, 1 + random.below(2000)});
        }
        std::vector<KeyEvent> events;
        int64_t at = 0;
        int keys = random.below(12);
        for (int i = 0; i < keys; ++i) {
            static const uint8_t CODES[] = {2, 16, 25, 28, 57, 72, 75, 77, 80};
            uint8_t code = random.pick(CODES);
            at += static_cast<int64_t>(random.between(0, 3e6));
            events.push_back({at, true, code, static_cast<uint8_t>(code == 28 ? 13 : 'a' + code % 26)});
            at += static_cast<int64_t>(random.between(0, 4e5));
            events.push_back({at, false, code, 0});
        }
        // Some start near midnight, where the clock starts again from 0.
        int64_t start = random.chance(0.2) ? MICROS_PER_DAY - static_cast<int64_t>(random.between(0, 5e6))
                                           : static_cast<int64_t>(random.between(0, MICROS_PER_DAY - 1));
        int64_t end = at + static_cast<int64_t>(random.between(1e5, 4e6));
        bool holdTaps = random.chance(0.5);
        StandInBackEnd plain(start, events, end, holdTaps, true);
        StandInBackEnd resting(start, events, end, holdTaps, false);
        std::vector<int64_t> plainSeen = run(plain, steps), restingSeen = run(resting, steps);
        size_t differ =
            std::mismatch(restingSeen.begin(), restingSeen.end(), plainSeen.begin(), plainSeen.end()).first -
            restingSeen.begin();
        ASSERT_EQ(restingSeen, plainSeen)
            << "the answers differ from the " << differ << "th on: resting " << around(restingSeen, differ)
            << ", plain " << around(plainSeen, differ) << "\n  seed " << seed << ", start " << start << ", taps held "
            << holdTaps << "\n  the game: " << describe(steps) << "\n  the keys: " << describe(events);
        ASSERT_LE(resting.rests(), plain.rests()) << "seed " << seed;
    }
}

// How often the back end wakes over ten seconds without a key, by what the
// game's loop reads: the pause reads the key buffer alone, the question
// over the well the port and the buffer, the waits read the clock.
TEST(QuietRest, OnlyALoopThatReadsNeitherClockNorVoiceRestsUntilAnEvent) {
    struct Case {
        const char* loop;
        std::vector<Read> reads;
        bool waiting;    // marked as a loop that only waits
        bool replaying;  // while recorded games play
        bool resting;    // rests past the clock's steps
    } cases[] = {
        {"the pause", {Read::Key}, true, false, true},
        {"a key's release", {Read::Key, Read::Port}, true, false, true},
        {"a timed wait", {Read::Key, Read::Time}, true, false, false},
        {"a wait for the voice", {Read::Key, Read::Voice}, true, false, false},
        {"a busy loop", {Read::Key}, false, false, false},
        {"the pause in a replay", {Read::Key}, true, true, false},
    };
    constexpr int64_t SPAN = 10'000'000;
    constexpr int STEPS = 182;  // clock steps in ten seconds
    for (const Case& c : cases) {
        StandInBackEnd machine(36'000'000'000, {}, SPAN, false, false);
        if (c.replaying) machine.replayStarts(1, 1);
        std::optional<WaitingLoop> waiting;
        if (c.waiting) waiting.emplace(machine);
        try {
            for (;;) {
                machine.roundStarts();
                for (Read read : c.reads) answer(machine, read);
            }
        } catch (const RunEnded&) {}
        // A rest for events alone lasts a second at most, in case an
        // event never comes through (the last rest counted runs past the end).
        if (c.resting) EXPECT_EQ(machine.rests(), SPAN / 1'000'000 + 1) << c.loop;
        else EXPECT_GE(machine.rests(), STEPS - 1) << c.loop;
    }
}

// The count of quiet looks: a rest is due after QUIET_POLLS_BEFORE_REST of
// them in a row, and anything new (an event, the picture, another clock
// step, a tick of the voice, a key taken) starts the count again and
// forgets the reads of the time before it.
TEST(QuietRest, TheQuietLooksAreCountedFromTheLastNews) {
    struct Case {
        const char* news;
        bool changed;
        int64_t step;
        uint64_t ticks;
        bool reset;  // told that something new came (a key was taken)
    } cases[] = {
        {"an event or the picture", true, 5, 0, false},
        {"another clock step", false, 6, 0, false},
        {"a tick of the voice", false, 5, 1, false},
        {"a key taken", false, 5, 0, true},
    };
    for (const Case& c : cases) {
        QuietPolls polls;
        polls.look(false, 5, 0);  // the first look is news
        polls.timeRead();
        for (int i = 1; i < QUIET_POLLS_BEFORE_REST; ++i) polls.look(false, 5, 0);
        EXPECT_FALSE(polls.restDue()) << c.news << ": a rest due one look early";
        EXPECT_FALSE(polls.sawNoTime());
        if (c.reset) polls.reset();
        else polls.look(c.changed, c.step, c.ticks);
        EXPECT_FALSE(polls.restDue()) << c.news << " did not start the count again";
        EXPECT_TRUE(polls.sawNoTime()) << c.news << " did not forget the read of the time";
        for (int i = 1; i < QUIET_POLLS_BEFORE_REST; ++i) polls.look(false, c.step, c.ticks);
        EXPECT_FALSE(polls.restDue()) << c.news << ": a rest due one look early after it";
        polls.look(false, c.step, c.ticks);
        EXPECT_TRUE(polls.restDue()) << c.news << ": no rest after " << QUIET_POLLS_BEFORE_REST << " quiet looks";
    }
}

// A note that plays ends the rest at each of its ticks, as before; the
// loop that waits for a key takes the key as soon as it comes.
TEST(QuietRest, ARestForEventsEndsAtTheVoicesTicksAndAtTheKey) {
    constexpr int64_t KEY_AT = 2'500'000;
    StandInBackEnd machine(0, {{KEY_AT, true, 57, ' '}}, 10'000'000, false, false);
    machine.queueNote(Note{true, 100, 440});
    WaitingLoop waiting(machine);
    KeyStroke key{};
    do {
        machine.roundStarts();
    } while (!machine.takeKey(key));
    EXPECT_EQ(machine.elapsed(), KEY_AT);
    EXPECT_EQ(key.scanCode, 57);
    EXPECT_GE(machine.rests(), 100) << "the rest slept through the voice's ticks";
    EXPECT_LE(machine.rests(), 100 + 4);
}

}  // namespace
}  // namespace tumbrill
