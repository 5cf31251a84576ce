// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/script.h"
#include "cli/run.h"
#include "engine/board.h"
#include "engine/piece_random.h"
#include "engine/recording.h"
#include "frontend/demo.h"
#include "frontend/game_over.h"
#include "frontend/recording_file.h"
#include "frontend/verify.h"
#include "input/clock.h"
#include "platform/translate.h"
#include "support/test_support.h"
#include "support/trace_reader.h"

namespace tumbrill {
namespace {

using test::Machine;
using test::readFile;
using test::runProgram;
using test::ScratchFolder;
using test::TraceEvent;
using test::writeFile;

using test::contains;

long lineCount(const std::string& text) { return std::ranges::count(text, '\n'); }

// A script of key presses laid out one after the other.
class Script {
public:
    Script& hold(const std::string& key, double seconds) {
        line("down " + key);
        at_ += seconds;
        line("up " + key);
        return wait(0.05);
    }
    Script& type(const std::string& text) {
        line("type \"" + text + "\"");
        return wait(0.05 * static_cast<double>(text.size()) + 0.05);
    }
    Script& port(int byte) {
        line("port " + std::to_string(byte));
        return wait(0.05);
    }
    Script& wait(double seconds) {
        at_ += seconds;
        return *this;
    }
    Script& close() {
        line("close");
        return *this;
    }
    double at() const { return at_; }
    const std::string& text() const { return text_; }

private:
    void line(const std::string& action) { text_ += "at " + std::to_string(at_) + " " + action + "\n"; }
    double at_ = 0;
    std::string text_;
};

// From the title menu into a game at the start level. The menu acts on a
// key as long as it is down, so each press is shorter than the menu's waits.
void startGame(Script& script, int startLevel) {
    script.wait(1);
    if (startLevel > 0) {
        script.hold("Down", 0.08).wait(0.3);
        for (int i = 0; i < startLevel; ++i) script.hold("Right", 0.08).wait(0.4);
        script.hold("Up", 0.08).wait(0.3);
    }
    script.hold("Enter", 0.08).wait(0.3);
}

// The same few moves over and over until the well is full: each piece goes
// to a wall or a few columns aside, now and then turned, and is dropped.
// With `prompts`, the game is paused twice and the quit prompt answered N
// once, each time after a key that the prompt throws away.
void playUntilLost(Script& script, bool prompts) {
    struct Move {
        const char* key;
        double seconds;
    };
    constexpr Move MOVES[] = {{"Left", 0.9}, {"Right", 0.9},  {"Left", 0.45}, {"Right", 0.45},
                              {nullptr, 0},  {"Right", 0.25}, {"Left", 0.25}};
    for (int piece = 0; piece < 40; ++piece) {
        const Move& move = MOVES[piece % std::size(MOVES)];
        if (move.key) script.hold(move.key, move.seconds);
        if (piece % 5 == 2) script.hold("Up", 0.1);
        if (prompts && (piece == 3 || piece == 9)) script.hold("P", 1.0).wait(1.5).type("ap");
        if (prompts && piece == 6) script.hold("Q", 1.0).wait(1.5).type("xn");
        script.hold("Down", 1.0);
    }
}

// The ticks, landings and line clears that follow each "screen" event of
// the given name, one line each without the clock step; one list a screen.
std::vector<std::vector<std::string>> playAfter(const std::vector<TraceEvent>& events, const std::string& screen) {
    std::vector<std::vector<std::string>> games;
    bool inside = false;
    for (const TraceEvent& e : events) {
        if (e.event == "screen") {
            inside = e.name == screen;
            if (inside) games.emplace_back();
            continue;
        }
        if (!inside || (e.event != "tick" && e.event != "landing" && e.event != "lineClear")) continue;
        std::string line = e.event;
        for (const auto& [key, value] : e.numbers)
            if (key != "step") line += " " + key + "=" + std::to_string(value);
        for (int row : e.rows) line += " row=" + std::to_string(row);
        games.back().push_back(line);
    }
    return games;
}

void expectSamePlay(const std::vector<std::string>& recorded, const std::vector<std::string>& replayed) {
    auto [a, b] = std::mismatch(recorded.begin(), recorded.end(), replayed.begin(), replayed.end());
    EXPECT_TRUE(a == recorded.end() && b == replayed.end())
        << "the replay parts from the game at event " << (a - recorded.begin()) << " of " << recorded.size()
        << ": the game had '" << (a == recorded.end() ? "(its end)" : *a) << "', the replay '"
        << (b == replayed.end() ? "(its end)" : *b) << "'";
}

long ticksWithKey(const std::vector<std::string>& play, int key) {
    std::string start = "tick key=" + std::to_string(key) + " ";
    return std::ranges::count_if(play, [&](const std::string& line) { return line.starts_with(start); });
}

// A game played through the whole program, from the title menu on, with a
// recording kept.
struct PlayedGame {
    std::string recording;
    std::string recordingMidGame;   // the file as it stood 8 s into the run
    std::vector<std::string> play;  // its ticks, landings and line clears
    GameState state{};              // as the game left them, before the
    Board board{};                  // game-over picture covered the well
};

PlayedGame playAndRecord(const Script& script, int64_t clock) {
    ScratchFolder folder;
    Machine m(script.text(), clock);
    auto file = std::make_unique<LineFile>("game.rec", RECORDING_FILE, m.platform.outputs);
    m.game.recording = file.get();
    PlayedGame played;
    bool over = false;
    std::vector<double> times;
    for (int i = 1; i * 0.005 < script.at(); ++i) times.push_back(i * 0.005);
    test::sampleAt(m, times, [&](const Game& g, double t) {
        over = over || std::ranges::count(g.board.cells, COVERED_CELL) > 0;
        if (over) return;
        played.state = g.state;
        played.board = g.board;
        if (played.recordingMidGame.empty() && t >= 8) played.recordingMidGame = readFile(folder / "game.rec");
    });
    test::TraceCapture trace(m.game);
    EXPECT_EQ(playProgram(m.game), 0);
    EXPECT_TRUE(over) << "the script plays on until the well is full";
    EXPECT_EQ(played.state.score, m.game.state.score) << "the last look at the game came after its last landing";
    file.reset();
    played.recording = readFile(folder / "game.rec");
    std::vector<std::vector<std::string>> games = playAfter(trace.events(), "game");
    EXPECT_EQ(games.size(), 1u);
    if (!games.empty()) played.play = games[0];
    return played;
}

// The attract mode replaying a recording, as --demo has it do.
struct Replay {
    std::vector<std::vector<std::string>> play;  // one list a game
    std::vector<TraceEvent> events;
    GameState state{};
    Board board{};
};

Replay replay(const std::string& recording) {
    Machine m;
    test::prepareGame(m.game);
    m.game.demoGames = parseRecording(recording, "game.rec");
    test::TraceCapture trace(m.game);
    runDemo(m.game);
    Replay r;
    r.events = trace.events();
    r.play = playAfter(r.events, "demo");
    r.state = m.game.state;
    r.board = m.game.board;
    return r;
}

// The pieces that the random generator deals at this time of day let the
// moves of playUntilLost clear a row, at start level 0 and at 5.
constexpr int64_t CLOCK = (12 * 3600 + 14 * 60) * 100LL;

TEST(Recording, AGameReplaysToTheSameEndTickForTick) {
    struct Case {
        const char* name;
        int startLevel;
        bool prompts;
    };
    for (const Case& c : {Case{"moves, turns and drops at start level 0", 0, false},
                          Case{"start level 5 with pauses and a quit prompt answered N", 5, true}}) {
        SCOPED_TRACE(c.name);
        Script script;
        startGame(script, c.startLevel);
        playUntilLost(script, c.prompts);
        script.wait(2).close();
        PlayedGame played = playAndRecord(script, CLOCK);

        EXPECT_TRUE(
            played.recording.starts_with("tumbrill-recording 2 start-level " + std::to_string(c.startLevel) + " seed "))
            << played.recording.substr(0, 60);
        long ticks = std::ranges::count_if(played.play, [](const std::string& l) { return l.starts_with("tick"); });
        EXPECT_EQ(lineCount(played.recording), 1 + ticks) << "a header, then a line a tick";
        EXPECT_GT(lineCount(played.recordingMidGame), 20);
        EXPECT_TRUE(played.recording.starts_with(played.recordingMidGame)) << "written as the game went on";
        EXPECT_GT(played.state.totalLines, 0) << "the game should clear a row";
        EXPECT_EQ(ticksWithKey(played.play, 25), c.prompts ? 2 : 0);
        EXPECT_EQ(ticksWithKey(played.play, 16), c.prompts ? 1 : 0);

        Replay r = replay(played.recording);
        ASSERT_EQ(r.play.size(), 1u);
        expectSamePlay(played.play, r.play[0]);
        EXPECT_EQ(r.board.cells, played.board.cells);
        EXPECT_EQ(r.state.score, played.state.score);
        EXPECT_EQ(r.state.totalLines, played.state.totalLines);
        EXPECT_EQ(r.state.level, played.state.level);
        EXPECT_EQ(r.state.dropDelay, played.state.dropDelay);
        EXPECT_EQ(r.state.level, c.startLevel) << "not ten lines";
    }
}

// The built-in game written out as a recording replays as the built-in
// demo does; a recording with no ticks ends as the end of any stream does.
TEST(Recording, TheBuiltInGameAsARecordingEndsAt3060Points) {
    Machine builtIn;
    loadDemoStream(builtIn.game);
    std::string text = "tumbrill-recording 1 start-level 0\n";
    for (int p = 1; p + 2 <= DEMO_STREAM_SIZE; p += 3)
        text += std::to_string(builtIn.game.demoStream[p]) + " " + std::to_string(builtIn.game.demoStream[p + 1]) +
                " " + std::to_string(builtIn.game.demoStream[p + 2]) + "\n";
    Replay r = replay(text);
    EXPECT_EQ(r.state.score, 3060);
    EXPECT_EQ(r.state.totalLines, 13);
    EXPECT_EQ(r.state.level, 1);
    EXPECT_EQ(r.state.dropDelay, 14);
    ASSERT_EQ(r.play.size(), 1u);
    EXPECT_EQ(std::ranges::count_if(r.play[0], [](const std::string& l) { return l.starts_with("landing"); }), 40);
}

TEST(Recording, AGameWithoutTicksWaitsOneSecondAtItsStartLevel) {
    Replay r = replay("tumbrill-recording 1 start-level 7\n");
    EXPECT_EQ(r.state.level, 7);
    EXPECT_EQ(r.state.dropDelay, 8);
    ASSERT_EQ(r.play.size(), 1u);
    EXPECT_TRUE(r.play[0].empty());
    ASSERT_FALSE(r.events.empty());
    EXPECT_EQ(r.events.back().event, "wait");
    EXPECT_EQ(r.events.back()["seconds"], 1);
}

// From the title menu: a game at start level 2 lost (Down held), a name
// entered and "Play Again" answered Y; that game quit, back to the menu.
void lostThenQuit(Script& play) {
    startGame(play, 2);
    play.hold("Down", 25).type("ANNA").hold("Enter", 0.1).wait(1).hold("Space", 0.1).wait(1).type("y");
    play.hold("Left", 0.5).hold("Up", 0.1).hold("Down", 0.3).wait(0.5).hold("Q", 1.0).wait(0.5).type("y");
}

// Two games in one run through the command line: lost, played again, then
// quit. The quit tick itself is not recorded: the game ended in it.
TEST(Recording, EveryGameOfARunIsRecordedAndReplayedInTurn) {
    ScratchFolder folder;
    Script play;
    lostThenQuit(play);
    play.wait(1).close();
    writeFile(folder / "play.txt", play.text());
    test::RunResult r = runProgram(
        {"--headless", "--script", "play.txt", "--record", "run.rec", "--trace", "play.jsonl"}, folder.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::string recording = readFile(folder / "run.rec");
    std::vector<std::vector<std::string>> games = playAfter(test::parseTrace(readFile(folder / "play.jsonl")), "game");
    ASSERT_EQ(games.size(), 2u);
    ASSERT_FALSE(games[1].empty());
    EXPECT_EQ(games[1].back().substr(0, 12), "tick key=16 ") << "the second game ends in the quit prompt";
    games[1].pop_back();
    std::vector<RecordedGame> recorded = parseRecording(recording, "run.rec");
    ASSERT_EQ(recorded.size(), 2u);
    for (const RecordedGame& game : recorded) EXPECT_EQ(game.startLevel, 2);

    writeFile(folder / "idle.txt", "at 40 close\n");
    r = runProgram({"--headless", "--script", "idle.txt", "--demo", "run.rec", "--trace", "demo.jsonl"}, folder.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<TraceEvent> events = test::parseTrace(readFile(folder / "demo.jsonl"));
    std::vector<std::vector<std::string>> replayed = playAfter(events, "demo");
    ASSERT_GE(replayed.size(), 2u);
    expectSamePlay(games[0], replayed[0]);
    expectSamePlay(games[1], replayed[1]);
}

// A back end that looks at the game each time it is told a game is over.
class GameOverWatcher : public HeadlessPlatform {
public:
    using HeadlessPlatform::HeadlessPlatform;
    std::function<void()> told;
    void gameOver() override { told(); }
};

// Two games lost and one quit between them: the back end is told of each
// game lost, once, before the game-over screen covers the well, with the
// recording whole by then: its last game replays to the well and the score
// the game had, and nothing of that game is written after.
TEST(Recording, TheBackEndIsToldOfEachGameOverWithItsRecordingWhole) {
    ScratchFolder folder;
    Script play;
    lostThenQuit(play);
    play.wait(1).hold("Enter", 0.1).wait(0.5).hold("Down", 25).type("BEN").hold("Enter", 0.1).wait(1);
    play.hold("Space", 0.1).wait(1).type("n").wait(1).close();
    HeadlessOptions options;
    options.script = parseScript(play.text(), "test script");
    options.startCentiseconds = CLOCK;
    GameOverWatcher platform(std::move(options));
    Game game(platform);
    game.highScoreFile = "hiscore.hi";
    LineFile file("game.rec", RECORDING_FILE, platform.outputs);
    game.recording = &file;
    struct Told {
        std::string recording;
        GameState state;
        Board board;
    };
    std::vector<Told> told;
    platform.told = [&] { told.push_back({readFile(folder / "game.rec"), game.state, game.board}); };
    EXPECT_EQ(playProgram(game), 0);
    file.close();
    std::string whole = readFile(folder / "game.rec");
    ASSERT_EQ(parseRecording(whole, "game.rec").size(), 3u) << "two games lost and one quit";
    ASSERT_EQ(told.size(), 2u) << "once for each game lost, never for the one quit";
    size_t games[] = {1, 3};
    for (size_t i = 0; i < told.size(); ++i) {
        SCOPED_TRACE("game over " + std::to_string(i + 1));
        const Told& t = told[i];
        EXPECT_EQ(std::ranges::count(t.board.cells, COVERED_CELL), 0) << "told after the well was covered";
        ASSERT_TRUE(whole.starts_with(t.recording));
        std::string after = whole.substr(t.recording.size());
        EXPECT_TRUE(after.empty() || after.starts_with(RECORDING_FORMAT_NAME))
            << "the game went on: " << after.substr(0, 40);
        std::vector<RecordedGame> recorded = parseRecording(t.recording, "game.rec");
        ASSERT_EQ(recorded.size(), games[i]);
        int judged = 0;
        judgeGames(recorded, [&](const Game& replayed, const GameVerdict& verdict) {
            if (++judged < static_cast<int>(recorded.size())) return;
            EXPECT_TRUE(verdict.consistent && verdict.ended) << verdict.problem;
            EXPECT_EQ(replayed.state.score, t.state.score);
            EXPECT_EQ(replayed.state.totalLines, t.state.totalLines);
            EXPECT_EQ(replayed.board.cells, t.board.cells);
        });
        EXPECT_GT(t.state.score, 0);
    }
}

// A game the game could not have played (a falling piece changed) is
// still replayed, with a note that names the game and the tick; one that
// it could have played gets none. With --demo-exit the run ends after the
// last game.
TEST(Recording, AnInconsistentRecordingStillPlaysWithANote) {
    ScratchFolder folder;
    std::string recording = readFile(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec");
    size_t tenth = 0;
    for (int line = 1; line < 10; ++line) tenth = recording.find('\n', tenth) + 1;
    std::string tampered = recording;
    size_t piece = tampered.find(' ', tenth) + 1;
    tampered[piece] = tampered[piece] == '5' ? '6' : '5';
    writeFile(folder / "good.rec", recording);
    writeFile(folder / "bad.rec", tampered);
    for (const char* name : {"good.rec", "bad.rec"}) {
        SCOPED_TRACE(name);
        test::RunResult r =
            runProgram({"--headless", "--demo", name, "--demo-exit", "--trace", "demo.jsonl", "--max-seconds", "600"},
                       folder.path());
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::vector<std::string>> games =
            playAfter(test::parseTrace(readFile(folder / "demo.jsonl")), "demo");
        EXPECT_EQ(games.size(), 2u) << "both games, once each";
        if (std::string(name) == "good.rec") {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_TRUE(test::contains(r.err, "tumbrill: bad.rec: game 1, tick 9: the recording has piece ")) << r.err;
            EXPECT_TRUE(test::contains(r.err, "; it is replayed all the same\n")) << r.err;
        }
    }
}

// A recording named alone, as the desktop opens one, is watched: its games
// play at once, not after the title screen's idle time, and the program
// ends after the last.
TEST(Recording, ARecordingNamedAloneIsWatchedAtOnce) {
    ScratchFolder folder;
    writeFile(folder / "games.tumbrill-rec", readFile(TUMBRILL_SOURCE_DIR "/tests/runs/game/games.rec"));
    test::RunResult r =
        runProgram({"--headless", "--trace", "t.jsonl", "--max-seconds", "600", "games.tumbrill-rec"}, folder.path());
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<TraceEvent> events = test::parseTrace(readFile(folder / "t.jsonl"));
    std::vector<long long> demoSteps;
    for (const TraceEvent& e : events)
        if (e.event == "screen" && e.name == "demo") demoSteps.push_back(e["step"]);
    ASSERT_EQ(demoSteps.size(), 2u);
    ASSERT_FALSE(events.empty());
    EXPECT_LT(demoSteps[0] - events.front()["step"], 3) << "the first game starts at once";
}

// Each kind of damage is refused with the file and the line; the program
// itself stops with status 2 before anything is drawn.
TEST(Recording, ADamagedRecordingIsNamedWithItsLineBeforeAnythingIsDrawn) {
    const std::string header = "tumbrill-recording 1 start-level 0\n";
    struct Case {
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"", "bad.rec:1: an empty file"},
        {"75 3 4\n", "bad.rec:1: not a tumbrill recording"},
        {"tumbrill-recording 3 start-level 0\n", "bad.rec:1: recording version 3 is not known here"},
        {"tumbrill-recording 2 start-level 0\n", "bad.rec:1: a version 2 header must end in \"seed S drawn D\""},
        {"tumbrill-recording 2 start-level 0 seed 7\n", "bad.rec:1: a version 2 header must end in"},
        {"tumbrill-recording 2 start-level 0 seed x drawn 0\n", "bad.rec:1: a version 2 header must end in"},
        {"tumbrill-recording 2 start-level 0 seed -1 drawn 0\n", "bad.rec:1: a version 2 header must end in"},
        {"tumbrill-recording 2 start-level 0 seed 4294967296 drawn 0\n", "bad.rec:1: a version 2 header must end in"},
        {"tumbrill-recording 2 start-level 0 seed 7 drawn 100000001\n", "bad.rec:1: a version 2 header must end in"},
        {"tumbrill-recording 2 start-level 0 seed 7 drawn +3\n", "bad.rec:1: a version 2 header must end in"},
        {"tumbrill-recording 2 start-level 0 seed 7 drawn 3 more\n", "bad.rec:1: a version 2 header must end in"},
        {"tumbrill-recording 2 start-level 0 drawn 3 seed 7\n", "bad.rec:1: a version 2 header must end in"},
        {"tumbrill-recording 1 start-level 0 seed 7 drawn 3\n", "bad.rec:1: a game's header must read"},
        {"tumbrill-recording 1 start-level 10\n", "bad.rec:1: start level 10"},
        {"tumbrill-recording 1 level 3\n", "bad.rec:1: a game's header must read"},
        {header + "75 3 4\n75 3\n", "bad.rec:3: expected three numbers"},
        {header + "75 3 4x\n", "bad.rec:2: expected three numbers"},
        {header + "\n", "bad.rec:2: expected three numbers"},
        {header + "75 0 4\n", "bad.rec:2: piece 0 is not one of 1 to 7"},
        {header + "75 3 8\n", "bad.rec:2: piece 8 is not one of 1 to 7"},
        {header + "256 3 4\n", "bad.rec:2: scan code 256 is not one of 0 to 255"},
        {header + "-1 3 4\n", "bad.rec:2: scan code -1"},
        {header + "80 3 4\n" + "tumbrill-recording 1 start-level -1\n", "bad.rec:3: start level -1"},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        writeFile(folder / "bad.rec", c.text);
        try {
            loadRecording("bad.rec");
            ADD_FAILURE() << "accepted";
        } catch (const RecordingError& error) {
            EXPECT_TRUE(contains(error.what(), c.message)) << error.what();
            // What the page is handed to say it in its own language: the
            // line, and the reason as marked with its parts.
            EXPECT_EQ("bad.rec:" + std::to_string(error.line) + ": " + put(error.pattern, error.parts), error.what());
        }
    }
    EXPECT_THROW(
        {
            try {
                loadRecording("missing.rec");
            } catch (const RecordingError& error) {
                EXPECT_TRUE(contains(error.what(), "missing.rec: cannot read the recording")) << error.what();
                EXPECT_EQ(error.line, 0) << "a file that cannot be read has no line";
                throw;
            }
        },
        RecordingError);

    // Through the program: --verify refuses what --demo refuses, the same
    // way, and prints nothing.
    writeFile(folder / "bad.rec", header + "75 3 4\n75 3\n");
    for (std::vector<std::string> args : {std::vector<std::string>{"--headless", "--max-seconds", "5", "--demo"},
                                          std::vector<std::string>{"--verify"}}) {
        for (const char* file : {"bad.rec", "missing.rec"}) {
            args.push_back(file);
            test::RunResult r = runProgram(args, folder.path());
            EXPECT_EQ(r.status, 2) << args[0] << " " << file;
            EXPECT_TRUE(contains(r.err, file == std::string("bad.rec") ? "bad.rec:3: expected three numbers"
                                                                       : "missing.rec: cannot read the recording"))
                << r.err;
            EXPECT_EQ(r.out, "");
            args.pop_back();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "hiscore.hi")) << "the game never started";
}

// A last line without its newline that does not read is a recording cut
// short as it was written: the ticks before it are replayed, with a warning.
// Damage anywhere else, or a file cut inside its first header, is refused.
TEST(Recording, ALastLineCutShortIsLeftOutWithAWarning) {
    const std::string header = "tumbrill-recording 1 start-level 3\n";
    struct Case {
        std::string text;
        size_t games;
        size_t ticks;  // of the last game
        std::string warning;
    };
    const Case cases[] = {
        {header + "75 3 4\n75 3", 1, 1, "cut.rec:3: the last line is cut short"},
        {header + "75 3 4\n7", 1, 1, "cut.rec:3: the last line is cut short"},
        {header + "75 3 4\ntumbrill-recording 1 sta", 1, 1, "cut.rec:3: the last line is cut short"},
        {header + "75 3 4\n" + header, 2, 0, ""},
        {header + "75 3 4\n80 4 5", 1, 2, ""},
    };
    for (const Case& c : cases) {
        std::string warning;
        std::vector<RecordedGame> games = parseRecording(c.text, "cut.rec", &warning);
        ASSERT_EQ(games.size(), c.games) << c.text;
        EXPECT_EQ(games.back().stream.size(), 3 * c.ticks) << c.text;
        EXPECT_EQ(games.back().startLevel, 3);
        EXPECT_EQ(warning.substr(0, c.warning.size()), c.warning) << c.text;
        EXPECT_EQ(warning.empty(), c.warning.empty()) << warning;
    }
    for (const std::string& damaged :
         {std::string("tumbrill-recording 1 sta"), header + "75 3\n80 4 5", header + "75 3 4x\n75 3"}) {
        EXPECT_THROW(parseRecording(damaged, "cut.rec"), RecordingError) << damaged;
    }

    ScratchFolder folder;
    writeFile(folder / "cut.rec", header + "75 3 4\n75 3");
    writeFile(folder / "idle.txt", "at 20 close\n");
    test::RunResult r = runProgram({"--headless", "--script", "idle.txt", "--demo", "cut.rec"}, folder.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "tumbrill: warning: cut.rec:3: the last line is cut short; the games are replayed up to the line before "
              "it\n");
}

// A recording may be as large as any file the game reads, and the page's
// memory is scarce: the games and their ticks take the room they need, with
// nothing spare from growing one at a time.
TEST(Recording, TheGamesTakeTheRoomTheyNeedAndNoMore) {
    const std::string header = "tumbrill-recording 1 start-level 3\n";
    std::string longGame = header, longLines = header;
    for (int i = 0; i < 1000; ++i) longGame += "0 1 2\n";
    for (int i = 0; i < 10; ++i) longLines += "75 3 4\n";
    struct Case {
        std::string text;
        std::vector<size_t> ticks;
    };
    const Case cases[] = {
        {header, {0}},
        {header + "75 3 4\n80 4 5\n" + header + header + "1 2 3\n", {2, 0, 1}},
        {header + "75 3 4\n80 4 5", {2}},
        {header + "75 3 4\r\n80 4 5\r\n" + header, {2, 0}},
        {longGame + longGame + header, {1000, 1000, 0}},
        {longLines + longLines, {10, 10}},
        {longLines + "75 3 4", {11}},
    };
    for (const Case& c : cases) {
        std::vector<RecordedGame> games = parseRecording(c.text, "room.rec");
        ASSERT_EQ(games.size(), c.ticks.size()) << c.text;
        EXPECT_EQ(games.capacity(), games.size()) << c.text;
        for (size_t i = 0; i < games.size(); ++i) {
            EXPECT_EQ(games[i].stream.size(), 3 * c.ticks[i]) << "game " << i + 1 << " of " << c.text;
            EXPECT_EQ(games[i].stream.capacity(), games[i].stream.size()) << "game " << i + 1 << " of " << c.text;
        }
    }
}

TEST(Recording, AFileThatCannotBeCreatedEndsTheRunWithStatusOne) {
    ScratchFolder folder;
    test::RunResult r =
        runProgram({"--headless", "--max-seconds", "5", "--record", "no/such/folder/game.rec"}, folder.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "no/such/folder/game.rec: cannot create the recording")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "hiscore.hi")) << "the game never started";
}

// The built-in game written out as a recording: its header and its triples.
std::string builtInRecording(const std::string& header = "tumbrill-recording 1 start-level 0") {
    Machine builtIn;
    loadDemoStream(builtIn.game);
    std::string text = header + "\n";
    for (int p = 1; p + 2 <= DEMO_STREAM_SIZE; p += 3)
        text += tickLine(builtIn.game.demoStream[p], builtIn.game.demoStream[p + 1], builtIn.game.demoStream[p + 2]);
    return text;
}

// The value of a field of a one-line JSON object, as it is written.
std::string field(const std::string& json, const std::string& name) {
    size_t at = json.find("\"" + name + "\": ");
    if (at == std::string::npos) return "(none)";
    at += name.size() + 4;
    size_t end = json[at] == '"' ? json.find('"', at + 1) + 1 : json.find_first_of(",}", at);
    return json.substr(at, end - at);
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The verdicts on the games of a recording, verified in this process on `m`.
std::vector<GameVerdict> verdictsOn(Machine& m, const std::string& recording) {
    const std::vector<RecordedGame> games = parseRecording(recording, "games.rec");
    loadShapes(m.game);
    RecordingVerifier verifier(m.game, games);
    std::vector<GameVerdict> verdicts;
    for (size_t g = 0; g < games.size(); ++g) verdicts.push_back(verifier.verifyNext());
    return verdicts;
}

test::RunResult verify(const std::string& recording) {
    ScratchFolder folder;
    writeFile(folder / "games.rec", recording);
    return runProgram({"--verify", "games.rec"}, folder.path());
}

TEST(Verify, TheBuiltInGameIsOneConsistentGameOfVersionOne) {
    test::RunResult r = verify(builtInRecording());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    const std::string& game = lines[0];
    const std::pair<const char*, const char*> expected[] = {
        {"game", "1"},          {"version", "1"},
        {"startLevel", "0"},    {"landings", "40"},
        {"lines", "13"},        {"score", "3060"},
        {"level", "1"},         {"ended", "false"},
        {"consistent", "true"}, {"pieces", "\"not checked against a seed: version 1 holds none\""},
    };
    for (auto [name, value] : expected) EXPECT_EQ(field(game, name), value) << name;
    EXPECT_EQ(std::stol(field(game, "ticks")), DEMO_STREAM_SIZE / 3);
    EXPECT_TRUE(contains(game, "\"board\": [[")) << game;
}

// A game played through the program and recorded verifies with the score,
// lines, level and board the game ended with, its pieces drawn again from
// the seed; the game that was lost ends where the recording ends.
TEST(Verify, AGamePlayedAndRecordedVerifiesWithItsPiecesFromTheSeed) {
    Script script;
    startGame(script, 5);
    playUntilLost(script, true);
    script.wait(2).close();
    PlayedGame played = playAndRecord(script, CLOCK);

    test::RunResult r = verify(played.recording);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    std::vector<std::string> lines = linesOf(r.out);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& game = lines[0];
    EXPECT_EQ(field(game, "version"), "2");
    EXPECT_EQ(field(game, "pieces"), "\"checked against the seed\"");
    EXPECT_EQ(field(game, "startLevel"), "5");
    EXPECT_EQ(field(game, "score"), std::to_string(played.state.score));
    EXPECT_EQ(field(game, "lines"), std::to_string(played.state.totalLines));
    EXPECT_EQ(field(game, "level"), std::to_string(played.state.level));
    EXPECT_EQ(field(game, "ended"), "true");
    EXPECT_EQ(std::stol(field(game, "ticks")), lineCount(played.recording) - 1);
    std::string board = "\"board\": [";
    for (int row = 1; row <= BOARD_ROWS; ++row) {
        board += row > 1 ? ", [" : "[";
        for (int col = 1; col <= BOARD_COLUMNS; ++col)
            board += (col > 1 ? ", " : "") + std::to_string(played.board(col, row));
        board += "]";
    }
    EXPECT_TRUE(contains(game, board + "]")) << game;
}

// The position in the generator where drawing a piece takes more than one
// number: a count of numbers that ends inside that draw.
uint64_t drawnWithinADraw(uint32_t seed) {
    PieceRandom random;
    random.seed(seed);
    int16_t previous = 0;
    for (;;) {
        uint64_t before = random.drawn();
        previous = drawPiece(random, previous);
        if (random.drawn() > before + 1) return before + 1;
    }
}

// A game of one tick under `seed` whose header's count is `drawn`, the
// tick's pieces as the seed draws them from there; empty when the count
// ends within the draw of a piece.
std::string oneTickGameAt(uint32_t seed, uint64_t drawn) {
    PieceRandom random;
    random.seed(seed);
    int16_t previous = 0;
    while (random.drawn() < drawn) previous = drawPiece(random, previous);
    if (random.drawn() != drawn) return "";
    const int16_t current = drawPiece(random, previous);
    const int16_t next = drawPiece(random, current);
    return "tumbrill-recording 2 start-level 0 seed " + std::to_string(seed) + " drawn " + std::to_string(drawn) +
           "\n0 " + std::to_string(current) + " " + std::to_string(next) + "\n";
}

// The most a file of one game of one tick may claim drawn before it (two
// pieces a game and one a tick), and a seed under which that count ends
// between two draws, with its game.
constexpr uint64_t ONE_TICK_BUDGET = FREE_NUMBERS + MOST_NUMBERS_PER_PIECE * 3;
struct BudgetGame {
    uint32_t seed;
    std::string recording;
};
BudgetGame gameUsingTheWholeBudget() {
    for (int64_t step = 1;; ++step) {
        const uint32_t seed = bitsOfReading(clockReadingAt(step));
        if (std::string game = oneTickGameAt(seed, ONE_TICK_BUDGET); !game.empty()) return {seed, game};
    }
}

// The edges of what the game can write verify as consistent: the highest
// scan code the keyboard port passes, a count that takes the whole budget
// of the file, and a version 1 game after one that was not the game's,
// which starts as a fresh run does (its first piece may be any).
TEST(Verify, TheEdgesOfWhatTheGameCanWriteAreConsistent) {
    struct Case {
        const char* name;
        std::string recording;
        int game;  // the game that must be consistent
    };
    const Case cases[] = {
        {"scan code 215", "tumbrill-recording 1 start-level 0\n215 3 5\n", 1},
        {"a count of exactly the file's budget", gameUsingTheWholeBudget().recording, 1},
        {"a version 1 game after an inconsistent one, first with the piece it drew last",
         "tumbrill-recording 1 start-level 0\n0 3 5\n0 4 5\ntumbrill-recording 1 start-level 0\n0 5 2\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        const std::vector<GameVerdict> verdicts = verdictsOn(m, c.recording);
        ASSERT_EQ(verdicts.size(), static_cast<size_t>(c.game));
        const GameVerdict& verdict = verdicts.back();
        EXPECT_TRUE(verdict.consistent) << "tick " << verdict.badTick << ": " << verdict.problem;
        EXPECT_EQ(verdict.ticks, 1);
    }
}

// Recordings that the game could not have written: each is named by its
// game and its first tick that is not the game's (on stderr, and in that
// game's line), status 1; the games before it still verify.
TEST(Verify, ARecordingTheGameCouldNotHaveWrittenIsNamedByGameAndTick) {
    Script script;
    startGame(script, 0);
    playUntilLost(script, false);
    script.wait(2).close();
    const std::string played = playAndRecord(script, CLOCK).recording;
    std::vector<std::string> lines = linesOf(played);
    ASSERT_GT(lines.size(), 60u);
    auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& line : parts) text += line + "\n";
        return text;
    };
    // The recording with tick `n` (1 for the first) given other pieces, the
    // falling one or the next one.
    auto withPieces = [&](std::vector<std::string> parts, size_t n, bool falling) {
        std::istringstream in(parts[n]);
        int key = 0, current = 0, next = 0;
        in >> key >> current >> next;
        (falling ? current : next) = (falling ? current : next) % 7 + 1;
        parts[n] = std::to_string(key) + " " + std::to_string(current) + " " + std::to_string(next);
        return join(parts);
    };
    std::vector<std::string> version1 = lines;
    version1[0] = "tumbrill-recording 1 start-level 0";
    const std::string builtIn = builtInRecording();
    // A seed the clock can give, and the header of a second game of the
    // recorded run with a count of numbers drawn.
    const uint32_t seed = bitsOfReading(clockReadingAt(12345));
    const std::string playedSeed = lines[0].substr(lines[0].find(" seed ") + 6);
    const uint64_t drawnAfter = [&] {
        Machine m;
        verdictsOn(m, played);
        return m.game.random.drawn();
    }();
    auto secondGame = [&](uint64_t drawn) {
        return played + "tumbrill-recording 2 start-level 0 seed " + playedSeed.substr(0, playedSeed.find(' ')) +
               " drawn " + std::to_string(drawn) + "\n";
    };
    EXPECT_EQ(verify(secondGame(drawnAfter)).status, 0) << "a second game of the run, where the first left off";
    const std::string drawnInside = "tumbrill-recording 2 start-level 0 seed " + std::to_string(seed) + " drawn " +
                                    std::to_string(drawnWithinADraw(seed)) + "\n156 3 4\n";
    // Version 1 tick `n` given the falling piece as its next, and the scan
    // code of tick `n` changed.
    auto nextAsFalling = [&](std::vector<std::string> parts, size_t n) {
        std::istringstream in(parts[n]);
        int key = 0, current = 0;
        in >> key >> current;
        parts[n] = std::to_string(key) + " " + std::to_string(current) + " " + std::to_string(current);
        return join(parts);
    };
    auto withKey = [&](std::vector<std::string> parts, size_t n, int key) {
        parts[n] = std::to_string(key) + parts[n].substr(parts[n].find(' '));
        return join(parts);
    };
    // The first tick of the second piece.
    size_t secondPiece = 2;
    while (lines[secondPiece].substr(lines[secondPiece].find(' ')) == lines[1].substr(lines[1].find(' ')))
        ++secondPiece;
    std::string squares = "tumbrill-recording 1 start-level 0\n";
    for (int i = 0; i < 60; ++i) squares += "80 2 2\n";

    struct Case {
        const char* name;
        std::string recording;
        int game, tick;
        std::string problem;
    };
    const Case cases[] = {
        {"a falling piece changed in the middle of a piece", withPieces(lines, 30, true), 1, 30,
         "the recording has piece"},
        {"a next piece changed", withPieces(lines, 45, false), 1, 45, "as drawn from the seed"},
        {"chosen pieces under a seed",
         builtInRecording("tumbrill-recording 2 start-level 0 seed " + std::to_string(seed) + " drawn 0"), 1, 1,
         "as drawn from the seed"},
        {"another seed",
         [&] {
             std::vector<std::string> parts = lines;
             parts[0] = "tumbrill-recording 2 start-level 0 seed " + std::to_string(seed) + " drawn 0";
             return join(parts);
         }(),
         1, 1, "as drawn from the seed"},
        {"a seed no clock reading gives",
         [&] {
             std::vector<std::string> parts = lines;
             parts[0] = "tumbrill-recording 2 start-level 0 seed 5 drawn 0";
             return join(parts);
         }(),
         1, 0, "seed 5 is not the bits of any reading of the clock"},
        {"a seed one bit away from a reading",
         [&] {
             std::vector<std::string> parts = lines;
             parts[0] = "tumbrill-recording 2 start-level 0 seed " + std::to_string(seed + 1) + " drawn 0";
             return join(parts);
         }(),
         1, 0, "is not the bits of any reading of the clock"},
        {"scan code 224", withKey(lines, 20, 224), 1, 20, "scan code 224, which the keyboard port never passes"},
        {"scan code 250 in version 1", withKey(version1, 33, 250), 1, 33, "scan code 250, which the keyboard port"},
        {"scan code 216, the lowest the port never passes", "tumbrill-recording 1 start-level 0\n216 3 5\n", 1, 1,
         "scan code 216, which the keyboard port never passes to the game (216 to 255)"},
        {"square after square in version 1", squares, 1, 1,
         "piece 2 falling with 2 next; the game never draws the piece it has just drawn"},
        {"a version 1 next piece the same as the falling one", nextAsFalling(version1, secondPiece), 1,
         static_cast<int>(secondPiece), "the game never draws the piece it has just drawn"},
        {"a version 1 game that begins with the piece the game before drew last",
         "tumbrill-recording 1 start-level 0\n0 3 5\ntumbrill-recording 1 start-level 0\n0 5 2\n", 2, 1,
         "piece 5 falling first, the piece the game before drew last"},
        {"a second game's count that is not where the first game left it", secondGame(drawnAfter + 1), 2, 0,
         "is not where the game before it left the generator (" + std::to_string(drawnAfter) + ")"},
        {"a count far beyond what the pieces before could draw",
         "tumbrill-recording 2 start-level 0 seed " + std::to_string(seed) + " drawn 100000000\n156 3 4\n", 1, 0,
         "count of 100000000 numbers drawn is more than this recording could have drawn"},
        {"a count one more than the file's budget",
         [] {
             const BudgetGame budget = gameUsingTheWholeBudget();
             std::string game = budget.recording;
             const std::string count = " drawn " + std::to_string(ONE_TICK_BUDGET);
             return game.replace(game.find(count), count.size(), " drawn " + std::to_string(ONE_TICK_BUDGET + 1));
         }(),
         1, 0, "count of " + std::to_string(ONE_TICK_BUDGET + 1) + " numbers drawn is more than this recording could"},
        {"a tick after the game was over", played + "156 3 4\n", 1, static_cast<int>(lines.size()),
         "the game was over before this tick"},
        {"a version 1 falling piece changed", withPieces(version1, 30, true), 1, 30, "the recording has piece"},
        {"a count of numbers drawn that ends within a draw", builtIn + drawnInside, 2, 0,
         "ends within the draw of a piece"},
        {"the second game of two", builtIn + withPieces(lines, 30, true), 2, 30, "the recording has piece"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RunResult r = verify(c.recording);
        EXPECT_EQ(r.status, 1) << r.out;
        std::string where = c.tick ? "tick " + std::to_string(c.tick) : std::string("its header");
        EXPECT_TRUE(contains(r.err, "tumbrill: games.rec: game " + std::to_string(c.game) + ", " + where + ": "))
            << r.err;
        EXPECT_TRUE(contains(r.err, c.problem)) << r.err;
        std::vector<std::string> verdicts = linesOf(r.out);
        ASSERT_EQ(verdicts.size(), static_cast<size_t>(c.game));
        for (int g = 1; g < c.game; ++g) EXPECT_EQ(field(verdicts[g - 1], "consistent"), "true");
        EXPECT_EQ(field(verdicts.back(), "consistent"), "false");
        EXPECT_EQ(field(verdicts.back(), "tick"), std::to_string(c.tick));
    }
}

// A random session: menus, games started at random levels, held and tapped
// keys, pauses, quit prompts answered both ways, raw port bytes, names and
// play-again answers, at a random time of day.
std::string randomSession(std::mt19937& random) {
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto seconds = [&](int hundredths) { return pick(hundredths) / 100.0 + 0.01; };
    const char* HELD[] = {"Left", "Right", "Up", "Down", "Down", "Enter", "Q", "P"};
    const char* TYPED[] = {"y", "n", "Y", "p", "AB", "q"};
    Script script;
    script.wait(seconds(200)).hold("Enter", 0.08);
    while (script.at() < 150) {
        switch (pick(5)) {
            case 0:
            case 1: script.hold(HELD[pick(std::size(HELD))], seconds(150)); break;
            case 2: script.type(TYPED[pick(std::size(TYPED))]); break;
            case 3: script.port(pick(2) ? 224 : 250); break;
            default: script.wait(seconds(300)); break;
        }
    }
    return script.close().text();
}

// The headers of a recording rewritten as version 1 headers.
std::string asVersion1(const std::string& recording) {
    std::string out;
    for (const std::string& line : linesOf(recording)) {
        if (line.empty()) continue;
        out += line.starts_with("tumbrill-recording")
                   ? "tumbrill-recording 1 start-level " + line.substr(line.find("start-level ") + 12, 1)
                   : line;
        out += "\n";
    }
    return out;
}

// A random session played from a random time of day, and the recording it
// wrote (empty where it played no game).
struct PlayedSession {
    std::string script;
    int64_t clock;
    std::string recording;
};
PlayedSession playRandomSession(std::mt19937& random) {
    PlayedSession played{randomSession(random),
                         static_cast<int64_t>(random() % static_cast<unsigned>(CENTISECONDS_PER_DAY)), ""};
    ScratchFolder folder;
    {
        Machine m(played.script, played.clock);
        LineFile file("game.rec", RECORDING_FILE, m.platform.outputs);
        m.game.recording = &file;
        playProgram(m.game);
    }
    played.recording = readFile(folder / "game.rec");
    return played;
}

// Whatever the player does, the games the game records verify, in version
// 2 and, with the seed taken away, in version 1.
TEST(Verify, NeverFlagsAGenuineRecording) {
    std::mt19937 random(2202);
    int games = 0;
    for (int session = 0; session < 40; ++session) {
        const auto [script, clock, recording] = playRandomSession(random);
        if (recording.empty()) continue;
        for (const std::string& text : {recording, asVersion1(recording)}) {
            Machine m;
            for (const GameVerdict& verdict : verdictsOn(m, text)) {
                EXPECT_TRUE(verdict.consistent) << "game " << verdict.number << ", tick " << verdict.badTick << ": "
                                                << verdict.problem << "\nat clock " << clock << ", script:\n"
                                                << script;
                ++games;
            }
        }
    }
    EXPECT_GT(games, 100) << "the sessions should play many games";
}

// A recording damaged as a file can be and still read: a tick's scan code
// or piece changed, a tick left out or given twice, a header's count of
// numbers drawn changed.
std::string damaged(const std::string& recording, std::mt19937& random) {
    std::vector<std::string> lines = linesOf(recording);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (int change = 0, changes = 1 + static_cast<int>(pick(3)); change < changes; ++change) {
        const size_t at = pick(lines.size());
        std::string& line = lines[at];
        if (line.starts_with("tumbrill-recording")) {
            const size_t drawn = line.find(" drawn ");
            if (drawn != std::string::npos) line = line.substr(0, drawn) + " drawn " + std::to_string(pick(3000));
            continue;
        }
        std::istringstream in(line);
        int key = 0, current = 0, next = 0;
        in >> key >> current >> next;
        switch (pick(5)) {
            case 0: key = static_cast<int>(pick(256)); break;
            case 1: current = 1 + static_cast<int>(pick(7)); break;
            case 2: next = 1 + static_cast<int>(pick(7)); break;
            case 3: lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at)); continue;
            case 4: lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line); continue;
        }
        line = std::to_string(key) + " " + std::to_string(current) + " " + std::to_string(next);
    }
    std::string text;
    for (const std::string& line : lines)
        if (!line.empty()) text += line + "\n";
    return text;
}

