// SPDX-License-Identifier: MIT
// The settings file: what is read from it, the message for each kind of bad
// file or value, and the remembered window written back without losing what
// the player wrote.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

#include "cli/settings.h"
#include "files/careful_file.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::readFile;
using test::ScratchFolder;
using test::writeFile;

// What kept the window from being remembered; empty when it was.
std::string rememberProblem(const std::string& path, const RememberedWindow& window) {
    try {
        rememberWindow(path, window);
    } catch (const FileError& problem) {
        return problem.what();
    }
    return {};
}

std::string joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& line : lines) all += line + "\n";
    return all;
}

TEST(Settings, EveryKeyIsRead) {
    ScratchFolder folder;
    writeFile(folder / "t.toml",
              "# mine\n[window]\nscale = 2\nfullscreen = true\nsquare_pixels = true\nwidth = 900\nheight = 700\n"
              "fullscreen_scaling = \"integer\"\nscreenshot = \"4:3\"\n"
              "[sound]\nmute = true\nvolume = 35\n");
    SettingsFile file = loadSettings((folder / "t.toml").string());
    EXPECT_TRUE(file.problems.empty()) << joined(file.problems);
    EXPECT_TRUE(file.editable);
    const Settings& s = file.settings;
    EXPECT_EQ(s.window.scale, 2);
    EXPECT_EQ(s.window.fullscreen, true);
    EXPECT_EQ(s.window.squarePixels, true);
    EXPECT_EQ(s.window.width, 900);
    EXPECT_EQ(s.window.height, 700);
    EXPECT_EQ(s.window.integerScaling, true);
    EXPECT_EQ(s.window.screenshot4x3, true);
    EXPECT_EQ(s.sound.mute, true);
    EXPECT_EQ(s.sound.volume, 35);
}

TEST(Settings, AMissingFileIsAllDefaultsAndMayBeMade) {
    ScratchFolder folder;
    SettingsFile file = loadSettings((folder / "none" / "t.toml").string());
    EXPECT_TRUE(file.problems.empty());
    EXPECT_TRUE(file.editable);
    EXPECT_FALSE(file.settings.window.scale);
    EXPECT_FALSE(file.settings.sound.volume);
}

