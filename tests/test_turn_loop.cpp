// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/game_screen.h"
#include "engine/board.h"
#include "engine/line_clear.h"
#include "engine/turn_loop.h"
#include "input/clock.h"
#include "input/keyboard.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;

// Length in seconds of one step of the virtual clock, the unit in which the tests below count
// waits.
constexpr double STEP = test::CLOCK_STEP;

// A piece in the well, between two ticks, with the clock at a step boundary.
void placePiece(Machine& m, int16_t piece, int16_t rotation, int16_t x, int16_t y) {
    test::prepareGame(m.game);
    GameState& s = m.game.state;
    // The gravity counts expected of single ticks below reach 6 at most, short of this delay, so a
    // change of row there comes from the key and not from gravity.
    s.dropDelay = 15;
    s.currentPiece = piece;
    s.rotation = rotation;
    s.pieceX = x;
    s.pieceY = y;
    // finishTick starts from a piece already on the board, so it has to be stamped after its
    // position is set.
    stampPiece(m.game);
    timedWait(m.game, 0.01f);
}

// Adding 0.5 before the cast rounds to the nearest step, which absorbs steps of uneven length. It
// holds only for spans that are not negative, because the cast cuts towards zero.
int steps(int64_t micros) { return static_cast<int>(micros / 1e6 / STEP + 0.5); }

TEST(Tick, WhatEachKeyCosts) {
    struct Case {
        int16_t key;
        int clockSteps;
        int gravitySteps;
    };
    // Waits end on step boundaries: with steps of 5 or 6 hundredths, 0.1 s takes two and 0.01 s
    // one, hence 3 for a rotation. Gravity counts the same steps, except for the soft drop, which
    // adds none.
    const Case cases[] = {
        {0, 1, 1},  {200, 1, 1}, {30, 1, 1},  // no key, a release, a key without a command
        {75, 2, 2}, {77, 2, 2},               // sideways
        {72, 3, 3},                           // rotate: 0.1 s, then 0.01 s
        {80, 1, 0},                           // soft drop
    };
    for (const Case& c : cases) {
        // A new machine for each key, so that neither the clock nor the gravity count carries
        // over.
        Machine m;
        placePiece(m, 4, 1, 3, 4);
        int64_t before = m.platform.virtualMicros();
        EXPECT_EQ(finishTick(m.game, c.key, Prompts::Allowed), TickEnd::Continue);
        EXPECT_EQ(steps(m.platform.virtualMicros() - before), c.clockSteps) << "key " << c.key;
        EXPECT_EQ(m.game.state.gravityCount, c.gravitySteps) << "key " << c.key;
    }
}

TEST(Tick, HeldDownDropsARowATickAndLandsWithoutGravity) {
    Machine m;
    // The square fills rows pieceY + 2 and pieceY + 3. At pieceY 11 that is rows 13 and 14, the
    // bottom of the well, so the third drop has no row left and lands.
    placePiece(m, 7, 1, 3, 9);  // square in rows 11 and 12
    EXPECT_EQ(finishTick(m.game, 80, Prompts::Allowed), TickEnd::Continue);
    EXPECT_EQ(m.game.state.pieceY, 10);
    EXPECT_EQ(finishTick(m.game, 80, Prompts::Allowed), TickEnd::Continue);
    EXPECT_EQ(m.game.state.pieceY, 11);
    int64_t before = m.platform.virtualMicros();
    EXPECT_EQ(finishTick(m.game, 80, Prompts::Allowed), TickEnd::Landed);
    EXPECT_EQ(m.platform.virtualMicros() - before, 0) << "the landing comes at once, with no wait";
    EXPECT_EQ(m.game.state.gravityCount, 0);
}

TEST(Tick, LeftAgainstTheWallStaysButGravityCountsTwice) {
    Machine m;
    // A negative pieceX is valid: the square fills columns pieceX + 2 and pieceX + 3, so -1 puts
    // it against the left wall.
    placePiece(m, 7, 1, -1, 4);  // square in columns 1 and 2
    for (int tick = 1; tick <= 3; ++tick) {
        finishTick(m.game, 75, Prompts::Allowed);
        EXPECT_EQ(m.game.state.pieceX, -1);
        EXPECT_EQ(m.game.state.gravityCount, 2 * tick);
    }
    EXPECT_EQ(m.game.board(1, 6), 32) << "the piece is stamped back where it was";
}

