// SPDX-License-Identifier: MIT
// The event trace: one JSON line per game event, each with the clock step
// of the latest clock reading. Nothing is written unless a trace file is set.
#pragma once

#include <string_view>

#include "engine/game.h"

namespace tumbrill {

void traceTick(Game& game, int16_t key);
void traceLanding(Game& game);
void traceLineClear(Game& game, int rows);
void traceCue(Game& game, std::string_view name, bool foreground);
void traceWait(Game& game, float seconds, int64_t stepsWaited);
void traceScreen(Game& game, std::string_view screen);

}  // namespace tumbrill
