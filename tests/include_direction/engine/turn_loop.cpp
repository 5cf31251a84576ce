// SPDX-License-Identifier: MIT
// A file of the checker's fixture: one include that follows the direction and one wrong include.
#include "display/cue.h"
#include "frontend/menu.h"