TEST(Tick, RotationWrapsFromFourToOneWithTheCue) {
    Machine m;
    placePiece(m, 4, 4, 3, 4);
    finishTick(m.game, 72, Prompts::Allowed);
    EXPECT_EQ(m.game.state.rotation, 1);
    // The cue is three notes of 7 player ticks, about 0.036 s together, so it has ended within the
    // waits of this one tick.
    EXPECT_EQ(m.platform.ticksPlayed(), 21u) << "the rotate cue sounded";
}

TEST(Tick, RefusedRotationIsSilentAndGravityStillRuns) {
    for (int16_t piece : {1, 5, 6}) {  // their second rotation needs frame row 1
        Machine m;
        // At pieceY -1, the height where a new piece starts, frame row 1 lies above the well, so
        // the turn does not fit.
        placePiece(m, piece, 1, 3, -1);
        finishTick(m.game, 72, Prompts::Allowed);
        EXPECT_EQ(m.game.state.rotation, 1) << "piece " << piece;
        // A refused turn costs the same three steps as one that succeeds.
        EXPECT_EQ(m.game.state.gravityCount, 3);
        EXPECT_EQ(m.platform.ticksPlayed(), 0u) << "no cue for a refused rotation";
    }
}

TEST(Tick, PauseHidesThePieceAndOnlyPResumes) {
    // X and Up fall inside the pause and must not end it; only the typed p may. The close at 9 s
    // bounds a pause that nothing resumes.
    Machine m("at 0 tap P\nat 0.3 tap X\nat 0.4 tap Up\nat 0.5 type \"p\"\nat 9 close\n");
    placePiece(m, 7, 1, 3, 4);
    m.game.state.gravityCount = 5;
    // Takes the scripted P out of the buffer; the pause is started by scan code 25 passed to
    // finishTick.
    drainKeyBuffer(m.game);
    EXPECT_EQ(finishTick(m.game, 25, Prompts::Allowed), TickEnd::Continue);
    // Resuming on X or Up would have returned before 0.5 s, when the p is typed.
    EXPECT_GE(m.platform.virtualMicros(), 500000);
    EXPECT_EQ(m.game.state.gravityCount, 6) << "the count goes on from where it was";
    for (int16_t v : m.game.board.cells) EXPECT_EQ(v, EMPTY_CELL) << "hidden until the next tick stamps it";
}

TEST(Tick, QuitPromptNoResumesAndYesEndsTheGame) {
    // Q was pressed and released, then the answer is typed.
    Machine no("at 0 tap Q\nat 0.3 type \"n\"\nat 9 close\n");
    placePiece(no, 7, 1, 3, 4);
    EXPECT_EQ(finishTick(no.game, 16, Prompts::Allowed), TickEnd::Continue);
    EXPECT_EQ(no.game.state.gravityCount, 1);

    // The q and the 7 are no answers and are passed over; the capital Y counts, as the small n
    // does above.
    Machine yes("at 0 tap Q\nat 0.3 type \"q7Y\"\nat 9 close\n");
    placePiece(yes, 7, 1, 3, 4);
    EXPECT_EQ(finishTick(yes.game, 16, Prompts::Allowed), TickEnd::Quit);
}

// While the pause or the quit prompt waits, the game says which question
// is over the well (a page tells it to a screen reader), and after the
// answer that none is.
TEST(Tick, TheQuestionOverTheWellIsKnownWhileItWaits) {
    struct Case {
        const char* keys;
        int16_t scanCode;
        const char* prompt;
    };
    for (const Case& c : {Case{"at 0 tap P\nat 0.5 type \"p\"\nat 9 close\n", 25, "*PAUSED*"},
                          Case{"at 0 tap Q\nat 0.5 type \"n\"\nat 9 close\n", 16, "Quit? Y/N"}}) {
        SCOPED_TRACE(c.prompt);
        Machine m(c.keys);
        placePiece(m, 7, 1, 3, 4);
        std::vector<std::string> asked;
        // Runs while finishTick waits: 0.3 s lies between the opening tap and the answer at 0.5 s.
        // Comparing the whole list also fails if no sample was taken.
        test::sampleAt(m, {0.3}, [&](const Game& g, double) { asked.emplace_back(g.prompt ? g.prompt : "none"); });
        EXPECT_EQ(m.game.prompt, nullptr);
        finishTick(m.game, c.scanCode, Prompts::Allowed);
        EXPECT_EQ(asked, std::vector<std::string>{c.prompt});
        EXPECT_EQ(m.game.prompt, nullptr);
    }
}

