// SPDX-License-Identifier: MIT
// Program entry: the command line, the back end, then the game.
#pragma once

#include <string>
#include <vector>

#include "engine/game.h"

namespace tumbrill {

int runTumbrill(const std::vector<std::string>& args);
// Runs the game on a platform until it ends; returns the exit status.
int playProgram(Game& game);

}  // namespace tumbrill
