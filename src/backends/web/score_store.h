// SPDX-License-Identifier: MIT
// hiscore.hi in the browser's storage: IndexedDB under the folder /scores,
// loaded at start and written back whenever the game's save changed it.
#pragma once

#include <sys/stat.h>
#include <string>

namespace tumbrill {

class ScoreStore {
public:
    static constexpr const char* FOLDER = "/scores";
    static constexpr const char* FILE = "/scores/hiscore.hi";
    // Where a damaged file goes when the player starts with an empty table.
    static constexpr const char* SET_ASIDE = "/scores/hiscore.hi.damaged";
    // Where the page puts a file the player loads, to be checked.
    static constexpr const char* LOADED = "/scores/hiscore.hi.loading";

    // Mounts the storage and reads what it holds. False when the browser
    // keeps nothing (private browsing, storage not allowed): the folder then
    // lives only as long as the page.
    bool open();
    bool kept() const { return kept_; }

    // Writes the folder back to storage when the score file changed since
    // the last look.
    void keepIfChanged();
    // Writes the folder back to storage and waits until it is there.
    void keepNow();

    // A save of the score file: waits for the lock of the page's storage
    // (other tabs of the page share it), then reads the folder from
    // storage, so that the save merges with what the other tabs saved.
    void beginSave();
    // Writes the folder back to storage, then lets go of the lock.
    void endSave();

private:
    bool kept_ = false;
    struct stat seen_ {};
    bool seenExists_ = false;
};

}  // namespace tumbrill
