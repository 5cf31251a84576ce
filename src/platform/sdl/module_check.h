// SPDX-License-Identifier: MIT
// The program's look at the window module's file before it opens it: a
// module cut short (which the loader would map past its end, a crash at the
// first touch) or from another build of the game (another version, another
// layout of the structures the two share) is refused by name, before any of
// its code runs.
#pragma once

#include <filesystem>

// What precedes the build's identity in the module's data.
#define TUMBRILL_MODULE_IDENTITY_MARK "tumbrill-window-module-identity "

namespace tumbrill {

// Throws WindowModuleMissing naming the file and what is wrong with it. A
// file that is not an ELF file of this machine's kind is left to the
// loader, which tells why it cannot open it.
void checkModuleFile(const std::filesystem::path& file);

}  // namespace tumbrill
