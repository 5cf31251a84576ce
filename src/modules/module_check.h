// SPDX-License-Identifier: MIT
// The program's look at a module's file (the window's, the video
// writer's) before it opens it: a module cut short (which the loader would map past its end, a crash at the
// first touch) or from another build of the game (another version, another
// layout of the structures the two share) is refused by name, before any of
// its code runs.
#pragma once

#include <filesystem>
#include <string>

// What precedes the build's identity in the module's data.
#define TUMBRILL_MODULE_IDENTITY_MARK "tumbrill-module-identity "

namespace tumbrill {

// Throws ModuleMissing naming the module as `what` ("the window's module"),
// the file and what is wrong with it. A
// file that is not an ELF file of this machine's kind is left to the
// loader, which tells why it cannot open it.
void checkModuleFile(const std::filesystem::path& file, const std::string& what);

}  // namespace tumbrill
