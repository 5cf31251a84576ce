// SPDX-License-Identifier: MIT
// The attract-mode demo.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void loadDemoStream(Game& game);
// Replays the games of game.demoGames when there are any, otherwise the
// built-in game; returns at the end, as soon as a key of the game's is
// pressed, or when the player stops the replay (Escape, the page's Stop).
// With game.demoExit, the end of the last recorded game ends the program.
void runDemo(Game& game);

}  // namespace tumbrill