// Each bad value is reported with the file, its line and the key, and only
// that value falls back to its default: the good ones around it are taken.
TEST(Settings, EachBadValueIsNamedAndTheRestIsRead) {
    struct Case {
        std::string line;
        std::string message;
    };
    const Case cases[] = {
        {"scale = 0", "window.scale: wants a whole number from 1 to 16, not 0; using the default"},
        {"scale = 17", "window.scale: wants a whole number from 1 to 16, not 17"},
        {"scale = 2.5", "window.scale: wants a whole number from 1 to 16, not a fraction"},
        {"scale = \"3\"", "window.scale: wants a whole number from 1 to 16, not a string"},
        {"fullscreen = 1", "window.fullscreen: wants true or false, not 1"},
        {"fullscreen = \"yes\"", "window.fullscreen: wants true or false, not a string"},
        {"width = 100", "window.width: wants a whole number from 320 to 16384, not 100"},
        {"height = [1]", "window.height: wants a whole number from 200 to 16384, not a list"},
        {"scal = 3", "window.scal: unknown key; ignored"},
        {"fullscreen_scaling = \"whole\"", "window.fullscreen_scaling: wants \"fit\" or \"integer\", not \"whole\""},
        {"fullscreen_scaling = 2", "window.fullscreen_scaling: wants \"fit\" or \"integer\", not 2"},
        {"screenshot = \"4x3\"", "window.screenshot: wants \"native\" or \"4:3\", not \"4x3\"; using the default"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::string path = (folder / "t.toml").string();
        writeFile(path, "[sound]\nvolume = 40\n\n[window]\n" + c.line + "\nsquare_pixels = true\n");
        SettingsFile file = loadSettings(path);
        ASSERT_EQ(file.problems.size(), 1u) << c.line << "\n" << joined(file.problems);
        EXPECT_EQ(file.problems[0].rfind(path + ":5: ", 0), 0u) << file.problems[0];
        EXPECT_NE(file.problems[0].find(c.message), std::string::npos) << file.problems[0];
        EXPECT_EQ(file.settings.sound.volume, 40) << c.line;
        EXPECT_EQ(file.settings.window.squarePixels, true) << c.line;
        EXPECT_FALSE(file.settings.window.scale) << c.line;
        EXPECT_FALSE(file.settings.window.fullscreen) << c.line;
        EXPECT_TRUE(file.editable);
    }
}

std::vector<std::string> commandsOf(const std::vector<const GameKey*>& commands) {
    std::vector<std::string> names;
    for (const GameKey* k : commands) names.emplace_back(k->name);
    return names;
}

using Names = std::vector<std::string>;

TEST(Settings, ControlsKeysAndGamepadAreRead) {
    ScratchFolder folder;
    writeFile(folder / "t.toml",
              "[window]\npause_on_focus_loss = false\n[controls]\nresponsive = true\n"
              "[keys]\nleft = [\"Left\", \"A\"]\nrotate = [\"W\"]\nselect = [\"Return\", \"Space\"]\n"
              "[gamepad]\npause = [\"x\"]\n");
    SettingsFile file = loadSettings((folder / "t.toml").string());
    EXPECT_TRUE(file.problems.empty()) << joined(file.problems);
    const Settings& s = file.settings;
    EXPECT_EQ(s.window.pauseOnFocusLoss, false);
    EXPECT_EQ(s.controls.responsive, true);
    EXPECT_EQ(commandsOf(s.bindings.forKey(SDLK_a, Controls::Play)), Names{"left"});
    EXPECT_EQ(commandsOf(s.bindings.forKey(SDLK_w, Controls::Play)), Names{"rotate"});
    EXPECT_TRUE(s.bindings.forKey(SDLK_UP, Controls::Play).empty());
    EXPECT_EQ(commandsOf(s.bindings.forKey(SDLK_UP, Controls::Menu)), Names{"up"});
    EXPECT_EQ(commandsOf(s.bindings.forKey(SDLK_SPACE, Controls::Menu)), Names{"select"});
    EXPECT_EQ(commandsOf(s.bindings.forButton(SDL_CONTROLLER_BUTTON_X, Controls::Play)), Names{"pause"});
    EXPECT_TRUE(s.bindings.forButton(SDL_CONTROLLER_BUTTON_START, Controls::Play).empty());
}

// A list of key names for a binding: A, B, C, ... over and over.
std::string names(size_t count) {
    std::string list;
    for (size_t i = 0; i < count; ++i) list += std::string(i ? ", " : "") + "\"" + char('A' + i % 26) + "\"";
    return list;
}

// The same name over and over, as a list.
std::string sameName(size_t count) {
    std::string list = "\"A\"";
    for (size_t i = 1; i < count; ++i) list += ", \"A\"";
    return list;
}

TEST(Settings, ACommandTakesUpToSixteenNames) {
    ScratchFolder folder;
    writeFile(folder / "t.toml", "[keys]\nleft = [" + names(16) + "]\nquit = [\"Escape\"]\npause = [\"F1\"]\n");
    SettingsFile file = loadSettings((folder / "t.toml").string());
    EXPECT_TRUE(file.problems.empty()) << joined(file.problems);
    EXPECT_EQ(commandsOf(file.settings.bindings.forKey(SDLK_p, Controls::Play)), Names{"left"});
}

// A bad binding is reported with its line; what it would have changed stays
// as it was, and the other tables are read.
TEST(Settings, BadBindingsAreNamedByLine) {
    struct Case {
        std::string table;
        std::string message;
        SDL_Keycode probe;  // a key showing what [keys] binds afterwards
        Names commands;
    };
    const Case cases[] = {
        {"[keys]\nleft = [\"A\", \"NoSuchKey\"]",
         "keys: 'NoSuchKey' is no key name SDL knows; left keeps its default",
         SDLK_LEFT,
         {"left"}},
        {"[keys]\nleft = \"A\"", "keys.left: wants a list of names in quotes", SDLK_LEFT, {"left"}},
        {"[keys]\nleft = [\"A\", 3]", "keys.left: wants a list of names in quotes", SDLK_a, {}},
        {"[keys]\nleft = [\"A\"]\ndrop = [\"A\"]",
         "keys: 'A' is bound to both left and drop; the whole [keys] table is ignored",
         SDLK_a,
         {}},
        {"[keys]\njump = [\"A\"]", "keys: unknown command 'jump'", SDLK_a, {}},
        {"[gamepad]\npause = [\"trigger\"]", "gamepad: 'trigger' is no button name SDL knows", SDLK_LEFT, {"left"}},
        {"[keys]\nleft = [" + names(17) + "]",
         "keys.left: lists 17 names, more than the 16 a command may have; using the default",
         SDLK_LEFT,
         {"left"}},
        {"[keys]\nleft = [" + sameName(100000) + "]",
         "keys.left: lists 100000 names, more than the 16 a command may have; using the default",
         SDLK_LEFT,
         {"left"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ScratchFolder folder;
        std::string path = (folder / "t.toml").string();
        writeFile(path, "[sound]\nvolume = 40\n\n" + c.table + "\n[controls]\nresponsive = true\n");
        SettingsFile file = loadSettings(path);
        ASSERT_EQ(file.problems.size(), 1u) << joined(file.problems);
        int line = c.table.find("drop") != std::string::npos ? 6 : 5;
        EXPECT_EQ(file.problems[0].rfind(path + ":" + std::to_string(line) + ": ", 0), 0u) << file.problems[0];
        EXPECT_NE(file.problems[0].find(c.message), std::string::npos) << file.problems[0];
        EXPECT_EQ(commandsOf(file.settings.bindings.forKey(c.probe, Controls::Play)), c.commands);
        EXPECT_EQ(file.settings.sound.volume, 40);
        EXPECT_EQ(file.settings.controls.responsive, true);
    }
}

// Keys nested so deep that reading them would take the program down are
// refused before the file is read, with the line and the defaults; keys up
// to the bound, and dots and brackets in strings, comments and numbers, are
// read as ever.
TEST(Settings, KeysNestedTooDeepAreRefusedUnread) {
    auto dotted = [](size_t parts) {
        std::string key = "a";
        for (size_t i = 1; i < parts; ++i) key += ".a";
        return key;
    };
    const std::pair<std::string, int> refused[] = {
        {dotted(40000) + " = 1\n", 1},
        {"[sound]\nvolume = 40\n[" + dotted(40000) + "]\nb = 1\n", 3},
        {"[[" + dotted(40000) + "]]\n", 1},
        {"[" + dotted(40) + "]\n" + dotted(30) + " = 2\n", 2},
        {"x = {" + dotted(40) + " = {" + dotted(40) + " = 1}}\n", 1},
        {"x = [" + std::string(70, '[') + std::string(70, ']') + "]\n", 1},
        {dotted(65) + " = 1\n", 1},
        {"x = \"\"\"a \\\nb\"\"\"\n" + dotted(65) + " = 1\n", 3},  // a backslash ends a long line
    };
    for (const auto& [text, line] : refused) {
        SCOPED_TRACE(text.substr(0, 60));
        ScratchFolder folder;
        std::string path = (folder / "t.toml").string();
        writeFile(path, text);
        SettingsFile file = loadSettings(path);
        ASSERT_EQ(file.problems.size(), 1u) << joined(file.problems);
        EXPECT_EQ(file.problems[0],
                  path + ":" + std::to_string(line) + ": keys nested more than 64 deep; using the defaults");
        EXPECT_FALSE(file.settings.sound.volume);
        EXPECT_FALSE(file.editable);
    }
    const std::string read[] = {
        dotted(63) + " = 1\n",  // under [sound]: 64 deep
        "[" + dotted(32) + "]\n" + dotted(32) + " = 1\n",
        "x = \"" + dotted(200) + "[[{{\"\ny = '''\n" + dotted(200) + "\n'''\n# " + dotted(200) + "\nz = 1.5\n",
        "x = [1.5, 2.5, " + std::string(100, ' ') + "{ a.b = 1.25 }, \"]\", ']']\n",
        "[" + dotted(64) + "]\n# a",  // the file ends in a comment, with no line end
    };
    for (const std::string& text : read) {
        SCOPED_TRACE(text.substr(0, 60));
        ScratchFolder folder;
        std::string path = (folder / "t.toml").string();
        writeFile(path, "[sound]\nvolume = 40\n" + text);
        SettingsFile file = loadSettings(path);
        EXPECT_EQ(file.settings.sound.volume, 40) << joined(file.problems);
        EXPECT_EQ(joined(file.problems).find("nested"), std::string::npos) << joined(file.problems);
    }
}

// Every kind of nesting counts one level: a part of a dotted name or of a
// table header, an inline table's key, a list's item. Each kind, alone and
// mixed, is read at 64 deep and refused at 65, on the line it starts.
TEST(Settings, EveryKindOfNestingHoldsAtSixtyFourDeep) {
    auto repeated = [](const std::string& part, size_t times) {
        std::string all;
        for (size_t i = 0; i < times; ++i) all += part;
        return all;
    };
    auto dotted = [&](size_t parts) { return "a" + repeated(".a", parts - 1); };
    struct Kind {
        const char* name;
        std::function<std::string(size_t)> nestedDeep;  // a file whose deepest part or item is that deep
        int refusedOn;                                  // the line of that part or item
    };
    const Kind kinds[] = {
        {"dotted name", [&](size_t n) { return dotted(n) + " = 1\n"; }, 1},
        {"table header", [&](size_t n) { return "[" + dotted(n) + "]\n"; }, 1},
        {"table header after a table", [&](size_t n) { return "[t]\n[" + dotted(n) + "]\n"; }, 2},
        {"key under a header", [&](size_t n) { return "[" + dotted(n - 1) + "]\nb = 1\n"; }, 2},
        {"key under a list of tables", [&](size_t n) { return "[[" + dotted(n - 1) + "]]\nb = 1\n"; }, 2},
        {"inline tables",
         [&](size_t n) { return "a = " + repeated("{ a = ", n - 1) + "1" + repeated(" }", n - 1) + "\n"; }, 1},
        {"lists", [&](size_t n) { return "a = " + repeated("[", n - 1) + "1" + repeated("]", n - 1) + "\n"; }, 1},
        {"lists after an item",
         [&](size_t n) { return "a = " + repeated("[0, ", n - 1) + "1" + repeated("]", n - 1) + "\n"; }, 1},
        {"dotted keys after a key of an inline table",
         [&](size_t n) {  // a(.a) = { b = 1, a.a = { b = 1, a.a = ... 1 } }: each table adds two
             const size_t tables = (n - 1) / 2;
             return dotted(1 + (n - 1) % 2) + " = " + repeated("{ b = 1, a.a = ", tables) + "1" +
                    repeated(" }", tables) + "\n";
         },
         1},
        {"all mixed",
         [&](size_t n) {  // [t] a(.a) = [{ a = [{ ... = "1" }] }]: a list and its table's key add two
             const size_t pairs = (n - 2) / 2;
             return "[t]\n" + dotted(1 + (n - 2) % 2) + " = " + repeated("[{ a = ", pairs) + "\"1\"" +
                    repeated(" }]", pairs) + "\n";
         },
         2},
    };
    for (const Kind& kind : kinds) {
        for (size_t depth : {64, 65}) {
            SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(depth) + " deep");
            ScratchFolder folder;
            std::string path = (folder / "t.toml").string();
            writeFile(path, kind.nestedDeep(depth) + "[sound]\nvolume = 40\n");
            SettingsFile file = loadSettings(path);
            if (depth == 64) {
                EXPECT_EQ(file.settings.sound.volume, 40) << joined(file.problems);
                EXPECT_EQ(joined(file.problems).find("nested"), std::string::npos) << joined(file.problems);
            } else {
                ASSERT_EQ(file.problems.size(), 1u) << joined(file.problems);
                EXPECT_EQ(file.problems[0], path + ":" + std::to_string(kind.refusedOn) +
                                                ": keys nested more than 64 deep; using the defaults");
            }
        }
    }
}

// An escaped quote does not end a string: the brackets after it are text.
TEST(Settings, BracketsAfterAnEscapedQuoteAreNoNesting) {
    const std::string brackets = std::string(70, '[') + std::string(70, '{');
    const std::string read[] = {
        "x = \"\\\"" + brackets + "\"\n",
        "x = \"\\\\\\\"" + brackets + "\"\n",
        "x = \"\"\"\\\"\"\"" + brackets + "\n" + brackets + "\"\"\"\n",
        "x = '\\'\ny = \"\\\"" + brackets + "\"\n",
    };
    for (const std::string& text : read) {
        SCOPED_TRACE(text.substr(0, 20));
        ScratchFolder folder;
        std::string path = (folder / "t.toml").string();
        writeFile(path, "[sound]\nvolume = 40\n" + text);
        SettingsFile file = loadSettings(path);
        EXPECT_EQ(joined(file.problems).find("nested"), std::string::npos) << joined(file.problems);
        EXPECT_EQ(file.settings.sound.volume, 40);
    }
    // A file cut short just after the backslash of an escape: the look for
    // nesting stops at the file's end (the sanitizers' build checks that it
    // reads nothing past it), and the file is refused as it stands.
    ScratchFolder folder;
    std::string path = (folder / "t.toml").string();
    writeFile(path, "[sound]\nvolume = 40\nx = \"\\");
    SettingsFile file = loadSettings(path);
    ASSERT_EQ(file.problems.size(), 1u) << joined(file.problems);
    EXPECT_EQ(file.problems[0].find("nested"), std::string::npos) << file.problems[0];
    EXPECT_EQ(file.problems[0].rfind(path + ":3", 0), 0u) << file.problems[0];
}

// Tables are read in the order of their names, bindings after the rest: the
// problems still come in the order of their lines, as a player mends them.
TEST(Settings, ProblemsComeInLineOrder) {
    ScratchFolder folder;
    std::string path = (folder / "t.toml").string();
    writeFile(path,
              "[zoo]\nx = 1\n[window]\nscale = 0\n[sound]\nvolume = 200\n[keys]\njump = [\"A\"]\n"
              "[controls]\nresponsive = 3\n[gamepad]\npause = [\"trigger\"]\n[window2]\n");
    SettingsFile file = loadSettings(path);
    const int lines[] = {1, 4, 6, 8, 10, 12, 13};
    ASSERT_EQ(file.problems.size(), std::size(lines)) << joined(file.problems);
    for (size_t i = 0; i < std::size(lines); ++i)
        EXPECT_EQ(file.problems[i].rfind(path + ":" + std::to_string(lines[i]) + ": ", 0), 0u)
            << "problem " << i << " of\n"
            << joined(file.problems);
}

TEST(Settings, TheInstalledExampleIsReadWithoutAProblem) {
    SettingsFile file = loadSettings(std::string(TUMBRILL_SOURCE_DIR) + "/desktop/tumbrill.toml");
    EXPECT_TRUE(file.problems.empty()) << joined(file.problems);
    EXPECT_TRUE(file.editable);
}

TEST(Settings, VolumeRangeIsZeroToAHundred) {
    const std::pair<std::string, std::optional<int>> cases[] = {
        {"0", 0}, {"100", 100}, {"-1", std::nullopt}, {"101", std::nullopt}, {"true", std::nullopt}};
    for (const auto& [text, expected] : cases) {
        ScratchFolder folder;
        writeFile(folder / "t.toml", "[sound]\nvolume = " + text + "\n");
        SettingsFile file = loadSettings((folder / "t.toml").string());
        EXPECT_EQ(file.settings.sound.volume, expected) << text;
        EXPECT_EQ(file.problems.size(), expected ? 0u : 1u) << text;
    }
}

TEST(Settings, TablesThatAreNotTablesOrUnknown) {
    ScratchFolder folder;
    std::string path = (folder / "t.toml").string();
    writeFile(path, "window = 3\n[colours]\nred = 1\n[sound]\nmute = true\n");
    SettingsFile file = loadSettings(path);
    EXPECT_EQ(file.settings.sound.mute, true);
    std::string all = joined(file.problems);
    EXPECT_NE(all.find(path + ":1: window: wants a table ([window]), not 3; using the defaults"), std::string::npos)
        << all;
    EXPECT_NE(all.find(path + ":2: colours: unknown table; ignored"), std::string::npos) << all;
}

// A file that cannot be parsed gives its line and leaves every default; it
// is never written over, so the player's text stays for mending.
TEST(Settings, ADamagedFileIsReportedAndLeftAlone) {
    ScratchFolder folder;
    std::string path = (folder / "t.toml").string();
    std::string text = "[window]\nscale = 2\nfullscreen = \n";
    writeFile(path, text);
    SettingsFile file = loadSettings(path);
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].rfind(path + ":3: ", 0), 0u) << file.problems[0];
    EXPECT_NE(file.problems[0].find("using the defaults"), std::string::npos) << file.problems[0];
    EXPECT_FALSE(file.settings.window.scale);
    EXPECT_FALSE(file.editable);
    EXPECT_FALSE(rememberProblem(path, {true, 800, 600}).empty());
    EXPECT_EQ(readFile(path), text);
}

