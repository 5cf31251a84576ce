// SPDX-License-Identifier: MIT
// The window back end as a module of its own (tumbrill-sdl.so), opened only
// when a window or a message box is wanted: SDL and the fifty libraries
// behind it then cost a headless run, --verify or --help nothing.
//
// The program reaches the module through this table alone; the module takes
// the game's own code from the program, so that code exists once.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "backends/sdl/bindings/sdl_bindings.h"
#include "backends/sdl/sdl_platform.h"

namespace tumbrill {

struct WindowModule {
    std::unique_ptr<BackEnd> (*makePlatform)(const SdlOptions& options);
    void (*showFatalError)(const std::string& message, const std::string& advice);
    bool (*askToStartEmptyTable)(const std::string& message);
    // The code of a key or button by SDL's name for it, 0 for a name SDL
    // does not know; and the name of a code.
    int (*codeOf)(Device device, const std::string& name);
    std::string (*nameOf)(Device device, int code);
};

// The module could not be found or opened; says which file and why.
struct WindowModuleMissing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The module, opened at the first call. The program opens tumbrill-sdl.so
// beside its own binary, else where it is installed; the tests link it in.
// Throws WindowModuleMissing, at every call once it has failed.
const WindowModule& windowModule();

}  // namespace tumbrill

// The module's one entry, looked up by this name.
extern "C" const tumbrill::WindowModule* tumbrill_window_module();
