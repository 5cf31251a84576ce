// SPDX-License-Identifier: MIT
// Opens one of the program's modules (the window's, the video writer's).
// Only two places are looked at, both found from the program's own binary:
// beside it (the build folder) and the installed place relative to it.
// Never the current folder or a variable of the environment, which could
// make the game open a stranger's library.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace tumbrill {

struct ModuleMissing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The address of `entry` in the module `file`; throws ModuleMissing,
// calling the module `what` ("the window's module"). `whereFrom`, when not
// empty, is added when there is no such file: what to install to have it.
void* openModuleEntry(const std::string& file, const char* entry, const std::string& what,
                      const std::string& whereFrom = "");

// The module's table, from its entry `entry` that returns it, opened at
// the first call; throws Missing at every call once it has failed.
template <typename Module, typename Missing>
const Module& moduleOpenedOnce(const char* file, const char* entry, const char* what, const char* whereFrom = "") {
    static std::optional<Missing> failed;
    static const Module* module = nullptr;
    if (module) return *module;
    if (failed) throw *failed;
    try {
        module = reinterpret_cast<const Module* (*)()>(openModuleEntry(file, entry, what, whereFrom))();
    } catch (const ModuleMissing& missing) {
        failed.emplace(missing.what());
        throw *failed;
    }
    return *module;
}

}  // namespace tumbrill
