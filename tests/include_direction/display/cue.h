// SPDX-License-Identifier: MIT
// A file of the checker's fixture: a display module that reaches up.
#include "engine/game.h"
#include "frontend/menu.h"
