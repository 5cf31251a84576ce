// SPDX-License-Identifier: MIT
// The tables of the settings file that bind keys and buttons to commands:
// what they bind, and what they do with names SDL does not know and with a
// key bound to two commands.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

// These tests check which commands the settings tables give to a key or button in each set of
// controls. A test builds a Bindings, which starts with the defaults, may lay tables over it with
// apply, and then looks codes up with forKey or forButton. What apply returns is its list of
// problems, empty when the table was taken. The lookups are compared as lists of command names in
// the order found, so a changed order fails a test as much as a missing command.
std::vector<std::string> commandsOf(const std::vector<const GameKey*>& commands) {
    std::vector<std::string> names;
    for (const GameKey* k : commands) names.emplace_back(k->name);
    return names;
}

using Names = std::vector<std::string>;

TEST(Bindings, TheDefaultsAreTheGamesKeysAndTheGamepadOfTheDay) {
    Bindings b;
    EXPECT_EQ(commandsOf(b.forKey(SDLK_LEFT, Controls::Play)), Names{"left"});
    EXPECT_EQ(commandsOf(b.forKey(SDLK_UP, Controls::Play)), Names{"rotate"});
    EXPECT_EQ(commandsOf(b.forKey(SDLK_UP, Controls::Menu)), Names{"up"});
    EXPECT_EQ(commandsOf(b.forKey(SDLK_RETURN, Controls::Menu)), Names{"select"});
    EXPECT_EQ(commandsOf(b.forKey(SDLK_p, Controls::Play)), Names{"pause"});
    EXPECT_TRUE(b.forKey(SDLK_p, Controls::Menu).empty());

    // A button may carry an answer and a move at once in play, the answer first. The parentheses
    // keep the comma between the braces from splitting the macro's argument.
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_A, Controls::Play)), (Names{"yes", "rotate"}));
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_A, Controls::Menu)), Names{"select"});
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_A, Controls::NameEntry)), Names{"enter"});
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_A, Controls::YesNo)), Names{"yes"});
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_B, Controls::Play)), (Names{"no", "drop"}));
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_START, Controls::Play)), Names{"pause"});
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_START, Controls::NameEntry)), Names{"enter"});
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_BACK, Controls::Play)), Names{"quit"});
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_DPAD_UP, Controls::Menu)), Names{"up"});
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, Controls::Play)), Names{"drop"});
    EXPECT_TRUE(b.forButton(SDL_CONTROLLER_BUTTON_X, Controls::Play).empty());
}

