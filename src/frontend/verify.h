// SPDX-License-Identifier: MIT
// Checking a recording (--verify): each game replayed by the game's own
// rules, and whether the recording is one the game could have written.
#pragma once

#include <string>

#include "engine/game.h"

namespace tumbrill {

// What the replay of one recorded game found.
struct GameVerdict {
    int number = 0;  // 1 for the recording's first game
    int version = 1;
    int16_t startLevel = 0;
    int ticks = 0;  // replayed
    int landings = 0;
    bool ended = false;  // a new piece found no room: the game was over
    bool consistent = true;
    int badTick = 0;  // the first tick that is not what the game did, counted from 1 in the game
    std::string problem;
};

// Replays the game on `game` (shapes loaded, any board) with the pieces the
// recording names, checking each tick's falling and next piece against
// the game's: the next piece enters as the falling one, and from version 2
// on every piece is drawn from the header's seed by the game's rule. No
// tick may follow the end of the game.
GameVerdict verifyGame(Game& game, const RecordedGame& recorded, int number);

// The verdict as one line of JSON, with the score, lines, level and board
// the replay left in `game`.
std::string verdictJson(const Game& game, const GameVerdict& verdict);

}  // namespace tumbrill