TEST(Settings, FilesThatAreNoFilesAreRefusedWithoutWaiting) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "folder.toml");
    ASSERT_EQ(mkfifo((folder / "fifo.toml").c_str(), 0600), 0);
    writeFile(folder / "locked.toml", "[window]\nscale = 2\n");
    chmod((folder / "locked.toml").c_str(), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"folder.toml", "is a folder, not a settings file; using the defaults"},
        {"fifo.toml", "is not a regular file; using the defaults"},
        {"locked.toml", "Permission denied; using the defaults"},
    };
    for (const auto& [name, message] : cases) {
        if (name == "locked.toml" && geteuid() == 0) continue;  // root reads it anyway
        std::string path = (folder / name).string();
        SettingsFile file = loadSettings(path);
        ASSERT_EQ(file.problems.size(), 1u) << name;
        EXPECT_EQ(file.problems[0], path + ": " + message);
        EXPECT_FALSE(file.editable) << name;
        EXPECT_FALSE(file.settings.window.scale) << name;
    }
}

// The remembered values go where they stand, or at the top of [window], or
// in a new [window]; the player's comments, order and other keys stay.
TEST(Settings, TheRememberedWindowKeepsEverythingElse) {
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"", "[window]\nfullscreen = true\nwidth = 1000\nheight = 750\n"},
        {"# my settings\n[sound]\nvolume = 20 # quiet\n",
         "# my settings\n[sound]\nvolume = 20 # quiet\n\n[window]\nfullscreen = true\nwidth = 1000\nheight = 750\n"},
        {"[window] # the window\nscale = 2\n\n[sound]\nmute = true\n",
         "[window] # the window\nfullscreen = true\nwidth = 1000\nheight = 750\nscale = 2\n\n[sound]\nmute = true\n"},
        {"[window]\nwidth   =  640 # was\nfullscreen=false\nheight = 480",
         "[window]\nwidth   =  1000 # was\nfullscreen=true\nheight = 750"},
        {"[window]\nheight = 480\n", "[window]\nfullscreen = true\nwidth = 1000\nheight = 750\n"},
        // [window] the last line, with no line end
        {"[sound]\nmute = true\n[window]",
         "[sound]\nmute = true\n[window]\nfullscreen = true\nwidth = 1000\nheight = 750\n"},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        std::string path = (folder / "t.toml").string();
        if (!c.before.empty()) writeFile(path, c.before);
        EXPECT_EQ(rememberProblem(path, {true, 1000, 750}), "") << c.before;
        EXPECT_EQ(readFile(path), c.after) << c.before;
        SettingsFile file = loadSettings(path);
        EXPECT_TRUE(file.problems.empty()) << joined(file.problems);
        EXPECT_EQ(file.settings.window.width, 1000);
    }
}

