// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "cli/options.h"
#include "support/test_support.h"
#include "support/trace_reader.h"

namespace tumbrill {
namespace {

using test::readFile;
using test::runProgram;
using test::ScratchFolder;
using test::writeFile;

using test::contains;

// The help text is checked for fragments, so its wording may change as long as these parts stay.
// The version line is compared byte for byte, with its newline, and nothing else may reach
// standard output.
TEST(Program, HelpAndVersion) {
    ScratchFolder folder;
    test::RunResult help = runProgram({"--help"}, folder.path());
    EXPECT_EQ(help.status, 0);
    for (const char* part :
         {"Usage: tumbrill", "--headless", "--script FILE", "--fullscreen", "Alt+Enter", "hiscore.hi"})
        EXPECT_TRUE(contains(help.out, part)) << part;
    test::RunResult version = runProgram({"--version"}, folder.path());
    EXPECT_EQ(version.status, 0);
    // Adjacent string literals are joined at compile time, so TUMBRILL_VERSION has to be a macro
    // that expands to a quoted string, not a number or a variable.
    EXPECT_EQ(version.out, "tumbrill " TUMBRILL_VERSION "\n");
}

// Each refused command line: status 2, the reason, the usage, and nothing
// written, not even the files it names.
TEST(Program, BadCommandLinesPrintTheUsageAndExitTwo) {
    // All the cases share this one folder. It holds a real directory for the cases that pass a
    // folder where a file is wanted, and a well-formed s.txt, so that a case naming it is refused
    // for its options and not for its script.
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "folder");
    writeFile(folder / "s.txt", "at 1 close\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Some rows pin down one edge each. 4294967299 is 2^32 + 3, which would pass as a scale of 3
    // if it were cut to 32 bits. "--sca" shows that shortened option names are not accepted. A bad
    // --scale is refused even with --help after it. An empty separate argument is a value, refused
    // as an empty file name, whereas "--script=" counts as no value at all. The escape byte comes
    // back as the text \x1B, so a message can't send control codes to the terminal.
    const Case cases[] = {
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--sca", "2"}, "unknown option '--sca'"},
        {{"stray", "other"}, "unexpected argument 'stray'"},
        {{"--demo", "folder", "stray"}, "a recording to watch does not go with --demo"},
        {{"--headless", "--video", "v.avi", "--max-seconds", "1"},
         "--video wants a file name ending in .mp4, .webm or .gif, not 'v.avi'"},
        {{"--headless", "--video", "v.mp4", "--max-seconds", "1"}, "--video needs --demo or --script"},
        {{"--video", "v.mp4", "--demo", "folder"}, "--video needs --headless"},
        {{"--headless", "--script", "s.txt", "--video-scale", "9"},
         "--video-scale wants a whole number from 1 to 8, not '9'"},
        {{"--demo-exit"}, "--demo-exit needs --demo"},
        {{"--server", "http://127.0.0.1/", "--name", "ANNA"}, "--server needs --submit"},
        {{"--name", "ANNA"}, "--name needs --submit"},
        {{"--submit", "s.txt", "--name", "ANNA"}, "--submit needs --server"},
        {{"--submit", "s.txt", "--server", "http://127.0.0.1/"}, "--submit needs --name"},
        {{"--submit", "s.txt", "--server", "127.0.0.1", "--name", "ANNA"},
         "--server wants an address starting with http:// or https://, not '127.0.0.1'"},
        {{"--submit", "s.txt", "--server", "https:///games", "--name", "ANNA"},
         "--server wants an address with a host name, not 'https:///games'"},
        {{"--submit", "s.txt", "--server", "http://a b/", "--name", "ANNA"},
         "--server wants an address without spaces or control characters, not 'http://a b/'"},
        {{"--submit", "s.txt", "--server", "http://127.0.0.1/", "--name", ""}, "--name wants a player's name, not ''"},
        {{"--submit", "s.txt", "--server", "http://127.0.0.1/", "--name", "ANNA", "--trace", "t.jsonl"},
         "--trace does not go with --submit"},
        {{"--scale", "0"}, "--scale wants a whole number from 1 to 16, not '0'"},
        {{"--scale", "0", "--help"}, "--scale wants a whole number from 1 to 16, not '0'"},
        {{"--scale=17"}, "--scale wants a whole number from 1 to 16, not '17'"},
        {{"--scale", "4294967299"}, "--scale wants a whole number from 1 to 16, not '4294967299'"},
        {{"--scale", "-3"}, "--scale wants a whole number from 1 to 16, not '-3'"},
        {{"--scale", "2.5"}, "--scale wants a whole number from 1 to 16, not '2.5'"},
        {{"--scale", " 2"}, "--scale wants a whole number from 1 to 16, not ' 2'"},
        {{"--scale", "+2"}, "--scale wants a whole number from 1 to 16, not '+2'"},
        {{"--scale", "\x1b[2J"}, "--scale wants a whole number from 1 to 16, not '\\x1B[2J'"},
        {{"--scale"}, "option '--scale' needs a value"},
        {{"--scale="}, "option '--scale' needs a value"},
        {{"--trace"}, "option '--trace' needs a value"},
        {{"--mute=yes"}, "option '--mute' takes no value"},
        {{"--headless", "--clock", "25:00:00.00", "--max-seconds", "1"},
         "--clock wants HH:MM:SS.cc, not '25:00:00.00'"},
        {{"--headless", "--clock", "12:00:00.555", "--max-seconds", "1"},
         "--clock wants HH:MM:SS.cc, not '12:00:00.555'"},
        {{"--headless", "--clock", "12:00:00.", "--max-seconds", "1"}, "--clock wants HH:MM:SS.cc, not '12:00:00.'"},
        {{"--headless", "--clock", "12:00:00.5x", "--max-seconds", "1"},
         "--clock wants HH:MM:SS.cc, not '12:00:00.5x'"},
        {{"--headless", "--clock", "12:60", "--max-seconds", "1"}, "--clock wants HH:MM:SS.cc, not '12:60'"},
        {{"--headless", "--clock", "12: 0:00", "--max-seconds", "1"}, "--clock wants HH:MM:SS.cc, not '12: 0:00'"},
        {{"--headless", "--clock", "+1:00:00", "--max-seconds", "1"}, "--clock wants HH:MM:SS.cc, not '+1:00:00'"},
        {{"--headless", "--max-seconds", "soon"}, "--max-seconds wants seconds, not 'soon'"},
        {{"--headless", "--script", ""}, "--script wants a file name, not ''"},
        {{"--headless", "--script="}, "option '--script' needs a value"},
        {{"--headless", "--max-seconds", "1", "--wav", ""}, "--wav wants a file name, not ''"},
        {{"--trace", ""}, "--trace wants a file name, not ''"},
        {{"--record", ""}, "--record wants a file name, not ''"},
        {{"--demo", ""}, "--demo wants a file name, not ''"},
        {{"--script", "s.txt"}, "--script needs --headless"},
        {{"--clock", "12:00"}, "--clock needs --headless"},
        {{"--max-seconds", "5"}, "--max-seconds needs --headless"},
        {{"--wav", "out.wav"}, "--wav needs --headless"},
        {{"--headless"}, "--headless needs --script or --max-seconds, or the run would never end"},
        {{"--headless", "--trace", "t.jsonl"},
         "--headless needs --script or --max-seconds, or the run would never end"},
        {{"--headless", "--script", "s.txt", "--fullscreen"},
         "--fullscreen has no effect with --headless (no window, no sound device)"},
        {{"--headless", "--script", "s.txt", "--scale", "2"},
         "--scale has no effect with --headless (no window, no sound device)"},
        {{"--headless", "--script", "s.txt", "--square-pixels"},
         "--square-pixels has no effect with --headless (no window, no sound device)"},
        {{"--headless", "--script", "s.txt", "--mute"},
         "--mute has no effect with --headless (no window, no sound device)"},
        {{"--headless", "--script", "folder"}, "folder: a folder, not a script"},
        {{"--headless", "--max-seconds", "1", "--demo", "folder"}, "folder: a folder, not a recording"},
    };
    for (const Case& c : cases) {
        test::RunResult r = runProgram(c.args, folder.path());
        EXPECT_EQ(r.status, 2) << c.message;
        // Only the first line of standard error is compared, but in full, so extra words after the
        // reason fail too. The usage text comes on later lines.
        EXPECT_EQ(test::firstLine(r.err), "tumbrill: " + std::string(c.message)) << "the whole line";
        // The two cases that pass a directory as a file are recognised by their message. For them
        // the usage is not asked for; nothing is checked about whether it appears.
        if (!contains(c.message, "a folder")) {
            EXPECT_TRUE(contains(r.err, "Usage: tumbrill")) << r.err;
        }
    }
    // Looking once after the loop is enough because the folder is shared: a file left behind by
    // any case would still be here, though the failure would not say which case made it.
    for (const char* name : {"hiscore.hi", "out.wav", "t.jsonl", "v.mp4", "v.avi"})
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
}

// The forms of the options that are taken, and what they are taken as.
TEST(Program, OptionsAreReadInBothGnuForms) {
    // Each case carries its own predicate, so a row checks just the fields its arguments should
    // set, and `what` names the row when it fails.
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const Options&)> holds;
        const char* what;
    };
    // Clock values are hundredths of a second since midnight: 08:15:00.00 is 29,700 s, so 2970000,
    // and 9:05 is 32,700 s, so 3270000. A fraction is read by place, so .5 adds 50 and .05 adds 5.
    // --max-seconds is kept in microseconds, so 2.5 becomes 2500000. A bare recording name sets
    // demoPath as --demo does, and also sets watch and demoExit.
    const Case cases[] = {
        {{"--scale=2"}, [](const Options& o) { return o.window.scale == 2; }, "--scale=2"},
        {{"--scale", "16"}, [](const Options& o) { return o.window.scale == 16; }, "--scale 16"},
        {{"--scale", "2", "--scale", "5"}, [](const Options& o) { return o.window.scale == 5; }, "the last one holds"},
        {{"--fullscreen", "--square-pixels", "--mute"},
         [](const Options& o) { return o.window.fullscreen && o.window.squarePixels && o.window.mute; },
         "switches"},
        {{"--headless", "--max-seconds=2.5"},
         [](const Options& o) { return o.headless && o.maxMicros == 2500000; },
         "--max-seconds=2.5"},
        {{"--headless", "--script=s.txt", "--clock=08:15:00.00"},
         [](const Options& o) { return o.scriptPath == "s.txt" && o.startCentiseconds == 2970000; },
         "--clock="},
        {{"--headless", "--script", "s", "--clock", "12:00:00.5"},
         [](const Options& o) { return o.startCentiseconds == 4320050; },
         "one digit after the point is tenths"},
        {{"--headless", "--script", "s", "--clock", "12:00:00.05"},
         [](const Options& o) { return o.startCentiseconds == 4320005; },
         "two digits are hundredths"},
        {{"--headless", "--script", "s", "--clock", "9:05"},
         [](const Options& o) { return o.startCentiseconds == 3270000; },
         "H:MM"},
        {{"--headless", "--script", "s", "--clock", "23:59:59.99"},
         [](const Options& o) { return o.startCentiseconds == 8639999; },
         "the last moment of the day"},
        {{"--trace", "--mute"},
         [](const Options& o) { return o.tracePath == "--mute" && !o.window.mute; },
         "a value is the next argument, whatever it looks like"},
        {{"--record=a.rec", "--demo", "a.rec"},
         [](const Options& o) { return o.recordPath == "a.rec" && o.demoPath == "a.rec"; },
         "--record and --demo"},
        {{"--", "-x.rec"},
         [](const Options& o) { return o.demoPath == "-x.rec" && o.watch && o.demoExit; },
         "a recording whose name starts with '-', after --"},
        {{"--headless", "--max-seconds", "1", "--", "--demo"},
         [](const Options& o) { return o.demoPath == "--demo" && o.watch && o.maxMicros == 1000000; },
         "after --, even an option's name is a file's"},
        {{"--headless", "--help"}, [](const Options& o) { return o.help; }, "--help goes before the other checks"},
        {{"-h"}, [](const Options& o) { return o.help; }, "-h"},
        {{"--version"}, [](const Options& o) { return o.version; }, "--version"},
    };
    for (const Case& c : cases) {
        // A refused command line throws UsageError. Catching it inside the loop turns it into a
        // failure of that one row, and the rows after it still run.
        try {
            // parseOptions is called directly, without starting the program, so the files named in
            // these cases need not exist.
            EXPECT_TRUE(c.holds(parseOptions(c.args))) << c.what;
        } catch (const UsageError& error) {
            ADD_FAILURE() << c.what << ": " << error.what();
        }
    }
}

