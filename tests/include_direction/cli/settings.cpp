// SPDX-License-Identifier: MIT
// A file of the checker's fixture: the command line may include a back end's
// header, never SDL's own.
#include <SDL.h>

#include "backends/sdl/bindings/sdl_bindings.h"
