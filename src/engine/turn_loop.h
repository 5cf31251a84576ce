// SPDX-License-Identifier: MIT
// One game, piece by piece and tick by tick.
#pragma once

#include "engine/game.h"

namespace tumbrill {

// The falling piece at its entry: its frame at column 3, row -1, in its
// first rotation, with gravity counting from 0.
void placeNewPiece(Game& game);
// Draws the next piece (never the same twice running) and places the new
// falling piece at its entry.
void chooseNextPiece(Game& game);
// A new game on a fresh game screen: score and lines back to zero, the first
// piece chosen, the well emptied, and the screen drawn. Level and drop delay
// are the caller's.
void startGame(Game& game);
// Counts one tick of gravity; every dropDelay ticks the piece falls a row.
// True when it could fall no further: it has landed.
bool gravityStep(Game& game);
// How a game ended: a new piece could not enter, or the player quit and
// confirmed.
enum class GameEnd { Over, Quit };
GameEnd playGame(Game& game);

// The second half of a tick, shared with the demo: act on the tick's key,
// wait, and let gravity count. The demo has no pause and no quit prompt.
enum class TickEnd { Continue, Landed, Quit };
enum class Prompts { Allowed, Ignored };
TickEnd finishTick(Game& game, int16_t key, Prompts prompts);

// The landing of the falling piece: its points, the cue, the line clear and
// the statistics.
void landPiece(Game& game);

}  // namespace tumbrill
