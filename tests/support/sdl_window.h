// SPDX-License-Identifier: MIT
// The window a platform opened on SDL's dummy video driver: its only one.
#pragma once

#include <SDL.h>

namespace tumbrill::test {

inline SDL_Window* theWindow() {
    for (Uint32 id = 1; id < 100; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
    return nullptr;
}

}  // namespace tumbrill::test