// Where the values cannot be put in without changing other settings (a
// dotted key outside [window]), the file stays as it is and the reason is told.
TEST(Settings, RememberingNeverChangesOtherSettings) {
    ScratchFolder folder;
    std::string path = (folder / "t.toml").string();
    std::string text = "window.scale = 2\n[sound]\nmute = true\n";
    writeFile(path, text);
    EXPECT_NE(rememberProblem(path, {false, 700, 500}), "");
    EXPECT_EQ(readFile(path), text);
}

// The new file replaces the old one whole, with the old one's permissions,
// through a symbolic link to the file it points at, and leaves no scratch
// file behind; a folder that does not exist yet is made.
TEST(Settings, TheFileIsReplacedWholeKeepingItsMode) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder / "real");
    std::string real = (folder / "real" / "t.toml").string();
    writeFile(real, "[window]\nwidth = 640\nheight = 480\nfullscreen = false\n");
    chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, folder / "link.toml");
    EXPECT_EQ(rememberProblem((folder / "link.toml").string(), {false, 960, 720}), "");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.toml"));
    EXPECT_EQ(readFile(real), "[window]\nwidth = 960\nheight = 720\nfullscreen = false\n");
    struct stat info {};
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "real"), {}), 1);

    std::string fresh = (folder / "new" / "tumbrill" / "t.toml").string();
    EXPECT_EQ(rememberProblem(fresh, {true, 960, 720}), "");
    EXPECT_EQ(loadSettings(fresh).settings.window.fullscreen, true);
}

