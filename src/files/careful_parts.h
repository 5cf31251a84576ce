// SPDX-License-Identifier: MIT
// What the files of the careful file handling share among themselves (the
// reading, the lock, the whole-file write): not for the rest of the game,
// which includes files/careful_file.h.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace tumbrill::careful {

[[noreturn]] void failWith(const std::string& path, int error);

// A failed write: no room left (or a write that stopped short) is "Disk
// full", as the game has always said; anything else in the system's words.
[[noreturn]] void failWrite(const std::string& path, int error);

std::string folderOf(const std::string& path);

constexpr size_t NAME_MAX_BYTES = 255;

// The name of a file the game makes beside the file `name`: the name, cut
// where the longest name a folder takes would be passed, and `ending`. The
// same name gives the same cut, so that every copy of the game makes the
// same name for one file.
std::string nameBeside(const std::string& name, const std::string& ending);

// The folder as a message names it: the current one by its full name, or
// as the current folder where it has none any more (removed while the game
// ran).
std::string folderName(const std::string& folder);

bool sameFile(const struct stat& a, const struct stat& b);

}  // namespace tumbrill::careful
