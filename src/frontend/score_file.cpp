// SPDX-License-Identifier: MIT
#include "frontend/score_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tumbrill {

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

constexpr size_t HEADER_SIZE = 7;
constexpr size_t TABLE_SIZE = sizeof(HighScoreTable);
constexpr size_t FILE_SIZE = HEADER_SIZE + TABLE_SIZE;
constexpr uint8_t FILE_MARKER = 0xFD;
// How long a save waits for another copy of the game to finish its own.
constexpr auto LOCK_PATIENCE = std::chrono::seconds(5);
constexpr int MAX_LINKS_FOLLOWED = 40;

[[noreturn]] void fail(const std::string& path, const std::string& what) { throw FatalError(path + ": " + what); }

// The message for a failed write: no room left (or a write that stopped
// short) is "Disk full", as the game has always said; anything else in the
// system's words.
std::string writeFailure(int error) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG || error == 0) return "Disk full";
    return std::strerror(error);
}

// What a path holds when it is not a file of scores, in the words the
// system uses for a folder.
void requireRegular(const std::string& path, mode_t mode) {
    if (S_ISREG(mode)) return;
    if (S_ISDIR(mode)) fail(path, std::strerror(EISDIR));
    if (S_ISFIFO(mode)) fail(path, "Is a FIFO (named pipe), not a file");
    if (S_ISCHR(mode)) fail(path, "Is a character device, not a file");
    if (S_ISBLK(mode)) fail(path, "Is a block device, not a file");
    if (S_ISSOCK(mode)) fail(path, "Is a socket, not a file");
    fail(path, "Is not a regular file");
}

struct stat statOf(const std::string& path, int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) fail(path, std::strerror(errno));
    return st;
}

// Opens an existing file for reading without blocking on whatever it is,
// and only when it is a regular file. An empty descriptor, with errno set,
// when there is nothing to open.
FileDescriptor openRegular(const std::string& path, int flags) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FileDescriptor();
    requireRegular(path, st.st_mode);
    FileDescriptor file(open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT) return file;
        fail(path, std::strerror(errno));
    }
    requireRegular(path, statOf(path, file.get()).st_mode);  // replaced since the look
    return file;
}

