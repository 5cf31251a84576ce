// SPDX-License-Identifier: MIT
// The responsive mode: a short tap still counts and a move shows at once,
// while the ticks, the landings and the recordings stay the game's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "display/playfield.h"
#include "engine/board.h"
#include "engine/turn_loop.h"
#include "input/clock.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Machine;

// The tick and landing lines of a trace, as written.
std::vector<std::string> ticksAndLandings(const std::string& trace) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find("\"tick\"") != std::string::npos || line.find("\"landing\"") != std::string::npos)
            lines.push_back(line);
    return lines;
}

// A game played with keys held for a while each (longer than a tick), as
// a player does, to its end: moves, rotations, soft drops, a line or two.
std::string heldKeysGame() {
    std::string script = "at 1.0 down Enter\nat 1.2 up Enter\n";
    const char* keys[] = {"Left", "Up", "Right", "Down", "Left", "Right", "Up", "Down"};
    double t = 2.0;
    for (int round = 0; round < 30; ++round) {
        const char* key = keys[round % 8];
        double held = 0.3 + 0.05 * (round % 5);
        script += "at " + std::to_string(t) + " down " + key + "\n";
        script += "at " + std::to_string(t + held) + " up " + key + "\n";
        t += held + 0.4;
    }
    return script + "at " + std::to_string(t + 60) + " close\n";
}

TEST(Responsive, HeldKeysGiveTheSameTicksLandingsAndRecording) {
    test::ScratchFolder folder;
    test::writeFile(folder / "game.script", heldKeysGame());
    std::vector<std::string> traces, recordings;
    for (bool responsive : {false, true}) {
        std::vector<std::string> args = {"--headless",  "--script", "game.script", "--trace",
                                         "trace.jsonl", "--record", "game.rec"};
        if (responsive) args.push_back("--responsive");
        test::RunResult r = test::runProgram(args, folder.path());
        ASSERT_EQ(r.status, 0) << r.err;
        traces.push_back(test::readFile(folder / "trace.jsonl"));
        recordings.push_back(test::readFile(folder / "game.rec"));
    }
    std::vector<std::string> plain = ticksAndLandings(traces[0]);
    ASSERT_GT(std::count_if(plain.begin(), plain.end(), [](auto& l) { return l.find("landing") != l.npos; }), 3);
    EXPECT_EQ(plain, ticksAndLandings(traces[1]));
    EXPECT_EQ(recordings[0], recordings[1]);
}

