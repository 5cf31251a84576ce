// SPDX-License-Identifier: MIT
#include "engine/game_state.h"

namespace tumbrill {

// Converts scores to and from their four stored bytes, lowest first, so 10, 39, 0, 0 reads as 10 +
// 39 * 256 = 9994, and places entries in a table kept from highest to lowest.
int32_t entryScore(const HighScoreEntry& entry) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | entry.scoreBytes[i];
    return static_cast<int32_t>(v);
}

void setEntryScore(HighScoreEntry& entry, int32_t score) {
    uint32_t v = static_cast<uint32_t>(score);
    for (int i = 0; i < 4; ++i) entry.scoreBytes[i] = static_cast<uint8_t>(v >> (8 * i));
}

int qualifyingRank(const HighScoreTable& table, int32_t score) {
    for (int rank = 1; rank <= HIGH_SCORE_RANKS; ++rank) {
        if (entryScore(table.entries[rank - 1]) <= score) return rank;
    }
    return 0;
}

int insertHighScore(HighScoreTable& table, const HighScoreEntry& entry) {
    int rank = qualifyingRank(table, entryScore(entry));
    if (rank == 0) return 0;
    auto& entries = table.entries;
    // Works from the bottom up so that no entry is overwritten before it has been copied down.
    for (int p = HIGH_SCORE_RANKS; p > rank; --p) entries[p - 1] = entries[p - 2];
    entries[rank - 1] = entry;
    return rank;
}

}  // namespace tumbrill