// The rewrite keeps what the file is, as the score file's save does: a
// link not followed yet (its file not there) is written through to the
// file it names, a file nobody may write is left alone and told, a file of
// two names is rewritten where it stands.
TEST(Settings, TheRewriteKeepsWhatTheFileIs) {
    namespace fs = std::filesystem;
    const std::string before = "[window]\nscale = 2\n";
    const std::string after = "[window]\nfullscreen = true\nwidth = 960\nheight = 720\nscale = 2\n";
    struct Case {
        const char* what;
        bool dangling, readOnly, twoNames;
    };
    const Case cases[] = {
        {"a link to a file not made yet", true, false, false},
        {"a file nobody may write", false, true, false},
        {"a file with a second name", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        fs::create_directory(folder / "real");
        const fs::path real = folder / "real" / "t.toml";
        const fs::path path = folder / "t.toml";
        if (c.dangling) {
            fs::create_symlink(real, path);
        } else {
            writeFile(real, before);
            fs::create_hard_link(real, path);
            if (!c.twoNames) fs::remove(real);
        }
        if (c.readOnly) chmod(path.c_str(), 0444);
        struct stat old {};
        stat(path.c_str(), &old);

        std::string problem = rememberProblem(path.string(), {true, 960, 720});
        if (c.readOnly) {
            EXPECT_EQ(problem, path.string() + ": Permission denied");
            EXPECT_EQ(readFile(path), before);
            continue;
        }
        EXPECT_EQ(problem, "");
        EXPECT_EQ(readFile(real), c.dangling ? "[window]\nfullscreen = true\nwidth = 960\nheight = 720\n" : after);
        if (c.dangling) {
            EXPECT_TRUE(fs::is_symlink(path));
        }
        struct stat now {};
        stat(path.c_str(), &now);
        if (c.twoNames) {
            EXPECT_EQ(now.st_ino, old.st_ino) << "the two names were split";
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), {}), 1);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), {}), 2);
    }
}

