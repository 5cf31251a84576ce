// SPDX-License-Identifier: MIT
// What a back end (backends/) gives the game: the machine it runs on, and
// the program around it. The command line makes one and hands the game both
// seams; the game itself holds them apart (Game::machine, Game::host).
#pragma once

#include "platform/host.h"
#include "platform/machine.h"

namespace tumbrill {

class BackEnd : public Machine, public Host {};

}  // namespace tumbrill
