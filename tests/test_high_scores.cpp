// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "display/palette.h"
#include "display/screen.h"
#include "frontend/high_scores.h"
#include "support/expected_pictures.h"
#include "support/picture_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;
using test::Picture;
using test::ScratchFolder;

// Ranks count from 1, so rank 10 fills entries[9]. The copy takes exactly NAME_LENGTH bytes and
// adds no terminator, so a shorter name would be read past its end; callers pad with spaces.
void setEntry(HighScoreTable& table, int rank, const std::string& name, int32_t score) {
    HighScoreEntry& e = table.entries[rank - 1];
    std::memcpy(e.name.data(), name.data(), NAME_LENGTH);
    setEntryScore(e, score);
}

// The high-score screen.

class HighScoreScreen : public ::testing::Test {
protected:
    // Ranks 4 to 9 stay as table{} left them, so the pictures also cover rows nobody filled,
    // beside a six-digit, a negative and a one-digit score.
    void SetUp() override {
        setEntry(table, 1, "ANNA      ", 1250);
        setEntry(table, 2, "ABCDEFGHIJ", 999999);
        setEntry(table, 3, "BO        ", -42);
        setEntry(table, 10, "TENTH     ", 5);
    }

    HighScoreTable table{};
    ScratchFolder folder;
};

TEST_F(HighScoreScreen, ShowsEveryRowTheHeadingAndTheBorder) {
    // The screen as stored in tests/expected/: no rank picked out, rank 3 or
    // rank 10; numbers outside 1..10 pick out none.
    for (int highlight : {0, 3, 10, 11, -1}) {
        SCOPED_TRACE(highlight);
        // The tap at 0.5 ends the screen's wait for a key, which lets showHighScores return.
        Machine shown("at 0.5 tap Space\nat 9 close\n");
        shown.game.highScores = table;
        showHighScores(shown.game, static_cast<int16_t>(highlight));
        // 3 gives "scores-rank-3"; 0, 11 and -1 all share "scores".
        const std::string name =
            highlight >= 1 && highlight <= 10 ? "scores-rank-" + std::to_string(highlight) : "scores";
        EXPECT_TRUE(test::screenMatches(shown.platform.video, test::expectedPicture(name, shown.platform.video)));
    }
}

// Widens six-bit palette levels to the eight bits a PNG holds, repeating the top two bits at the
// bottom: 63 becomes 252 | 3 = 255, 32 becomes 128 | 2 = 130, and 0 stays 0.
std::array<uint8_t, 3> shown(const Rgb6& c) {
    auto eight = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
    return {eight(c.red), eight(c.green), eight(c.blue)};
}

TEST_F(HighScoreScreen, IsDrawnUnseenAndAppearsAllAtOnce) {
    // The first screenshot must fall within the drawing and the second before the tap at 1.0,
    // while the finished screen still waits.
    Machine watched("at 0.001 screenshot drawing.png\nat 0.5 screenshot shown.png\nat 1.0 tap Space\nat 9 close\n");
    watched.game.highScores = table;
    setGraphicsMode(watched.game);
    showHighScores(watched.game, 3);

    test::PngPicture drawing = test::readPng("drawing.png");
    ASSERT_EQ(drawing.palette.size(), 256u);
    for (const auto& c : drawing.palette) ASSERT_EQ(c, (std::array<uint8_t, 3>{0, 0, 0}));
    // Part of the first row is there already, behind the black palette.
    EXPECT_EQ(drawing.at(5, 100), 32);

    test::PngPicture after = test::readPng("shown.png");
    ASSERT_EQ(after.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(after.palette[i], shown(defaultPalette()[i])) << i;
    EXPECT_TRUE(test::screenMatches(after.indices, test::storedPicture("scores-rank-3")));
}

TEST_F(HighScoreScreen, OnlyAKeyPressedAfterTheTextsEndsTheWait) {
    // A arrives while the first row is drawn, with the palette still black.
    Machine keys("at 0.001 tap A\nat 0.001 screenshot drawing.png\nat 0.7 tap Left\nat 9 close\n");
    keys.game.highScores = table;
    setGraphicsMode(keys.game);
    showHighScores(keys.game, 0);
    // A black entry 15 proves that the tap of A, due at the same moment as this screenshot, came
    // before the palette was set.
    EXPECT_EQ(test::readPng("drawing.png").palette[15], (std::array<uint8_t, 3>{0, 0, 0}));
    // Left comes at 0.7 s, or 700000 microseconds. Had A counted, the wait would have ended well
    // before that; the upper bound rules out an end by the close at 9 s.
    EXPECT_GE(keys.platform.virtualMicros(), 700000);
    EXPECT_LT(keys.platform.virtualMicros(), 710000);
    KeyStroke left;
    EXPECT_FALSE(keys.platform.takeKey(left));  // the key that ended the wait is used up
}

}  // namespace
}  // namespace tumbrill