TEST(Program, ABadScriptStopsTheRunBeforeItStarts) {
    ScratchFolder folder;
    // The mistake is on the second line, between two good ones, so the run has to find it before
    // acting on the first line, and the message has to carry the right line number.
    writeFile(folder / "s.txt", "at 1 tap Enter\nat 2 tap Enterr\nat 3 close\n");
    test::RunResult r = runProgram({"--headless", "--script", "s.txt"}, folder.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "s.txt:2: unknown key 'Enterr'")) << r.err;
    // The runs in this file that play a script to its end leave a score file, so its absence shows
    // that the valid first line was not played either.
    EXPECT_FALSE(std::filesystem::exists(folder / "hiscore.hi")) << "nothing ran";

    // A script that can't be read ends with the same status 2 as one with a mistake in it.
    r = runProgram({"--headless", "--script", "missing.txt"}, folder.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(contains(r.err, "missing.txt: cannot read the script")) << r.err;
}

TEST(Program, ARunawayScriptEndsAtMaxSecondsWithStatusThree) {
    ScratchFolder folder;
    // With no script there is nothing to close the window, so the time limit is the only thing
    // that ends this run. Status 3 tells that ending from a normal close, which gives 0.
    test::RunResult r = runProgram({"--headless", "--max-seconds", "30"}, folder.path());
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(contains(r.err, "--max-seconds")) << r.err;
    EXPECT_EQ(readFile(folder / "hiscore.hi").size(), 147u) << "the scores are saved all the same";
}

