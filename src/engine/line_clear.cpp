// SPDX-License-Identifier: MIT
#include "engine/line_clear.h"

#include "display/music.h"
#include "display/playfield.h"
#include "engine/trace.h"
#include "input/clock.h"
#include "input/keyboard.h"

namespace tumbrill {
namespace {

// Finds the full rows after a landing, flashes them, closes the gaps and pays the bonus. The row
// numbers stay in game.clearedRows, which the trace, the flashing and the removal all read. Lines
// are counted towards the level as rows are found, before the animation, while the bonus, indexed
// here by the number of rows, is added last.
constexpr int16_t LINE_BONUS[] = {0, 100, 500, 1000, 5000};
constexpr int MAX_CLEARED = 4;

bool rowIsFull(const Game& game, int row) {
    for (int col = 1; col <= BOARD_COLUMNS; ++col)
        if (game.board(col, row) == EMPTY_CELL) return false;
    return true;
}

void paintClearedRows(Game& game, int n, int16_t value) {
    for (int col = 1; col <= BOARD_COLUMNS; ++col) {
        // Every cleared row gets this column before the key buffer is drained, once per column.
        for (int k = 1; k <= n; ++k) game.board(col, game.clearedRows(k)) = value;
        drainKeyBuffer(game);
    }
}

}  // namespace

void clearFullLines(Game& game) {
    GameState& s = game.state;
    int n = 0;
    // A landed piece covers at most four rows, so no more can be full at
    // once; a fifth would have no place in the table and waits for the next
    // landing.
    for (int row = 1; row <= BOARD_ROWS && n < MAX_CLEARED; ++row) {
        if (!rowIsFull(game, row)) continue;
        ++n;
        game.clearedRows(n) = static_cast<int16_t>(row);
        s.linesSinceLevel = static_cast<int16_t>(s.linesSinceLevel + 1);
        s.totalLines = static_cast<int16_t>(s.totalLines + 1);
        checkLevelUp(game);
    }
    if (n == 0) return;
    traceLineClear(game, n);

    playMusic(game, TUNE_LINE_CLEAR);
    // Ten flashes, or with reduced flashing the rows lit all the while.
    for (int pass = 1; pass <= 10; ++pass) {
        paintClearedRows(game, n, pass % 2 == 0 && !game.reduceFlashing ? FLASH_DARK : FLASH_LIT);
        timedWait(game, 0.01f);
        drawBoard(game);
    }
    paintClearedRows(game, n, EMPTY_CELL);
    drawBoard(game);
    for (int k = 1; k <= n; ++k) {
        for (int y = game.clearedRows(k); y >= 1; --y)
            for (int col = 1; col <= BOARD_COLUMNS; ++col)
                game.board(col, y) = y > 1 ? game.board(col, y - 1) : EMPTY_CELL;
        timedWait(game, 0.01f);
        drainKeyBuffer(game);
        drawBoard(game);
    }
    addScore(game, LINE_BONUS[n]);
}

void checkLevelUp(Game& game) {
    GameState& s = game.state;
    if (s.linesSinceLevel < LINES_PER_LEVEL) return;
    s.linesSinceLevel = 0;
    // At the fastest delay the line count still restarts, but the level stays. From level 0 and a
    // delay of 15, that point is level 12.
    if (s.dropDelay > FASTEST_DROP_DELAY) {
        s.dropDelay = static_cast<int16_t>(s.dropDelay - 1);
        s.level = static_cast<int16_t>(s.level + 1);
    }
}

void addScore(Game& game, int16_t points) {
    int32_t& score = game.state.score;
    if (score + points <= SCORE_CEILING) score += points;
    else score = SCORE_CEILING;
}

}  // namespace tumbrill
