// SPDX-License-Identifier: MIT
// The settings file, tumbrill.toml: what the player keeps between launches.
//
// Every value is optional: a key that is missing, or that could not be read,
// leaves the default (or the command line's choice) in place. A bad file
// never stops the game; each problem becomes one message that names the file,
// the line and the key.
//
// Adding a setting takes two steps, both in one place each:
//   1. a member below, in the struct of its table (a new table is a new
//      struct and a member of Settings);
//   2. one row in the table of keys (settings_keys.cpp), naming the
//      table, the key and how its value is read (flag, wholeNumber, or a
//      reader of its own; "*" as the key takes every key of a table whose
//      keys are the player's own, such as key bindings).
// The command line's own options then take the value in mergeSettings (run.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backends/sdl/bindings/sdl_bindings.h"

namespace tumbrill {

struct WindowSettings {
    std::optional<int> scale;  // 1..16, as --scale
    std::optional<bool> fullscreen;
    std::optional<bool> squarePixels;
    // The window's size when the player last left it (written by the game).
    std::optional<int> width;
    std::optional<int> height;
    std::optional<bool> pauseOnFocusLoss;
    // fullscreen_scaling = "integer": the picture at whole multiples only.
    std::optional<bool> integerScaling;
    // screenshot = "4:3": F12 saves the window's 4:3 shape, not 320 x 200.
    std::optional<bool> screenshot4x3;
};

struct SoundSettings {
    std::optional<bool> mute;
    std::optional<int> volume;  // 0..100 percent of the voice's full level
};

struct ControlsSettings {
    std::optional<bool> responsive;  // as --responsive
};

struct DisplaySettings {
    std::optional<bool> crtLook;         // look = "crt", as --look crt
    std::optional<bool> markedPieces;    // pieces = "marked", as --pieces marked
    std::optional<bool> reduceFlashing;  // as --reduce-flashing
};

struct Settings {
    WindowSettings window;
    DisplaySettings display;
    SoundSettings sound;
    ControlsSettings controls;
    // The [keys] and [gamepad] tables, one entry a command, and the bindings
    // they make: the defaults with the tables' entries in place.
    std::vector<BindingEntry> keyTable;
    std::vector<BindingEntry> buttonTable;
    Bindings bindings;
};

struct SettingsFile {
    std::string path;
    Settings settings;
    // One line each, "PATH:LINE: KEY: what is wrong; what the game does".
    std::vector<std::string> problems;
    // The file exists and could be parsed: remembered values may be written
    // into it without losing anything the player wrote there.
    bool editable = false;
};

// The settings file the game reads when no --config is given:
// $XDG_CONFIG_HOME/tumbrill/tumbrill.toml, by default under ~/.config. Empty
// when there is no home folder to put it in.
std::string defaultSettingsPath();

// Reads the file at `path`. A missing file is no problem: it is simply all
// defaults (and editable, as it may be created).
SettingsFile loadSettings(const std::string& path);

// What the player last left the window as.
struct RememberedWindow {
    bool fullscreen = false;
    int width = 0;
    int height = 0;
};

// Writes the remembered window into the settings file, keeping everything
// else in it as it stands (comments too), with the care the score file is
// saved with: through symbolic links, never over a file nobody may write,
// by a new copy renamed over the old one or, where that would change what
// the file is, in place. Throws FileError, which names the problem (for a
// file that does not read as settings, the path with its line).
void rememberWindow(const std::string& path, const RememberedWindow& window);

// Writes the values into the settings file as rememberWindow writes the
// window's (cli/settings_rewrite.h).
struct SettingChange;
void rememberSettings(const std::string& path, const std::vector<SettingChange>& changes);

}  // namespace tumbrill
