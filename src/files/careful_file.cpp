// SPDX-License-Identifier: MIT
#include "files/careful_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#ifndef __EMSCRIPTEN__
#include <sys/xattr.h>
#endif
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
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return FileDescriptor();
        failWith(path, errno);
    }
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
    // Room for a regular file's bytes at once: a large file (a recording may
    // be 64 MiB) is then not held twice over while its copy grows.
    struct stat info {};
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

constexpr size_t NAME_MAX_BYTES = 255;

// The name of a file the game makes beside the file `name`: the name, cut
// where the longest name a folder takes would be passed, and `ending`. The
// same name gives the same cut, so that every copy of the game makes the
// same name for one file.
std::string nameBeside(const std::string& name, const std::string& ending) {
    return name.substr(0, NAME_MAX_BYTES - ending.size()) + ending;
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
    const size_t nameStart = target.find_last_of('/') + 1;
    lockPath_ = target.substr(0, nameStart) + nameBeside(target.substr(nameStart), ".lock");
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

#if defined(O_PATH) && !defined(__EMSCRIPTEN__)
constexpr int FOLDER_FLAGS = O_PATH;  // a folder that may not be read is still one to write in
#else
constexpr int FOLDER_FLAGS = O_RDONLY;
#endif

// The folder a file is written in, open, and the file's name there: the
// new copy is made, named and renamed relative to it, so that its name is
// short whatever the length of the folder's path.
struct Folder {
    std::string path;
    std::string prefix;  // of the target's path, up to its name
    std::string fileName;
    FileDescriptor fd;
    explicit Folder(const std::string& target)
        : path(folderOf(target)),
          prefix(target.substr(0, target.find_last_of('/') + 1)),
          fileName(target.substr(prefix.size())),
          fd(open(path.c_str(), FOLDER_FLAGS | O_DIRECTORY | O_CLOEXEC)) {
        if (!fd) failWith(folderName(path), errno);
    }
};

constexpr size_t MARK_LETTERS = 6;
constexpr char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The name of the game's new copy of the file `name` beside it: the name, a
// dot and six letters. Letters made from the copy's own device and inode
// mark a name as one this game made for that very file; a file another
// program made has such a name only by a chance of one in 56 billion.
std::string copyName(const std::string& name, const std::string& letters) {
    return name.substr(0, NAME_MAX_BYTES - 1 - MARK_LETTERS) + "." + letters;
}

std::string markOf(dev_t device, ino_t inode) {
    uint64_t x =
        (static_cast<uint64_t>(device) * 0x9E3779B97F4A7C15ULL) ^ static_cast<uint64_t>(inode) ^ 0x54756D6272696C6CULL;
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    std::string letters;
    for (size_t i = 0; i < MARK_LETTERS; ++i, x /= sizeof LETTERS - 1) letters += LETTERS[x % (sizeof LETTERS - 1)];
    return letters;
}

std::string randomLetters() {
    static std::mt19937 random(std::random_device{}());
    std::string letters;
    for (size_t i = 0; i < MARK_LETTERS; ++i) letters += LETTERS[random() % (sizeof LETTERS - 1)];
    return letters;
}

// How long a new copy lives under its name: from its link to its rename, a
// few system calls. One older than this was left by a game that was killed
// there.
constexpr time_t LEFT_BEHIND_AFTER_SECONDS = 60;

// A copy made under letters of chance (where a folder cannot make a file
// without a name) has no access bits and nothing in it until it carries
// its mark: one left so by a killed save holds nothing to lose. The
// browser's file system keeps no file of a killed save.
#ifdef __EMSCRIPTEN__
constexpr mode_t UNMARKED_MODE = 0600;
#else
constexpr mode_t UNMARKED_MODE = 0;
#endif

// Whether a file of a copy's name is one an earlier save left when it was
// killed between naming its copy and renaming it: a file of this user's,
// unchanged for a minute, either with one name that carries the mark of its
// own device and inode, or empty and without access bits, not yet marked.
bool leftBehind(const std::string& letters, const struct stat& st, time_t now) {
    if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || now - st.st_mtime < LEFT_BEHIND_AFTER_SECONDS) return false;
    if (st.st_size == 0 && (st.st_mode & 07777) == UNMARKED_MODE) return true;
    return st.st_nlink == 1 && letters == markOf(st.st_dev, st.st_ino);
}

// Removes the new copies of the file that earlier saves left behind.
void removeCopiesLeftBehind(const Folder& folder) {
    int listing = openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;  // a folder that may not be read keeps what it has
    DIR* dir = fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    const std::string stem = copyName(folder.fileName, "");
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != stem.size() + MARK_LETTERS || name.compare(0, stem.size(), stem) != 0) continue;
        struct stat st {};
        if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            leftBehind(name.substr(stem.size()), st, now)) {
            unlinkat(dirfd(dir), name.c_str(), 0);
        }
    }
    closedir(dir);
}

