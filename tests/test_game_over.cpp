// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "display/playfield.h"
#include "display/screen.h"
#include "engine/program.h"
#include "frontend/game_over.h"
#include "support/picture_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;
using test::Picture;
using test::ScratchFolder;

using Ranking = std::vector<std::pair<std::string, int32_t>>;

// Ten entries, 1000 down to 100 in steps of 100, named R1 to R10.
Ranking startingRanking() {
    Ranking r;
    for (int rank = 1; rank <= 10; ++rank) {
        std::string name = "R" + std::to_string(rank);
        // Names are padded with spaces to ten characters, the form in which entered names are
        // stored. Rank 3 becomes "R3" with eight spaces and 1100 - 300 = 800.
        r.push_back({name + std::string(10 - name.size(), ' '), 1100 - 100 * rank});
    }
    return r;
}

// Overwrites only as many entries as the ranking has, from the top. Names must be at least
// NAME_LENGTH long, because copy_n reads that many characters without looking at the string's end.
void setTable(Game& game, const Ranking& ranking) {
    for (size_t i = 0; i < ranking.size(); ++i) {
        HighScoreEntry& e = game.highScores.entries[i];
        std::copy_n(ranking[i].first.begin(), NAME_LENGTH, e.name.begin());
        setEntryScore(e, ranking[i].second);
    }
}

Ranking tableOf(const Game& game) {
    Ranking r;
    for (const HighScoreEntry& e : game.highScores.entries)
        r.push_back({std::string(e.name.begin(), e.name.end()), entryScore(e)});
    return r;
}

// The name is typed at 0.5 s and ended with Enter at 1.0 s, the table is
// dismissed at 1.5 s and the question answered at 2.5 s.
std::string qualifyingScript(const std::string& typed, const std::string& answer = "n") {
    std::string s;
    // With nothing typed the line is left out altogether, so Enter is the first key the name
    // prompt gets.
    if (!typed.empty()) s += "at 0.5 type \"" + typed + "\"\n";
    return s +
           "at 1.0 tap Enter\nat 1.2 screenshot table.png\nat 1.5 tap Space\n"
           "at 2.2 screenshot question.png\nat 2.5 type \"" +
           answer + "\"\nat 30 close\n";
}

