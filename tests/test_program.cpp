#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/test_support.h"
#include "support/trace_reader.h"

namespace tumbrill {
namespace {

using test::readFile;
using test::runProgram;
using test::ScratchFolder;
using test::writeFile;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Program, HelpAndVersion) {
    ScratchFolder folder;
    test::RunResult help = runProgram({"--help"}, folder.path());
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"Usage: tumbrill", "--headless", "--script FILE", "--fullscreen", "Alt+Enter", "hiscore.hi"})
        EXPECT_TRUE(contains(help.out, part)) << part;
    test::RunResult version = runProgram({"--version"}, folder.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tumbrill " TUMBRILL_VERSION "\n");
}

TEST(Program, BadCommandLinesPrintTheUsageAndExitTwo) {
    ScratchFolder folder;
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    for (const Case& c : {Case{{"--frobnicate"}, "unknown option '--frobnicate'"},
                          Case{{"--scale", "0"}, "--scale wants a whole number"},
                          Case{{"--scale"}, "option '--scale' needs a value"},
                          Case{{"--headless", "--clock", "25:00:00.00"}, "--clock wants HH:MM:SS.cc"},
                          Case{{"--headless", "--max-seconds", "soon"}, "--max-seconds wants seconds"},
                          Case{{"--script", "s.txt"}, "need --headless"}}) {
        test::RunResult r = runProgram(c.args, folder.path());
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_TRUE(contains(r.err, c.message)) << r.err;
        EXPECT_TRUE(contains(r.err, "Usage: tumbrill")) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "hiscore.hi"));
}

TEST(Program, ABadScriptStopsTheRunBeforeItStarts) {
    ScratchFolder folder;
    writeFile(folder / "s.txt", "at 1 tap Enter\nat 2 tap Enterr\nat 3 close\n");
    test::RunResult r = runProgram({"--headless", "--script", "s.txt"}, folder.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "s.txt:2: unknown key 'Enterr'")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "hiscore.hi")) << "nothing ran";

    r = runProgram({"--headless", "--script", "missing.txt"}, folder.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "missing.txt: cannot read the script")) << r.err;
}

TEST(Program, ARunawayScriptEndsAtMaxSecondsWithStatusThree) {
    ScratchFolder folder;
    test::RunResult r = runProgram({"--headless", "--max-seconds", "30"}, folder.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(contains(r.err, "--max-seconds")) << r.err;
    EXPECT_EQ(readFile(folder / "hiscore.hi").size(), 147u) << "the scores are saved all the same";
}

TEST(Program, NoDisplayNamesTheHeadlessOption) {
    ScratchFolder folder;
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    test::RunResult r = runProgram({}, folder.path());
    unsetenv("SDL_VIDEODRIVER");
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "--headless")) << r.err;
}

// A scripted run from the title screen: a screenshot, a state dump, the
// trace, and the window closed, which saves the scores.
TEST(Program, AScriptedRunTakesScreenshotsAndStateAndClosesCleanly) {
    ScratchFolder folder;
    writeFile(folder / "s.txt",
              "at 1.0 screenshot title.png\n"
              "at 1.0 state title.json\n"
              "at 1.5 tap Enter\n"
              "at 4.0 state game.json\n"
              "at 4.0 screenshot game.png\n"
              "at 4.5 close\n");
    test::RunResult r =
        runProgram({"--headless", "--script", "s.txt", "--clock", "08:15:00.00", "--trace", "t.jsonl"}, folder.path());
    ASSERT_EQ(r.status, 0) << r.err;

    test::PngPicture title = test::readPng(folder / "title.png");
    ASSERT_EQ(title.width, 320);
    ASSERT_EQ(title.height, 200);
    EXPECT_EQ(title.at(0, 0), 32) << "the strip across the top";
    EXPECT_EQ(title.at(50, 50), 176) << "the title area";
    EXPECT_EQ(title.at(160, 190), 32) << "the menu panel";
    EXPECT_EQ(title.palette[32], (std::array<uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(title.palette[176], (std::array<uint8_t, 3>{0, 0, 65}));

    test::PngPicture game = test::readPng(folder / "game.png");
    EXPECT_EQ(game.at(0, 0), 30) << "the well frame";
    EXPECT_EQ(game.at(0, 50), 0) << "the title block";

    std::string state = readFile(folder / "game.json");
    for (const char* field : {"\"score\": 0", "\"dropDelay\": 15", "\"level\": 0", "\"startLevel\": 0", "\"board\": [",
                              "\"highScores\": [", "{\"name\": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0], \"score\": 0}"})
        EXPECT_TRUE(contains(state, field)) << field;
    EXPECT_TRUE(contains(readFile(folder / "title.json"), "\"lastScanCode\": 0"));

    std::vector<test::TraceEvent> trace = test::parseTrace(readFile(folder / "t.jsonl"));
    std::vector<std::string> screens;
    for (const test::TraceEvent& e : trace)
        if (e.event == "screen") screens.push_back(e.name);
    EXPECT_EQ(screens, (std::vector<std::string>{"menu", "game"}));
    EXPECT_EQ(readFile(folder / "hiscore.hi").size(), 147u);
}

}  // namespace
}  // namespace tumbrill
