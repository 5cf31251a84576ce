// SPDX-License-Identifier: MIT
// A display that goes away for good (the X server killed or its connection
// cut) ends the program inside Xlib, which leaves by exit() once its I/O
// error handler returns: no unwinding, no save. While a DisplayLossWatch
// lives, that handler first runs `save`, then says what happened and ends
// the program with status 1. A request the server refuses (an X error)
// would end the program in Xlib too, though the connection is sound: while
// the watch lives, it is told on stderr and the game goes on.
#pragma once

#include <functional>

namespace tumbrill {

class DisplayLossWatch {
public:
    // Watches the display of SDL's video driver, where it is X11's.
    explicit DisplayLossWatch(std::function<void()> save);
    ~DisplayLossWatch();
    DisplayLossWatch(const DisplayLossWatch&) = delete;
    DisplayLossWatch& operator=(const DisplayLossWatch&) = delete;

private:
    // The handlers before these: Xlib's own, or SDL's.
    void* previousDisplay_ = nullptr;
    void* previousRequests_ = nullptr;
};

}  // namespace tumbrill
