// SPDX-License-Identifier: MIT
// The title screen and its menu.
#pragma once

#include "engine/game.h"

namespace tumbrill {

// What the player chose on the menu.
enum class MenuChoice { StartGame, Exit };

// Runs the menu, with its demo and score table on the way, until the player
// chooses to start a game or to leave.
MenuChoice runTitleMenu(Game& game);
void drawTitleScreen(Game& game);

}  // namespace tumbrill
