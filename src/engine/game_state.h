// SPDX-License-Identifier: MIT
// The play state and the tables the whole program shares.
#pragma once

#include <array>
#include <cstdint>

namespace tumbrill {

// One record for the whole run, zero at program start.
struct GameState {
    int32_t score;
    int16_t totalLines;
    int16_t linesSinceLevel;
    int16_t pieceX;
    int16_t pieceY;
    int16_t currentPiece;
    int16_t nextPiece;
    int16_t rotation;
    int16_t dropDelay;
    int16_t level;
    int16_t startLevel;
    int16_t gravityCount;
    int16_t delayCallCount;
    int16_t lastScanCode;
    int16_t previousDraw;
};

constexpr int16_t EMPTY_CELL = 176;
constexpr int BOARD_COLUMNS = 10;
constexpr int BOARD_ROWS = 14;
constexpr int PIECE_COUNT = 7;
constexpr int ROTATION_COUNT = 4;
constexpr int FRAME_SIZE = 4;

// The well: board(col, row), col 1..10 from the left, row 1..14 from the top.
struct Board {
    std::array<int16_t, BOARD_COLUMNS * BOARD_ROWS> cells{};
    int16_t& operator()(int col, int row) { return cells[(row - 1) * BOARD_COLUMNS + (col - 1)]; }
    int16_t operator()(int col, int row) const { return cells[(row - 1) * BOARD_COLUMNS + (col - 1)]; }
};

// shape(col, row, rotation, piece), every index from 1.
struct ShapeTable {
    std::array<int16_t, FRAME_SIZE * FRAME_SIZE * ROTATION_COUNT * PIECE_COUNT> cells{};
    static constexpr int indexOf(int col, int row, int rotation, int piece) {
        return (((piece - 1) * ROTATION_COUNT + (rotation - 1)) * FRAME_SIZE + (row - 1)) * FRAME_SIZE + (col - 1);
    }
    int16_t& operator()(int col, int row, int rotation, int piece) { return cells[indexOf(col, row, rotation, piece)]; }
    int16_t operator()(int col, int row, int rotation, int piece) const {
        return cells[indexOf(col, row, rotation, piece)];
    }
};

// The rows found full by one line-clear pass, entries 1..4.
struct ClearedRows {
    std::array<int16_t, 4> rows{};
    int16_t& operator()(int k) { return rows[k - 1]; }
};

// The recorded attract-mode game: 834 triples of (scan code, falling piece,
// next piece), positions 1..2502.
constexpr int DEMO_STREAM_SIZE = 2502;
struct DemoStream {
    std::array<int16_t, DEMO_STREAM_SIZE> values{};
    int16_t operator[](int position) const { return values[position - 1]; }
};

// One rank of the high-score table: 10 name bytes and a little-endian
// 32-bit score, 14 bytes in all; ten of them make the 140-byte table.
constexpr int NAME_LENGTH = 10;
constexpr int HIGH_SCORE_RANKS = 10;
struct HighScoreEntry {
    std::array<uint8_t, NAME_LENGTH> name;
    std::array<uint8_t, 4> scoreBytes;
};
static_assert(sizeof(HighScoreEntry) == 14);
struct HighScoreTable {
    std::array<HighScoreEntry, HIGH_SCORE_RANKS> entries{};
};
static_assert(sizeof(HighScoreTable) == 140);

int32_t entryScore(const HighScoreEntry& entry);
void setEntryScore(HighScoreEntry& entry, int32_t score);

// The first rank whose score the given one reaches (equal counts), or 0.
int qualifyingRank(const HighScoreTable& table, int32_t score);
// Puts the entry at its qualifying rank, moving the entries from there on
// down by one (the last one drops out). Returns that rank, or 0 when the
// entry reaches none and the table stays as it was.
int insertHighScore(HighScoreTable& table, const HighScoreEntry& entry);

}  // namespace tumbrill
