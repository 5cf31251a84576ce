// SPDX-License-Identifier: MIT
// A file of the checker's fixture: the web back end includes emscripten and
// the careful files.
#include <emscripten.h>

#include "files/careful_file.h"
