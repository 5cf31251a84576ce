// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "display/screen.h"
#include "engine/board.h"
#include "engine/program.h"
#include "frontend/demo.h"
#include "frontend/title_menu.h"
#include "support/expected_pictures.h"
#include "support/picture_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;
using test::Picture;
using test::ScratchFolder;

using test::NOON;

// The title screen at a start level, as stored in tests/expected/.
Picture titleScreen(int startLevel) {
    Machine fresh;
    setGraphicsMode(fresh.game);
    fresh.game.state.startLevel = static_cast<int16_t>(startLevel);
    drawTitleScreen(fresh.game);
    return test::expectedPicture("title-level-" + std::to_string(startLevel), fresh.platform.video);
}

// The inner outline of each item's bar; the outer one is one pixel further out.
struct Outline {
    int x1, y1, x2, y2;
};
constexpr Outline BARS[] = {{113, 133, 212, 144}, {98, 147, 221, 158}, {98, 161, 221, 172}, {136, 177, 177, 188}};

std::vector<std::pair<int, int>> barPixels(int item) {
    std::vector<std::pair<int, int>> pixels;
    for (int grow : {0, 1}) {
        Outline o = BARS[item - 1];
        o = {o.x1 - grow, o.y1 - grow, o.x2 + grow, o.y2 + grow};
        for (int x = o.x1; x <= o.x2; ++x) pixels.insert(pixels.end(), {{x, o.y1}, {x, o.y2}});
        for (int y = o.y1; y <= o.y2; ++y) pixels.insert(pixels.end(), {{o.x1, y}, {o.x2, y}});
    }
    return pixels;
}

// The colour of the selection bar of the item: every pixel of both
// outlines in one colour of the grey ramp 16..28, or -1.
template <typename Pixels>
int barColour(const Pixels& screen, int item) {
    auto at = [&](int x, int y) { return static_cast<int>(screen[static_cast<size_t>(y * SCREEN_WIDTH + x)]); };
    int colour = at(BARS[item - 1].x1, BARS[item - 1].y1);
    for (auto [x, y] : barPixels(item)) {
        if (at(x, y) != colour) return -1;
    }
    return colour >= 16 && colour <= 28 ? colour : -1;
}

// The menu as it stands: the title screen with the bar on one item and
// none on the others.
void expectMenu(const Machine& m, int startLevel, int item) {
    Picture expected = titleScreen(startLevel);
    for (auto [x, y] : barPixels(item)) expected.at(x, y) = test::UNKNOWN;
    EXPECT_TRUE(test::screenMatches(m.platform.video, expected));
    EXPECT_NE(barColour(m.platform.video.pixels, item), -1) << "no bar on item " << item;
    EXPECT_EQ(m.game.state.startLevel, startLevel);
}

// A machine with the game's data loaded, as after start-up.
struct MenuMachine : Machine {
    explicit MenuMachine(const std::string& script, int64_t start = NOON) : Machine(script, start) {
        setGraphicsMode(game);
        loadShapes(game);
        loadDemoStream(game);
    }
};

void runUntilClosed(Machine& m) { EXPECT_THROW(runTitleMenu(m.game), CloseRequested); }

// The play state starts all zero; the demo sets the drop delay of level 0
// and takes its pieces from the recording.
bool demoStarted(const Machine& m) {
    const GameState& s = m.game.state;
    return s.dropDelay == 15 && s.level == 0 && s.currentPiece >= 1 && s.currentPiece <= 7;
}

std::string at(double seconds, const std::string& action) {
    char line[64];
    std::snprintf(line, sizeof line, "at %.4f %s\n", seconds, action.c_str());
    return line;
}

// A key pressed for 80 ms: longer than a clock step, so that the menu, which
// reads the keyboard right after each step, sees it, and shorter than the
// wait that follows a move, so that it acts once.
std::string press(double seconds, const std::string& key) {
    return at(seconds, "down " + key) + at(seconds + 0.08, "up " + key);
}

TEST(TitleScreen, IsBuiltFromBricksTilesPanelBandsTextsAndTheTopStrip) {
    for (int level : {0, 7}) {
        SCOPED_TRACE(level);
        Machine m;
        m.game.state.startLevel = static_cast<int16_t>(level);
        drawTitleScreen(m.game);
        EXPECT_TRUE(test::screenMatches(m.platform.video, titleScreen(level)));
    }
}

