// SPDX-License-Identifier: MIT
// Start-up, the main loop and the way out.
#pragma once

#include "engine/game.h"

namespace tumbrill {

struct GameChoices;

void initialise(Game& game);
[[noreturn]] void runMainLoop(Game& game);
// Back to text mode, the score table saved, then ProgramExit{status}.
[[noreturn]] void shutdown(Game& game, int status = 0);
// The player's choices, saved while the game runs, from its next drawing
// on: a change of the marks has every block of the well drawn again.
void takeChoices(Game& game, const GameChoices& choices);

}  // namespace tumbrill
