// SPDX-License-Identifier: MIT
// The keyboard controller's data port and the BIOS key buffer, as every back
// end fills them: key events put bytes on the port and entries in the buffer,
// the game reads the newest byte and takes entries oldest first.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/host.h"
#include "platform/machine.h"

namespace tumbrill {

class KeyPort {
public:
    // Holding taps: a make code stays on the port until the game has read
    // the port once, so that a key pressed and released between two looks
    // still counts. Off, the port always shows the newest byte. A change
    // while the game runs drops what waits, as a new screen does.
    void holdTaps(bool on) {
        holdTaps_ = on;
        useControls(controls_);
    }
    // Told when a screen begins and whenever the game turns to other keys.
    // Taps are held only while the game reads the port (the menu, a game,
    // the demo); what waits to be read is dropped, the port showing the
    // newest byte, so that no key of one screen acts in the next.
    void useControls(Controls controls);
    // Whether bytes wait behind the one shown: a read brings the next one
    // forward.
    bool holdsMore() const { return !waiting_.empty(); }

    void put(uint8_t byte);
    // The game's read of the port.
    uint8_t read();
    // What the port shows, without counting as a read.
    uint8_t peek() const { return port_; }

    // Into the key buffer; dropped when the buffer is full, as the BIOS did.
    void type(KeyStroke key);
    bool take(KeyStroke& key);

private:
    static constexpr size_t MAX_WAITING = 32;

    bool holdTaps_ = false;
    bool holding_ = false;  // holdTaps_, and the game reads the port
    Controls controls_ = Controls::Menu;
    uint8_t port_ = 0;
    bool unread_ = false;          // port_ has not been read since it was put
    std::deque<uint8_t> waiting_;  // bytes behind a make code not yet read
    std::deque<KeyStroke> buffer_;
};

}  // namespace tumbrill
