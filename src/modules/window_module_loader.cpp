// SPDX-License-Identifier: MIT
// Opens the window module for the program.
#include "backends/sdl/window_module.h"
#include "modules/module_file.h"
#include "platform/translate.h"

namespace tumbrill {

const WindowModule& windowModule() {
    return moduleOpenedOnce<WindowModule, WindowModuleMissing>("tumbrill-sdl.so", "tumbrill_window_module",
                                                               N_("the window's module"));
}

}  // namespace tumbrill