// The bindings the example settings file shows as its defaults (its
// commented-out [keys] and [gamepad] lines, in SDL's names), by table.
std::map<std::string, std::vector<BindingEntry>> exampleFileDefaults() {
    std::istringstream lines(test::readFile(TUMBRILL_SOURCE_DIR "/desktop/tumbrill.toml"));
    std::map<std::string, std::vector<BindingEntry>> tables;
    std::string table;
    // The third pattern contains a parenthesis followed by a quote, which would end a plain raw
    // string, hence the x delimiters.
    const std::regex header(R"(^\[(\w+)\]$)"), binding(R"(^# (\w+) = \[(.*)\]$)"), name(R"x("([^"]*)")x");
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        // The table's name is copied here, before the next match overwrites m.
        if (std::regex_match(line, m, header)) table = m[1];
        if (!std::regex_match(line, m, binding) || (table != "keys" && table != "gamepad")) continue;
        // The line number 1 serves for all entries: the test using them expects no problems and so
        // never looks at it.
        BindingEntry entry{m[1], {}, 1};
        // The iterator below points into this string and does not own it, so the text needs a
        // variable that outlives the loop.
        std::string names = m[2];
        for (std::sregex_iterator n(names.begin(), names.end(), name), end; n != end; ++n)
            entry.names.push_back((*n)[1]);
        tables[table].push_back(entry);
    }
    return tables;
}

// The defaults know their codes without asking SDL. Bound by SDL's names
// as the example settings file gives them, they bind the same commands in
// every set of controls, and the file names every default.
TEST(Bindings, TheDefaultsBindWhatSdlNamesThem) {
    auto tables = exampleFileDefaults();
    // A table missing from the file comes out empty here and shows up in the counts below. Adding
    // the second table leaves this reference valid, as std::map does not move its elements.
    const std::vector<BindingEntry>& keys = tables["keys"];
    const std::vector<BindingEntry>& buttons = tables["gamepad"];
    // The loops further down walk only the names in the file, so a default left out of it would go
    // unnoticed there. Comparing the totals catches that.
    size_t defaultKeys = 0, defaultButtons = 0;
    for (const DefaultBinding& d : defaultBindings()) {
        defaultKeys += d.keys.size();
        defaultButtons += d.buttons.size();
    }
    size_t fileKeys = 0, fileButtons = 0;
    for (const BindingEntry& e : keys) fileKeys += e.names.size();
    for (const BindingEntry& e : buttons) fileButtons += e.names.size();
    EXPECT_EQ(fileKeys, defaultKeys) << "the example file names every default key once";
    EXPECT_EQ(fileButtons, defaultButtons) << "the example file names every default button once";

    Bindings defaults;
    Bindings named;
    // These have to stop the test: a refused binding leaves the default in place, and the
    // comparison below would then compare defaults with defaults.
    ASSERT_TRUE(named.apply(Device::Keyboard, keys).empty());
    ASSERT_TRUE(named.apply(Device::Gamepad, buttons).empty());
    for (Controls controls :
         {Controls::Menu, Controls::Play, Controls::Demo, Controls::NameEntry, Controls::YesNo, Controls::AnyKey}) {
        for (const BindingEntry& entry : keys) {
            for (const std::string& name : entry.names) {
                SDL_Keycode code = SDL_GetKeyFromName(name.c_str());
                EXPECT_EQ(commandsOf(defaults.forKey(code, controls)), commandsOf(named.forKey(code, controls)))
                    << name;
            }
        }
        for (const BindingEntry& entry : buttons) {
            for (const std::string& name : entry.names) {
                int button = SDL_GameControllerGetButtonFromString(name.c_str());
                ASSERT_NE(button, SDL_CONTROLLER_BUTTON_INVALID) << name;
                EXPECT_EQ(commandsOf(defaults.forButton(button, controls)),
                          commandsOf(named.forButton(button, controls)))
                    << name;
            }
        }
    }
}

TEST(Bindings, ATableReplacesTheDefaultsOfTheCommandsItNames) {
    Bindings b;
    // Left is named again beside A because the list replaces the old keys and does not add to
    // them.
    auto problems = b.apply(Device::Keyboard, {{"left", {"Left", "A"}, 3}, {"drop", {"S", "Keypad 2"}, 4}});
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(commandsOf(b.forKey(SDLK_a, Controls::Play)), Names{"left"});
    EXPECT_EQ(commandsOf(b.forKey(SDLK_LEFT, Controls::Menu)), Names{"left"});
    EXPECT_EQ(commandsOf(b.forKey(SDLK_KP_2, Controls::Play)), Names{"drop"});
    EXPECT_TRUE(b.forKey(SDLK_DOWN, Controls::Play).empty());  // drop's default is gone
    // The same arrow is a separate command in the menu, which the table did not name, so it keeps
    // its key.
    EXPECT_EQ(commandsOf(b.forKey(SDLK_DOWN, Controls::Menu)), Names{"down"});

    problems = b.apply(Device::Gamepad, {{"pause", {"x", "start"}, 7}});
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_X, Controls::Play)), Names{"pause"});
}

struct ProblemCase {
    const char* what;
    Device device;
    std::vector<BindingEntry> table;
    int line;
    const char* message;  // a part of it
    // Zero in the gamepad rows means no key is looked up, and their commands are then not
    // compared.
    SDL_Keycode probe;    // a key whose binding shows what was kept
    Controls controls;
    Names commands;
};

