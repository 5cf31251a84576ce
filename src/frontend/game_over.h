// SPDX-License-Identifier: MIT
// Game over, name entry and the play-again prompt.
#pragma once

#include <string>
#include <string_view>

#include "engine/game.h"

namespace tumbrill {

// The well covered with this colour shows that the game is over.
constexpr int16_t COVERED_CELL = 127;

// The player's answer to "Play Again? Y/N".
enum class NextStep { PlayAgain, BackToMenu };
NextStep runGameOver(Game& game);
void editName(Game& game, std::string_view prompt, std::string& name, int row, int column, int maxLength);
// Saves the table at once, with the entry of a name being typed under the
// name typed so far: for a program that must end now, inside a poll.
void saveWithTheNameBeingEntered(Game& game);

}  // namespace tumbrill
