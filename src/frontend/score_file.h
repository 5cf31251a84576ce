// SPDX-License-Identifier: MIT
// The score file "hiscore.hi": a 7-byte header (marker 0xFD, a segment word
// nobody reads, offset word 0, length word) and the table's 140 bytes.
//
// The file is a record that several copies of the game may share and that
// must survive whatever ends the program, so the save is careful: it holds
// a lock while it re-reads the file and merges this run's new entries into
// it, writes the real file behind a symbolic link, never opens anything but
// a regular file, and either renames a complete new copy over the old file
// or, where a rename would change what the file is (its links, its owner,
// a folder that may not be written), rewrites it in place.
#pragma once

#include <string>

#include "engine/game.h"

namespace tumbrill {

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

// Fills the table from the score file at start-up. A missing file leaves it
// empty; anything else that is wrong throws FatalError.
void loadHighScores(Game& game);

// Writes the table to the score file, merged with what another copy of the
// game saved since this run last read or wrote it. A failure throws
// FatalError, names the path that failed and leaves the file as it was.
void saveHighScores(Game& game);

// The save right after a name is entered. A failure does not stop the
// game: the player is warned, and the next save tries again.
void saveHighScoresAfterEntry(Game& game);

}  // namespace tumbrill
