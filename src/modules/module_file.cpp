// SPDX-License-Identifier: MIT
#include "modules/module_file.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "modules/module_check.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// Finds a module's file, has it checked, loads it and looks up its entry; a step that fails ends
// in ModuleMissing. moduleFile returns the installed path without asking whether it exists, and
// checkModuleFile lets an absent file pass, so it is dlopen that fails and gives the reason.
std::filesystem::path moduleFile(const std::string& file, const std::string& what) {
    std::error_code error;
    std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw ModuleMissing(
            fill("{1} {2} cannot be found: /proc/self/exe: {3}", {_(what.c_str()), file, error.message()}));
    std::filesystem::path beside = binary.parent_path() / file;
    if (std::filesystem::exists(beside, error)) return beside;
    return (binary.parent_path() / TUMBRILL_MODULE_DIR / file).lexically_normal();
}

std::string lastError() {
    // dlerror clears the error as it returns it, so a second call for the same failure would give
    // null: call this once and keep the text.
    const char* why = dlerror();
    return why ? why : _("unknown error");
}

}  // namespace

void* openModuleEntry(const std::string& file, const char* entry, const std::string& what,
                      const std::string& whereFrom) {
    std::filesystem::path path = moduleFile(file, what);
    checkModuleFile(path, what);
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const std::string reason = lastError();
        std::error_code error;
        if (!whereFrom.empty() && !std::filesystem::exists(path, error))
            throw ModuleMissing(fill("{1} {2} cannot be opened: {3}; {4}",
                                     {_(what.c_str()), path.string(), reason, _(whereFrom.c_str())}));
        throw ModuleMissing(fill("{1} {2} cannot be opened: {3}", {_(what.c_str()), path.string(), reason}));
    }
    // The handle is not closed after this: the address, and the table its caller gets through it,
    // hold only while the module stays loaded.
    void* address = dlsym(handle, entry);
    if (!address) throw ModuleMissing(fill("{1} {2} is not one: {3}", {_(what.c_str()), path.string(), lastError()}));
    return address;
}

}  // namespace tumbrill