TEST(Tick, DemoTicksIgnorePauseAndQuit) {
    Machine m;
    placePiece(m, 7, 1, 3, 4);
    EXPECT_EQ(finishTick(m.game, 25, Prompts::Ignored), TickEnd::Continue);
    EXPECT_EQ(finishTick(m.game, 16, Prompts::Ignored), TickEnd::Continue);
    // Each ignored key costs one gravity step, like a key without a command.
    EXPECT_EQ(m.game.state.gravityCount, 2);
}

TEST(Pieces, NeverTheSameTwiceInARowAcrossGames) {
    Machine m;
    m.game.random.seed(1);
    // No piece has the number 0, so the first draw passes the comparison.
    int16_t previous = 0;
    std::map<int16_t, int> counts;
    for (int i = 0; i < 7000; ++i) {
        chooseNextPiece(m.game);
        ASSERT_NE(m.game.state.nextPiece, previous);
        ASSERT_GE(m.game.state.nextPiece, 1);
        ASSERT_LE(m.game.state.nextPiece, 7);
        previous = m.game.state.nextPiece;
        ++counts[previous];
    }
    // Even shares are 7000 / 7 = 1000. A piece never drawn has no entry here, but the other six
    // would then average 1167, so one of them would break the bound.
    for (auto [piece, n] : counts) EXPECT_NEAR(n, 1000, 150) << "piece " << piece;
    // Choosing a piece also puts position and rotation back to the start values.
    EXPECT_EQ(m.game.state.pieceX, 3);
    EXPECT_EQ(m.game.state.pieceY, -1);
    EXPECT_EQ(m.game.state.rotation, 1);
}

TEST(Landing, FourPointsBeforeAnyBonus) {
    Machine m;
    placePiece(m, 7, 1, 3, 11);
    landPiece(m.game);
    EXPECT_EQ(m.game.state.score, 4);
    // With pieceX 3 and pieceY 11 the square covers columns 5 and 6, rows 13 and 14; this is its
    // lower left cell, still on the board after landing.
    EXPECT_EQ(m.game.board(5, 14), 32);
}

// A whole game without keys: the first piece waits 0.2 s, then falls a row
// every dropDelay ticks of one clock step each.
TEST(Game, WithoutKeysAPieceFallsARowEveryDropDelayTicks) {
    for (int16_t startLevel : {0, 7}) {
        Machine m;
        test::prepareGame(m.game);
        m.game.random.seed(5);
        m.game.state.level = startLevel;
        // Gives 15 ticks a row at level 0 and 8 at level 7.
        m.game.state.dropDelay = static_cast<int16_t>(15 - startLevel);
        startGame(m.game);
        // Read only after startGame, which brings the first piece into play.
        int16_t firstPiece = m.game.state.currentPiece;
        std::vector<std::pair<double, int>> falls;  // time, new pieceY
        std::vector<double> times;
        for (double t = 0.001; t < 10; t += 0.001) times.push_back(t);
        test::sampleAt(
            m, times,
            [&](const Game& g, double t) {
                // Consecutive pieces differ, so a new number marks the end of the first piece. The
                // same number can come up again later, and its rows are then recorded too.
                if (g.state.currentPiece != firstPiece) return;
                if (falls.empty() || g.state.pieceY != falls.back().second) falls.push_back({t, g.state.pieceY});
            },
            10.0);
        // No key ends this game, so it runs until the close request.
        EXPECT_THROW(playGame(m.game), CloseRequested);
        ASSERT_GE(falls.size(), 5u);
        // Starts at 2 because the first interval includes the 0.2 s wait. It stops once pieceY no
        // longer grows, where a later piece of the same number begins again at the top.
        for (size_t i = 2; i < falls.size() && falls[i].second > falls[i - 1].second; ++i) {
            double ticks = (falls[i].first - falls[i - 1].first) / STEP;
            // Clock steps begin on whole hundredths, so a step lasts 5 or 6 of them.
            EXPECT_NEAR(ticks, 15 - startLevel, 0.2) << "row " << falls[i].second;
        }
    }
}

}  // namespace
}  // namespace tumbrill