// No file can be made in a folder that may not be written: the reason is
// told. A file there that the player may write is rewritten where it
// stands, as the score file is. As an unprivileged user, since root
// writes anywhere.
TEST(Settings, AFolderThatCannotBeWrittenIsAProblemNotALoss) {
    ScratchFolder folder;
    std::string path = (folder / "t.toml").string();
    auto remember = [&] { return rememberProblem(path, {true, 960, 720}); };
    chmod(folder.path().c_str(), 0500);
    std::string problem = test::asUnprivilegedUser(remember, {folder.path()});
    chmod(folder.path().c_str(), 0700);
    EXPECT_NE(problem.find(folder.path().string()), std::string::npos) << problem;
    EXPECT_FALSE(std::filesystem::exists(path));

    writeFile(path, "[window]\nscale = 2\n");
    chmod(folder.path().c_str(), 0500);
    problem = test::asUnprivilegedUser(remember, {path});
    chmod(folder.path().c_str(), 0700);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(readFile(path), "[window]\nfullscreen = true\nwidth = 960\nheight = 720\nscale = 2\n");
}

}  // namespace
}  // namespace tumbrill

namespace tumbrill {
namespace {

// Through the program: a bad settings file is told on stderr and the game
// starts all the same.
TEST(SettingsInTheProgram, ABadFileNeverStopsTheGame) {
    ScratchFolder folder;
    writeFile(folder / "t.toml", "[window]\nscale = 99\n");
    test::writeFile(folder / "hiscore.hi", std::string(147, '\0'));
    const std::pair<std::string, std::string> cases[] = {
        {"t.toml", "t.toml:2: window.scale: wants a whole number from 1 to 16, not 99; using the default"},
        {"missing.toml", "missing.toml: no such file; using the defaults"},
        {".", ".: is a folder, not a settings file; using the defaults"},
        {"deep.toml", "deep.toml:1: keys nested more than 64 deep; using the defaults"},
    };
    std::string deep = "a";
    for (int i = 1; i < 40000; ++i) deep += ".a";
    writeFile(folder / "deep.toml", deep + " = 1\n");
    for (const auto& [name, message] : cases) {
        test::RunResult r = test::runProgram({"--headless", "--config", name, "--max-seconds", "1"}, folder.path());
        EXPECT_EQ(r.status, 3) << name << ": " << r.err;
        EXPECT_NE(r.err.find("tumbrill: " + message + "\n"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tumbrill
