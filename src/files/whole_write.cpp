// SPDX-License-Identifier: MIT
// The whole-file write (writeWhole): a complete new copy renamed over the
// old file, or the file rewritten where it stands.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <vector>

#include "files/careful_file.h"
#include "files/careful_parts.h"
#include "files/new_copy.h"
#include "platform/translate.h"

namespace tumbrill {
namespace careful {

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

}  // namespace careful

using namespace careful;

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

// Rewrites the existing file where it stands: its links, owner, group and
// mode stay what they are. The room for the whole file is claimed first, so
// that a full disk stops the write before it has changed a byte.
void writeInPlace(const std::string& target, const struct stat& old, const std::string& bytes) {
    FileDescriptor file(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) failWith(target, errno);
    struct stat st = statOf(target, file.get());
    requireRegular(target, st.st_mode);
    if (!sameFile(st, old))
        throw FileError(FileError::Kind::Replaced, target, _("Replaced by another program during the save"));
    if (st.st_size < static_cast<off_t>(bytes.size())) {
        int error = posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (error != 0 && error != EOPNOTSUPP && error != ENOSYS && error != EINVAL) failWrite(target, error);
    }
    if (!writeAllAt(file.get(), bytes, 0) || ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0 ||
        fsync(file.get()) != 0 || !file.close()) {
        failWrite(target, errno);
    }
}

// How long a new copy lives under its name: from its link to its rename, a
// few system calls. One older than this was left by a game that was killed
// there.
constexpr time_t LEFT_BEHIND_AFTER_SECONDS = 60;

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
    markCopy(copy);
    return true;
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
