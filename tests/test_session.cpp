// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_support.h"
#include "support/trace_reader.h"

namespace tumbrill {
namespace {

using test::readFile;
using test::scoreEntry;
using test::scoreFileBytes;
using test::writeFile;

// A whole session from the title screen, as a player would have it: the
// start level raised to 3, a game played to its end with Down held, a
// qualifying score entered under a name typed with a slip mended by
// Backspace, the table shown with the new rank picked out, "N" to the
// question, and Exit.
TEST(Session, FromTheTitleScreenThroughAGameToExit) {
    test::ScratchFolder folder;
    writeFile(folder / "hiscore.hi", scoreFileBytes(scoreEntry("BIG", 100000) + scoreEntry("MID", 8)));
    writeFile(folder / "s.txt",
              // The menu looks at the keyboard once a clock step: keys are
              // held a little longer than one.
              "at 1.0 down Down\nat 1.07 up Down\n"
              "at 1.5 down Right\nat 1.57 up Right\n"
              "at 2.0 down Right\nat 2.07 up Right\n"
              "at 2.5 down Right\nat 2.57 up Right\n"
              "at 3.5 down Up\nat 3.57 up Up\n"
              "at 4.0 down Enter\nat 4.07 up Enter\n"
              "at 5.0 state start.json\n"
              "at 5.0 down Down\nat 30.0 up Down\n"
              "at 31.0 type \"Annx\"\nat 31.5 tap Backspace\nat 32.0 type \"a\"\nat 32.5 tap Enter\n"
              "at 34.0 screenshot table.png\nat 34.0 state table.json\n"
              "at 35.0 tap Space\nat 36.5 type \"n\"\n"
              "at 38.5 down Down\nat 39.2 up Down\nat 39.5 down Enter\nat 39.6 up Enter\n");
    test::RunResult run = test::runProgram(
        {"--headless", "--script", "s.txt", "--clock", "10:00:00.00", "--max-seconds", "60", "--trace", "t.jsonl"},
        folder.path());
    ASSERT_EQ(run.status, 0) << run.err;

    std::string start = readFile(folder / "start.json");
    EXPECT_NE(start.find("\"startLevel\": 3"), std::string::npos);
    EXPECT_NE(start.find("\"level\": 3"), std::string::npos);
    EXPECT_NE(start.find("\"dropDelay\": 12"), std::string::npos);

    std::vector<std::string> screens;
    for (const test::TraceEvent& e : test::parseTrace(readFile(folder / "t.jsonl")))
        if (e.event == "screen") screens.push_back(e.name);
    EXPECT_EQ(screens, (std::vector<std::string>{"menu", "game", "game over", "high scores", "menu"}));

    // The score of the game, from the state while the table was shown.
    std::string table = readFile(folder / "table.json");
    size_t at = table.find("\"score\": ");
    ASSERT_NE(at, std::string::npos);
    int32_t score = std::stoi(table.substr(at + 9));
    ASSERT_GT(score, 8) << "the game must beat MID for this session";
    ASSERT_LT(score, 100000);

    // Inserted before the first entry it reaches; MID moves down a rank.
    EXPECT_EQ(readFile(folder / "hiscore.hi"),
              scoreFileBytes(scoreEntry("BIG", 100000) + scoreEntry("Anna", score) + scoreEntry("MID", 8)));

    // Rank 2, and only rank 2, stands in the picked-out colour.
    test::PngPicture shot = test::readPng(folder / "table.png");
    int pickedOut = 0, elsewhere = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (shot.at(x, y) == 11) (y >= 59 && y <= 67 ? pickedOut : elsewhere)++;
    EXPECT_GT(pickedOut, 100);
    EXPECT_EQ(elsewhere, 0);
}

}  // namespace
}  // namespace tumbrill
