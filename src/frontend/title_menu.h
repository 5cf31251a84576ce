// The title screen and its menu.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void runTitleMenu(Game& game);
void drawTitleScreen(Game& game);

}  // namespace tumbrill
