#include "engine/game_state.h"

namespace tumbrill {

int32_t entryScore(const HighScoreEntry& entry) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | entry.scoreBytes[i];
    return static_cast<int32_t>(v);
}

void setEntryScore(HighScoreEntry& entry, int32_t score) {
    uint32_t v = static_cast<uint32_t>(score);
    for (int i = 0; i < 4; ++i) entry.scoreBytes[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace tumbrill
