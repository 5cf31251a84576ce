// SPDX-License-Identifier: MIT
// Ctrl+C, SIGTERM and SIGHUP ask the program to leave as the menu's Exit does.
#pragma once

namespace tumbrill {

void watchCloseSignals();
bool closeSignalled();

// A reader of the trace, the recording or the sound that goes away (the
// far end of a pipe) makes their writes fail with EPIPE, told as any failed
// write, instead of ending the program by SIGPIPE before the score is saved.
// The signal is caught, not ignored, so that programs started from the game
// (the message box's helper) get the usual SIGPIPE.
void catchBrokenPipes();

}  // namespace tumbrill
