// SPDX-License-Identifier: MIT
// Whole headless runs against what they gave when they were first made.
//
// Each tests/runs/NAME.script is played by the program in an empty folder
// with --trace; every file the run leaves there (the trace, each state and
// screenshot, the score file, a recording) must equal tests/runs/NAME/
// file for file: pictures by their pixels and palette, everything else
// byte for byte; tools/sh/regenerate-expected-runs writes them anew after
// a deliberate change. Comment lines at the top of a script may give the
// program's further arguments ("# args: ...") and its exit status
// ("# status: N", else 0).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/png_image.h"
#include "support/expected_pictures.h"
#include "support/picture_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

namespace fs = std::filesystem;

const fs::path RUNS = fs::path(TUMBRILL_SOURCE_DIR) / "tests" / "runs";

struct ScriptHeader {
    std::vector<std::string> args;
    int status = 0;
};

ScriptHeader readHeader(const fs::path& script) {
    ScriptHeader header;
    std::istringstream lines(test::readFile(script));
    for (std::string line; std::getline(lines, line) && line.starts_with("#");) {
        std::istringstream words(line.substr(1));
        std::string key;
        words >> key;
        if (key == "args:") {
            for (std::string word; words >> word;) header.args.push_back(word);
        } else if (key == "status:") {
            words >> header.status;
        }
    }
    return header;
}

std::set<std::string> fileNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The first line where two texts differ, for a readable failure.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string lineA, lineB;
    for (int n = 1;; ++n) {
        bool moreA = static_cast<bool>(std::getline(a, lineA));
        bool moreB = static_cast<bool>(std::getline(b, lineB));
        if (!moreA && !moreB) return "they differ in their last bytes";
        if (!moreA || !moreB || lineA != lineB) {
            return "line " + std::to_string(n) + ": expected\n  " + (moreA ? lineA : "(end)") + "\nbut got\n  " +
                   (moreB ? lineB : "(end)");
        }
    }
}

void expectSameFile(const fs::path& expected, const fs::path& actual) {
    SCOPED_TRACE(actual.filename().string());
    if (expected.extension() == ".png") {
        EXPECT_TRUE(test::samePictureFile(expected, actual));
        return;
    }
    std::string want = test::readFile(expected), got = test::readFile(actual);
    EXPECT_TRUE(got == want) << firstDifference(want, got);
}

class ScriptedRun : public testing::TestWithParam<std::string> {};

TEST_P(ScriptedRun, LeavesTheSameFilesAsWhenItWasMade) {
    const fs::path script = RUNS / (GetParam() + ".script");
    const fs::path expected = RUNS / GetParam();
    ScriptHeader header = readHeader(script);
    test::ScratchFolder folder;
    std::vector<std::string> args = {"--headless", "--script", script.string(), "--trace", "trace.jsonl"};
    args.insert(args.end(), header.args.begin(), header.args.end());

    test::RunResult run = test::runProgram(args, folder.path());
    ASSERT_EQ(run.status, header.status) << run.err;
    if (test::regeneratingExpectedFiles()) {
        fs::remove_all(expected);
        fs::copy(folder.path(), expected);
        for (const std::string& name : fileNames(expected)) std::printf("regenerated %s\n", (expected / name).c_str());
        return;
    }
    ASSERT_EQ(fileNames(folder.path()), fileNames(expected));
    for (const std::string& name : fileNames(expected)) expectSameFile(expected / name, folder / name);
}

// Poll by poll the same game leaves the same files, and the voice plays
// the same sound, sample for sample.
TEST(ScriptedRunEveryPoll, LeavesTheSameFilesAndSound) {
    const fs::path script = RUNS / "game.script";
    ScriptHeader header = readHeader(script);
    test::ScratchFolder skipping, everyPoll;
    std::vector<std::string> args = {"--headless",  "--script", script.string(), "--trace",
                                     "trace.jsonl", "--wav",    "game.wav"};
    args.insert(args.end(), header.args.begin(), header.args.end());
    ASSERT_EQ(test::runProgram(args, skipping.path()).status, 0);
    args.push_back("--every-poll");
    ASSERT_EQ(test::runProgram(args, everyPoll.path()).status, 0);
    ASSERT_EQ(fileNames(skipping.path()), fileNames(everyPoll.path()));
    for (const std::string& name : fileNames(everyPoll.path())) expectSameFile(everyPoll / name, skipping / name);
}

// A failed comparison of pictures can be read without a debugger: how many
// pixels differ, the first with both colours, and where the actual picture
// is kept after the run's folder is gone.
TEST(PictureComparison, NamesTheCountTheFirstPixelWithBothColoursAndTheKeptPicture) {
    test::ScratchFolder folder;
    VideoMemory expected;
    expected.palette[1] = {63, 0, 0};
    expected.palette[4] = {0, 0, 42};
    expected.pixels[2 * SCREEN_WIDTH + 10] = 1;
    struct Case {
        const char* what;
        void (*change)(VideoMemory&);
        std::vector<std::string> told;  // empty: the pictures are the same
    };
    const std::vector<Case> cases = {
        {"the same", [](VideoMemory&) {}, {}},
        {"three pixels",
         [](VideoMemory& v) {
             v.pixels[2 * SCREEN_WIDTH + 10] = 4;
             v.pixels[2 * SCREEN_WIDTH + 11] = 4;
             v.pixels[199 * SCREEN_WIDTH + 319] = 1;
         },
         {"actual.png: 3 pixels differ; the first, (10, 2), is 4 (0, 0, 170) and should be 1 (255, 0, 0)"}},
        {"a colour",
         [](VideoMemory& v) {
             v.palette[4] = {0, 0, 43};
         },
         {"the pixels are the same but the palettes differ from colour 4 (0, 0, 174), which should be 4 (0, 0, 170)"}},
    };
    std::string error;
    ASSERT_TRUE(writeScreenPng("expected.png", expected, error)) << error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VideoMemory actual = expected;
        c.change(actual);
        ASSERT_TRUE(writeScreenPng("actual.png", actual, error)) << error;
        ::testing::AssertionResult result = test::samePictureFile("expected.png", "actual.png");
        ASSERT_EQ(static_cast<bool>(result), c.told.empty()) << result.message();
        if (c.told.empty()) continue;
        const std::string message = result.message();
        for (const std::string& part : c.told) EXPECT_NE(message.find(part), std::string::npos) << message;
        const std::string marker = "the actual picture is kept in ";
        const size_t at = message.find(marker);
        ASSERT_NE(at, std::string::npos) << message;
        const fs::path kept = message.substr(at + marker.size());
        EXPECT_NE(kept.parent_path(), folder.path()) << "kept where the scratch folder takes it away";
        EXPECT_EQ(test::readFile(kept), test::readFile("actual.png"));
    }
}

// Together they pass every screen: the title screen left alone into the
// demo and back, each menu item, a game with every key, the pause and quit
// prompts, name entry, the table, the line clears of the demo, the clock
// passing midnight in the menu and in a game, and --max-seconds.
INSTANTIATE_TEST_SUITE_P(Runs, ScriptedRun,
                         testing::Values("title_demo", "menu", "game", "midnight_menu", "midnight_game"));

}  // namespace
}  // namespace tumbrill