// A script without `close` ends its run a minute after its last action,
// with status 4 and a message, and saves the scores; --max-seconds, when
// given, is the end instead, and a script's `close` ends it as ever.
TEST(Program, AScriptWithoutCloseEndsAMinuteAfterItsLastActionWithStatusFour) {
    struct Case {
        std::string script;
        std::vector<std::string> options;
        int status;
        double lastSeconds;  // of the trace's last line: the run's end
    };
    // Compared with the whole of standard error, so a status 4 run may print this line and nothing
    // more.
    const std::string NO_CLOSE = "tumbrill: the script has no close: the run ended 60 s after its last action\n";
    // The minute counts from the latest action by time, not by place in the file: with actions at
    // 20 and then 2 the run ends at 80, not 62. An empty script counts from zero and ends at 60. A
    // limit of 90 replaces the minute rather than competing with it, or the fourth case would end
    // at 60.5 with status 4.
    const Case cases[] = {
        {"at 0.5 down Down\n", {}, 4, 60.5},
        {"at 20 down Down\n# a comment\nat 2 up Down\n", {}, 4, 80},
        {"", {}, 4, 60},
        {"at 0.5 down Down\n", {"--max-seconds", "90"}, 3, 90},
        {"at 0.5 down Down\nat 30 close\n", {}, 0, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A new folder for each case keeps a score file or trace of an earlier case from
        // satisfying the checks below.
        ScratchFolder folder;
        writeFile(folder / "s.txt", c.script);
        std::vector<std::string> args = {"--headless", "--script", "s.txt", "--clock", "00:00:00.00", "--trace", "t"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        test::RunResult r = runProgram(args, folder.path());
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 4) {
            EXPECT_EQ(r.err, NO_CLOSE);
        }
        // When the run ended in another way, the message about the missing close must not show up,
        // even if the script really has none, as in the case with --max-seconds.
        if (c.status != 4) {
            EXPECT_FALSE(contains(r.err, "close")) << r.err;
        }
        std::string trace = readFile(folder / "t");
        // The trace ends in a newline, so the search starts one character before it and finds the
        // newline that ends the line before the last. If the trace has a single line, rfind gives
        // npos, and adding 1 wraps it to 0, which takes the whole text.
        std::string last = trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
        // The 8 skips the key with its quotes, colon and space. stoi stops at the first character
        // that isn't a digit, so the rest of the line does no harm.
        int step = std::stoi(last.substr(last.find("\"step\": ") + 8));
        // Dividing seconds by CLOCK_STEP gives a count of steps that need not be whole, so the
        // recorded step may be off by up to one and a half.
        EXPECT_NEAR(step, c.lastSeconds / test::CLOCK_STEP, 1.5) << last;
        EXPECT_EQ(readFile(folder / "hiscore.hi").size(), 147u) << "the scores are saved";
    }
}

TEST(Program, NoDisplayNamesTheHeadlessOption) {
    ScratchFolder folder;
    // The value is copied into a string because the pointer from getenv may not outlive the
    // unsetenv below. An unset variable and an empty one are both held as "".
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Naming the driver keeps SDL from falling back to another one that could work without a
    // display. With DISPLAY gone, X11 has nothing to connect to.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    test::RunResult r = runProgram({}, folder.path());
    unsetenv("SDL_VIDEODRIVER");
    // The environment belongs to the whole test process, so DISPLAY is put back for the tests that
    // run after this one.
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    // Failing to open a display has its own status, 1, apart from the 2 of a refused command line.
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "--headless")) << r.err;
}

