// SPDX-License-Identifier: MIT
#include "platform/sdl/sdl_bindings.h"

#include <SDL.h>

#include <algorithm>

namespace tumbrill {
namespace {

// The D-pad (and the left stick, which gives the D-pad's buttons) are the
// arrows; A rotates, selects, answers Y and enters a name; B drops and
// answers N; Start pauses and enters a name; Back asks to quit.
const std::vector<DefaultBinding> DEFAULTS = {
    {"left", {"Left"}, {"dpleft"}},
    {"right", {"Right"}, {"dpright"}},
    {"rotate", {"Up"}, {"a", "dpup"}},
    {"drop", {"Down"}, {"b", "dpdown"}},
    {"pause", {"P"}, {"start"}},
    {"quit", {"Q"}, {"back"}},
    {"up", {"Up"}, {"dpup"}},
    {"down", {"Down"}, {"dpdown"}},
    {"select", {"Return"}, {"a"}},
    {"yes", {}, {"a"}},
    {"no", {}, {"b"}},
    {"enter", {}, {"start", "a"}},
};

const char* tableName(Device device) { return device == Device::Keyboard ? "[keys]" : "[gamepad]"; }

// Gives 0 for a name SDL does not know. SDL numbers its gamepad buttons from 0, so they are stored
// one higher; nameOf() and forButton() rely on the same shift.
int codeOf(Device device, const std::string& name) {
    if (device == Device::Keyboard) return SDL_GetKeyFromName(name.c_str());
    SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
    return button == SDL_CONTROLLER_BUTTON_INVALID ? 0 : button + 1;  // 0 stays "unknown"
}

std::string nameOf(Device device, int code) {
    if (device == Device::Keyboard) return SDL_GetKeyName(code);
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(code - 1));
    return name ? name : "?";
}

std::string commandList() {
    std::string list;
    for (const GameKey& k : gameKeys()) list += (list.empty() ? "" : " ") + std::string(k.name);
    return list;
}

// The command's place in gameKeys(), by pointer difference: `command` must point into that very
// table, not at a copy.
size_t order(const GameKey* command) { return static_cast<size_t>(command - gameKeys().data()); }

}  // namespace

const std::vector<DefaultBinding>& defaultBindings() { return DEFAULTS; }

// Each command named in DEFAULTS must exist in gameKeys(), because the pointer is stored here
// unchecked and lookUp() dereferences it.
Bindings::Bindings() {
    for (const DefaultBinding& d : DEFAULTS) {
        const GameKey* command = findGameKey(d.command);
        for (std::string_view key : d.keys) keys_.push_back({codeOf(Device::Keyboard, std::string(key)), command});
        for (std::string_view button : d.buttons)
            buttons_.push_back({codeOf(Device::Gamepad, std::string(button)), command});
    }
}

// Works on a copy of the device's bindings and stores it only at the end. An entry with an unknown
// command or name is reported and skipped while the others still count; a clash drops the whole
// table.
std::vector<BindingProblem> Bindings::apply(Device device, const std::vector<BindingEntry>& table) {
    std::vector<BindingProblem> problems;
    std::vector<Binding> bindings = of(device);
    // The table line that bound each command, by order(); 0 means the command still has the
    // bindings it came with.
    std::vector<int> lineOf(gameKeys().size(), 0);
    const char* what = device == Device::Keyboard ? "key" : "button";
    for (const BindingEntry& entry : table) {
        const GameKey* command = findGameKey(entry.command);
        if (!command) {
            problems.push_back({entry.line, "unknown command '" + entry.command + "' in " + tableName(device) +
                                                " (the commands are: " + commandList() + ")"});
            continue;
        }
        std::vector<Binding> bound;
        bool known = true;
        for (const std::string& name : entry.names) {
            int code = codeOf(device, name);
            if (code == 0) {
                problems.push_back({entry.line, "'" + name + "' is no " + what + " name SDL knows; " +
                                                    entry.command + " keeps its default"});
                // The loop goes on after a bad name, so that each bad name in the entry is
                // reported.
                known = false;
            }
            bound.push_back({code, command});
        }
        if (!known) continue;
        // An entry replaces what the command had instead of adding to it: drop bound to "Space" no
        // longer answers to Down. A second entry for the same command replaces the first, and an
        // empty list of names leaves the command unbound.
        std::erase_if(bindings, [&](const Binding& b) { return b.command == command; });
        bindings.insert(bindings.end(), bound.begin(), bound.end());
        lineOf[order(command)] = entry.line;
    }
    // Runs after the whole table is in, so an entry may take over a key that a later entry frees.
    for (size_t i = 0; i < bindings.size(); ++i) {
        for (size_t j = i + 1; j < bindings.size(); ++j) {
            // Named in the order of gameKeys(), whatever order the table came in.
            const Binding& a = order(bindings[i].command) < order(bindings[j].command) ? bindings[i] : bindings[j];
            // `a` refers to one of the two elements themselves, so comparing addresses tells which
            // one is left for `b`.
            const Binding& b = &a == &bindings[i] ? bindings[j] : bindings[i];
            // Sharing a code is no problem in itself: DEFAULTS gives Up to both rotate and up.
            // Only a pair that clash() objects to counts.
            if (a.code != b.code || !clash(*a.command, *b.command)) continue;
            int line = std::max(lineOf[order(a.command)], lineOf[order(b.command)]);
            problems.push_back({line, "'" + nameOf(device, a.code) + "' is bound to both " +
                                          std::string(a.command->name) + " and " + std::string(b.command->name) +
                                          "; the whole " + tableName(device) + " table is ignored"});
            // Leaves before the copy is stored, so the device keeps the bindings it had; only the
            // first clash is reported.
            return problems;
        }
    }
    of(device) = std::move(bindings);
    return problems;
}

// One code may give several commands. Each is listed once, even if the same name was bound to it
// twice, and the sort makes the result independent of the order in which apply() appended them.
std::vector<const GameKey*> Bindings::lookUp(const std::vector<Binding>& bindings, int code, Controls controls) {
    std::vector<const GameKey*> commands;
    for (const Binding& b : bindings)
        if (b.code == code && actsIn(*b.command, controls) &&
            std::find(commands.begin(), commands.end(), b.command) == commands.end())
            commands.push_back(b.command);
    std::sort(commands.begin(), commands.end(), [](const GameKey* a, const GameKey* b) { return order(a) < order(b); });
    return commands;
}

std::vector<const GameKey*> Bindings::forKey(int32_t keycode, Controls controls) const {
    return lookUp(keys_, keycode, controls);
}

std::vector<const GameKey*> Bindings::forButton(int button, Controls controls) const {
    // The same shift by one as in codeOf().
    return lookUp(buttons_, button + 1, controls);
}

}  // namespace tumbrill
