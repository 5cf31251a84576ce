// SPDX-License-Identifier: MIT
#include "files/careful_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "files/careful_parts.h"
#include "platform/translate.h"

namespace tumbrill {

// Turns failed system calls into exceptions, owns descriptors, and finds, opens and reads regular
// files. A path is checked before it is opened and the descriptor again afterwards; reads then
// continue from the descriptor's current position, so two reads of one descriptor do not return
// the same bytes. A missing file comes back from the open as an empty descriptor, which callers
// must test before they read. The small path helpers also serve the lock and the whole-file write.
FileError::FileError(Kind kind, std::string path, std::string reason, int error, mode_t type)
    : std::runtime_error(fill("{1}: {2}", {path, reason})),
      kind(kind),
      path(std::move(path)),
      reason(std::move(reason)),
      error(error),
      type(type) {}

// The base class is built before the members, so the sentence is copied into what() before it is
// moved into reason.
FileError::FileError(Kind kind, Told told, std::string path, int error, mode_t type)
    : std::runtime_error(told.sentence),
      kind(kind),
      path(std::move(path)),
      reason(std::move(told.sentence)),
      error(error),
      type(type) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        // Leaves one owner; otherwise both objects would close the same number.
        other.fd_ = -1;
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { close(); }

bool FileDescriptor::close() {
    if (fd_ < 0) return true;
    int fd = fd_;
    // Forgotten before the close, even one that fails: a second close could hit another file that
    // has since been given this number.
    fd_ = -1;
    return ::close(fd) == 0;
}

namespace careful {

[[noreturn]] void failWith(const std::string& path, int error) {
    throw FileError(FileError::Kind::System, path, std::strerror(error), error);
}

[[noreturn]] void failWrite(const std::string& path, int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == 0)
        throw FileError(FileError::Kind::DiskFull, path, "Disk full", error);  // the game's own words
    failWith(path, error);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    // "a" gives ".", "/a" gives "/", and "/a/b" gives "/a".
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameBeside(const std::string& name, const std::string& ending) {
    // With ".lock" at most 250 bytes of the name stay, so the result never passes 255. The ending
    // itself must not be longer than 255 bytes, or the subtraction wraps.
    return name.substr(0, NAME_MAX_BYTES - ending.size()) + ending;
}

std::string folderName(const std::string& folder) {
    if (folder != ".") return folder;
    std::vector<char> name(4096);
    return getcwd(name.data(), name.size()) ? std::string(name.data()) : _("the current folder");
}

// Inode numbers are unique only within one device, so both must match.
bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace careful

using careful::failWith;
using careful::folderOf;

namespace {

constexpr int MAX_LINKS_FOLLOWED = 40;

}  // namespace

// What a path holds when it is not a regular file, in the words the system
// uses for a folder.
void requireRegular(const std::string& path, mode_t mode) {
    if (S_ISREG(mode)) return;
    const char* what = S_ISDIR(mode)    ? std::strerror(EISDIR)
                       : S_ISFIFO(mode) ? _("Is a FIFO (named pipe), not a file")
                       : S_ISCHR(mode)  ? _("Is a character device, not a file")
                       : S_ISBLK(mode)  ? _("Is a block device, not a file")
                       : S_ISSOCK(mode) ? _("Is a socket, not a file")
                                        : _("Is not a regular file");
    // The type bits go along so that a caller can tell a folder from the rest and choose its own
    // words.
    throw FileError(FileError::Kind::NotAFile, path, what, 0, mode & S_IFMT);
}

struct stat statOf(const std::string& path, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) failWith(path, errno);
    return st;
}

FileDescriptor openRegular(const std::string& path) {
    struct stat st {};
    // Looked at before opening, because merely opening a device can have effects. O_NONBLOCK below
    // covers a FIFO put there in between.
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return FileDescriptor();
        failWith(path, errno);
    }
    requireRegular(path, st.st_mode);
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) {
        // Removed since the look: the same empty answer as if it had never been there.
        if (errno == ENOENT) return file;
        failWith(path, errno);
    }
    requireRegular(path, statOf(path, file.get()).st_mode);  // replaced since the look
    return file;
}

std::string readUpTo(const std::string& path, int fd, size_t count) {
    std::string bytes;
    // Room for a regular file's bytes at once: a large file (a recording may
    // be 64 MiB) is then not held twice over while its copy grows.
    struct stat info {};
    // The size is only a hint for the reservation; the loop below reads to the real end or to
    // count.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        bytes.reserve(std::min(count, static_cast<size_t>(info.st_size)));
    char buffer[1 << 16];
    while (bytes.size() < count) {
        ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) failWith(path, errno);
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

std::string readAtMost(const std::string& path, int fd, size_t limit) {
    // One byte more than allowed is asked for, to tell full from too large: with a limit of 10, a
    // file of 10 bytes passes and one of 11 throws.
    std::string bytes = readUpTo(path, fd, limit + 1);
    if (bytes.size() > limit) throw FileError(FileError::Kind::TooLarge, path, _("Too large"));
    return bytes;
}

std::string realFile(const std::string& path) {
    std::string current = path;
    // Finding the end takes a pass too, so 39 links in a row resolve and 40 fail with ELOOP.
    for (int links = 0; links < MAX_LINKS_FOLLOWED; ++links) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        // Some file systems report size 0 for a link, hence the minimum. The extra byte exposes a
        // link that grew: readlink cuts silently, so a full buffer may hold only part of the
        // target.
        std::vector<char> target(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0) failWith(current, errno);
        if (static_cast<size_t>(n) >= target.size())
            throw FileError(FileError::Kind::Replaced, current, _("Link changed while read"));
        std::string next(target.data(), static_cast<size_t>(n));
        // A relative target counts from the link's own folder: "/a/b" pointing to "c" becomes
        // "/a/c".
        current = next.front() == '/' || folderOf(current) == "." ? next : folderOf(current) + "/" + next;
    }
    failWith(path, ELOOP);
}

}  // namespace tumbrill