// A scripted run from the title screen: a screenshot, a state dump, the
// trace, and the window closed, which saves the scores.
TEST(Program, AScriptedRunTakesScreenshotsAndStateAndClosesCleanly) {
    ScratchFolder folder;
    // The first pair of files is taken before Enter is tapped and the second pair two and a half
    // seconds after it, so they show the title screen and a running game.
    writeFile(folder / "s.txt",
              "at 1.0 screenshot title.png\n"
              "at 1.0 state title.json\n"
              "at 1.5 tap Enter\n"
              "at 4.0 state game.json\n"
              "at 4.0 screenshot game.png\n"
              "at 4.5 close\n");
    test::RunResult r =
        runProgram({"--headless", "--script", "s.txt", "--clock", "08:15:00.00", "--trace", "t.jsonl"}, folder.path());
    // An assertion that ends the test, since everything below reads files that only a completed
    // run has written.
    ASSERT_EQ(r.status, 0) << r.err;

    test::PngPicture title = test::readPng(folder / "title.png");
    // The picture has one pixel for each screen pixel. The size is asserted before any pixel is
    // read, so the coordinates below are known to lie inside it.
    ASSERT_EQ(title.width, 320);
    ASSERT_EQ(title.height, 200);
    EXPECT_EQ(title.at(0, 0), 32) << "the strip across the top";
    EXPECT_EQ(title.at(50, 50), 176) << "the title area";
    EXPECT_EQ(title.at(160, 190), 32) << "the menu panel";
    // Pixels are read as palette indexes, so the colours behind two of those seen above are
    // checked separately, as 8-bit red, green and blue.
    EXPECT_EQ(title.palette[32], (std::array<uint8_t, 3>{0, 0, 255}));
    EXPECT_EQ(title.palette[176], (std::array<uint8_t, 3>{0, 0, 65}));

    test::PngPicture game = test::readPng(folder / "game.png");
    // The same corner was 32 on the title screen, so this pixel alone tells the two pictures
    // apart.
    EXPECT_EQ(game.at(0, 0), 30) << "the well frame";
    EXPECT_EQ(game.at(0, 50), 0) << "the title block";

    // The dump is searched as text, so the spacing after the colons and inside the lists matters
    // as well as the values. The folder began without a score file, hence a high score entry of
    // nothing but zeros.
    std::string state = readFile(folder / "game.json");
    for (const char* field : {"\"score\": 0", "\"dropDelay\": 15", "\"level\": 0", "\"startLevel\": 0", "\"board\": [",
                              "\"highScores\": [", "{\"name\": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0], \"score\": 0}"})
        EXPECT_TRUE(contains(state, field)) << field;
    // This dump was taken at 1.0, before the script's only key press at 1.5.
    EXPECT_TRUE(contains(readFile(folder / "title.json"), "\"lastScanCode\": 0"));

    std::vector<test::TraceEvent> trace = test::parseTrace(readFile(folder / "t.jsonl"));
    std::vector<std::string> screens;
    for (const test::TraceEvent& e : trace)
        if (e.event == "screen") screens.push_back(e.name);
    // The whole list is compared, so a screen entered twice, out of order or while closing would
    // fail.
    EXPECT_EQ(screens, (std::vector<std::string>{"menu", "game"}));
    EXPECT_EQ(readFile(folder / "hiscore.hi").size(), 147u);
}

