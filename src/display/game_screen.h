// SPDX-License-Identifier: MIT
// The screen a game is played on, and the brick wall and bevelled tile that
// the other screens are built from too.
#pragma once

#include "engine/game.h"

namespace tumbrill {

// The whole screen as the game state stands: walls, labels, the well
// frame, the statistics, the preview and the well.
void drawGameScreen(Game& game);
// The brick wall that stands behind the game screen and the title screen.
void drawBrickWall(Game& game);
// One bevelled 16 x 13 tile with a red face, top-left corner at (x, y): the
// border of the title screen and of the score screen.
void drawBorderTile(Game& game, int x, int y);

}  // namespace tumbrill
