// One game, piece by piece and tick by tick.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void chooseNextPiece(Game& game);
// A new game on a fresh game screen: score and lines back to zero, the first
// piece chosen, the well emptied, and the screen drawn. Level and drop delay
// are the caller's.
void startGame(Game& game);
int16_t gravityStep(Game& game);
// 1: the player quit and confirmed; 0: a new piece could not enter.
int16_t playGame(Game& game);

// The second half of a tick, shared with the demo: act on the tick's key,
// wait, and let gravity count. The demo has no pause and no quit prompt.
enum class TickEnd { Continue, Landed, Quit };
enum class Prompts { Allowed, Ignored };
TickEnd finishTick(Game& game, int16_t key, Prompts prompts);

// The landing of the falling piece: its points, the cue, the line clear and
// the statistics.
void landPiece(Game& game);

}  // namespace tumbrill
