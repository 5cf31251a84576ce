// SPDX-License-Identifier: MIT
// The machine as a desktop window with a sound card. Only this folder
// includes SDL.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "backends/sdl/options_screen.h"
#include "platform/back_end.h"

namespace tumbrill {

struct SdlOptions {
    // The window's size as a multiple of 320 x 240, reduced to what fits the
    // screen; without one, the size the player last left the window at, or
    // else the largest multiple that fits.
    std::optional<int> scale;
    std::optional<int> width;
    std::optional<int> height;
    bool fullscreen = false;
    bool squarePixels = false;  // 320 x 200 at 1:1 instead of 4:3
    // The picture at the largest whole multiple of its size that fits,
    // letterboxed, instead of filling the screen's height or width.
    bool integerScaling = false;
    // F12 saves the picture as the window shows it at 4:3, 1280 x 960 or
    // 1600 x 1200, instead of the 320 x 200 of the screen's memory.
    bool screenshot4x3 = false;
    bool mute = false;
    int volume = 100;                    // percent of the voice's full level
    std::string screenshotFolder = ".";  // where F12 puts its pictures, made when first needed
    // The window's icon: iconSize x iconSize pixels of 8-bit red, green, blue.
    std::vector<uint8_t> icon;
    int iconSize = 0;
    // Called as the window closes, when the player has toggled fullscreen
    // or resized the window: the state to start with next time.
    std::function<void(bool fullscreen, int width, int height)> remember;
    // A tap between two looks at the keyboard still counts, and a move
    // shows at once instead of at the next tick.
    bool responsive = false;
    bool pauseOnFocusLoss = true;
    Bindings bindings;
    // The options screen (F1): the key of each command of play as SDL names
    // it, and where its choices go when saved (what was chosen when it
    // opened, then what is chosen now); "" when saved, or what went wrong.
    std::array<std::string, OPTION_COMMANDS.size()> playKeys;
    bool crtLook = false;       // --look crt: scanlines and a glow over the picture
    bool markedPieces = false;  // for the options screen: the game draws them (cli/run.cpp)
    bool reduceFlashing = false;
    std::function<std::string(const OptionChoices& before, const OptionChoices& after)> saveOptions;
};

// No display could be opened.
struct PlatformUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::unique_ptr<BackEnd> makeSdlPlatform(const SdlOptions& options);

}  // namespace tumbrill
