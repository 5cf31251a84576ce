// SPDX-License-Identifier: MIT
// The whole-file write's ways on Linux: the copy made without a name
// (O_TMPFILE) and named through /proc, renamed to its mark without
// replacing another file, extended attributes kept, the folder opened even
// where it may not be read.
#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "files/new_copy.h"

namespace tumbrill::careful {

extern const int FOLDER_FLAGS = O_PATH;  // a folder that may not be read is still one to write in

// A copy made under letters of chance (where a folder cannot make a file
// without a name) has no access bits and nothing in it until it carries
// its mark: one left so by a killed save holds nothing to lose.
extern const mode_t UNMARKED_MODE = 0;

// 0 when the process may write the path, else the reason. A system that
// cannot tell lets the write itself decide.
int writeDenied(const std::string& path) {
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
    return errno == EINVAL || errno == ENOSYS ? 0 : errno;
}

// On Linux the copy is made without a name and given one only once it is
// whole and on the disk, so that a write killed half way leaves nothing
// behind. False where the system or the folder's file system cannot make
// such a file (the browser's file system knows no such files and is not
// asked).
bool makeUnnamed(NewCopy& copy) {
    copy.file = FileDescriptor(openat(copy.folder.fd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!copy.file) return false;
    struct stat st = statOf(copy.folder.path, copy.file.get());
    copy.call(markOf(st.st_dev, st.st_ino));
    return true;
}

// False where the unnamed copy cannot be given a name (no /proc, say).
bool giveName(NewCopy& copy) {
    const std::string self = "/proc/self/fd/" + std::to_string(copy.file.get());
    for (int tries = 0; tries < 100; ++tries) {
        if (linkat(AT_FDCWD, self.c_str(), copy.folder.fd.get(), copy.name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            copy.named = true;
            return true;
        }
        if (errno != EEXIST) return false;
        copy.call(randomLetters());  // another program's file has the name
    }
    return false;
}

// Gives the copy made under letters of chance its mark, never over another
// file: renamed, or where the folder cannot rename so, given the marked name
// as a second one and the first taken away. Where neither can be done it
// keeps the letters of chance.
void markCopy(NewCopy& copy) {
    const int folder = copy.folder.fd.get();
    struct stat st = statOf(copy.path, copy.file.get());
    const std::string made = copy.name;
    copy.call(markOf(st.st_dev, st.st_ino));
    if (renameat2(folder, made.c_str(), folder, copy.name.c_str(), RENAME_NOREPLACE) == 0) return;
    if ((errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
        linkat(folder, made.c_str(), folder, copy.name.c_str(), 0) == 0) {
        unlinkat(folder, made.c_str(), 0);
        return;
    }
    copy.call(made.substr(made.size() - MARK_LETTERS));
}

namespace {

// The names of a file's extended attributes, each ended by a zero byte;
// nothing where they cannot be listed.
std::optional<std::string> attributeNames(int fd) {
    for (;;) {
        ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0) return errno == ENOTSUP ? std::optional<std::string>("") : std::nullopt;
        std::string names(static_cast<size_t>(size), '\0');
        size = flistxattr(fd, names.data(), names.size());
        if (size >= 0) return names.substr(0, static_cast<size_t>(size));
        if (errno != ERANGE) return std::nullopt;
    }
}

std::optional<std::string> attribute(int fd, const char* name) {
    ssize_t size = fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<size_t>(size), '\0');
    size = fgetxattr(fd, name, value.data(), value.size());
    if (size < 0) return std::nullopt;
    value.resize(static_cast<size_t>(size));
    return value;
}

}  // namespace

// Gives the copy the old file's extended attributes, its access control
// lists among them (which also keep its group's bits what they were), and
// no others. False where they cannot all be given.
bool copyAttributes(int from, int to) {
    std::optional<std::string> wanted = attributeNames(from);
    std::optional<std::string> present = attributeNames(to);
    if (!wanted || !present) return false;
    for (const char* name = present->c_str(); name < present->c_str() + present->size(); name += std::strlen(name) + 1)
        if (wanted->find(std::string(name) + '\0') == std::string::npos && fremovexattr(to, name) != 0) return false;
    for (const char* name = wanted->c_str(); name < wanted->c_str() + wanted->size(); name += std::strlen(name) + 1) {
        std::optional<std::string> value = attribute(from, name);
        if (!value) return false;
        if (attribute(to, name) != value && fsetxattr(to, name, value->data(), value->size(), 0) != 0) return false;
    }
    return true;
}

}  // namespace tumbrill::careful