TEST(GameOver, AQualifyingScoreIsEnteredBeforeTheFirstScoreItReaches) {
    struct Case {
        int32_t score;
        int rank;
    };
    // Ties go to the newcomer: 800 equals R3 and takes rank 3, while 750 falls between 800 and 700
    // and takes rank 4. A score of 100 equals the last entry and pushes it off the table.
    const Case cases[] = {{5000, 1}, {1000, 1}, {800, 3}, {750, 4}, {150, 10}, {100, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        ScratchFolder folder;
        Machine m(qualifyingScript("ANNA"));
        setTable(m.game, startingRanking());
        m.game.state.score = c.score;
        EXPECT_EQ(runGameOver(m.game), NextStep::BackToMenu);

        Ranking expected = startingRanking();
        // Inserting at index rank - 1 moves the equal and lower scores down one place, and
        // dropping the last entry brings the table back to ten.
        expected.insert(expected.begin() + (c.rank - 1), {"ANNA      ", c.score});
        expected.pop_back();
        EXPECT_EQ(tableOf(m.game), expected);

        // The table was shown with the new rank picked out in colour 11.
        test::PngPicture table = test::readPng("table.png");
        for (int rank = 1; rank <= 10; ++rank) {
            int y = 40 + 10 * rank;
            int picked = 0;
            // Counts the columns with colour 11 in two pixel rows of the line, starting at x = 59
            // where the rows begin. Rank 4, for example, has y = 80 and is looked for at 82 and
            // 83.
            for (int x = 59; x < 320; ++x) picked += table.at(x, y + 2) == 11 || table.at(x, y + 3) == 11;
            EXPECT_EQ(picked > 0, rank == c.rank) << "rank " << rank;
        }
    }
}

TEST(GameOver, AnEmptyTableTakesEvenAScoreOfZero) {
    ScratchFolder folder;
    Machine m(qualifyingScript("ZERO"));
    m.game.state.score = 0;
    EXPECT_EQ(runGameOver(m.game), NextStep::BackToMenu);
    // Unused entries hold ten zero characters and a score of 0, not spaces. The zero score ties
    // with the first of them and so goes in at the top, padded with spaces like other entered
    // names.
    Ranking expected(10, {std::string(10, '\0'), 0});
    expected.front() = {"ZERO      ", 0};
    EXPECT_EQ(tableOf(m.game), expected);
}

TEST(GameOver, EnterAtOnceStoresTenSpaces) {
    ScratchFolder folder;
    Machine m(qualifyingScript(""));
    setTable(m.game, startingRanking());
    m.game.state.score = 2000;
    runGameOver(m.game);
    // The name is compared as ten real spaces, which tells an entry left blank by the player from
    // an unused one.
    EXPECT_EQ(tableOf(m.game).front(), (std::pair<std::string, int32_t>{"          ", 2000}));
}

TEST(GameOver, ALowScoreAsksOnlyThePlayAgainQuestion) {
    Machine m("at 1.0 type \"y\"\nat 30 close\n");
    setTable(m.game, startingRanking());
    // One point under the lowest entry, since 100 would tie with it and qualify.
    m.game.state.score = 99;
    EXPECT_EQ(runGameOver(m.game), NextStep::PlayAgain);
    // No name prompt and no table, which would each have taken the key.
    EXPECT_LT(m.platform.virtualMicros(), 1100000);
    EXPECT_EQ(tableOf(m.game), startingRanking());

    // The frame is drawn again over the big-text scratch cells, and the
    // well is covered.
    Machine frame;
    drawWellFrame(frame.game);
    Picture expected;
    for (int y = 0; y <= 9; ++y) {
        for (int x = 0; x < 320; ++x)
            expected.at(x, y) = frame.platform.video.pixels[static_cast<size_t>(y * SCREEN_WIDTH + x)];
    }
    EXPECT_TRUE(test::screenMatches(m.platform.video, expected));
    for (int row = 1; row <= BOARD_ROWS; ++row) {
        for (int col = 1; col <= BOARD_COLUMNS; ++col) ASSERT_EQ(m.game.board(col, row), 127);
    }
}

TEST(GameOver, TheQuestionStandsOnTheTableWithItsHeadingAndBorder) {
    ScratchFolder folder;
    Machine m(qualifyingScript("ANNA"));
    setTable(m.game, startingRanking());
    m.game.state.score = 700;
    runGameOver(m.game);

    Picture expected;
    // The background is laid first and the texts on top of it, because later calls replace what
    // earlier ones expect at the same pixels.
    expected.fill(0, 13, 319, 186, 32);
    expected.forget(59, 49, 319, 148);  // the rows
    expected.text("Play Again? Y/N", 98, 160, 1, 1, 0, 15);
    expected.text("High Scores:", 70, 20, 2, 1, 0, 15);
    for (int x = 0; x < 320; ++x) {
        // The border repeats every 16 pixels. In row 6, x = 0 is 23, x = 15 is 25 and the pixels
        // between are 40; in row 0 everything but the first pixel is 25.
        expected.at(x, 0) = x % 16 == 0 ? 23 : 25;
        expected.at(x, 6) = x % 16 == 0 ? 23 : x % 16 == 15 ? 25 : 40;
    }
    // The picture is taken at 2.2 s, after the table was dismissed at 1.5 s and before the answer
    // at 2.5 s, so it shows the question still waiting.
    EXPECT_TRUE(test::screenMatches(test::readPng("question.png").indices, expected));
}

TEST(GameOver, ThePlayAgainAnswerIsReadOnlyAfterTheHalfSecondWait) {
    struct Case {
        const char* answer;
        const char* early;  // typed during the wait: does not count
        NextStep result;
    };
    // The early key is the opposite of the answer, so counting it would give the wrong result and
    // not merely the right one too soon.
    const Case cases[] = {{"y", "n", NextStep::PlayAgain},
                          {"Y", "N", NextStep::PlayAgain},
                          {"n", "y", NextStep::BackToMenu},
                          {"N", "Y", NextStep::BackToMenu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // X, Left and Enter come after the wait but are no answers, so the question must read past
        // them and stay open until 1.0 s.
        Machine m(std::string("at 0.1 type \"") + c.early + "\"\nat 0.8 tap X\nat 0.85 tap Left\nat 0.9 tap Enter\n" +
                  "at 1.0 type \"" + c.answer + "\"\nat 30 close\n");
        setTable(m.game, startingRanking());
        m.game.state.score = 10;
        EXPECT_EQ(runGameOver(m.game), c.result);
        // The lower bound shows that no earlier key ended the question, the upper one that the
        // answer was taken as soon as it came.
        EXPECT_GE(m.platform.virtualMicros(), 1000000);
        EXPECT_LT(m.platform.virtualMicros(), 1100000);
    }
}

TEST(GameOver, ClosingTheWindowDuringNameEntryKeepsTheScore) {
    ScratchFolder folder;
    Machine m("at 0.5 type \"BO\"\nat 1.0 close\n");
    setTable(m.game, startingRanking());
    m.game.state.score = 800;
    // No Enter is ever typed. The letters entered so far must be stored on the way out, before the
    // exception reaches the caller.
    EXPECT_THROW(runGameOver(m.game), CloseRequested);

    Ranking expected = startingRanking();
    // 800 ties with R3, so the entry belongs at index 2.
    expected.insert(expected.begin() + 2, {"BO        ", 800});
    expected.pop_back();
    EXPECT_EQ(tableOf(m.game), expected);

    // The way out saves it.
    EXPECT_THROW(shutdown(m.game), ProgramExit);
    std::string file = test::readFile("hiscore.hi");
    // Seven bytes come before the entries, and ten entries of 14 bytes follow: 7 + 140 = 147.
    ASSERT_EQ(file.size(), 147u);
    // The third entry starts at byte 35, with ten bytes of name and four of score, low byte first:
    // 800 is 0x320, stored as 20 03 00 00. The length 14 is given because the text contains zero
    // bytes.
    EXPECT_EQ(file.substr(7 + 2 * 14, 14), std::string("BO        \x20\x03\x00\x00", 14));
}

// Name entry on its own.

TEST(EditName, KeyRules) {
    struct Case {
        const char* what;
        std::string keys;  // script lines from 0.5 s on; Enter follows at 3.0 s
        std::string start;
        std::string name;
    };
    // Eleven letters are typed in the two cases about the limit. K is dropped, not put in place of
    // J, so one Backspace then removes J and leaves room for Z but not for Y.
    const Case cases[] = {
        {"Enter at once", "", "", ""},
        {"typed as it is", "at 0.5 type \"anNA\"\n", "", "anNA"},
        {"Backspace", "at 0.5 type \"ANNA\"\nat 1.0 tap Backspace\nat 1.5 type \"E\"\n", "", "ANNE"},
        {"Backspace last", "at 0.5 type \"ANNA\"\nat 1.0 tap Backspace\n", "", "ANN"},
        {"Backspace on an empty name", "at 0.5 tap Backspace\nat 1.0 type \"A\"\n", "", "A"},
        {"Escape, Tab and _ ignored",
         "at 0.5 type \"A\"\nat 0.6 tap Escape\nat 0.7 tap Tab\nat 0.8 type \"_\"\nat 0.9 type \"B\"\n", "", "AB"},
        {"extended keys ignored", "at 0.5 tap Left\nat 0.6 tap F1\nat 0.7 tap Up\nat 0.8 type \"C\"\n", "", "C"},
        {"at most ten", "at 0.5 type \"ABCDEFGHIJK\"\n", "", "ABCDEFGHIJ"},
        {"Backspace makes room", "at 0.5 type \"ABCDEFGHIJK\"\nat 1.5 tap Backspace\nat 1.6 type \"ZY\"\n", "",
         "ABCDEFGHIZ"},
        {"starting value", "at 0.5 type \"BY\"\n", "BOB", "BOBBY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Enter comes last in all cases, at 3.0 s. The time check below then shows that no earlier
        // key ended the entry.
        Machine m(c.keys + "at 3.0 tap Enter\nat 30 close\n");
        setTextColour(m.game, 14);
        std::string name = c.start;
        editName(m.game, "Enter your name:", name, 17, 10, 10);
        EXPECT_EQ(name, c.name);
        EXPECT_GE(m.platform.virtualMicros(), 3000000);

        // The prompt and the name stay; the cursor and what stood after the
        // name are wiped, up to the last cell the line ever reached.
        Picture expected;
        expected.print(17, 1, std::string(9, ' '), 0);
        std::string line = "Enter your name:" + name;
        // The line reaches 28 cells: 16 of prompt, ten of name, the cursor and one blank after it.
        // With "ANN" that is 19 characters and 9 spaces. The prints before and after cover columns
        // 1 to 9 and 38 to 40, so the whole row is accounted for.
        expected.print(17, 10, line + std::string(28 - line.size(), ' '), 14);
        expected.print(17, 38, "   ", 0);
        EXPECT_TRUE(test::screenMatches(m.platform.video, expected));
    }
}

TEST(EditName, ShowsTheCursorWhileTyping) {
    ScratchFolder folder;
    Machine m("at 0.5 type \"AN\"\nat 1.0 screenshot typing.png\nat 1.5 tap Enter\nat 30 close\n");
    setTextColour(m.game, 15);
    std::string name;
    editName(m.game, "Enter your name:", name, 17, 10, 10);
    Picture expected;
    // The cursor is an underscore right after the name, followed by one blank cell.
    expected.print(17, 10, "Enter your name:AN_ ", 15);
    EXPECT_TRUE(test::screenMatches(test::readPng("typing.png").indices, expected));
}

TEST(EditName, KeysTypedBeforeItStartsAreDiscarded) {
    // X and Y fall due at 0.1 s, and the loop reads the port until 0.3 s has passed. They have
    // thus been typed when editName starts, while A comes after it.
    Machine m("at 0.1 type \"XY\"\nat 0.5 type \"A\"\nat 1.0 tap Enter\nat 30 close\n");
    while (m.platform.virtualMicros() < 300000) m.platform.readPort();
    std::string name;
    editName(m.game, "Enter your name:", name, 17, 10, 10);
    EXPECT_EQ(name, "A");
}

}  // namespace
}  // namespace tumbrill
