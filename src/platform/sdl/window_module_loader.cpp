// SPDX-License-Identifier: MIT
// Opens the window module for the program.
#include "platform/module_file.h"
#include "platform/sdl/window_module.h"

namespace tumbrill {

const WindowModule& windowModule() {
    return moduleOpenedOnce<WindowModule, WindowModuleMissing>("tumbrill-sdl.so", "tumbrill_window_module",
                                                               "the window's module");
}

}  // namespace tumbrill
