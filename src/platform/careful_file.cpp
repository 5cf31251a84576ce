// SPDX-License-Identifier: MIT
#include "platform/careful_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace tumbrill {

FileError::FileError(Kind kind, std::string path, std::string reason, int error, mode_t type)
    : std::runtime_error(path + ": " + reason),
      kind(kind),
      path(std::move(path)),
      reason(std::move(reason)),
      error(error),
      type(type) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

FileDescriptor::~FileDescriptor() { close(); }

bool FileDescriptor::close() {
    if (fd_ < 0) return true;
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
}

namespace {

constexpr int MAX_LINKS_FOLLOWED = 40;

[[noreturn]] void failWith(const std::string& path, int error) {
    throw FileError(FileError::Kind::System, path, std::strerror(error), error);
}

// A failed write: no room left (or a write that stopped short) is "Disk
// full", as the game has always said; anything else in the system's words.
[[noreturn]] void failWrite(const std::string& path, int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == 0)
        throw FileError(FileError::Kind::DiskFull, path, "Disk full", error);
    failWith(path, error);
}

}  // namespace

// What a path holds when it is not a regular file, in the words the system
// uses for a folder.
void requireRegular(const std::string& path, mode_t mode) {
    if (S_ISREG(mode)) return;
    const char* what = S_ISDIR(mode)    ? std::strerror(EISDIR)
                       : S_ISFIFO(mode) ? "Is a FIFO (named pipe), not a file"
                       : S_ISCHR(mode)  ? "Is a character device, not a file"
                       : S_ISBLK(mode)  ? "Is a block device, not a file"
                       : S_ISSOCK(mode) ? "Is a socket, not a file"
                                        : "Is not a regular file";
    throw FileError(FileError::Kind::NotAFile, path, what, 0, mode & S_IFMT);
}

struct stat statOf(const std::string& path, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) failWith(path, errno);
    return st;
}

FileDescriptor openRegular(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FileDescriptor();
    requireRegular(path, st.st_mode);
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) {
        if (errno == ENOENT) return file;
        failWith(path, errno);
    }
    requireRegular(path, statOf(path, file.get()).st_mode);  // replaced since the look
    return file;
}

std::string readUpTo(const std::string& path, int fd, size_t count) {
    std::string bytes;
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
    std::string bytes = readUpTo(path, fd, limit + 1);
    if (bytes.size() > limit) throw FileError(FileError::Kind::TooLarge, path, "Too large");
    return bytes;
}

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The folder as a message names it: the current one by its full name, or
// as the current folder where it has none any more (removed while the game
// ran).
std::string folderName(const std::string& folder) {
    if (folder != ".") return folder;
    std::vector<char> name(4096);
    return getcwd(name.data(), name.size()) ? std::string(name.data()) : "the current folder";
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the path still names the file open at `fd`: another program may
// have renamed a new file over it while this one waited for its lock.
bool stillAt(const std::string& path, int fd) {
    struct stat byPath {};
    struct stat byFd {};
    return stat(path.c_str(), &byPath) == 0 && fstat(fd, &byFd) == 0 && sameFile(byPath, byFd);
}

// Takes the advisory lock on an open file, waiting until `deadline` for
// another program to let it go. Where the system has no such locks (a
// browser's file system), none is needed.
void lockWithin(const std::string& path, int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno == ENOSYS || errno == EOPNOTSUPP || errno == ENOTSUP) return;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) failWith(path, errno);
        if (std::chrono::steady_clock::now() >= deadline)
            throw FileError(FileError::Kind::Locked, path, "Locked by another program");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

std::string realFile(const std::string& path) {
    std::string current = path;
    for (int links = 0; links < MAX_LINKS_FOLLOWED; ++links) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> target(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0) failWith(current, errno);
        if (static_cast<size_t>(n) >= target.size())
            throw FileError(FileError::Kind::Replaced, current, "Link changed while read");
        std::string next(target.data(), static_cast<size_t>(n));
        current = next.front() == '/' || folderOf(current) == "." ? next : folderOf(current) + "/" + next;
    }
    failWith(path, ELOOP);
}

FileLock::FileLock(const std::string& target, std::chrono::steady_clock::duration patience) {
    auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        file_ = openRegular(target);
        if (file_) {
            lockWithin(target, file_.get(), deadline);
            if (stillAt(target, file_.get())) return;
            continue;
        }
        if (errno != ENOENT) failWith(target, errno);
        if (lockBeside(target, deadline)) return;
    }
}

FileLock::~FileLock() { letGoOfLockFile(); }

