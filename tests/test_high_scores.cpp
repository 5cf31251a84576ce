#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "display/palette.h"
#include "display/screen.h"
#include "frontend/high_scores.h"
#include "support/picture_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;
using test::Picture;
using test::ScratchFolder;

void setEntry(HighScoreTable& table, int rank, const std::string& name, int32_t score) {
    HighScoreEntry& e = table.entries[rank - 1];
    std::memcpy(e.name.data(), name.data(), NAME_LENGTH);
    setEntryScore(e, score);
}

// The high-score screen.

class HighScoreScreen : public ::testing::Test {
protected:
    void SetUp() override {
        setEntry(table, 1, "ANNA      ", 1250);
        setEntry(table, 2, "ABCDEFGHIJ", 999999);
        setEntry(table, 3, "BO        ", -42);
        setEntry(table, 10, "TENTH     ", 5);
    }
    // The rows as the player reads them, rank 1 first.
    const std::vector<std::string> lines = {
        "ANNA      ..... 1250",
        "ABCDEFGHIJ..... 999999",
        "BO        .....-42",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        std::string(10, '\0') + "..... 0",
        "TENTH     ..... 5",
    };

    Picture expectedScreen(int highlight) const {
        Picture p;
        p.fill(0, 0, 319, 199, 32);
        for (int rank = 1; rank <= 10; ++rank) {
            auto y = static_cast<int16_t>(40 + 10 * rank);
            int colour = rank == highlight ? 11 : 15;
            p.text(" " + std::to_string(rank) + ".", 60, y, 1, 1, 0, colour);
            p.text(lines[rank - 1], 95, y, 1, 1, 0, colour);
        }
        p.text("High Scores:", 70, 20, 2, 1, 0, 15);
        // The border: 16 x 13 tiles, light top and right edges, dark left
        // and bottom edges that take three of the corners, red faces.
        for (int top : {0, 187}) {
            for (int x = 0; x < 320; ++x) {
                for (int j = 0; j <= 12; ++j) {
                    int i = x % 16;
                    int colour = j == 0 && i == 15 ? 25 : i == 0 || j == 12 ? 23 : j == 0 || i == 15 ? 25 : 40;
                    p.at(x, top + j) = colour;
                }
            }
        }
        return p;
    }

    HighScoreTable table{};
    ScratchFolder folder;
};

TEST_F(HighScoreScreen, ShowsEveryRowTheHeadingAndTheBorder) {
    for (int highlight : {0, 3, 10, 11, -1}) {
        SCOPED_TRACE(highlight);
        Machine shown("at 0.5 tap Space\nat 9 close\n");
        shown.game.highScores = table;
        showHighScores(shown.game, static_cast<int16_t>(highlight));
        EXPECT_TRUE(test::screenMatches(shown.platform.video.pixels, expectedScreen(highlight)));
    }
}

std::array<uint8_t, 3> shown(const Rgb6& c) {
    auto eight = [](uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); };
    return {eight(c.red), eight(c.green), eight(c.blue)};
}

TEST_F(HighScoreScreen, IsDrawnUnseenAndAppearsAllAtOnce) {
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
    EXPECT_TRUE(test::screenMatches(after.indices, expectedScreen(3)));
}

TEST_F(HighScoreScreen, OnlyAKeyPressedAfterTheTextsEndsTheWait) {
    // A arrives while the first row is drawn, with the palette still black.
    Machine keys("at 0.001 tap A\nat 0.001 screenshot drawing.png\nat 0.7 tap Left\nat 9 close\n");
    keys.game.highScores = table;
    setGraphicsMode(keys.game);
    showHighScores(keys.game, 0);
    EXPECT_EQ(test::readPng("drawing.png").palette[15], (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_GE(keys.platform.virtualMicros(), 700000);
    EXPECT_LT(keys.platform.virtualMicros(), 710000);
    KeyStroke left;
    EXPECT_FALSE(keys.platform.takeKey(left));  // the key that ended the wait is used up
}

}  // namespace
}  // namespace tumbrill
