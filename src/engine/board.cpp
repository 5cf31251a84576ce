// SPDX-License-Identifier: MIT
#include "engine/board.h"

#include "data/builtin_data.h"

namespace tumbrill {
namespace {

// Moves the falling piece in and out of the well and tests positions for it. A frame entry (c, r)
// counts from 1, so a frame at (3, -1) covers columns 4 to 7 and rows 0 to 3. The stamped piece is
// part of the board, so pieceFits erases it before testing and leaves it erased; the caller stamps
// it again at the old or new position.
bool insideWell(int col, int row) { return col >= 1 && col <= BOARD_COLUMNS && row >= 1 && row <= BOARD_ROWS; }

// Visits the non-empty entries of a piece's frame, row by row and within a
// row column by column, with the board cell each one lands on.
template <typename Visit>
void forEachPieceCell(const Game& game, int piece, int rotation, int x, int y, Visit visit) {
    for (int r = 1; r <= FRAME_SIZE; ++r) {
        for (int c = 1; c <= FRAME_SIZE; ++c) {
            int16_t entry = game.shapes(c, r, rotation, piece);
            if (entry != EMPTY_CELL) visit(x + c, y + r, entry);
        }
    }
}

}  // namespace

void loadShapes(Game& game) {
    std::span<const int16_t> data = builtinData();
    // Zero in the data means no cell, and storing EMPTY_CELL instead lets forEachPieceCell test
    // for one value.
    for (size_t i = 0; i < game.shapes.cells.size(); ++i) game.shapes.cells[i] = data[i] == 0 ? EMPTY_CELL : data[i];
}

void fillBoard(Game& game, int16_t value) {
    for (int row = 1; row <= BOARD_ROWS; ++row)
        for (int col = 1; col <= BOARD_COLUMNS; ++col) game.board(col, row) = value;
}

void stampPiece(Game& game) {
    const GameState& s = game.state;
    forEachPieceCell(game, s.currentPiece, s.rotation, s.pieceX, s.pieceY, [&](int col, int row, int16_t entry) {
        if (insideWell(col, row)) game.board(col, row) = entry;
    });
}

// Uses the current position and rotation, so it must run before either changes, or the old cells
// stay behind.
void erasePiece(Game& game) {
    const GameState& s = game.state;
    forEachPieceCell(game, s.currentPiece, s.rotation, s.pieceX, s.pieceY, [&](int col, int row, int16_t) {
        if (insideWell(col, row)) game.board(col, row) = EMPTY_CELL;
    });
}

int16_t countPieceCells(Game& game) {
    int16_t count = 0;
    forEachPieceCell(game, game.state.currentPiece, game.state.rotation, 0, 0, [&](int, int, int16_t) { ++count; });
    return count;
}

bool pieceFits(Game& game, int16_t x, int16_t y, int16_t rotation) {
    erasePiece(game);
    int16_t count = 0;
    forEachPieceCell(game, game.state.currentPiece, rotation, x, y, [&](int col, int row, int16_t) {
        if (insideWell(col, row) && game.board(col, row) == EMPTY_CELL) ++count;
    });
    // A cell that is taken or outside the well goes uncounted, so three free cells out of four
    // fail. Cells above row 1 fail too.
    return count == countPieceCells(game);
}

// Tries all pieces, not just the one about to fall, and ignores cells outside the well, which
// pieceFits would reject.
bool spawnAreaClear(Game& game, int16_t x, int16_t y, int16_t rotation) {
    for (int piece = 1; piece <= PIECE_COUNT; ++piece) {
        bool blocked = false;
        forEachPieceCell(game, piece, rotation, x, y, [&](int col, int row, int16_t) {
            if (insideWell(col, row) && game.board(col, row) != EMPTY_CELL) blocked = true;
        });
        if (blocked) return false;
    }
    return true;
}

}  // namespace tumbrill
