// SPDX-License-Identifier: MIT
// Numbers at the ends of their ranges: the line count is a 16-bit counter
// that a long enough game takes past 32767, and the scores in a score file
// may be any 32-bit values. Under the sanitizer build these tests also show
// that no step on the way has undefined behaviour.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "display/playfield.h"
#include "engine/line_clear.h"
#include "frontend/high_scores.h"
#include "support/picture_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;
using test::Picture;

TEST(NumberLimits, TheLineCountWrapsPast32767AndIsShownAsItStands) {
    Machine m;
    test::prepareGame(m.game);
    for (int col = 1; col <= BOARD_COLUMNS; ++col) m.game.board(col, BOARD_ROWS) = 44;
    GameState& s = m.game.state;
    s.totalLines = std::numeric_limits<int16_t>::max();
    s.linesSinceLevel = 9;
    s.dropDelay = 3;
    s.level = 12;

    clearFullLines(m.game);
    EXPECT_EQ(s.totalLines, std::numeric_limits<int16_t>::min());
    EXPECT_EQ(s.linesSinceLevel, 0);
    EXPECT_EQ(s.level, 12);

    drawStats(m.game);
    Picture shown;
    shown.text("-32768", 246, 84, 1.3f, 1, 32, 15);  // the digits of the line-count box
    EXPECT_TRUE(test::screenMatches(m.platform.video, shown));
}

TEST(NumberLimits, ScoresAtTheEndsOfThirtyTwoBitsAreShownWhole) {
    Machine m("at 0.5 tap Space\n");
    const struct {
        const char* name;
        int32_t score;
        std::string line;
    } rows[] = {
        {"HIGHEST   ", std::numeric_limits<int32_t>::max(), "HIGHEST   ..... 2147483647"},
        {"LOWEST    ", std::numeric_limits<int32_t>::min(), "LOWEST    .....-2147483648"},
        {"MINUS ONE ", -1, "MINUS ONE .....-1"},
    };
    for (int rank = 1; rank <= 3; ++rank) {
        HighScoreEntry& entry = m.game.highScores.entries[rank - 1];
        std::memcpy(entry.name.data(), rows[rank - 1].name, NAME_LENGTH);
        setEntryScore(entry, rows[rank - 1].score);
    }
    showHighScores(m.game, 0);

    Picture shown;
    for (int rank = 1; rank <= 3; ++rank)
        shown.text(rows[rank - 1].line, 95, static_cast<int16_t>(40 + 10 * rank), 1, 1, 0, 15);
    EXPECT_TRUE(test::screenMatches(m.platform.video, shown));
}

}  // namespace
}  // namespace tumbrill
