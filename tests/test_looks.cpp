// SPDX-License-Identifier: MIT
// The looks a player may choose, through the program as it runs: marked
// pieces and the steady line clear change the pictures and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/playfield.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

// The title screen's demo, which clears its first two rows (13 and 14)
// about 28 s in, shot every 25 ms around that clear.
constexpr double FIRST_SHOT = 27.8;
// At 25 ms apart, the 48 shots run from 27.8 s to 28.975 s.
constexpr int SHOTS = 48;

std::string shotName(int k) { return "shot-" + std::to_string(k) + ".png"; }

struct DemoRun {
    std::string trace;
    std::string state;
    std::vector<test::PngPicture> shots;
};

// Runs the program headless on a script that takes the shots, saves the state and closes, then
// reads back the files it wrote. Two runs that differ only in looks can so be compared by trace,
// final state and pixels.
DemoRun runDemo(const std::vector<std::string>& looks) {
    test::ScratchFolder folder;
    std::string script;
    for (int k = 0; k < SHOTS; ++k)
        script += "at " + std::to_string(FIRST_SHOT + 0.025 * k) + " screenshot " + shotName(k) + "\n";
    // The state is saved well after the last shot, so it also covers the play that follows the
    // clear.
    script += "at 40 state end.json\nat 40.1 close\n";
    test::writeFile(folder / "demo.script", script);
    std::vector<std::string> args = {"--headless", "--script", "demo.script", "--trace", "trace.jsonl"};
    args.insert(args.end(), looks.begin(), looks.end());
    const test::RunResult r = test::runProgram(args, folder.path());
    // An ASSERT cannot stand here, as the function returns a value.
    EXPECT_EQ(r.status, 0) << r.err;
    DemoRun run{test::readFile(folder / "trace.jsonl"), test::readFile(folder / "end.json"), {}};
    for (int k = 0; k < SHOTS; ++k) run.shots.push_back(test::readPng(folder / shotName(k)));
    return run;
}

// The middle of a cell of the well.
int cellMiddle(const test::PngPicture& shot, int col, int row) {
    // Columns and rows count from 1, so column 5 of row 14 starts 4 cell widths right of the
    // well's corner and 13 cell heights below it.
    return shot.at(BOARD_LEFT + CELL_WIDTH * (col - 1) + 7, BOARD_TOP + CELL_HEIGHT * (row - 1) + 6);
}

bool insideTheWell(int x, int y) { return x >= BOARD_LEFT && x <= 231 && y >= BOARD_TOP && y <= 191; }

TEST(Looks, TheSteadyClearKeepsTheRowsLitAndTheGameAsItWas) {
    const DemoRun flashing = runDemo({});
    const DemoRun steady = runDemo({"--reduce-flashing"});
    // Without a clear in the trace, the comparisons below would hold with nothing tested.
    ASSERT_NE(flashing.trace.find("\"lineClear\""), std::string::npos);
    EXPECT_EQ(steady.trace, flashing.trace);
    EXPECT_EQ(steady.state, flashing.state);
    int lit = 0, dark = 0;
    for (int k = 0; k < SHOTS; ++k) {
        SCOPED_TRACE(shotName(k));
        const int flashed = cellMiddle(flashing.shots[k], 5, 14);
        if (flashed == FLASH_LIT) ++lit;
        if (flashed == FLASH_DARK) ++dark;
        // Where the default clear shows the rows lit or dark, the steady
        // one shows them lit; everything else is the same picture.
        const int shown = cellMiddle(steady.shots[k], 5, 14);
        EXPECT_EQ(shown, flashed == FLASH_DARK ? FLASH_LIT : flashed);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                if (steady.shots[k].at(x, y) == flashing.shots[k].at(x, y)) continue;
                // Row 13 starts 12 cell heights down, so a difference above it or outside the well
                // fails. The ASSERT stops at the first such pixel instead of reporting each one.
                ASSERT_TRUE(insideTheWell(x, y) && y >= BOARD_TOP + 12 * CELL_HEIGHT) << x << ", " << y;
            }
    }
    // Both phases must have been caught: with no dark shot the two runs would look alike and the
    // loop would prove nothing.
    EXPECT_GE(lit, 3) << "the shots missed the clear";
    EXPECT_GE(dark, 3) << "the shots missed the clear";
}

TEST(Looks, MarkedPiecesChangeOnlyTheInsidesOfTheBlocks) {
    const DemoRun plain = runDemo({"--pieces", "colour"});
    const DemoRun marked = runDemo({"--pieces", "marked"});
    EXPECT_EQ(marked.trace, plain.trace);
    EXPECT_EQ(marked.state, plain.state);
    int markPixels = 0;
    for (int k = 0; k < SHOTS; ++k) {
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x) {
                if (marked.shots[k].at(x, y) == plain.shots[k].at(x, y)) continue;
                ASSERT_TRUE(insideTheWell(x, y)) << shotName(k) << ": " << x << ", " << y;
                // Where the two pictures differ, the marked one must hold 0, so a mark cannot
                // bring in another colour.
                ASSERT_EQ(marked.shots[k].at(x, y), 0) << shotName(k) << ": " << x << ", " << y;
                ++markPixels;
            }
    }
    // Fails when no mark is drawn at all, a case the loop above would let through.
    EXPECT_GT(markPixels, 0);
}

// The settings file chooses the same looks as the command line, and the
// command line wins over it.
TEST(Looks, TheSettingsFileChoosesThemAndTheCommandLineWins) {
    test::ScratchFolder folder;
    test::writeFile(folder / "marked.toml", "[display]\npieces = \"marked\"\nreduce_flashing = true\n");
    test::writeFile(folder / "bad.toml", "[display]\npieces = \"letters\"\nreduce_flashing = 1\nlook = \"round\"\n");
    test::writeFile(folder / "s.script", "at 30 screenshot s.png\nat 30.1 close\n");
    auto shot = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = {"--headless", "--script", "s.script"};
        args.insert(args.end(), extra.begin(), extra.end());
        const test::RunResult r = test::runProgram(args, folder.path());
        EXPECT_EQ(r.status, 0) << r.err;
        return std::make_pair(test::readFile(folder / "s.png"), r.err);
    };
    const std::string plain = shot({}).first, marked = shot({"--pieces", "marked"}).first;
    // The equalities below tell something only if the two looks give different pictures.
    EXPECT_NE(plain, marked);
    // The file also asks for reduced flashing, which leaves this picture, taken at 30 s,
    // unchanged.
    EXPECT_EQ(shot({"--config", "marked.toml"}).first, marked);
    EXPECT_EQ(shot({"--config", "marked.toml", "--pieces", "colour"}).first, plain);
    auto [picture, err] = shot({"--config", "bad.toml"});
    // Bad settings do not stop the program: the run still ends with status 0 and shows the default
    // looks, with a message for each on stderr.
    EXPECT_EQ(picture, plain);
    EXPECT_NE(err.find("bad.toml:2: display.pieces: wants \"colour\" or \"marked\", not \"letters\""),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("bad.toml:3: display.reduce_flashing: wants true or false, not 1"), std::string::npos) << err;
    EXPECT_NE(err.find("bad.toml:4: display.look: wants \"sharp\" or \"crt\", not \"round\""), std::string::npos)
        << err;
}

TEST(Looks, ABadChoiceOfPiecesIsRefused) {
    test::ScratchFolder folder;
    const test::RunResult r = test::runProgram({"--headless", "--pieces", "color"}, folder.path());
    // Unlike a bad value in the settings file, a bad one on the command line ends the program with
    // status 2.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--pieces wants colour or marked, not 'color'"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tumbrill
