// SPDX-License-Identifier: MIT
// The tables of the settings file that bind keys and buttons to commands:
// what they bind, and what they do with names SDL does not know and with a
// key bound to two commands.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_bindings.h"

namespace tumbrill {
namespace {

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

// The defaults know their codes without asking SDL; they must be the codes
// SDL gives their names, as a table naming them all binds them.
TEST(Bindings, TheDefaultsBindWhatSdlNamesThem) {
    Bindings defaults;
    Bindings named;
    std::vector<BindingEntry> keys, buttons;
    for (const DefaultBinding& d : defaultBindings()) {
        BindingEntry key{std::string(d.command), {}, 1}, button{std::string(d.command), {}, 1};
        for (std::string_view name : d.keys) key.names.emplace_back(name);
        for (std::string_view name : d.buttons) button.names.emplace_back(name);
        if (!key.names.empty()) keys.push_back(key);
        if (!button.names.empty()) buttons.push_back(button);
    }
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
    auto problems = b.apply(Device::Keyboard, {{"left", {"Left", "A"}, 3}, {"drop", {"S", "Keypad 2"}, 4}});
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(commandsOf(b.forKey(SDLK_a, Controls::Play)), Names{"left"});
    EXPECT_EQ(commandsOf(b.forKey(SDLK_LEFT, Controls::Menu)), Names{"left"});
    EXPECT_EQ(commandsOf(b.forKey(SDLK_KP_2, Controls::Play)), Names{"drop"});
    EXPECT_TRUE(b.forKey(SDLK_DOWN, Controls::Play).empty());  // drop's default is gone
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
    SDL_Keycode probe;    // a key whose binding shows what was kept
    Controls controls;
    Names commands;
};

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
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].line, c.line);
        EXPECT_NE(problems[0].message.find(c.message), std::string::npos) << problems[0].message;
        if (c.probe) {
            EXPECT_EQ(commandsOf(b.forKey(c.probe, c.controls)), c.commands);
        }
        // What the table would have bound elsewhere stays as it was, too.
        EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_START, Controls::Play)), Names{"pause"});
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
    EXPECT_TRUE(b.apply(Device::Gamepad, {{"no", {"y"}, 1}, {"drop", {"y"}, 2}, {"enter", {"y"}, 3}}).empty());
    EXPECT_EQ(commandsOf(b.forButton(SDL_CONTROLLER_BUTTON_Y, Controls::Play)), (Names{"no", "drop"}));
}

}  // namespace
}  // namespace tumbrill
