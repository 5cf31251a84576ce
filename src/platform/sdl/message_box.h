// SPDX-License-Identifier: MIT
// A fatal error shown on the desktop, for a player who started the game
// from a menu and sees no terminal.
#pragma once

#include <string>

namespace tumbrill {

// The title of the box, by which a desktop (or a test) finds it.
inline constexpr const char* ERROR_BOX_TITLE = "Tumbrill: error";

// Tells `message` and `advice` (what to do; may be empty) on stderr and in a
// message box, and waits for the player to close the box.
void showFatalError(const std::string& message, const std::string& advice);

}  // namespace tumbrill
