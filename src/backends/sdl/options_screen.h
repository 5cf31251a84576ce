// SPDX-License-Identifier: MIT
// The window's options screen (F1): the settings file's choices for play,
// shown in the game's own look, 320 x 200 in its font and colours, over a
// game whose clock stands still meanwhile. The keys of play are bound by
// pressing them; a key another command has is refused with both named.
// "Save" hands the choices on to be written into the settings file.
#pragma once

#include <array>
#include <string>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "platform/machine.h"

namespace tumbrill {

// The commands of play the screen binds, in the settings file's names.
inline constexpr std::array<const char*, 6> OPTION_COMMANDS = {"left", "right", "rotate", "drop", "pause", "quit"};

struct OptionChoices {
    std::array<std::string, OPTION_COMMANDS.size()> keys;  // SDL's name of each command's key
    bool responsive = false;
    int volume = 100;  // 0..100
    bool mute = false;
    bool integerScaling = false;
    bool fullscreen = false;
    bool pauseOnFocusLoss = true;
    bool crtLook = false;         // [display] look = "crt"
    bool markedPieces = false;    // [display] pieces = "marked"
    bool reduceFlashing = false;  // [display] reduce_flashing
};

// What a key does on the screen.
enum class OptionKey { Up, Down, Left, Right, Enter, Escape, Other };
enum class OptionsOutcome { Stay, Save, Leave };

// Binds in `bindings` each command of play whose key `after` changes from
// `before` to that one key, in place of the command's list, as the settings
// file will have it. What is wrong with that ("" when nothing) is told in
// the words of the settings file's check, and `bindings` is left as it was.
std::string rebind(Bindings& bindings, const OptionChoices& before, const OptionChoices& after);

// The choices with each command's key the game's own.
OptionChoices withDefaultKeys(OptionChoices choices);

class OptionsScreen {
public:
    // `bindings`: the keys as they play now, with `choices` shown.
    explicit OptionsScreen(const OptionChoices& choices, const Bindings& bindings = {})
        : before_(choices), bindings_(bindings), choices_(choices) {}

    // A key pressed: `key` what it does here, `name` SDL's name of it.
    OptionsOutcome press(OptionKey key, const std::string& name);
    const OptionChoices& choices() const { return choices_; }
    void tell(const std::string& message) { message_ = message; }
    // The screen, drawn over `video` (whose palette it keeps).
    void draw(VideoMemory& video) const;

private:
    // An item's line, in the PC's character set.
    std::string lineOf(size_t item) const;

    OptionChoices before_;
    Bindings bindings_;
    OptionChoices choices_;
    size_t item_ = 0;
    bool binding_ = false;  // the selected command waits for its key
    std::string message_;
};

}  // namespace tumbrill
