// Game over, name entry and the play-again prompt.
#pragma once

#include <string>
#include <string_view>

#include "engine/game.h"

namespace tumbrill {

// 0: play again; 1: back to the menu.
int16_t runGameOver(Game& game);
void editName(Game& game, std::string_view prompt, std::string& name, int row, int column, int maxLength);

}  // namespace tumbrill