// Keys held one over the other in a game. The port shows the newest byte,
// so in the default mode a key pressed just before a held one is released
// is hidden behind that release and never seen; the responsive mode shows
// its make code until the game has read it, as for a tap, and the piece
// makes that move. Keys held one at a time move it alike in both modes.
TEST(Responsive, AKeyPressedBeforeAHeldOneIsReleasedCountsOnce) {
    struct Case {
        const char* what;
        const char* keys;
        int plain, responsive;  // the piece's column after them
    };
    const Case cases[] = {
        {"Right pressed 4 ms before a held Left is released",
         "at 2.0 down Left\nat 2.5 down Right\nat 2.504 up Left\nat 2.9 up Right\n", 0, 1},
        {"Right tapped while Left is held", "at 2.0 down Left\nat 2.5 down Right\nat 2.6 up Right\nat 2.9 up Left\n", 1,
         1},
        {"Left, then Right, one at a time", "at 2.0 down Left\nat 2.5 up Left\nat 2.6 down Right\nat 2.9 up Right\n", 3,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchFolder folder;
        test::writeFile(folder / "keys.script", std::string("at 1.0 down Enter\nat 1.1 up Enter\n") + c.keys +
                                                    "at 3.2 state s.json\nat 3.3 close\n");
        for (bool responsive : {false, true}) {
            std::vector<std::string> args = {"--headless", "--script", "keys.script"};
            if (responsive) args.push_back("--responsive");
            test::RunResult r = test::runProgram(args, folder.path());
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(test::contains(test::readFile(folder / "s.json"),
                                       "\"pieceX\": " + std::to_string(responsive ? c.responsive : c.plain)))
                << (responsive ? "responsive" : "default");
        }
    }
}

// On the Start Level item, taps of a millisecond raise the level: the menu
// looks at the keyboard twice a clock step and misses most of them, unless
// the back end holds each tap until the game has seen it.
TEST(Responsive, ShortTapsInTheMenuCountOnce) {
    std::string script = "at 1.0 down Down\nat 1.07 up Down\n";
    const int TAPS = 6;
    for (int i = 0; i < TAPS; ++i) {
        double t = 2.0 + 0.6 * i + 0.011 * i;  // at different moments of a clock step
        script += "at " + std::to_string(t) + " down Right\nat " + std::to_string(t + 0.001) + " up Right\n";
    }
    script += "at 7.0 state s.json\nat 7.1 close\n";
    test::ScratchFolder folder;
    test::writeFile(folder / "taps.script", script);
    auto startLevelAfter = [&](bool responsive) {
        std::vector<std::string> args = {"--headless", "--script", "taps.script"};
        if (responsive) args.push_back("--responsive");
        test::RunResult r = test::runProgram(args, folder.path());
        EXPECT_EQ(r.status, 0) << r.err;
        std::string state = test::readFile(folder / "s.json");
        size_t at = state.find("\"startLevel\": ");
        return at == std::string::npos ? -1 : std::stoi(state.substr(at + 14));
    };
    EXPECT_LT(startLevelAfter(false), TAPS);
    EXPECT_EQ(startLevelAfter(true), TAPS);
}

// Bytes on the port between two looks of the menu at the Start Level item:
// each tap counts once, in order, with a key's repeats while its make code
// waits adding nothing.
TEST(Responsive, TapsBetweenTwoLooksOfTheMenuCountOnceEach) {
    struct Case {
        const char* what;
        const char* bytes;      // port lines at one moment
        int plain, responsive;  // the start level after them
    };
    const Case cases[] = {
        {"one tap", "77 205", 0, 1},
        {"two taps", "77 205 77 205", 0, 2},
        {"three taps", "77 205 77 205 77 205", 0, 3},
        {"a key repeating while it waits", "77 77 77 205", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = "at 1.0 down Down\nat 1.07 up Down\n";
        std::istringstream bytes(c.bytes);
        for (std::string byte; bytes >> byte;) script += "at 2.0 port " + byte + "\n";
        script += "at 3.0 state s.json\nat 3.1 close\n";
        test::ScratchFolder folder;
        test::writeFile(folder / "taps.script", script);
        for (bool responsive : {false, true}) {
            std::vector<std::string> args = {"--headless", "--script", "taps.script"};
            if (responsive) args.push_back("--responsive");
            test::RunResult r = test::runProgram(args, folder.path());
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(test::contains(test::readFile(folder / "s.json"),
                                       "\"startLevel\": " + std::to_string(responsive ? c.responsive : c.plain)))
                << (responsive ? "responsive" : "default");
        }
    }
}

// Keys typed where the game reads the key buffer (a name, the table, Play
// Again) wait for no read of the port: the next game starts as it does in
// the default mode.
TEST(Responsive, KeysOfTheScreensAfterAGameNeverActInTheNext) {
    const std::string gameOver = "at 1.0 down Enter\nat 1.1 up Enter\nat 2.0 down Down\nat 7.0 up Down\n";
    struct Case {
        const char* what;
        std::string script;
    };
    const Case cases[] = {
        {"a name holding Q",
         gameOver + "at 9.0 type \"Q\"\nat 10.0 tap Enter\nat 12.0 tap Space\nat 14.0 type \"y\"\n"},
        {"Down pressed on the screens after the game",
         gameOver + "at 9.0 type \"A\"\nat 9.3 tap Down\nat 9.4 tap Down\nat 10.0 tap Enter\nat 11.0 tap Down\n"
                    "at 12.0 tap Space\nat 13.0 tap Down\nat 13.1 tap Down\nat 13.2 tap Down\nat 14.0 type \"y\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScratchFolder folder;
        test::writeFile(folder / "again.script", c.script + "at 18.0 close\n");
        std::vector<std::string> secondGames;
        for (bool responsive : {false, true}) {
            std::vector<std::string> args = {"--headless", "--script", "again.script", "--trace", "trace.jsonl"};
            if (responsive) args.push_back("--responsive");
            std::filesystem::remove(folder / "hiscore.hi");
            test::RunResult r = test::runProgram(args, folder.path());
            ASSERT_EQ(r.status, 0) << r.err;
            std::string trace = test::readFile(folder / "trace.jsonl");
            size_t second = trace.rfind("\"name\": \"game\"");
            ASSERT_NE(second, trace.find("\"name\": \"game\"")) << "one game only";
            std::vector<std::string> ticks = ticksAndLandings(trace.substr(second));
            ASSERT_FALSE(ticks.empty());
            secondGames.push_back(testing::PrintToString(ticks));
        }
        EXPECT_EQ(secondGames[0], secondGames[1]);
    }
}

// After a move or a rotation, and before the tick's wait, the screen shows
// the well as it now is in responsive play, and as it was before the move
// otherwise: the next tick draws it then.
TEST(Responsive, AMoveShowsBeforeTheTicksWait) {
    for (int16_t key : {75, 77, 72}) {
        for (bool responsive : {false, true}) {
            SCOPED_TRACE(testing::Message() << "key " << key << (responsive ? ", responsive" : ""));
            Machine m;
            test::prepareGame(m.game);
            m.game.responsive = responsive;
            GameState& s = m.game.state;
            s.dropDelay = 15;
            s.currentPiece = 3;
            s.rotation = 1;
            s.pieceX = 4;
            s.pieceY = 4;
            stampPiece(m.game);
            drawBoard(m.game);
            timedWait(m.game, 0.01f);
            ASSERT_EQ(finishTick(m.game, key, Prompts::Allowed), TickEnd::Continue);
            auto shown = m.platform.video.pixels;
            drawBoard(m.game);  // the well as it is now
            EXPECT_EQ(shown == m.platform.video.pixels, responsive);
        }
    }
}

}  // namespace
}  // namespace tumbrill