// Ten copies of a run of two games: 20 games, 1,610 ticks, some 95 s of
// replay, more than the minute a script without close is given.
std::string longRecording() {
    // Read from the source tree through a path set at build time, because the program's working
    // folder is a scratch one.
    std::string games = readFile(std::filesystem::path(TUMBRILL_SOURCE_DIR) / "tests/runs/game/games.rec");
    std::string text;
    for (int i = 0; i < 10; ++i) text += games;
    return text;
}

// Counts the ticks that come while the latest screen event is "demo". Any other screen stops the
// count until the demo screen returns, and ticks before the first screen event are left out.
long replayedTicks(const std::string& traceText) {
    long ticks = 0;
    bool inDemo = false;
    for (const test::TraceEvent& e : test::parseTrace(traceText)) {
        if (e.event == "screen") inDemo = e.name == "demo";
        // The condition is a bool, so it adds 1 for a tick in the demo and 0 for anything else.
        ticks += inDemo && e.event == "tick";
    }
    return ticks;
}

// A headless run without a script has no last action for the minute of a
// script without close to count from: it replays every game of the file
// and ends after the last, with status 0 and nothing said.
TEST(Program, AHeadlessReplayWithoutAScriptPlaysEveryGameAndEndsWithStatusZero) {
    // Three ways to have a replay end by itself: asking for it with --demo-exit, giving the
    // recording as a bare argument, and filming it, which needs no --demo-exit.
    const std::vector<std::vector<std::string>> runs = {
        {"--headless", "--demo", "long.rec", "--demo-exit"},
        {"--headless", "long.tumbrill-rec"},
        {"--headless", "--demo", "long.rec", "--video", "v.gif", "--video-scale", "1"},
    };
    const std::string recording = longRecording();
    // Taken by value because the trace option is appended to it below. The label is made before
    // that, so it ends with the case's own last argument.
    for (std::vector<std::string> args : runs) {
        SCOPED_TRACE(args[1] + " ... " + args.back());
        ScratchFolder folder;
        writeFile(folder / "long.rec", recording);
        writeFile(folder / "long.tumbrill-rec", recording);
        args.insert(args.end(), {"--trace", "t.jsonl"});
        test::RunResult r = runProgram(args, folder.path());
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // Status 0 and silence would also fit a replay cut short. The tick count rules that out:
        // each of the ten copies gives 161 ticks, so a run stopped at 60 s would fall below 1,610.
        EXPECT_EQ(replayedTicks(readFile(folder / "t.jsonl")), 1610);
    }
}

