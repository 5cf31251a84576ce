// SPDX-License-Identifier: MIT
#include "cli/set_aside.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "files/careful_file.h"
#include "frontend/score_file.h"
#include "platform/translate.h"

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
    throw std::runtime_error(fill("{1}: cannot be renamed to {2}: {3}", {from, to, std::strerror(errno)}));
}

}  // namespace

std::optional<std::string> setAside(const std::string& path, const std::string& damaged) {
    try {
        // A save of another copy waits for this lock, and this look for its save.
        FileLock lock(realFile(path), SCORE_LOCK_PATIENCE);
        if (lock.file() < 0 || readUpTo(path, lock.file(), damaged.size() + 1) != damaged) return std::nullopt;
        for (int n = 1; n <= MOST_NAMES; ++n) {
            std::string name = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
            if (renameIfFree(path, name)) return name;
        }
    } catch (const FileError& error) {
        throw std::runtime_error(error.what());
    }
    throw std::runtime_error(fill("{1}: cannot be set aside: {2}.damaged and {3} more names are taken",
                                  {path, path, std::to_string(MOST_NAMES - 1)}));
}

}  // namespace tumbrill
