// SPDX-License-Identifier: MIT
// When the game pauses by itself: while its window, once it has had the
// focus, is without it (another window took it, or the window was
// minimised), and after a gamepad in use went away, until the player is
// back at a key or button. A window that never had the focus, as on an X
// server without a window manager, never pauses for it.
#pragma once

namespace tumbrill {

class FocusPause {
public:
    explicit FocusPause(bool enabled) : enabled_(enabled) {}

    // The player's choice while the game runs: from the next loss of the
    // focus on (the window has it while the player chooses).
    void enable(bool enabled) { enabled_ = enabled; }
    void focusGained() { hadFocus_ = focused_ = true; }
    void focusLost() { focused_ = false; }
    void gamepadLost() { gamepadLost_ = enabled_; }
    // A key, a button or a new gamepad: the player is back.
    void playerBack() { gamepadLost_ = false; }

    bool waitingForPlayer() const { return gamepadLost_; }
    bool paused() const { return enabled_ && ((hadFocus_ && !focused_) || gamepadLost_); }

private:
    bool enabled_;
    bool hadFocus_ = false;
    bool focused_ = false;
    bool gamepadLost_ = false;
};

}  // namespace tumbrill