// A run that only replays or films a recording neither makes a score file
// nor writes one that is there (not even a longer file that an Exit would
// shorten to its table); a scripted run with the same recording saves at its
// close as every scripted run does.
TEST(Program, ARunThatOnlyReplaysLeavesTheScoreFileAsItIs) {
    struct Case {
        std::vector<std::string> args;
        bool saves;
    };
    // Only the case with a script is expected to save. The one with --max-seconds shows that being
    // stopped by the limit, with status 3, does not cause a save either when the run just replays.
    const Case cases[] = {
        {{"--headless", "--demo", "games.rec", "--demo-exit"}, false},
        {{"--headless", "games.tumbrill-rec"}, false},
        {{"--headless", "--demo", "games.rec", "--video", "v.gif", "--video-scale", "1"}, false},
        {{"--headless", "--demo", "games.rec", "--max-seconds", "20"}, false},
        {{"--headless", "--demo", "games.rec", "--demo-exit", "--script", "s.txt"}, true},
    };
    const std::string games = readFile(std::filesystem::path(TUMBRILL_SOURCE_DIR) / "tests/runs/game/games.rec");
    // A table with one entry. The extra "-after-" written behind it below makes any rewriting
    // visible, since a saved file holds the table alone.
    const std::string table = test::scoreFileBytes(test::scoreEntry("ANNA", 900));
    for (const Case& c : cases) {
        for (bool present : {false, true}) {
            SCOPED_TRACE(c.args[1] + " ... " + c.args.back() + (present ? ", a score file there" : ", no score file"));
            ScratchFolder folder;
            writeFile(folder / "games.rec", games);
            writeFile(folder / "games.tumbrill-rec", games);
            writeFile(folder / "s.txt", "at 30 close\n");
            if (present) writeFile(folder / "hiscore.hi", table + "-after-");
            test::RunResult r = runProgram(c.args, folder.path());
            // The last argument "20" picks out the --max-seconds case, the only one that ends on
            // its limit.
            EXPECT_EQ(r.status, c.args.back() == "20" ? 3 : 0) << r.err;
            // A saving run keeps the entry and drops the trailing bytes, or writes an empty table
            // where there was no file. A run that only replays must leave an existing file byte
            // for byte and must not create one.
            if (c.saves) EXPECT_EQ(readFile(folder / "hiscore.hi"), present ? table : test::scoreFileBytes(""));
            else if (present) EXPECT_EQ(readFile(folder / "hiscore.hi"), table + "-after-");
            else EXPECT_FALSE(std::filesystem::exists(folder / "hiscore.hi"));
        }
    }
}

}  // namespace
}  // namespace tumbrill
