// SPDX-License-Identifier: MIT
// Recording the games of a run as they are played (--record): the two
// calls the game makes, which write nothing unless a recording is kept. The
// file's format is in frontend/recording_file.h.
#pragma once

#include <cstdint>

#include "engine/game.h"

namespace tumbrill {

// A header when a game starts, and a line after every tick it plays through.
void recordGameStart(Game& game);
void recordTick(Game& game, int16_t key);

}  // namespace tumbrill