// Removes the lock file while it is still this lock's and empty, then lets
// it go. Another program waiting for it then finds it gone and looks again.
void FileLock::letGoOfLockFile() {
    if (!lockFile_) return;
    struct stat byPath {};
    struct stat ours {};
    if (lstat(lockPath_.c_str(), &byPath) == 0 && fstat(lockFile_.get(), &ours) == 0 && sameFile(byPath, ours) &&
        byPath.st_nlink == 1 && byPath.st_size == 0) {
        unlink(lockPath_.c_str());
    }
    lockFile_ = FileDescriptor();
}

// True with the lock file locked and still no file; false when the caller
// must look again. Where no lock file can be made (a folder that may not be
// written), no file can be made there either: the caller goes on unlocked
// and reports what stops it.
bool FileLock::lockBeside(const std::string& target, std::chrono::steady_clock::time_point deadline) {
    lockPath_ = target + ".lock";
    lockFile_ = FileDescriptor(open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (!lockFile_) {
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT || errno == ENOSPC) return true;
        failWith(lockPath_, errno);
    }
    requireRegular(lockPath_, statOf(lockPath_, lockFile_.get()).st_mode);
    lockWithin(lockPath_, lockFile_.get(), deadline);
    struct stat st {};
    if (stillAt(lockPath_, lockFile_.get()) && stat(target.c_str(), &st) != 0 && errno == ENOENT) return true;
    // Removed, or the file made meanwhile: then this lock file may be one
    // made after the other program removed its own, and goes too.
    letGoOfLockFile();
    return false;
}

namespace {

bool writeAllAt(int fd, const std::string& bytes, off_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        errno = 0;
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool inGroup(gid_t group) {
    if (group == getegid()) return true;
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    int count = getgroups(static_cast<int>(groups.size()), groups.data());
    return std::find(groups.begin(), groups.begin() + std::max(count, 0), group) != groups.begin() + std::max(count, 0);
}

// 0 when the process may write the path, else the reason. A system that
// cannot tell lets the write itself decide.
int writeDenied(const std::string& path) {
#ifdef __EMSCRIPTEN__
    // The browser's file system knows one user and no effective ids.
    if (access(path.c_str(), W_OK) == 0) return 0;
#else
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return 0;
#endif
    return errno == EINVAL || errno == ENOSYS ? 0 : errno;
}

// Rewrites the existing file where it stands: its links, owner, group and
// mode stay what they are. The room for the whole file is claimed first, so
// that a full disk stops the write before it has changed a byte.
void writeInPlace(const std::string& target, const struct stat& old, const std::string& bytes) {
    FileDescriptor file(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) failWith(target, errno);
    struct stat st = statOf(target, file.get());
    requireRegular(target, st.st_mode);
    if (!sameFile(st, old))
        throw FileError(FileError::Kind::Replaced, target, "Replaced by another program during the save");
    if (st.st_size < static_cast<off_t>(bytes.size())) {
        int error = posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (error != 0 && error != EOPNOTSUPP && error != ENOSYS && error != EINVAL) failWrite(target, error);
    }
    if (!writeAllAt(file.get(), bytes, 0) || ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0 ||
        fsync(file.get()) != 0 || !file.close()) {
        failWrite(target, errno);
    }
}

// The new copy of the file, beside the target. Messages name it by the name
// it has or is to have; it is removed again unless it was renamed into
// place.
struct NewCopy {
    std::string path;
    FileDescriptor file;
    bool named = false;  // it has its name in the folder
    bool renamed = false;
    NewCopy() = default;
    NewCopy(const NewCopy&) = delete;
    NewCopy& operator=(const NewCopy&) = delete;
    ~NewCopy() {
        if (named && !renamed) unlink(path.c_str());
    }
};

#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
std::string uniqueName(const std::string& target) {
    static std::mt19937 random(std::random_device{}());
    static constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = target + ".";
    for (int i = 0; i < 6; ++i) name += LETTERS[random() % (sizeof LETTERS - 1)];
    return name;
}
#endif

// On Linux the copy is made without a name and given one only once it is
// whole and on the disk, so that a write killed half way leaves nothing
// behind. False where the system or the folder's file system cannot make
// such a file (the browser's file system knows no such files and is not
// asked).
bool makeUnnamed(NewCopy& copy, const std::string& target) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    copy.file = FileDescriptor(open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    copy.path = uniqueName(target);
    return static_cast<bool>(copy.file);
#else
    (void)copy;
    (void)target;
    return false;
#endif
}

// False where the unnamed copy cannot be given a name (no /proc, say).
bool giveName(NewCopy& copy, const std::string& target) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    const std::string self = "/proc/self/fd/" + std::to_string(copy.file.get());
    for (int tries = 0; tries < 100; ++tries) {
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, copy.path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            copy.named = true;
            return true;
        }
        if (errno != EEXIST) return false;
        copy.path = uniqueName(target);
    }
#else
    (void)copy;
    (void)target;
#endif
    return false;
}

