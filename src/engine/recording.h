// SPDX-License-Identifier: MIT
// Recording the games of a run as they are played (--record): the two
// calls the game makes, which write nothing unless a recording is kept, and
// the lines they write. They go to a line file the game holds, as the
// trace's events do. Reading a recording back is frontend/recording_file.h.
#pragma once

#include <cstdint>
#include <string>

#include "engine/game.h"

namespace tumbrill {

// The name and the newest version a recording's header lines start with.
constexpr char RECORDING_FORMAT_NAME[] = "tumbrill-recording";
constexpr long RECORDING_FORMAT_VERSION = 2;

// The lines a recording is written in, each with its newline.
std::string gameHeaderLine(int16_t startLevel, uint32_t seed, uint64_t drawn);
std::string tickLine(int16_t scanCode, int16_t currentPiece, int16_t nextPiece);

// A header when a game starts, and a line after every tick it plays through.
void recordGameStart(Game& game);
void recordTick(Game& game, int16_t key);

}  // namespace tumbrill
