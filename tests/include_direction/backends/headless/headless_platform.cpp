// SPDX-License-Identifier: MIT
// A file of the checker's fixture: a back end that includes the seam, and
// another back end.
#include "backends/sdl/sdl_screen.h"
#include "platform/back_end.h"
