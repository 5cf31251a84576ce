// SPDX-License-Identifier: MIT
// Opens the window module for the program. Only two places are looked at,
// both found from the program's own binary: beside it (the build folder)
// and the installed place relative to it. Never the current folder or a
// variable of the environment, which could make the game open a stranger's
// library.
#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/sdl/module_check.h"
#include "platform/sdl/window_module.h"

namespace tumbrill {
namespace {

constexpr const char* MODULE_FILE = "tumbrill-sdl.so";

std::filesystem::path moduleFile() {
    std::error_code error;
    std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw WindowModuleMissing("the window's module " + std::string(MODULE_FILE) +
                                  " cannot be found: /proc/self/exe: " + error.message());
    std::filesystem::path beside = binary.parent_path() / MODULE_FILE;
    if (std::filesystem::exists(beside, error)) return beside;
    return (binary.parent_path() / TUMBRILL_MODULE_DIR / MODULE_FILE).lexically_normal();
}

std::string lastError() {
    const char* why = dlerror();
    return why ? why : "unknown error";
}

const WindowModule& open() {
    std::filesystem::path file = moduleFile();
    checkModuleFile(file);
    void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        throw WindowModuleMissing("the window's module " + file.string() + " cannot be opened: " + lastError());
    auto entry = reinterpret_cast<const WindowModule* (*)()>(dlsym(handle, "tumbrill_window_module"));
    if (!entry) throw WindowModuleMissing("the window's module " + file.string() + " is not one: " + lastError());
    return *entry();
}

}  // namespace

const WindowModule& windowModule() {
    static std::optional<WindowModuleMissing> failed;
    static const WindowModule* module = nullptr;
    if (module) return *module;
    if (failed) throw *failed;
    try {
        module = &open();
    } catch (const WindowModuleMissing& missing) {
        failed = missing;
        throw;
    }
    return *module;
}

}  // namespace tumbrill
