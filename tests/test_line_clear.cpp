// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <vector>

#include "display/playfield.h"
#include "engine/board.h"
#include "engine/line_clear.h"
#include "input/clock.h"
#include "input/keyboard.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;

// One step of the machine's clock, in seconds. The tests below count the clear in these steps, one
// for each flash pass.
constexpr double STEP = test::CLOCK_STEP;

// A well whose given rows are full; every other row holds one cell in
// column 1 marked with its row number (40 + row), so moves can be followed.
void fillRows(Game& game, std::vector<int> fullRows) {
    test::prepareGame(game);
    for (int row = 1; row <= BOARD_ROWS; ++row) game.board(1, row) = static_cast<int16_t>(40 + row);
    // Filled after the markers, so a full row loses its own marker and reads 44 in column 1 too.
    for (int row : fullRows)
        for (int col = 1; col <= BOARD_COLUMNS; ++col) game.board(col, row) = 44;
    game.state.dropDelay = 15;
}

int16_t markerIn(const Game& game, int row) { return game.board(1, row); }

// With no full row the call must cost nothing: no cell changed, no virtual time spent, no cue
// queued and no points.
TEST(LineClear, NoFullRowDoesNothing) {
    Machine m;
    fillRows(m.game, {});
    Board before = m.game.board;
    int64_t t = m.platform.virtualMicros();
    clearFullLines(m.game);
    EXPECT_EQ(m.game.board.cells, before.cells);
    EXPECT_EQ(m.platform.virtualMicros(), t);
    EXPECT_EQ(m.platform.voiceProgress().ticksLeft, 0u);
    EXPECT_EQ(m.game.state.score, 0);
}

TEST(LineClear, OneBottomRowFlashesTenTimesThenCollapses) {
    Machine m;
    fillRows(m.game, {14});
    timedWait(m.game, 0.01f);
    double start = m.platform.virtualMicros() / 1e6;
    std::vector<double> times;
    // Samples fall half a step into a pass, away from the moment the cells change: k = 0 is read
    // at 0.5 steps, k = 9 in the tenth pass at 9.5, and k = 10 at 10.5, after the flash.
    for (int k = 0; k < 11; ++k) times.push_back(start + (k + 0.5) * STEP);
    std::vector<int16_t> shown;
    // Must be set up before the clear, which runs to its end in one call; the samples are taken
    // while that call lets virtual time pass.
    test::sampleAt(m, times, [&](const Game& g, double) { shown.push_back(g.board(5, 14)); });
    clearFullLines(m.game);
    // Then the row is emptied and the rows above come down.
    EXPECT_EQ(shown, (std::vector<int16_t>{15, 0, 15, 0, 15, 0, 15, 0, 15, 0, EMPTY_CELL}));
    // Each row now holds the marker of the one above: row 14 reads 53, from row 13, and row 2
    // reads 41.
    for (int row = 2; row <= 14; ++row) EXPECT_EQ(markerIn(m.game, row), 40 + row - 1);
    EXPECT_EQ(markerIn(m.game, 1), EMPTY_CELL);
    EXPECT_EQ(m.game.state.score, 100);
    EXPECT_EQ(m.game.state.totalLines, 1);
    EXPECT_EQ(m.platform.ticksPlayed(), 270u) << "the line-clear cue sounded during the flash";
}

// With reduced flashing the rows stay lit, on the screen too, for the same
// ticks, and the clear ends as the flashing one does, at the same moment.
TEST(LineClear, ReducedFlashingKeepsTheRowsLitForTheSameTime) {
    // Results are copied out, since each machine lives only as long as its call of clearWith.
    struct Run {
        std::vector<int16_t> cells;
        std::vector<int> pixels;  // of the cleared row, in the middle of a cell
        int64_t end = 0;
        Board board{};
        GameState state{};
    };
    auto clearWith = [](bool reduceFlashing) {
        Machine m;
        fillRows(m.game, {13, 14});
        m.game.reduceFlashing = reduceFlashing;
        // Puts the filled rows on the screen first, which is why the first pixel sample is 44 and
        // not a flash colour.
        drawBoard(m.game);
        timedWait(m.game, 0.01f);
        const double start = m.platform.virtualMicros() / 1e6;
        std::vector<double> times;
        for (int k = 0; k < 11; ++k) times.push_back(start + (k + 0.5) * STEP);
        Run run;
        test::sampleAt(m, times, [&](const Game& g, double) {
            run.cells.push_back(g.board(5, 14));
            // Row 14 has 13 rows of 13 pixels above it and column 5 has 4 columns of 15 pixels to
            // its left; 6 and 7 more reach the middle of the cell.
            run.pixels.push_back(
                g.machine.video.pixels[(BOARD_TOP + 13 * 13 + 6) * SCREEN_WIDTH + BOARD_LEFT + 4 * 15 + 7]);
        });
        clearFullLines(m.game);
        run.end = m.platform.virtualMicros();
        run.board = m.game.board;
        run.state = m.game.state;
        return run;
    };
    const Run flashing = clearWith(false), steady = clearWith(true);
    // The screen shows each pass once its wait is over: the full row first.
    EXPECT_EQ(flashing.pixels, (std::vector<int>{44, 15, 0, 15, 0, 15, 0, 15, 0, 15, EMPTY_CELL}));
    EXPECT_EQ(steady.cells, (std::vector<int16_t>{15, 15, 15, 15, 15, 15, 15, 15, 15, 15, EMPTY_CELL}));
    EXPECT_EQ(steady.pixels, (std::vector<int>{44, 15, 15, 15, 15, 15, 15, 15, 15, 15, EMPTY_CELL}));
    EXPECT_EQ(steady.end, flashing.end);
    EXPECT_EQ(steady.board.cells, flashing.board.cells);
    EXPECT_EQ(steady.state.score, flashing.state.score);
    EXPECT_EQ(steady.state.totalLines, flashing.state.totalLines);
}

