// SPDX-License-Identifier: MIT
#include "modules/module_file.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "modules/module_check.h"

namespace tumbrill {
namespace {

std::filesystem::path moduleFile(const std::string& file, const std::string& what) {
    std::error_code error;
    std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) throw ModuleMissing(what + " " + file + " cannot be found: /proc/self/exe: " + error.message());
    std::filesystem::path beside = binary.parent_path() / file;
    if (std::filesystem::exists(beside, error)) return beside;
    return (binary.parent_path() / TUMBRILL_MODULE_DIR / file).lexically_normal();
}

std::string lastError() {
    const char* why = dlerror();
    return why ? why : "unknown error";
}

}  // namespace

void* openModuleEntry(const std::string& file, const char* entry, const std::string& what,
                      const std::string& whereFrom) {
    std::filesystem::path path = moduleFile(file, what);
    checkModuleFile(path, what);
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        std::string why = what + " " + path.string() + " cannot be opened: " + lastError();
        std::error_code error;
        if (!whereFrom.empty() && !std::filesystem::exists(path, error)) why += "; " + whereFrom;
        throw ModuleMissing(why);
    }
    void* address = dlsym(handle, entry);
    if (!address) throw ModuleMissing(what + " " + path.string() + " is not one: " + lastError());
    return address;
}

}  // namespace tumbrill
