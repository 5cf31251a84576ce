// SPDX-License-Identifier: MIT
// Ctrl+C, SIGTERM and SIGHUP ask the program to leave as the menu's Exit does.
#pragma once

#include <functional>

namespace tumbrill {

void watchCloseSignals();
bool closeSignalled();

// Runs `show`, which shows a message box and returns once it is closed, so
// that a close signal ends the box too: SDL shows its box in a process of
// its own, or in zenity, and those processes (and their windows) are ended,
// so that `show` returns at once. After a close signal the box is not shown
// at all. True when a close signal came before the box or while it was up.
bool showUnlessClosed(const std::function<void()>& show);

// A reader of the trace, the recording or the sound that goes away (the
// far end of a pipe) makes their writes fail with EPIPE, told as any failed
// write, instead of ending the program by SIGPIPE before the score is saved.
// The signal is caught, not ignored, so that programs started from the game
// (the message box's helper) get the usual SIGPIPE.
void catchBrokenPipes();

}  // namespace tumbrill
