// SPDX-License-Identifier: MIT
// The attract-mode demo.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void loadDemoStream(Game& game);
// Replays the games of game.demoGames when there are any, otherwise the
// built-in game; returns at the end or as soon as a key is pressed. With
// game.demoExit, the end of the last recorded game ends the program.
void runDemo(Game& game);

}  // namespace tumbrill