// Each game's verdict and the game it leaves, as --verify prints them.
std::vector<std::string> verdictLines(Game& game, const std::vector<RecordedGame>& games) {
    RecordingVerifier verifier(game, games);
    std::vector<std::string> lines;
    for (size_t g = 0; g < games.size(); ++g) lines.push_back(verdictJson(game, verifier.verifyNext()));
    return lines;
}

// Judging a recording (at --demo's start, --verify, the page's check)
// draws, plays and waits for nothing, and gives every game the verdict and
// the end that the same replay gives drawn and waited for on the headless
// machine: over random recordings the game wrote, in both versions, and
// damaged ones.
TEST(Verify, JudgingUnseenGivesTheVerdictsOfTheReplayDrawnAndWaitedFor) {
    std::mt19937 random(3303);
    int inconsistent = 0;
    for (int session = 0; session < 10; ++session) {
        const std::string recording = playRandomSession(random).recording;
        if (recording.empty()) continue;
        std::vector<std::string> texts = {recording, asVersion1(recording)};
        for (int i = 0; i < 4; ++i) texts.push_back(damaged(texts[static_cast<size_t>(i % 2)], random));
        for (const std::string& text : texts) {
            const std::vector<RecordedGame> games = parseRecording(text, "games.rec");
            Machine drawn;
            test::prepareGame(drawn.game);
            const std::vector<std::string> plain = verdictLines(drawn.game, games);
            ASSERT_GT(drawn.game.machine.video.writes, 0u) << "the plain replay draws";

            Machine unseen;
            test::prepareGame(unseen.game);
            unseen.game.unseen = true;
            const uint64_t writesBefore = unseen.game.machine.video.writes;
            EXPECT_EQ(verdictLines(unseen.game, games), plain) << "the recording:\n" << text;
            EXPECT_EQ(unseen.game.machine.video.writes, writesBefore) << "nothing drawn";
            EXPECT_EQ(unseen.platform.virtualMicros(), 0) << "nothing waited for";

            std::vector<std::string> judged;
            judgeGames(games, [&](const Game& game, const GameVerdict& verdict) {
                judged.push_back(verdictJson(game, verdict));
                inconsistent += !verdict.consistent;
            });
            EXPECT_EQ(judged, plain) << "the recording:\n" << text;
        }
    }
    EXPECT_GT(inconsistent, 10) << "the damaged recordings should hold inconsistent games";
}

