// SPDX-License-Identifier: MIT
#include "backends/sdl/bindings/sdl_bindings.h"

#include <SDL_gamecontroller.h>
#include <SDL_keycode.h>

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

#include "backends/sdl/window_module.h"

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

// A result of 0 means that the name is unknown; apply relies on this.
int codeOf(Device device, const std::string& name) { return windowModule().codeOf(device, name); }

std::string nameOf(Device device, int code) { return windowModule().nameOf(device, code); }

// The codes of the names the defaults use, from SDL's headers: the defaults
// then need neither SDL's library nor the window module, which a headless
// run never opens.
int defaultCode(Device device, std::string_view name) {
    using Codes = std::span<const std::pair<std::string_view, int>>;
    static const std::pair<std::string_view, int> KEYS[] = {
        {"Left", SDLK_LEFT}, {"Right", SDLK_RIGHT}, {"Up", SDLK_UP},        {"Down", SDLK_DOWN},
        {"P", SDLK_p},       {"Q", SDLK_q},         {"Return", SDLK_RETURN}};
    // Stored as the SDL value + 1, because SDL numbers button A as 0 and 0 here stands for an
    // unknown name.
    static const std::pair<std::string_view, int> BUTTONS[] = {{"dpleft", SDL_CONTROLLER_BUTTON_DPAD_LEFT + 1},
                                                               {"dpright", SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1},
                                                               {"dpup", SDL_CONTROLLER_BUTTON_DPAD_UP + 1},
                                                               {"dpdown", SDL_CONTROLLER_BUTTON_DPAD_DOWN + 1},
                                                               {"a", SDL_CONTROLLER_BUTTON_A + 1},
                                                               {"b", SDL_CONTROLLER_BUTTON_B + 1},
                                                               {"start", SDL_CONTROLLER_BUTTON_START + 1},
                                                               {"back", SDL_CONTROLLER_BUTTON_BACK + 1}};
    // The spans give the two arrays, which differ in length, one common type for the conditional.
    for (const auto& [known, code] : device == Device::Keyboard ? Codes(KEYS) : Codes(BUTTONS))
        if (known == name) return code;
    // Reached only for a name missing from the tables above. A new name in DEFAULTS should be
    // added there too, or constructing a Bindings would need the window module.
    return codeOf(device, std::string(name));
}

std::string commandList() {
    std::string list;
    for (const GameKey& k : gameKeys()) list += (list.empty() ? "" : " ") + std::string(k.name);
    return list;
}

// The position of a command in gameKeys(), found by pointer subtraction, so the pointer must point
// into that very array. It serves both as sort key and as index into apply's `lineOf`.
size_t order(const GameKey* command) { return static_cast<size_t>(command - gameKeys().data()); }

}  // namespace

const std::vector<DefaultBinding>& defaultBindings() { return DEFAULTS; }

// Makes one Binding for each pair of code and command, so a code may occur several times: button
// "a" is stored for rotate, select, yes and enter, and lookUp later picks by the controls in use.
// The command pointers are kept unchecked, so each command in DEFAULTS must be one that
// findGameKey knows.
Bindings::Bindings() {
    for (const DefaultBinding& d : DEFAULTS) {
        const GameKey* command = findGameKey(d.command);
        for (std::string_view key : d.keys) keys_.push_back({defaultCode(Device::Keyboard, key), command});
        for (std::string_view button : d.buttons) buttons_.push_back({defaultCode(Device::Gamepad, button), command});
    }
}

// Edits a copy of the device's bindings and stores it only at the end, so a clash leaves the old
// ones untouched. Entries with an unknown command or name are skipped one by one, while the others
// still take effect. The copy starts from the current bindings, so a second call builds on the
// first.
std::vector<BindingProblem> Bindings::apply(Device device, const std::vector<BindingEntry>& table) {
    std::vector<BindingProblem> problems;
    std::vector<Binding> bindings = of(device);
    // The line that last bound each command, by its order(); 0 for a command this table has not
    // changed.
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
                problems.push_back({entry.line, "'" + name + "' is no " + what + " name SDL knows; " + entry.command +
                                                    " keeps its default"});
                // The loop goes on after a bad name so that each one in the entry is reported; the
                // collected bindings, with their 0 codes, are then dropped as a whole.
                known = false;
            }
            bound.push_back({code, command});
        }
        if (!known) continue;
        // Removes the defaults, and also what an earlier entry of this table bound to the same
        // command, so the last entry wins. An entry with an empty list of names leaves its command
        // with no binding.
        std::erase_if(bindings, [&](const Binding& b) { return b.command == command; });
        bindings.insert(bindings.end(), bound.begin(), bound.end());
        lineOf[order(command)] = entry.line;
    }
    // Runs only after all entries are in, so a table may swap two keys without a false clash
    // halfway through.
    for (size_t i = 0; i < bindings.size(); ++i) {
        for (size_t j = i + 1; j < bindings.size(); ++j) {
            // Named in the order of gameKeys(), whatever order the table came in.
            const Binding& a = order(bindings[i].command) < order(bindings[j].command) ? bindings[i] : bindings[j];
            // Comparing addresses tells which of the two `a` refers to, and `b` takes the other.
            const Binding& b = &a == &bindings[i] ? bindings[j] : bindings[i];
            // Sharing a code is fine as long as the commands do not clash, as with "Up" for both
            // rotate and up in the defaults.
            if (a.code != b.code || !clash(*a.command, *b.command)) continue;
            // If only one of the two commands was rebound, the other has 0, so the maximum is the
            // line that was changed: 0 and 12 give 12. If both were, it is the later line.
            int line = std::max(lineOf[order(a.command)], lineOf[order(b.command)]);
            problems.push_back({line, "'" + nameOf(device, a.code) + "' is bound to both " +
                                          std::string(a.command->name) + " and " + std::string(b.command->name) +
                                          "; the whole " + tableName(device) + " table is ignored"});
            return problems;
        }
    }
    of(device) = std::move(bindings);
    return problems;
}

// Skips a command already found, since an entry may name the same key twice.
std::vector<const GameKey*> Bindings::lookUp(const std::vector<Binding>& bindings, int code, Controls controls) {
    std::vector<const GameKey*> commands;
    for (const Binding& b : bindings)
        if (b.code == code && actsIn(*b.command, controls) &&
            std::find(commands.begin(), commands.end(), b.command) == commands.end())
            commands.push_back(b.command);
    // Needed because apply appends rebound commands at the end, so the stored order is not that of
    // gameKeys().
    std::sort(commands.begin(), commands.end(), [](const GameKey* a, const GameKey* b) { return order(a) < order(b); });
    return commands;
}

std::vector<const GameKey*> Bindings::forKey(int32_t keycode, Controls controls) const {
    return lookUp(keys_, keycode, controls);
}

std::vector<const GameKey*> Bindings::forButton(int button, Controls controls) const {
    // Matches the + 1 of the stored codes: SDL's button 0 is looked up as 1.
    return lookUp(buttons_, button + 1, controls);
}

// Looks at the defaults alone, so the answer stays the same after Bindings::apply. It is "Up" for
// rotate, and empty for yes, which has only a button.
std::string defaultKeyName(std::string_view command) {
    for (const DefaultBinding& binding : defaultBindings())
        if (binding.command == command && !binding.keys.empty()) return std::string(binding.keys.front());
    return "";
}

}  // namespace tumbrill
