// SPDX-License-Identifier: MIT
// The whole-file write's ways in the browser's file system: one user and no
// effective ids, no file without a name, no extended attributes, and no
// file of a killed save kept.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files/new_copy.h"

namespace tumbrill::careful {

extern const int FOLDER_FLAGS = O_RDONLY;

extern const mode_t UNMARKED_MODE = 0600;

int writeDenied(const std::string& path) {
    if (access(path.c_str(), W_OK) == 0) return 0;
    return errno == EINVAL || errno == ENOSYS ? 0 : errno;
}

bool makeUnnamed(NewCopy&) { return false; }

bool giveName(NewCopy&) { return false; }

// The letters of chance stay: nothing is left by a killed save to tell apart.
void markCopy(NewCopy&) {}

bool copyAttributes(int, int) { return true; }

}  // namespace tumbrill::careful
