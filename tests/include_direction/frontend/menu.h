// SPDX-License-Identifier: MIT
// A file of the checker's fixture: two includes that follow the direction,
// and the main loop, which stands above the front end.
#include "display/cue.h"
#include "engine/program.h"
#include "engine/turn_loop.h"
