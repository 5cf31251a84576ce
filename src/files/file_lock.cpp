// SPDX-License-Identifier: MIT
// The lock of a read-change-write of a shared file (FileLock).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "files/careful_file.h"
#include "files/careful_parts.h"
#include "files/new_copy.h"
#include "platform/translate.h"

namespace tumbrill {

using careful::failWith;
using careful::FOLDER_FLAGS;
using careful::folderOf;
using careful::nameBeside;
using careful::sameFile;

namespace {

// Whether the path (in `folder`, or from the current one) still names the
// file open at `fd`: another program may have renamed a new file over it
// while this one waited for its lock.
bool stillAt(const std::string& path, int fd, int folder = AT_FDCWD) {
    struct stat byPath {};
    struct stat byFd {};
    return fstatat(folder, path.c_str(), &byPath, 0) == 0 && fstat(fd, &byFd) == 0 && sameFile(byPath, byFd);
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
            throw FileError(FileError::Kind::Locked, path, _("Locked by another program"));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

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
    if (fstatat(lockFolder_.get(), lockName_.c_str(), &byPath, AT_SYMLINK_NOFOLLOW) == 0 &&
        fstat(lockFile_.get(), &ours) == 0 && sameFile(byPath, ours) && byPath.st_nlink == 1 && byPath.st_size == 0) {
        unlinkat(lockFolder_.get(), lockName_.c_str(), 0);
    }
    lockFile_ = FileDescriptor();
}

// True with the lock file locked and still no file; false when the caller
// must look again. Where no lock file can be made (a folder that may not be
// written), no file can be made there either: the caller goes on unlocked
// and reports what stops it.
bool FileLock::lockBeside(const std::string& target, std::chrono::steady_clock::time_point deadline) {
    const size_t nameStart = target.find_last_of('/') + 1;
    lockName_ = nameBeside(target.substr(nameStart), ".lock");
    lockPath_ = target.substr(0, nameStart) + lockName_;
    // Made in its folder by its name alone, so that a path as long as the
    // system takes still has a lock beside it.
    lockFolder_ = FileDescriptor(open(folderOf(target).c_str(), FOLDER_FLAGS | O_DIRECTORY | O_CLOEXEC));
    if (lockFolder_) {
        lockFile_ = FileDescriptor(
            openat(lockFolder_.get(), lockName_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    }
    if (!lockFile_) {
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT || errno == ENOSPC) return true;
        failWith(lockPath_, errno);
    }
    requireRegular(lockPath_, statOf(lockPath_, lockFile_.get()).st_mode);
    lockWithin(lockPath_, lockFile_.get(), deadline);
    struct stat st {};
    if (stillAt(lockName_, lockFile_.get(), lockFolder_.get()) && stat(target.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    // Removed, or the file made meanwhile: then this lock file may be one
    // made after the other program removed its own, and goes too.
    letGoOfLockFile();
    return false;
}

}  // namespace tumbrill