// The new copy of the file, beside the target. Messages name it by its
// path; it is removed again unless it was renamed into place.
struct NewCopy {
    const Folder& folder;
    std::string name;
    std::string path;
    FileDescriptor file;
    bool named = false;  // it has its name in the folder
    bool renamed = false;
    explicit NewCopy(const Folder& folder) : folder(folder) {}
    NewCopy(const NewCopy&) = delete;
    NewCopy& operator=(const NewCopy&) = delete;
    ~NewCopy() {
        if (named && !renamed) unlinkat(folder.fd.get(), name.c_str(), 0);
    }
    void call(const std::string& letters) {
        name = copyName(folder.fileName, letters);
        path = folder.prefix + name;
    }
};

// On Linux the copy is made without a name and given one only once it is
// whole and on the disk, so that a write killed half way leaves nothing
// behind. False where the system or the folder's file system cannot make
// such a file (the browser's file system knows no such files and is not
// asked).
bool makeUnnamed(NewCopy& copy) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    copy.file = FileDescriptor(openat(copy.folder.fd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!copy.file) return false;
    struct stat st = statOf(copy.folder.path, copy.file.get());
    copy.call(markOf(st.st_dev, st.st_ino));
    return true;
#else
    (void)copy;
    return false;
#endif
}

// False where the unnamed copy cannot be given a name (no /proc, say).
bool giveName(NewCopy& copy) {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    const std::string self = "/proc/self/fd/" + std::to_string(copy.file.get());
    for (int tries = 0; tries < 100; ++tries) {
        if (linkat(AT_FDCWD, self.c_str(), copy.folder.fd.get(), copy.name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            copy.named = true;
            return true;
        }
        if (errno != EEXIST) return false;
        copy.call(randomLetters());  // another program's file has the name
    }
#else
    (void)copy;
#endif
    return false;
}

#ifndef __EMSCRIPTEN__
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
#endif

// Elsewhere the copy is made with a name that was not there, and named
// with its mark at once. False, with errno set, where no file can be made.
bool makeNamed(NewCopy& copy) {
    for (int tries = 0; tries < 100; ++tries) {
        copy.call(randomLetters());
        copy.file = FileDescriptor(openat(copy.folder.fd.get(), copy.name.c_str(),
                                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, UNMARKED_MODE));
        if (copy.file) break;
        if (errno != EEXIST) return false;
    }
    if (!copy.file) return false;
    copy.named = true;
#ifndef __EMSCRIPTEN__
    markCopy(copy);
#endif
    return true;
}

#ifndef __EMSCRIPTEN__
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
#endif

// Gives the copy the old file's extended attributes, its access control
// lists among them (which also keep its group's bits what they were), and
// no others. False where they cannot all be given.
bool copyAttributes(int from, int to) {
#ifdef __EMSCRIPTEN__
    (void)from;
    (void)to;
    return true;
#else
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
#endif
}

// Gives the copy the old file's owner, group, mode and extended attributes
// (or a new file's mode), writes it and puts it on the disk. False where
// the owner or the attributes cannot be given.
bool fillCopy(NewCopy& copy, const std::optional<struct stat>& old, int oldFile, const std::string& bytes,
              mode_t newMode) {
    const int fd = copy.file.get();
    if (old) {
        struct stat made = statOf(copy.path, fd);
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) && fchown(fd, old->st_uid, old->st_gid) != 0) {
            if (errno == EPERM) return false;
            failWith(copy.path, errno);
        }
    }
    if (fchmod(fd, old ? old->st_mode & 07777 : newMode) != 0) failWith(copy.path, errno);
    if (old && !copyAttributes(oldFile, fd)) return false;
    if (!writeAllAt(fd, bytes, 0) || fsync(fd) != 0) failWrite(copy.path, errno);
    return true;
}

// False where the folder refuses the rename while the old file may be
// written.
bool renameIntoPlace(NewCopy& copy, const std::string& target, const std::optional<struct stat>& old) {
    if (!copy.file.close()) failWrite(copy.path, errno);
    const int folder = copy.folder.fd.get();
    if (renameat(folder, copy.name.c_str(), folder, copy.folder.fileName.c_str()) != 0) {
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
bool writeByRename(const std::string& target, const std::optional<struct stat>& old, int oldFile,
                   const std::string& bytes, mode_t newMode) {
    Folder folder(target);
    removeCopiesLeftBehind(folder);
    NewCopy unnamed(folder);
    if (makeUnnamed(unnamed)) {
        if (!fillCopy(unnamed, old, oldFile, bytes, newMode)) return false;
        if (giveName(unnamed)) return renameIntoPlace(unnamed, target, old);
    }
    NewCopy copy(folder);
    if (!makeNamed(copy)) {
        if (old && (errno == EACCES || errno == EPERM)) return false;
        failWrite(folderName(folder.path), errno);
    }
    if (!fillCopy(copy, old, oldFile, bytes, newMode)) return false;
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
    } else if (!writeByRename(target, old, existing, bytes, newMode)) {
        writeInPlace(target, *old, bytes);
    }
}

}  // namespace tumbrill
