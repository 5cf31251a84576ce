// SPDX-License-Identifier: MIT
// A fatal error shown on the desktop, for a player who started the game
// from a menu and sees no terminal.
#pragma once

#include <string>

#include "platform/translate.h"

namespace tumbrill {

// The title of the box, by which a desktop (or a test) finds it.
inline constexpr const char* ERROR_BOX_TITLE = N_("Tumbrill: error");

// The box's text: wrapped into lines of at most BOX_COLUMNS characters
// (UTF-8 counted by character; a word longer than a line, a path for one,
// is broken where the line ends) and cut after BOX_LINES lines, the last
// then saying that stderr has it all. Neither SDL's own box nor zenity wraps
// a long line, and a line thousands of pixels wide cannot be drawn at all.
inline constexpr size_t BOX_COLUMNS = 72;
inline constexpr size_t BOX_LINES = 16;
std::string boxText(const std::string& text);

// Tells `message` and `advice` (what to do; may be empty) on stderr and in a
// message box, and waits for the player to close the box. A close signal
// (Ctrl+C, SIGTERM, SIGHUP) closes it too.
void showFatalError(const std::string& message, const std::string& advice);

// Tells that the score table is damaged (`message`, also on stderr) and asks
// whether to start with an empty table or quit; true for the empty table.
// Quit is the default, for Enter and Escape: a key pressed in passing never
// moves the player's file. Without a box to show, or on a close signal,
// quits.
bool askToStartEmptyTable(const std::string& message);

}  // namespace tumbrill