TEST(TitleMenu, KeysMoveTheSelectionAndChangeTheStartLevel) {
    struct Case {
        const char* what;
        std::string keys;
        int level;
        int item;
    };
    const Case cases[] = {
        {"no key", "", 0, 1},
        {"three steps right", press(0.5, "Down") + press(1.0, "Right") + press(1.5, "Right") + press(2.0, "Right"), 3,
         2},
        {"held Right stops at 9", press(0.5, "Down") + "at 1.0 down Right\nat 4.0 up Right\n", 9, 2},
        {"held Left stops at 0",
         press(0.5, "Down") + press(1.0, "Right") + press(1.5, "Right") + "at 2.0 down Left\nat 3.5 up Left\n", 0, 2},
        {"Right and Left on item 1", press(0.5, "Right") + press(1.0, "Right") + press(1.5, "Left"), 0, 1},
        {"Right on item 3", press(0.5, "Down") + press(1.0, "Down") + press(1.5, "Right"), 0, 3},
        {"Right on item 4", press(0.5, "Down") + press(1.0, "Down") + press(1.5, "Down") + press(2.0, "Right"), 0, 4},
        {"Enter on item 2", press(0.5, "Down") + press(1.0, "Enter") + press(1.5, "Right"), 1, 2},
        {"Up on item 1", press(0.5, "Up"), 0, 1},
        {"held Down stops at Exit", "at 0.5 down Down\nat 3.0 up Down\n", 0, 4},
        {"down and back up", press(0.5, "Down") + press(1.0, "Down") + press(1.5, "Down") + press(2.0, "Up"), 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuMachine m(c.keys + "at 5.0 close\n");
        runUntilClosed(m);
        expectMenu(m, c.level, c.item);
    }
}

// Enter on "Start Game" or "Exit" hands the choice back at once; the menu
// itself neither starts a game nor ends the program.
TEST(TitleMenu, EnterHandsBackTheChoice) {
    struct Case {
        const char* what;
        std::string keys;
        double enterAt;
        MenuChoice choice;
    };
    const Case cases[] = {
        {"start game", press(1.0, "Enter"), 1.0, MenuChoice::StartGame},
        {"exit", press(0.5, "Down") + press(1.0, "Down") + press(1.5, "Down") + press(2.0, "Enter"), 2.0,
         MenuChoice::Exit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        MenuMachine m(c.keys + "at 30 close\n");
        EXPECT_EQ(runTitleMenu(m.game), c.choice);
        EXPECT_GE(m.platform.virtualMicros(), static_cast<int64_t>(c.enterAt * 1000000));
        EXPECT_LT(m.platform.virtualMicros(), static_cast<int64_t>(c.enterAt * 1000000) + 100000);
        EXPECT_FALSE(std::filesystem::exists("hiscore.hi")) << "the menu saved the scores";
    }
}

// The middle of a clock step, a given number of steps after `seconds`.
double midStep(double seconds, int steps, int64_t start = NOON) {
    int64_t step = clockStepAt(start + static_cast<int64_t>(seconds * 100)) + steps;
    double begin = static_cast<double>(firstCentisecondOfStep(step) - start) / 100;
    double end = static_cast<double>(firstCentisecondOfStep(step + 1) - start) / 100;
    return (begin + end) / 2;
}

TEST(TitleMenu, TheBarPulsesTwoPassesAClockStep) {
    ScratchFolder folder;
    std::string script;
    const int samples = 30;
    for (int j = 0; j < samples; ++j) script += at(midStep(0.5, j), "screenshot s" + std::to_string(j) + ".png");
    MenuMachine m(script + "at 5.0 close\n");
    runUntilClosed(m);

    std::vector<int> seen;
    for (int j = 0; j < samples; ++j) {
        seen.push_back(barColour(test::readPng("s" + std::to_string(j) + ".png").indices, 1));
    }
    // 17 to begin with, then up to 28, down to 16, up again ...
    auto colourAfter = [](int passes) {
        int colour = 17, step = 1;
        for (int i = 0; i < passes; ++i) {
            colour += step;
            if (colour == 28 || colour == 16) step = -step;
        }
        return colour;
    };
    bool found = false;
    for (int first = 0; first < 48 && !found; ++first) {
        found = true;
        for (int j = 0; j < samples; ++j) found = found && seen[j] == colourAfter(first + 2 * j);
    }
    EXPECT_TRUE(found) << ::testing::PrintToString(seen);
}

// Held on an item where it cannot move the bar, Up or Down takes no wait:
// the bar pulses exactly as when the key is let go.
TEST(TitleMenu, UpOnTheFirstItemAndDownOnTheLastTakeNoWait) {
    struct Case {
        const char* what;
        std::string held, released;
        int item;
    };
    const Case cases[] = {
        {"Up on Start Game", "at 0.5 down Up\n", "", 1},
        {"Down on Exit", "at 0.5 down Down\n", "at 0.5 down Down\nat 1.5 up Down\n", 4},
    };
    const std::string close = at(midStep(3.0, 0), "close");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuMachine held(c.held + close);
        MenuMachine released(c.released + close);
        runUntilClosed(held);
        runUntilClosed(released);
        int colour = barColour(held.platform.video.pixels, c.item);
        EXPECT_NE(colour, -1);
        EXPECT_EQ(colour, barColour(released.platform.video.pixels, c.item));
    }
}

TEST(TitleMenu, FifteenSecondsWithoutAMenuKeyStartTheDemo) {
    struct Case {
        const char* what;
        std::string script;
        int64_t start;
        bool demo;
    };
    const Case cases[] = {
        {"no key, 14.5 s", "at 14.5 close\n", NOON, false},
        {"no key, 16 s", "at 16.0 close\n", NOON, true},
        {"Space held", "at 1.0 down Space\nat 16.5 close\n", NOON, true},
        {"Left held", "at 1.0 down Left\nat 20.0 close\n", NOON, false},
        {"Right held", "at 1.0 down Right\nat 20.0 close\n", NOON, false},
        {"Up held", "at 1.0 down Up\nat 20.0 close\n", NOON, false},
        {"Down held", "at 1.0 down Down\nat 20.0 close\n", NOON, false},
        {"Enter held on Start Level", press(0.5, "Down") + "at 1.0 down Enter\nat 20.0 close\n", NOON, false},
        {"a menu key restarts the time", press(10.0, "Up") + "at 24.5 close\n", NOON, false},
        {"... for 15 s", press(10.0, "Up") + "at 25.6 close\n", NOON, true},
        {"midnight restarts the time", "at 24.5 close\n", 23 * 360000 + 59 * 6000 + 50 * 100, false},
        {"... for 15 s after midnight", "at 25.6 close\n", 23 * 360000 + 59 * 6000 + 50 * 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuMachine m(c.script, c.start);
        runUntilClosed(m);
        EXPECT_EQ(demoStarted(m), c.demo);
    }
}

TEST(TitleMenu, AfterTheDemoTheMenuIsDrawnAgain) {
    MenuMachine m(press(17.0, "Space") + "at 18.0 close\n");
    m.game.state.startLevel = 4;
    runUntilClosed(m);
    EXPECT_TRUE(demoStarted(m));
    expectMenu(m, 4, 1);
}

TEST(TitleMenu, HighScoresAndBack) {
    ScratchFolder folder;
    MenuMachine m(press(0.5, "Down") + press(1.0, "Down") + press(1.5, "Enter") + "at 2.0 screenshot scores.png\n" +
                  press(2.5, "Space") + "at 3.5 close\n");
    m.game.state.startLevel = 2;
    runUntilClosed(m);
    test::PngPicture scores = test::readPng("scores.png");
    EXPECT_EQ(scores.at(5, 100), 32);  // the high-score screen's ground
    EXPECT_EQ(scores.at(5, 5), 40);    // and its border
    expectMenu(m, 2, 1);
}

TEST(TitleMenu, ExitLeavesTheMainLoopThroughShutdown) {
    ScratchFolder folder;
    MenuMachine m(press(0.5, "Down") + press(1.0, "Down") + press(1.5, "Down") + press(2.0, "Enter") + "at 30 close\n");
    try {
        runMainLoop(m.game);
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 0);
    }
    EXPECT_LT(m.platform.virtualMicros(), 2100000);
    EXPECT_EQ(test::readFile("hiscore.hi").size(), 147u);
}

}  // namespace
}  // namespace tumbrill
