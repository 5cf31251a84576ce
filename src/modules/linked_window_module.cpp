// SPDX-License-Identifier: MIT
// The window module linked into the program instead of opened: for the
// tests of the window back end.
#include "backends/sdl/window_module.h"

namespace tumbrill {

const WindowModule& windowModule() { return *tumbrill_window_module(); }

}  // namespace tumbrill