// Reads up to `count` bytes, fewer only at the end of the file.
size_t readUpTo(const std::string& path, int fd, uint8_t* into, size_t count) {
    size_t got = 0;
    while (got < count) {
        ssize_t n = read(fd, into + got, count - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(path, std::strerror(errno));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return got;
}

// The header and all the data it promises, or "Bad file mode".
std::string readContents(const std::string& path, int fd) {
    std::string bytes(HEADER_SIZE, '\0');
    auto* at = reinterpret_cast<uint8_t*>(bytes.data());
    if (readUpTo(path, fd, at, HEADER_SIZE) < HEADER_SIZE) fail(path, "Bad file mode");
    size_t length = at[5] | (at[6] << 8);
    bytes.resize(HEADER_SIZE + length);
    at = reinterpret_cast<uint8_t*>(bytes.data());
    if (readUpTo(path, fd, at + HEADER_SIZE, length) < length) fail(path, "Bad file mode");
    return bytes;
}

// The table a file's contents give: its data from the first byte on, as far
// as it goes and no further than the table; the rest stays zero.
HighScoreTable tableOf(const std::string& contents) {
    HighScoreTable table{};
    size_t length = std::min(contents.size() - HEADER_SIZE, TABLE_SIZE);
    std::memcpy(&table, contents.data() + HEADER_SIZE, length);
    return table;
}

std::string fileBytes(const HighScoreTable& table) {
    std::string bytes(FILE_SIZE, '\0');
    bytes[0] = static_cast<char>(FILE_MARKER);
    bytes[5] = static_cast<char>(TABLE_SIZE & 0xFF);
    bytes[6] = static_cast<char>(TABLE_SIZE >> 8);
    std::memcpy(bytes.data() + HEADER_SIZE, &table, TABLE_SIZE);
    return bytes;
}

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

// The file a path stands for: symbolic links are followed to their end, so
// that the save writes the target and the link stays a link. A path that
// does not exist (yet) is its own end.
std::string realFile(const std::string& path) {
    std::string current = path;
    for (int links = 0; links < MAX_LINKS_FOLLOWED; ++links) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::vector<char> target(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
        ssize_t n = readlink(current.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            fail(current, n < 0 ? std::strerror(errno) : "Link changed while read");
        std::string next(target.data(), static_cast<size_t>(n));
        current = next.front() == '/' || folderOf(current) == "." ? next : folderOf(current) + "/" + next;
    }
    fail(path, std::strerror(ELOOP));
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the path still names the file open at `fd`: another copy may have
// renamed a new file over it while this one waited for its lock.
bool stillAt(const std::string& path, int fd) {
    struct stat byPath {};
    struct stat byFd {};
    return stat(path.c_str(), &byPath) == 0 && fstat(fd, &byFd) == 0 && sameFile(byPath, byFd);
}

// Takes the advisory lock on an open file, waiting until `deadline` for
// another copy of the game to let it go. Where the system has no such locks
// (a browser's file system), none is needed.
void lockWithin(const std::string& path, int fd, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno == ENOSYS || errno == EOPNOTSUPP || errno == ENOTSUP) return;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) fail(path, std::strerror(errno));
        if (std::chrono::steady_clock::now() >= deadline) fail(path, "Locked by another program");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The lock a save holds for its whole read, merge and write. It is the lock
// of the score file itself; while there is no score file, that of an empty
// lock file beside it, removed again before it is let go.
class ScoreLock {
public:
    explicit ScoreLock(const std::string& target) {
        auto deadline = std::chrono::steady_clock::now() + LOCK_PATIENCE;
        for (;;) {
            file_ = openRegular(target, O_RDONLY);
            if (file_) {
                lockWithin(target, file_.get(), deadline);
                if (stillAt(target, file_.get())) return;
                continue;
            }
            if (errno != ENOENT) fail(target, std::strerror(errno));
            if (lockBeside(target, deadline)) return;
        }
    }
    ScoreLock(const ScoreLock&) = delete;
    ScoreLock& operator=(const ScoreLock&) = delete;
    ~ScoreLock() {
        if (lockFile_) {
            struct stat byPath {};
            struct stat ours {};
            if (lstat(lockPath_.c_str(), &byPath) == 0 && fstat(lockFile_.get(), &ours) == 0 &&
                sameFile(byPath, ours) && byPath.st_nlink == 1 && byPath.st_size == 0) {
                unlink(lockPath_.c_str());
            }
        }
    }
    // The score file, locked, when there is one.
    int file() const { return file_.get(); }

private:
    // True with the lock file locked and still no score file; false when
    // the caller must look again. Where no lock file can be made (a folder
    // that may not be written), no file can be saved there either: the save
    // goes on unlocked and reports what stops it.
    bool lockBeside(const std::string& target, std::chrono::steady_clock::time_point deadline) {
        lockPath_ = target + ".lock";
        lockFile_ =
            FileDescriptor(open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
        if (!lockFile_) {
            if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT || errno == ENOSPC) return true;
            fail(lockPath_, std::strerror(errno));
        }
        requireRegular(lockPath_, statOf(lockPath_, lockFile_.get()).st_mode);
        lockWithin(lockPath_, lockFile_.get(), deadline);
        struct stat st {};
        if (stillAt(lockPath_, lockFile_.get()) && stat(target.c_str(), &st) != 0 && errno == ENOENT) return true;
        lockFile_ = FileDescriptor();  // removed or the score file made meanwhile
        return false;
    }

    FileDescriptor file_;
    FileDescriptor lockFile_;
    std::string lockPath_;
};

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

void syncFolder(const std::string& folder) {
    FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) fail(folderName(folder), std::strerror(errno));
    // Some file systems cannot sync a folder; their renames need none.
    if (fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS) fail(folderName(folder), std::strerror(errno));
}

// Rewrites the existing file where it stands: its links, owner, group and
// mode stay what they are. The room for the whole file is claimed first, so
// that a full disk stops the save before it has changed a byte.
void writeInPlace(const std::string& target, const struct stat& old, const std::string& bytes) {
    FileDescriptor file(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) fail(target, std::strerror(errno));
    struct stat st = statOf(target, file.get());
    requireRegular(target, st.st_mode);
    if (!sameFile(st, old)) fail(target, "Replaced by another program during the save");
    if (st.st_size < static_cast<off_t>(bytes.size())) {
        int error = posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (error != 0 && error != EOPNOTSUPP && error != ENOSYS && error != EINVAL) fail(target, writeFailure(error));
    }
    if (!writeAllAt(file.get(), bytes, 0) || ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0 ||
        fsync(file.get()) != 0 || !file.close()) {
        fail(target, writeFailure(errno));
    }
}

mode_t newFileMode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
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
// whole and on the disk, so that a save killed while it writes leaves
// nothing behind. False where the system or the folder's file system
// cannot make such a file (the browser's file system knows no such files
// and is not asked).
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
bool fillCopy(NewCopy& copy, const std::optional<struct stat>& old, const std::string& bytes) {
    const int fd = copy.file.get();
    if (old) {
        struct stat made = statOf(copy.path, fd);
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) && fchown(fd, old->st_uid, old->st_gid) != 0) {
            if (errno == EPERM) return false;
            fail(copy.path, std::strerror(errno));
        }
    }
    if (fchmod(fd, old ? old->st_mode & 07777 : newFileMode()) != 0) fail(copy.path, std::strerror(errno));
    if (!writeAllAt(fd, bytes, 0) || fsync(fd) != 0) fail(copy.path, writeFailure(errno));
    return true;
}

