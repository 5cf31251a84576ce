// SPDX-License-Identifier: MIT
// The page's key events as the keyboard controller's data port and the
// BIOS key buffer, through the same key table as the other back ends.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/key_port.h"
#include "platform/machine.h"
#include "platform/replay_controls.h"

namespace tumbrill {

// One key event of the page, as KeyboardEvent gives it.
struct WebKeyEvent {
    std::string_view code;  // KeyboardEvent.code: the key's place, "KeyA", "ArrowUp"
    std::string_view key;   // KeyboardEvent.key: what it types, "a", "A", "Enter"
    bool shift = false, ctrl = false, alt = false, meta = false;
    bool repeat = false;
};

// What a key down asks of the page: nothing but the game, the fullscreen
// toggle, and whether the browser may still act on the key itself.
struct WebKeyOutcome {
    bool toggleFullscreen = false;
    bool browserKeepsKey = true;  // false: the page keeps the browser from acting on it
};

// USB HID usage of a KeyboardEvent.code, as the key table counts keys; 0
// for codes the PC keyboard lacks.
int hidUsageOfCode(std::string_view code);

// The control of a replay that a key (KeyboardEvent.code) is while
// recorded games play: the window's keys, by their places (P pauses as
// Space does; Escape leaves the replay).
std::optional<ReplayKey> replayKeyOfCode(std::string_view code);
// Shift, Ctrl, Alt and Meta (KeyboardEvent.code): while a replay plays they
// are the browser's alone, so that on their way to Alt+Enter (fullscreen)
// or a key of the browser's they leave the replay playing; as keys of the
// game's they would end it.
bool isModifierCode(std::string_view code);

class WebKeyboard {
public:
    WebKeyOutcome keyDown(const WebKeyEvent& event);
    // True when the page keeps the browser from acting on the release.
    bool keyUp(const WebKeyEvent& event);

    // The responsive keys: a tap shorter than the game's look at the port
    // stays there until the game has read it, as on the desktop. Switched
    // while the game runs, it counts as the screen beginning again.
    void holdTaps(bool on);
    void useControls(Controls controls);

    // What the port shows, and the game's read of it, which brings a held
    // tap's next byte forward.
    uint8_t port() const { return port_.peek(); }
    uint8_t read() { return port_.read(); }
    bool holdsMore() const { return port_.holdsMore(); }
    bool take(KeyStroke& key);
    // Whether the game has looked for a key since the last one came in and
    // found none: a key typed now is read, not swept away with type-ahead.
    bool waitedForKey() const { return waitedForKey_; }

private:
    void put(KeyStroke key);
    // The text of a key down, each character in code page 437 with the
    // key's scan code; false when the key types no text.
    bool type(std::string_view key, uint8_t scanCode);

    KeyPort port_;
    Controls controls_ = Controls::Menu;
    bool waitedForKey_ = false;
    bool enterForPage_ = false;  // Alt+Enter: its release stays away from the game too
};

}  // namespace tumbrill