TEST(LineClear, SplitRowsTwelveAndFourteen) {
    Machine m;
    fillRows(m.game, {12, 14});
    clearFullLines(m.game);
    // Row 13 lies above one cleared row and falls by one; rows 1 to 11 lie above both and fall by
    // two, so row 11 lands in 13 and row 1 in 3.
    EXPECT_EQ(markerIn(m.game, 14), 40 + 13);
    EXPECT_EQ(markerIn(m.game, 13), 40 + 11);
    EXPECT_EQ(markerIn(m.game, 3), 40 + 1);
    EXPECT_EQ(markerIn(m.game, 2), EMPTY_CELL);
    EXPECT_EQ(markerIn(m.game, 1), EMPTY_CELL);
    EXPECT_EQ(m.game.state.score, 500);
}

TEST(LineClear, FourRowsPayFiveThousandInFourDrawnSteps) {
    Machine m;
    fillRows(m.game, {11, 12, 13, 14});
    timedWait(m.game, 0.01f);
    int64_t before = m.platform.virtualMicros();
    clearFullLines(m.game);
    // Ten flash passes and four collapsed rows, a clock step each.
    EXPECT_NEAR((m.platform.virtualMicros() - before) / 1e6 / STEP, 14, 0.2);
    EXPECT_EQ(m.game.state.score, 5000);
    EXPECT_EQ(m.game.state.totalLines, 4);
    // Row 10 falls by four, which leaves rows 1 to 4 with nothing above to fill them.
    EXPECT_EQ(markerIn(m.game, 14), 40 + 10);
    for (int row = 1; row <= 4; ++row) EXPECT_EQ(markerIn(m.game, row), EMPTY_CELL);
}

TEST(LineClear, TheLevelStepsAtTheTenthLineInsideAPass) {
    Machine m;
    fillRows(m.game, {12, 13, 14});
    // Three lines on top of 8: the second is the tenth, which raises the level to 3, cuts the
    // delay from 13 to 12 and restarts the count, and the third leaves the count at 1.
    m.game.state.linesSinceLevel = 8;
    m.game.state.level = 2;
    m.game.state.dropDelay = 13;
    clearFullLines(m.game);
    EXPECT_EQ(m.game.state.linesSinceLevel, 1);
    EXPECT_EQ(m.game.state.level, 3);
    EXPECT_EQ(m.game.state.dropDelay, 12);
    EXPECT_EQ(m.game.state.score, 1000);
}

TEST(LineClear, TheDelayStopsAtThree) {
    Machine m;
    fillRows(m.game, {14});
    // The tenth line still restarts the count at 0, but with the delay already at 3 neither it nor
    // the level moves.
    m.game.state.linesSinceLevel = 9;
    m.game.state.level = 12;
    m.game.state.dropDelay = 3;
    clearFullLines(m.game);
    EXPECT_EQ(m.game.state.linesSinceLevel, 0);
    EXPECT_EQ(m.game.state.level, 12);
    EXPECT_EQ(m.game.state.dropDelay, 3);
}

TEST(LineClear, KeysTypedDuringTheClearAreThrownAwayButAHeldKeyStands) {
    // The script never releases Left, so it still reads as scan code 75 after the clear, while the
    // typed letters are gone.
    Machine m("at 0.1 type \"abcdef\"\nat 0.5 down Left\n");
    fillRows(m.game, {13, 14});
    clearFullLines(m.game);
    EXPECT_EQ(readKey(m.game), "");
    EXPECT_EQ(readScanCode(m.game), 75);
}

TEST(Score, CeilingOf999999) {
    struct Case {
        int32_t score;
        int16_t points;
        int32_t after;
    };
    // The cases lie on both sides of the limit: 999989 + 4 stays 999993, 999998 + 1 reaches 999999
    // exactly, and 999998 + 4 would be 1000002 and is cut to 999999.
    for (Case c : {Case{0, 4, 4}, Case{999989, 4, 999993}, Case{999998, 4, 999999}, Case{999998, 1, 999999},
                   Case{999999, 5000, 999999}, Case{999000, 1000, 999999}}) {
        Machine m;
        m.game.state.score = c.score;
        addScore(m.game, c.points);
        EXPECT_EQ(m.game.state.score, c.after) << c.score << " + " << c.points;
    }
}

}  // namespace
}  // namespace tumbrill
