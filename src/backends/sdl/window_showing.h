// SPDX-License-Identifier: MIT
// Showing the window without waiting for ever. On X11, SDL asks for the
// window to be mapped and then waits, with no limit, until the X server says
// it is. A window manager that is still starting can lose that request
// (openbox does, between naming itself on the root window and running):
// the window never appears and the program hangs before its first picture,
// as it does when a session starts the window manager and the game at once.
#pragma once

#include <SDL.h>

#include <chrono>

namespace tumbrill {

// How long one request to show the window may take before it is made again.
inline constexpr std::chrono::milliseconds SHOW_WAIT{2000};
inline constexpr int SHOW_REQUESTS = 5;

// SDL_ShowWindow, except that on X11 a request that has not been answered
// within SHOW_WAIT ends SDL's wait (the event it waits for is sent to the
// window over a connection of its own) and is made again, up to
// SHOW_REQUESTS times; then the game goes on, with a note, and the window
// appears whenever the window manager maps it.
void showWindow(SDL_Window* window);

}  // namespace tumbrill
