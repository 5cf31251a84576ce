// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "frontend/demo.h"
#include "frontend/recording_file.h"
#include "input/keyboard.h"
#include "support/test_support.h"
#include "support/trace_reader.h"

namespace tumbrill {
namespace {

using test::Machine;
using test::TraceEvent;

// Runs the demo replay on headless machines and checks where it ends and how key presses and jumps
// change its course. Most checks go through replay(), which plays the loaded demo stream under a
// trace and condenses the events into a DemoRun. The key tests look up a step in a keyless
// reference run, turn it into seconds and script a key there, which works because both runs are
// the same until that key acts. The jump tests instead feed two recorded games to a platform that
// answers with planned jumps, counted in ticks.
struct DemoRun {
    std::vector<TraceEvent> events;
    int landings = 0;
    std::vector<int> clearedAfterPiece;  // landing number of each clear
    // Runs parallel to clearedAfterPiece: entry i of both vectors describes the same clear.
    std::vector<size_t> clearSizes;
    int ticks = 0;
};

// The capture must be in place before runDemo, since the counts come from its events alone. The
// machine's game is left in its end state, which callers may inspect afterwards.
DemoRun replay(Machine& m) {
    test::prepareGame(m.game);
    loadDemoStream(m.game);
    test::TraceCapture trace(m.game);
    runDemo(m.game);
    DemoRun run;
    run.events = trace.events();
    for (const TraceEvent& e : run.events) {
        if (e.event == "tick") ++run.ticks;
        if (e.event == "landing") ++run.landings;
        if (e.event == "lineClear") {
            // The landing that fills the rows comes before its lineClear in the trace and is
            // already counted, so a clear caused by piece 8 is stored as 8.
            run.clearedAfterPiece.push_back(run.landings);
            run.clearSizes.push_back(e.rows.size());
        }
    }
    return run;
}

TEST(Demo, TheRecordingPlaysToItsKnownEnd) {
    for (int64_t clock : {12 * 360000LL, 7 * 360000LL + 123}) {  // the clock must not matter
        Machine m("", clock);
        m.game.random.seed(static_cast<uint32_t>(clock));
        DemoRun run = replay(m);
        EXPECT_EQ(run.ticks, 834);
        EXPECT_EQ(run.landings, 40);
        EXPECT_EQ(run.clearedAfterPiece, (std::vector<int>{8, 13, 19, 20, 22, 23, 35, 40}));
        // These sizes must add up to totalLines below: 2+1+1+1+1+2+3+2 = 13.
        EXPECT_EQ(run.clearSizes, (std::vector<size_t>{2, 1, 1, 1, 1, 2, 3, 2}));
        const GameState& s = m.game.state;
        EXPECT_EQ(s.totalLines, 13);
        EXPECT_EQ(s.level, 1);
        EXPECT_EQ(s.dropDelay, 14);
        EXPECT_EQ(s.score, 3060);
        EXPECT_EQ(s.currentPiece, 2) << "piece 41 is still falling";
        ASSERT_FALSE(run.events.empty());
        const TraceEvent& last = run.events.back();
        EXPECT_EQ(last.event, "wait");
        EXPECT_EQ(last["seconds"], 1) << "the end of the recording waits one second";
    }
}

// A machine whose player jumps in a replay of recorded games: at the given
// ticks, counted over the whole replay, the jump asked for.
class JumpingMachine : public HeadlessPlatform {
public:
    explicit JumpingMachine(std::vector<std::pair<int, ReplayJump>> plan)
        : HeadlessPlatform(HeadlessOptions{}), plan_(std::move(plan)) {}
    void replayStarts(int number, int count) override {
        started.push_back(number);
        EXPECT_EQ(count, 2);
    }
    void replayTicked() override { ++ticks_; }
    // Entries are matched by tick count and not used up, so a second call before the next tick
    // would give the same jump again. If two entries name one tick, the first wins.
    ReplayJump takeReplayJump() override {
        for (auto [tick, jump] : plan_)
            if (tick == ticks_) return jump;
        return ReplayJump::None;
    }
    std::vector<int> started;  // the games in the order they started
    int ticks() const { return ticks_; }

private:
    std::vector<std::pair<int, ReplayJump>> plan_;
    int ticks_ = 0;
};

// Stop leaves the replay for the title wherever it is asked for, the last
// game's closing second too, and even where the end of the last game would
// end the program.
TEST(Demo, StopLeavesTheReplayAndNeverEndsTheProgram) {
    std::vector<RecordedGame> games = loadRecording(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec");
    // A run without jumps measures the whole replay, so that the loop below can also stop at its
    // very last tick.
    int ticks = 0;
    {
        JumpingMachine machine({});
        Game game(machine);
        test::prepareGame(game);
        game.demoGames = games;
        runDemo(game);
        ticks = machine.ticks();
    }
    for (int at : {1, 3, ticks}) {
        SCOPED_TRACE("stopped at tick " + std::to_string(at) + " of " + std::to_string(ticks));
        JumpingMachine machine({{at, ReplayJump::Stop}});
        Game game(machine);
        test::prepareGame(game);
        game.demoGames = games;
        game.demoExit = true;
        EXPECT_NO_THROW(runDemo(game));
        // An equal count shows that no tick followed the stop.
        EXPECT_EQ(machine.ticks(), at);
        // Ticks 1 and 3 fall in the first game, so only that one has started; the last tick
        // belongs to the second.
        EXPECT_EQ(machine.started.size(), at == ticks ? 2u : 1u);
    }
}

// Next, previous and restart start the game they name afresh; the replay
// ends after the last game, as it ends there with no jumps at all.
TEST(Demo, JumpsInAReplayStartTheGameTheyNameAfresh) {
    std::vector<RecordedGame> games = loadRecording(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec");
    ASSERT_EQ(games.size(), 2u);
    struct Case {
        const char* name;
        std::vector<std::pair<int, ReplayJump>> plan;
        std::vector<int> started;
        // False where a jump leaves the last game early, so its end state can't be compared.
        bool lastPlayedWhole;
    };
    // In the second case game 1 runs to tick 3, game 2 to 6, game 1 to 9, game 1 again to 12, then
    // game 2 to its end. In the third, Previous at game 1 restarts it, and Next at tick 8 leaves
    // game 2, ending the replay.
    const Case cases[] = {
        {"no jumps", {}, {1, 2}, true},
        {"next, previous, restart, next",
         {{3, ReplayJump::Next}, {6, ReplayJump::Previous}, {9, ReplayJump::Restart}, {12, ReplayJump::Next}},
         {1, 2, 1, 1, 2},
         true},
        {"previous at the first game, next at the last",
         {{2, ReplayJump::Previous}, {5, ReplayJump::Next}, {8, ReplayJump::Next}},
         {1, 1, 2},
         false},
    };
    // Filled by the case with the empty plan, which must therefore stay first in the table.
    GameState plainEnd{};
    Board plainBoard{};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JumpingMachine machine(c.plan);
        Game game(machine);
        test::prepareGame(game);
        game.demoGames = games;
        runDemo(game);
        EXPECT_EQ(machine.started, c.started);
        if (c.plan.empty()) {
            plainEnd = game.state;
            plainBoard = game.board;
        } else if (c.lastPlayedWhole) {
            EXPECT_EQ(game.state.score, plainEnd.score) << "the last game, played whole, ends as it always does";
            EXPECT_EQ(game.board.cells, plainBoard.cells);
        }
    }
}

// Seconds since the start of the run at which a clock step began.
double secondsAtStep(long long step, int64_t startCentiseconds = 12 * 360000LL) {
    // The start must be the clock the machine began with. With the default of 4320000, a step
    // beginning at centisecond 4320250 gives 2.5.
    return (firstCentisecondOfStep(step) - startCentiseconds) / 100.0;
}

// The clock step of the n-th tick (from 1) of the given piece (from 1) in a
// replay without keys.
long long stepOfTick(const DemoRun& run, int piece, int tick) {
    int landings = 0, ticks = 0;
    for (const TraceEvent& e : run.events) {
        if (e.event == "landing") ++landings, ticks = 0;
        // Ticks count only while exactly piece - 1 pieces have landed: for piece 5, tick 8, that
        // is the eighth tick after the fourth landing. If there is no such tick the result is -1.
        if (e.event == "tick" && landings == piece - 1 && ++ticks == tick) return e["step"];
    }
    return -1;
}

// The clock step of the first line clear of a replay without keys.
long long firstClearStep(const DemoRun& run) {
    for (const TraceEvent& e : run.events)
        if (e.event == "lineClear") return e["step"];
    throw std::logic_error("the replay cleared no line");
}

// Looks back past trailing waits to the last other event. A landing or a line clear there gives
// false, as does an empty trace.
bool endsWithATick(const DemoRun& run) {
    for (auto e = run.events.rbegin(); e != run.events.rend(); ++e) {
        if (e->event == "tick") return true;
        if (e->event != "wait") return false;
    }
    return false;
}

// One keyless replay serves all tests of the suite; they only read it.
class DemoKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Machine probe;
        reference = new DemoRun(replay(probe));
    }
    static void TearDownTestSuite() { delete reference; }
    static DemoRun* reference;
};
DemoRun* DemoKeys::reference = nullptr;

TEST_F(DemoKeys, AKeyWhileAPieceFallsStopsItAtTheEndOfThatTick) {
    // The extra 0.02 s puts the key just after the tick's step has begun, not on its edge.
    double at = secondsAtStep(stepOfTick(*reference, 5, 8)) + 0.02;
    Machine m("at " + std::to_string(at) + " down Space\n");
    DemoRun run = replay(m);
    EXPECT_TRUE(endsWithATick(run));
    // Piece 5 was still falling, so four had landed.
    EXPECT_EQ(run.landings, 4);
    EXPECT_LT(m.platform.virtualMicros() / 1e6, at + 0.06);
}

TEST_F(DemoKeys, AKeyHeldFromTheStartStopsItOnlyWhenReleased) {
    double release = secondsAtStep(stepOfTick(*reference, 12, 6)) + 0.02;
    Machine m("at 0 down Space\nat " + std::to_string(release) + " up Space\n");
    DemoRun run = replay(m);
    EXPECT_TRUE(endsWithATick(run));
    // Stopping at the press would have left no landings; eleven show that the replay ran on into
    // piece 12, where the key is released.
    EXPECT_EQ(run.landings, 11);
    EXPECT_LT(m.platform.virtualMicros() / 1e6, release + 0.12) << "that tick moves the piece: two steps";
}

TEST_F(DemoKeys, AKeyTappedDuringALineClearGoesUnnoticed) {
    long long clearStep = firstClearStep(*reference);
    // Two steps into the clear, the key goes down and up again before pieces fall once more, so
    // all 40 still land.
    Machine m("at " + std::to_string(secondsAtStep(clearStep + 2)) + " tap Space\n");
    EXPECT_EQ(replay(m).landings, 40);
}

TEST_F(DemoKeys, AKeyPressedDuringALineClearAndHeldStopsItAfterItsRelease) {
    long long clearStep = firstClearStep(*reference);
    // The first clear follows landing 8, and the release comes during piece 10. Nine landings
    // therefore show that the held key let piece 9 fall and land.
    double release = secondsAtStep(stepOfTick(*reference, 10, 5)) + 0.02;
    Machine m("at " + std::to_string(secondsAtStep(clearStep + 2)) + " down Space\nat " + std::to_string(release) +
              " up Space\n");
    DemoRun run = replay(m);
    EXPECT_TRUE(endsWithATick(run));
    EXPECT_EQ(run.landings, 9);
}

}  // namespace
}  // namespace tumbrill
