// SPDX-License-Identifier: MIT
// Files the game keeps for the player (the score file, the settings) and
// the files a run is given to read, handled with care: only regular files
// are opened, never waited for; reads are bounded; a write goes to the file
// behind a symbolic link and either renames a complete new copy over the
// old file or, where a rename would change what the file is (its links, its
// owner, a folder that may not be written), rewrites it in place.
//
// Failures throw FileError, which names the path and the reason; callers
// that use their own words map its kind to them. It is the one way the
// file code and the settings fail: no flag, out-parameter or message string
// beside it. A file that is simply not there is no failure: an empty answer.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace tumbrill {

class FileError : public std::runtime_error {
public:
    enum class Kind {
        System,    // the system's error, `error`
        NotAFile,  // something else than a regular file is there: `type`
        TooLarge,  // more than the reader's limit
        Locked,    // another program held the lock too long
        Replaced,  // another program put another file at the path meanwhile
        DiskFull,  // no room left, or a write that stopped short
        // The new copy was renamed into place, but its folder could not be
        // flushed: the file holds what was written, though its new name may
        // not be on the disk yet.
        FolderNotFlushed,
        // What the file holds stands in the way: it cannot be read as what
        // it should be, or a change would alter more of it than was asked.
        Contents,
    };
    // Told as "PATH: REASON".
    FileError(Kind kind, std::string path, std::string reason, int error = 0, mode_t type = 0);
    // Told in a whole sentence of the caller's, which names the path where
    // the language puts it.
    struct Told {
        std::string sentence;
    };
    FileError(Kind kind, Told told, std::string path, int error = 0, mode_t type = 0);

    Kind kind;
    std::string path;
    // In the game's words for the kind, or the system's; the whole sentence
    // when it was told so.
    std::string reason;
    int error;
    mode_t type;
};

// Owns an open file descriptor and closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes it now: false, with errno set, when the system reports an
    // error (for a file just written, the data may not have reached it).
    bool close();

private:
    int fd_ = -1;
};

// Throws NotAFile unless `mode` is a regular file's.
void requireRegular(const std::string& path, mode_t mode);

struct stat statOf(const std::string& path, int fd);

// Opens an existing file for reading without blocking on whatever it is,
// and only when it is a regular file. An empty descriptor when there is no
// file at the path; FileError for anything else that stands in the way.
FileDescriptor openRegular(const std::string& path);

// Up to `count` bytes from where the file stands, fewer only at its end.
std::string readUpTo(const std::string& path, int fd, size_t count);

// The rest of the file, or TooLarge when it holds more than `limit` bytes.
std::string readAtMost(const std::string& path, int fd, size_t limit);

// The file a path stands for: symbolic links are followed to their end, so
// that a write changes the target and the link stays a link. A path that
// does not exist (yet) is its own end.
std::string realFile(const std::string& path);

// The exclusive lock a read-change-write of a shared file holds. It is the
// lock of the file itself; while there is no file, that of an empty lock
// file beside it, removed again before it is let go. Waits `patience` for
// another program to let go of it.
class FileLock {
public:
    FileLock(const std::string& target, std::chrono::steady_clock::duration patience);
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();
    // The file, locked, when there is one.
    int file() const { return file_.get(); }

private:
    bool lockBeside(const std::string& target, std::chrono::steady_clock::time_point deadline);
    void letGoOfLockFile();

    FileDescriptor file_;
    FileDescriptor lockFolder_;  // the lock file's folder, open
    FileDescriptor lockFile_;
    std::string lockName_;  // in its folder
    std::string lockPath_;  // for messages
};

// Writes `bytes` as the whole of `target` (a path with no links left to
// follow). `existing` is the file now at the path, open (-1 when there is
// none: the file is made with the mode `newMode`). A file nobody
// may write, or this process may not, is refused. A failure leaves the file
// as it was, except for one that comes after the new copy was renamed into
// place.
void writeWhole(const std::string& target, int existing, const std::string& bytes, mode_t newMode);

// Puts the folder's names (a rename into it) on the disk.
void flushFolderOf(const std::string& path);

}  // namespace tumbrill
