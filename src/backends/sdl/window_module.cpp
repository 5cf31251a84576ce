// SPDX-License-Identifier: MIT
#include "backends/sdl/window_module.h"

#include <SDL.h>

#include "backends/sdl/message_box.h"
#include "modules/build_identity.h"
#include "modules/module_check.h"

namespace tumbrill {
namespace {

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

const WindowModule MODULE = {makeSdlPlatform, showFatalError, askToStartEmptyTable, codeOf, nameOf};

}  // namespace
}  // namespace tumbrill

extern "C" const tumbrill::WindowModule* tumbrill_window_module() { return &tumbrill::MODULE; }

// The build this module belongs to, found by the program in the file before
// it opens it.
extern "C" __attribute__((used)) const char tumbrill_window_module_identity[] =
    TUMBRILL_MODULE_IDENTITY_MARK TUMBRILL_BUILD_IDENTITY;
