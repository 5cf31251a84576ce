// The game's state as JSON, for scripted checks.
#pragma once

#include <string>

#include "engine/game.h"

namespace tumbrill {

std::string stateJson(const Game& game);
// Writes stateJson to a file; a failure is reported on stderr.
void writeStateJson(const Game& game, const std::string& path);

}  // namespace tumbrill
