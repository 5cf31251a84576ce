// SPDX-License-Identifier: MIT
// Key events put on SDL's queue as the window's keyboard brings them: the
// key named by its place on the keyboard (scan code) or by what it types
// (key code), the other looked up in the keymap.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

namespace tumbrill::test {

inline void pushKeyEvent(Uint32 type, SDL_Scancode scancode, SDL_Keycode key, Uint16 mod) {
    SDL_Event event{};
    event.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

inline void pushKey(Uint32 type, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    pushKeyEvent(type, scancode, SDL_GetKeyFromScancode(scancode), mod);
}

inline void pushKey(Uint32 type, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    pushKeyEvent(type, SDL_GetScancodeFromKey(key), key, mod);
}

}  // namespace tumbrill::test
