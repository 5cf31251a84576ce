// The screen a game is played on, and the game's starting state.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void drawGameScreen(Game& game);
// The brick wall that stands behind the game screen and the title screen.
void drawBrickWall(Game& game);

}  // namespace tumbrill
