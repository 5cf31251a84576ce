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

#include <chrono>
#include <string>

#include "engine/game.h"

namespace tumbrill {

// How long a change of the file waits for another copy of the game to
// finish its own.
constexpr auto SCORE_LOCK_PATIENCE = std::chrono::seconds(5);

// A score file that holds no table (the game's "Bad file mode"), with the
// bytes it held when it was read: only that file is ever set aside.
struct DamagedScoreFile : FatalError {
    DamagedScoreFile(const std::string& path, std::string bytes);
    std::string bytes;
};

// Fills the table from the score file at start-up. A missing file leaves it
// empty; a damaged one throws DamagedScoreFile, anything else that is wrong
// FatalError.
void loadHighScores(Game& game);

// Writes the table to the score file, merged with what another copy of the
// game saved since this run last read or wrote it. A failure throws
// FatalError, names the path that failed and leaves the file as it was.
void saveHighScores(Game& game);

// The save right after a name is entered. A failure does not stop the
// game: the player is warned, and the next save tries again.
void saveHighScoresAfterEntry(Game& game);

}  // namespace tumbrill
