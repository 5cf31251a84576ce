// SPDX-License-Identifier: MIT
// A file of the checker's fixture: the SDL back end includes SDL, its own
// files and the seam.
#include <SDL.h>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "platform/machine.h"
