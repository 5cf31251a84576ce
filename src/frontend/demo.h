// The attract-mode demo.
#pragma once

#include "engine/game.h"

namespace tumbrill {

void loadDemoStream(Game& game);
void runDemo(Game& game);

}  // namespace tumbrill
