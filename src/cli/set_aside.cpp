// SPDX-License-Identifier: MIT
#include "cli/set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tumbrill {
namespace {

constexpr int MOST_NAMES = 100;

// Renames without replacing: false when `to` is taken. A file system that
// cannot rename so gets a new link and the old name unlinked, which never
// replaces either.
bool renameIfFree(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EINVAL || errno == ENOSYS) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            if (::unlink(from.c_str()) == 0) return true;
            int why = errno;
            ::unlink(to.c_str());
            errno = why;
        }
    }
    if (errno == EEXIST) return false;
    throw std::runtime_error(from + ": cannot be renamed to " + to + ": " + std::strerror(errno));
}

}  // namespace

std::string setAside(const std::string& path) {
    for (int n = 1; n <= MOST_NAMES; ++n) {
        std::string name = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        if (renameIfFree(path, name)) return name;
    }
    throw std::runtime_error(path + ": cannot be set aside: " + path + ".damaged and " +
                             std::to_string(MOST_NAMES - 1) + " more names are taken");
}

}  // namespace tumbrill