// One wrong name drops its command's whole list, so left does not get A alone when Lefty is
// unknown. A clash drops the whole table, even the entry that came first. Defaults count in a
// clash too: select on Left meets left's own default in the menu, and Return stays select.
const ProblemCase PROBLEMS[] = {
    {"a key name SDL does not know",
     Device::Keyboard,
     {{"left", {"A", "Lefty"}, 5}},
     5,
     "'Lefty' is no key name SDL knows; left keeps its default",
     SDLK_LEFT,
     Controls::Play,
     {"left"}},
    {"an unknown command",
     Device::Keyboard,
     {{"hop", {"A"}, 2}},
     2,
     "unknown command 'hop'",
     SDLK_a,
     Controls::Play,
     {}},
    {"one key for two commands of play",
     Device::Keyboard,
     {{"left", {"A"}, 2}, {"rotate", {"A"}, 3}},
     3,
     "'A' is bound to both left and rotate; the whole [keys] table is ignored",
     SDLK_a,
     Controls::Play,
     {}},
    {"a new key clashing with a default",
     Device::Keyboard,
     {{"select", {"Left"}, 6}},
     6,
     "'Left' is bound to both left and select",
     SDLK_RETURN,
     Controls::Menu,
     {"select"}},
    {"one key for yes and no",
     Device::Gamepad,
     {{"yes", {"x"}, 4}, {"no", {"x"}, 9}},
     9,
     "'x' is bound to both yes and no; the whole [gamepad] table is ignored",
     0,
     Controls::Play,
     {}},
    {"a button name SDL does not know",
     Device::Gamepad,
     {{"pause", {"select"}, 8}},
     8,
     "'select' is no button name SDL knows; pause keeps its default",
     0,
     Controls::Play,
     {}},
};

TEST(Bindings, ProblemsAreReportedByLineAndLoseNothing) {
    for (const ProblemCase& c : PROBLEMS) {
        SCOPED_TRACE(c.what);
        Bindings b;
        auto problems = b.apply(c.device, c.table);
        // Two entries in a clash give one problem, not one each. Stopping here also keeps
        // problems[0] below from reading an empty list.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, c.line);
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
        if (c.probe) {
            EXPECT_EQ(commandsOf(b.forKey(c.probe, c.controls)), c.commands);
        }
        // What the table would have bound elsewhere stays as it was, too.
        EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_START, Controls::Play)), Names{"pause"});
        // This holds in the row that moves left to A as well, since its clash with rotate discards
        // the move.
        EXPECT_EQ(commandsOf(b.forKey(SDLK_LEFT, Controls::Play)), Names{"left"});
    }
}

// Commands of different screens may share a key: rotate and up are the Up
// arrow in their own screens, and an answer may share a button with a
// command of play.
TEST(Bindings, CommandsOfDifferentScreensShareKeys) {
    Bindings b;
    EXPECT_TRUE(b.apply(Device::Keyboard, {{"rotate", {"Space"}, 1}, {"up", {"Space"}, 2}}).empty());
    EXPECT_EQ(commandsOf(b.forKey(SDLK_SPACE, Controls::Play)), Names{"rotate"});
    EXPECT_EQ(commandsOf(b.forKey(SDLK_SPACE, Controls::Menu)), Names{"up"});
    // In play, no and drop may share y because one is an answer and the other a move, while yes
    // and no on one button are refused. The lookup below leaves out enter, which belongs to
    // another screen.
    EXPECT_TRUE(b.apply(Device::Gamepad, {{"no", {"y"}, 1}, {"drop", {"y"}, 2}, {"enter", {"y"}, 3}}).empty());
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_Y, Controls::Play)), (Names{"no", "drop"}));
}

}  // namespace
}  // namespace tumbrill
