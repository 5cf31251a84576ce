// SPDX-License-Identifier: MIT
// Start-up, the main loop and the way out.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void initialise(Game& game);
[[noreturn]] void runMainLoop(Game& game);
// Back to text mode, the score table saved, then ProgramExit{status}.
[[noreturn]] void shutdown(Game& game, int status = 0);

}  // namespace tumbrill
