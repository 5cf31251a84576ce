// SPDX-License-Identifier: MIT
// A file of the checker's fixture: one allowed exception and one wrong include.
#include "display/cue.h"
#include "frontend/recording.h"
#include "frontend/menu.h"