// Counts of numbers drawn that no game of the file accounts for, but the
// game's own: a run's first game after the title's demo has drawn, and a
// game cut out of a run on its own (as the web page shares one).
TEST(Verify, ACountNoGameOfTheFileAccountsForIsDrawnOut) {
    ScratchFolder folder;
    Script afterDemo;
    afterDemo.wait(40).hold("Escape", 0.1).wait(2);
    startGame(afterDemo, 2);
    afterDemo.hold("Down", 25).wait(1).close();
    Script run;
    lostThenQuit(run);
    run.close();
    for (const Script* script : {&afterDemo, &run}) {
        writeFile(folder / "play.txt", script->text());
        test::RunResult r = runProgram({"--headless", "--script", "play.txt", "--record", "run.rec"}, folder.path());
        ASSERT_EQ(r.status, 0) << r.err;
        std::string recording = readFile(folder / "run.rec");
        size_t last = recording.rfind("\ntumbrill-recording");
        std::string game = last == std::string::npos ? recording : recording.substr(last + 1);
        std::string header = game.substr(0, game.find('\n'));
        EXPECT_FALSE(header.ends_with(" drawn 0")) << header;
        r = verify(game);
        EXPECT_EQ(r.status, 0) << header << "\n" << r.err;
        EXPECT_TRUE(contains(r.out, "\"consistent\": true")) << r.out;
    }
}

