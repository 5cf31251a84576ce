// SPDX-License-Identifier: MIT
// The window's key and text events as the keyboard controller's data port
// and the BIOS key buffer.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "platform/host.h"
#include "platform/key_port.h"
#include "platform/keys.h"

namespace tumbrill {

// What a key asks of the window instead of the game.
enum class WindowKey { None, ToggleFullscreen, Screenshot };

class SdlKeyboard {
public:
    SdlKeyboard(KeyPort& port, const Bindings& bindings) : port_(port), bindings_(bindings) {}

    // A key went down or repeats.
    WindowKey keyDown(const SDL_Keysym& key, bool repeat);
    void keyUp(const SDL_Keysym& key);
    // Whether the key went down here and is not up yet.
    bool holds(const SDL_Keysym& key) const {
        return key.scancode > SDL_SCANCODE_UNKNOWN && key.scancode < SDL_NUM_SCANCODES && held_[key.scancode] != 0;
    }
    // The text that the latest key down typed.
    void textInput(const char* utf8);

    void useControls(Controls controls) { controls_ = controls; }
    // Every key still held is let go: the window lost the keyboard, and the
    // keys may have come up unseen.
    void releaseAll();

private:
    // The PC key that an event's key is: the letter keys by their labels in
    // the current layout, every other key by its place.
    static const KeyInfo* pcKey(const SDL_Keysym& key);
    // The keys of the commands a bound key stands for where the controls
    // are now; none where the key is simply itself.
    std::vector<const KeyInfo*> boundKeys(const SDL_Keysym& key, const KeyInfo* itself) const;
    void hold(SDL_Scancode scancode, uint8_t makeCode);

    KeyPort& port_;
    const Bindings& bindings_;
    Controls controls_ = Controls::Menu;
    std::array<uint8_t, SDL_NUM_SCANCODES> held_{};  // the make code each key down gave; 0: up
    // Text arrives after the key down that typed it and goes into the
    // buffer with that key's scan code; keys that type nothing turn it off.
    bool textExpected_ = false;
    uint8_t textScanCode_ = 0;
    bool enterForWindow_ = false;  // Alt+Enter: its release stays away from the game too
};

}  // namespace tumbrill
