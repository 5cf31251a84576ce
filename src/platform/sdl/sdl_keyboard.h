// The window's key and text events as the keyboard controller's data port
// and the BIOS key buffer.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>

#include "platform/platform.h"

namespace tumbrill {

// What a key asks of the window instead of the game.
enum class WindowKey { None, ToggleFullscreen, Screenshot };

class SdlKeyboard {
public:
    // A key went down or repeats.
    WindowKey keyDown(const SDL_Keysym& key, bool repeat);
    void keyUp(const SDL_Keysym& key);
    // The text that the latest key down typed.
    void textInput(const char* utf8);

    uint8_t port() const { return port_; }
    bool take(KeyStroke& key);

private:
    void put(KeyStroke key);

    uint8_t port_ = 0;
    std::deque<KeyStroke> buffer_;
    // Text arrives after the key down that typed it and goes into the
    // buffer with that key's scan code; keys that type nothing turn it off.
    bool textExpected_ = false;
    uint8_t textScanCode_ = 0;
    bool enterForWindow_ = false;  // Alt+Enter: its release stays away from the game too
};

}  // namespace tumbrill
