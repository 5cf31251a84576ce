// SPDX-License-Identifier: MIT
// The game's state as JSON, for scripted checks.
#pragma once

#include <string>

#include "engine/game.h"

namespace tumbrill {

std::string stateJson(const Game& game);
// Writes stateJson to a file; false, with a message naming the file and the
// system's reason, when it cannot.
bool writeStateJson(const Game& game, const std::string& path, std::string& error);

}  // namespace tumbrill
