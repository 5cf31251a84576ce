// SPDX-License-Identifier: MIT
// The two keyboard channels: the newest scan code and the key buffer.
#pragma once

#include <string>

#include "engine/game.h"

namespace tumbrill {

// Port bytes above this are never taken for a key: the prefix byte 224 of the
// separate cursor and editing keys and the controller's replies such as 250.
// 215 itself is the release of F11, the highest key the game knows.
constexpr int16_t HIGHEST_ACCEPTED_CODE = 215;

int16_t readScanCode(Game& game);
// The oldest typed key: "" when none is waiting, one character, or "\0"
// followed by the scan code for keys without a character.
std::string readKey(Game& game);
void drainKeyBuffer(Game& game);
// Waits for a typed key and takes it.
std::string waitForKey(Game& game);
void waitForAnyKey(Game& game);
void waitForKeyRelease(Game& game);

}  // namespace tumbrill