// Elsewhere mkstemp makes it with its name, never one that was there.
// False, with errno set, where no file can be made.
bool makeNamed(NewCopy& copy, const std::string& target) {
    copy.path = target + ".XXXXXX";
    copy.file = FileDescriptor(mkstemp(copy.path.data()));
    if (!copy.file) return false;
    copy.named = true;
    fcntl(copy.file.get(), F_SETFD, FD_CLOEXEC);
    return true;
}

// Gives the copy the old file's owner, group and mode (or a new file's
// mode), writes it and puts it on the disk. False where the owner cannot
// be given.
bool fillCopy(NewCopy& copy, const std::optional<struct stat>& old, const std::string& bytes, mode_t newMode) {
    const int fd = copy.file.get();
    if (old) {
        struct stat made = statOf(copy.path, fd);
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) && fchown(fd, old->st_uid, old->st_gid) != 0) {
            if (errno == EPERM) return false;
            failWith(copy.path, errno);
        }
    }
    if (fchmod(fd, old ? old->st_mode & 07777 : newMode) != 0) failWith(copy.path, errno);
    if (!writeAllAt(fd, bytes, 0) || fsync(fd) != 0) failWrite(copy.path, errno);
    return true;
}

// False where the folder refuses the rename while the old file may be
// written.
bool renameIntoPlace(NewCopy& copy, const std::string& target, const std::optional<struct stat>& old) {
    if (!copy.file.close()) failWrite(copy.path, errno);
    if (rename(copy.path.c_str(), target.c_str()) != 0) {
        if (old && (errno == EACCES || errno == EPERM)) return false;
        failWith(target, errno);
    }
    copy.renamed = true;
    try {
        flushFolderOf(target);
    } catch (const FileError& error) {
        throw FileError(FileError::Kind::FolderNotFlushed, error.path, error.reason, error.error);
    }
    return true;
}

// Writes a complete new copy of the file, puts it on the disk and renames
// it over the target. False, with nothing changed, where the copy could not
// keep the old file's owner or be made in its folder while the old file
// itself may be written: the write is then made in place.
bool writeByRename(const std::string& target, const std::optional<struct stat>& old, const std::string& bytes,
                   mode_t newMode) {
    NewCopy unnamed;
    if (makeUnnamed(unnamed, target)) {
        if (!fillCopy(unnamed, old, bytes, newMode)) return false;
        if (giveName(unnamed, target)) return renameIntoPlace(unnamed, target, old);
    }
    NewCopy copy;
    if (!makeNamed(copy, target)) {
        if (old && (errno == EACCES || errno == EPERM)) return false;
        failWrite(folderName(folderOf(target)), errno);
    }
    if (!fillCopy(copy, old, bytes, newMode)) return false;
    return renameIntoPlace(copy, target, old);
}

// Where a new file renamed over the old one would not be the same file to
// the system: more than one name, an owner or group this process cannot
// give, or a folder it may not write while the file itself it may.
bool renameWouldChangeTheFile(const std::string& target, const struct stat& old) {
    if (old.st_nlink > 1) return true;
    if (geteuid() != 0 && (old.st_uid != geteuid() || !inGroup(old.st_gid))) return true;
    return writeDenied(folderOf(target)) != 0;
}

}  // namespace

void flushFolderOf(const std::string& path) {
    const std::string folder = folderOf(path);
    FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) failWith(folderName(folder), errno);
    // Some file systems cannot sync a folder; their renames need none.
    if (fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) failWith(folderName(folder), errno);
}

void writeWhole(const std::string& target, int existing, const std::string& bytes, mode_t newMode) {
    std::optional<struct stat> old;
    if (existing >= 0) {
        old = statOf(target, existing);
        // Even where the system would let this process write it, a file
        // that nobody may write is one the player has protected.
        if ((old->st_mode & 0222) == 0) failWith(target, EACCES);
        if (int error = writeDenied(target)) failWith(target, error);
    }
    if (old && renameWouldChangeTheFile(target, *old)) {
        writeInPlace(target, *old, bytes);
    } else if (!writeByRename(target, old, bytes, newMode)) {
        writeInPlace(target, *old, bytes);
    }
}

}  // namespace tumbrill
