// SPDX-License-Identifier: MIT
// Which keys, by the labels they carry in the current layout, and which
// gamepad buttons give the game's commands. The defaults are the game's own
// keys; the settings file may bind others.
//
// No SDL types here: the settings file's reader fills these in too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/game_keys.h"

namespace tumbrill {

enum class Device { Keyboard, Gamepad };

// One line of a [keys] or [gamepad] table: a command and the names bound
// to it, as SDL names keys ("Left", "A", "Return") and buttons ("a", "dpup").
struct BindingEntry {
    std::string command;
    std::vector<std::string> names;
    int line = 0;
};

struct BindingProblem {
    int line;
    std::string message;
};

// What the defaults bind, for help texts and the documentation.
struct DefaultBinding {
    std::string_view command;
    std::vector<std::string_view> keys;
    std::vector<std::string_view> buttons;
};
const std::vector<DefaultBinding>& defaultBindings();
// The first key a command has by default, as SDL names it; "" for none.
std::string defaultKeyName(std::string_view command);

class Bindings {
public:
    Bindings();

    // Binds the names of each entry to its command in place of the
    // command's defaults. An unknown command or name is a problem, and that
    // command keeps what it had; a key or button bound to two commands
    // that would clash is a problem too, and the whole table is ignored.
    std::vector<BindingProblem> apply(Device device, const std::vector<BindingEntry>& table);

    // The commands that a key (the keycode of its label) or a button gives
    // where the controls are `controls`, in the order of gameKeys().
    std::vector<const GameKey*> forKey(int32_t keycode, Controls controls) const;
    std::vector<const GameKey*> forButton(int button, Controls controls) const;

private:
    struct Binding {
        int code;  // SDL_Keycode, or SDL_GameControllerButton + 1
        const GameKey* command;
    };
    std::vector<Binding>& of(Device device) { return device == Device::Keyboard ? keys_ : buttons_; }
    static std::vector<const GameKey*> lookUp(const std::vector<Binding>& bindings, int code, Controls controls);

    std::vector<Binding> keys_;
    std::vector<Binding> buttons_;
};

}  // namespace tumbrill