// False where the folder refuses the rename while the old file may be
// written.
bool renameIntoPlace(NewCopy& copy, const std::string& target, const std::optional<struct stat>& old) {
    if (!copy.file.close()) fail(copy.path, writeFailure(errno));
    if (rename(copy.path.c_str(), target.c_str()) != 0) {
        if (old && (errno == EACCES || errno == EPERM)) return false;
        fail(target, std::strerror(errno));
    }
    copy.renamed = true;
    syncFolder(folderOf(target));
    return true;
}

// Writes a complete new copy of the file, puts it on the disk and renames
// it over the target. False, with nothing changed, where the copy could not
// keep the old file's owner or be made in its folder while the old file
// itself may be written: the save is then made in place.
bool writeByRename(const std::string& target, const std::optional<struct stat>& old, const std::string& bytes) {
    NewCopy unnamed;
    if (makeUnnamed(unnamed, target)) {
        if (!fillCopy(unnamed, old, bytes)) return false;
        if (giveName(unnamed, target)) return renameIntoPlace(unnamed, target, old);
    }
    NewCopy copy;
    if (!makeNamed(copy, target)) {
        if (old && (errno == EACCES || errno == EPERM)) return false;
        fail(folderName(folderOf(target)), writeFailure(errno));
    }
    if (!fillCopy(copy, old, bytes)) return false;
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

void writeScoreFile(const std::string& target, int lockedFile, const std::string& bytes) {
    std::optional<struct stat> old;
    if (lockedFile >= 0) {
        old = statOf(target, lockedFile);
        // Even where the system would let this process write it, a file
        // that nobody may write is one the player has protected.
        if ((old->st_mode & 0222) == 0) fail(target, std::strerror(EACCES));
        if (int error = writeDenied(target)) fail(target, std::strerror(error));
    }
    if (old && renameWouldChangeTheFile(target, *old)) {
        writeInPlace(target, *old, bytes);
    } else if (!writeByRename(target, old, bytes)) {
        writeInPlace(target, *old, bytes);
    }
}

}  // namespace

void loadHighScores(Game& game) {
    const std::string& path = game.highScoreFile;
    FileDescriptor file = openRegular(path, O_RDONLY);
    if (!file) {
        // A first start has no file yet: the table stays empty until a
        // save writes it. A path through something that is not a folder
        // holds no file either; the save will tell why it cannot write one.
        if (errno == ENOENT || errno == ENOTDIR) {
            game.scoreFileSeen.reset();
            return;
        }
        fail(path, std::strerror(errno));
    }
    std::string contents = readContents(path, file.get());
    game.highScores = tableOf(contents);
    game.scoreFileSeen = std::move(contents);
}

void saveHighScores(Game& game) {
    const std::string target = realFile(game.highScoreFile);
    ScoreLock lock(target);

    std::optional<std::string> onDisk;
    if (lock.file() >= 0) onDisk = readContents(target, lock.file());
    HighScoreTable table = game.highScores;
    if (onDisk != game.scoreFileSeen) {
        // Another copy saved since this run looked: its table, with this
        // run's new entries put in as the name entry puts them.
        table = onDisk ? tableOf(*onDisk) : HighScoreTable{};
        for (const HighScoreEntry& entry : game.unsavedEntries) insertHighScore(table, entry);
    }

    const std::string bytes = fileBytes(table);
    writeScoreFile(target, lock.file(), bytes);
    game.highScores = table;
    game.scoreFileSeen = bytes;
    game.unsavedEntries.clear();
}

void saveHighScoresAfterEntry(Game& game) {
    try {
        saveHighScores(game);
    } catch (const FatalError& error) {
        game.platform.warn(error.what());
    }
}

}  // namespace tumbrill