// A crafted file of twenty headers, each claiming a hundred million numbers
// drawn, is refused at once: nothing is drawn for a count beyond what the
// file could have drawn. A file of many games, each of whose counts the
// pieces before it could just have needed, costs no more drawing in all
// than a few numbers a piece of the whole file and FREE_NUMBERS.
TEST(Verify, ItsCostIsBoundedByTheFilesSize) {
    const std::string seed = std::to_string(bitsOfReading(clockReadingAt(777)));
    std::string crafted;
    for (int i = 0; i < 20; ++i) crafted += "tumbrill-recording 2 start-level 0 seed " + seed + " drawn 100000000\n";
    {
        Machine m;
        for (const GameVerdict& verdict : verdictsOn(m, crafted)) {
            EXPECT_FALSE(verdict.consistent);
            EXPECT_EQ(verdict.badTick, 0);
            EXPECT_TRUE(contains(verdict.problem, "could have drawn")) << verdict.problem;
        }
        EXPECT_EQ(m.game.random.drawn(), 0u) << "nothing drawn";
    }
    test::RunResult r = verify(crafted);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lineCount(r.out), 20);

    // The built-in game, then 300 games of one tick each, every count as
    // high as the pieces before it allow, each under a seed of its own.
    std::string many = builtInRecording();
    uint64_t pieces = 2 + DEMO_STREAM_SIZE / 3;
    for (int i = 0; i < 300; ++i) {
        many += "tumbrill-recording 2 start-level 0 seed " + std::to_string(bitsOfReading(clockReadingAt(1000 + i))) +
                " drawn " + std::to_string(MOST_NUMBERS_PER_PIECE * pieces) + "\n156 3 4\n";
        pieces += 3;
    }
    std::vector<RecordedGame> recorded = parseRecording(many, "many.rec");
    Machine m;
    loadShapes(m.game);
    RecordingVerifier verifier(m.game, recorded);
    uint64_t drawnInAll = 0;
    for (size_t g = 0; g < recorded.size(); ++g) {
        const uint32_t seedBefore = m.game.random.seedValue();
        const uint64_t drawnBefore = m.game.random.drawn();
        verifier.verifyNext();
        // Each game has a seed of its own: a game that drew has seeded anew.
        drawnInAll += m.game.random.drawn() - (m.game.random.seedValue() == seedBefore ? drawnBefore : 0);
    }
    EXPECT_GT(drawnInAll, MOST_NUMBERS_PER_PIECE * (2 + DEMO_STREAM_SIZE / 3)) << "the first counts are drawn out";
    EXPECT_LE(drawnInAll, FREE_NUMBERS + (MOST_NUMBERS_PER_PIECE + 1) * pieces);
}

TEST(Verify, TakesNoOtherOption) {
    ScratchFolder folder;
    writeFile(folder / "games.rec", builtInRecording());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--verify", "games.rec", "--headless"},
                                                 {"--trace", "t.jsonl", "--verify", "games.rec"},
                                                 {"--verify", "games.rec", "--demo", "games.rec"},
                                                 {"--verify", "games.rec", "--fullscreen"}}) {
        test::RunResult r = runProgram(args, folder.path());
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_TRUE(contains(r.err, "does not go with --verify")) << r.err;
    }
}

}  // namespace
}  // namespace tumbrill
