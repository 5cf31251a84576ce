// SPDX-License-Identifier: MIT
// The new copy of a file that the whole-file write makes beside it and
// renames over it, and the ways of the file system it is made on: Linux's
// (file_system_linux.cpp) or the browser's (file_system_web.cpp), one of
// them linked into each build.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "files/careful_file.h"
#include "files/careful_parts.h"

namespace tumbrill::careful {

// How the folder of a write is opened.
extern const int FOLDER_FLAGS;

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
std::string copyName(const std::string& name, const std::string& letters);

std::string markOf(dev_t device, ino_t inode);
std::string randomLetters();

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

// The mode a copy made under letters of chance has until it carries its
// mark.
extern const mode_t UNMARKED_MODE;

// 0 when the process may write the path, else the reason. A system that
// cannot tell lets the write itself decide.
int writeDenied(const std::string& path);

// The copy made without a name, to be given one only once it is whole and
// on the disk, so that a write killed half way leaves nothing behind. False
// where the system or the folder's file system cannot make such a file.
bool makeUnnamed(NewCopy& copy);
// False where the unnamed copy cannot be given a name (no /proc, say).
bool giveName(NewCopy& copy);

// Gives the copy made under letters of chance its mark, never over another
// file; where that cannot be done it keeps the letters of chance.
void markCopy(NewCopy& copy);

// Gives the copy the old file's extended attributes, its access control
// lists among them (which also keep its group's bits what they were), and
// no others. False where they cannot all be given.
bool copyAttributes(int from, int to);

}  // namespace tumbrill::careful
