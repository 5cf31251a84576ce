// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "engine/board.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

// Checks the board primitives: the shape table, stamping and erasing the falling piece, the fit
// test and the test of the entry area. Every test starts with loaded shapes and an empty board,
// and place() puts the falling piece straight into the game state, with no check that it fits. The
// expected cells follow one mapping: shape column c and row r of a piece at (x, y) fall on board
// column x + c and row y + r, with columns 1 to 10 and rows 1 to 14 inside the well.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        loadShapes(game);
        fillBoard(game, EMPTY_CELL);
    }
    void place(int16_t piece, int16_t rotation, int16_t x, int16_t y) {
        game.state.currentPiece = piece;
        game.state.rotation = rotation;
        game.state.pieceX = x;
        game.state.pieceY = y;
    }
    int filledCells() const {
        int n = 0;
        for (int16_t v : game.board.cells) n += v != EMPTY_CELL;
        return n;
    }
    test::Machine machine;
    Game& game = machine.game;
};

TEST_F(BoardTest, ShapeTableHoldsFourCellsInEveryRotationAndEntersInRowsTwoAndThree) {
    for (int16_t piece = 1; piece <= 7; ++piece) {
        for (int16_t rotation = 1; rotation <= 4; ++rotation) {
            place(piece, rotation, 0, 0);
            EXPECT_EQ(countPieceCells(game), 4) << "piece " << piece << " rotation " << rotation;
        }
        // With the outer shape rows empty in rotation 1, a piece entering at y = -1 takes board
        // rows 1 and 2 (-1 + 2 and -1 + 3) and nothing above the board.
        for (int c = 1; c <= 4; ++c) {
            EXPECT_EQ(game.shapes(c, 1, 1, piece), EMPTY_CELL);
            EXPECT_EQ(game.shapes(c, 4, 1, piece), EMPTY_CELL);
        }
    }
    // Empty entries are loaded as empty cells, filled ones keep the colour.
    EXPECT_EQ(game.shapes(1, 2, 1, 1), 40);
    EXPECT_EQ(game.shapes(1, 1, 1, 1), EMPTY_CELL);
    EXPECT_EQ(game.shapes(1, 3, 1, 5), 107);
    // The indices run column, row, rotation, piece. For pieces 1 to 3 rotation 3 repeats 1 and 4
    // repeats 2; the square, piece 7, looks the same in all four.
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) {
            for (int piece = 1; piece <= 3; ++piece) {
                EXPECT_EQ(game.shapes(c, r, 3, piece), game.shapes(c, r, 1, piece));
                EXPECT_EQ(game.shapes(c, r, 4, piece), game.shapes(c, r, 2, piece));
            }
            for (int t = 2; t <= 4; ++t) EXPECT_EQ(game.shapes(c, r, t, 7), game.shapes(c, r, 1, 7));
        }
}

TEST_F(BoardTest, StampAndEraseStayInsideTheWell) {
    // The upright bar at x = -1 has its cells in column 1 and beyond the
    // left wall; at y = 12 it reaches past the floor.
    for (auto [x, y] : {std::pair{-2, 5}, {-1, 12}, {8, -3}, {9, 12}, {20, 20}}) {
        fillBoard(game, EMPTY_CELL);
        place(1, 2, static_cast<int16_t>(x), static_cast<int16_t>(y));
        stampPiece(game);
        // Cells outside the well are dropped, so the count may be anything from none to four: at
        // (20, 20) the shape columns land on 21 to 24, past the last column. Erasing has to clip
        // the same way as stamping.
        int stamped = filledCells();
        EXPECT_LE(stamped, 4);
        erasePiece(game);
        EXPECT_EQ(filledCells(), 0) << x << "," << y;
    }
    place(1, 2, -1, 12);  // column 1, rows 13 and 14 inside
    stampPiece(game);
    EXPECT_EQ(game.board(1, 13), 40);
    EXPECT_EQ(game.board(1, 14), 40);
    EXPECT_EQ(filledCells(), 2);
}

struct FitCase {
    const char* what;
    int16_t piece, rotation, x, y;
    int blockCol, blockRow;  // 0: nothing in the way
    bool fits;
    int16_t blockValue = 42;
};

// GoogleTest finds this by argument-dependent lookup and prints the description instead of the raw
// bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.what; }

class PieceFitsTest : public BoardTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(PieceFitsTest, Fits) {
    const FitCase& c = GetParam();
    if (c.blockCol) game.board(c.blockCol, c.blockRow) = c.blockValue;
    // The state keeps the piece at the entry in rotation 1 while the place asked about goes in as
    // arguments, so the answer has to come from those. The blocking cells are in rows 7 and 8,
    // clear of entry rows 1 and 2, because pieceFits erases the piece where the state has it.
    place(c.piece, 1, 3, -1);
    EXPECT_EQ(pieceFits(game, c.x, c.y, c.rotation), c.fits);
}

// "square one past the right wall (column 11)" runs as
// PieceFitsTest.Fits/SquareOnePastTheRightWallColumn11.
std::string caseName(const ::testing::TestParamInfo<FitCase>& info) {
    std::string name;
    bool wordStart = true;
    for (const char* p = info.param.what; *p; ++p) {
        // GoogleTest takes only letters, digits and underscores in a case name and wants each name
        // unique, so two descriptions must differ in more than punctuation. The casts matter
        // because the ctype functions are undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(*p))) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*p))) : *p;
        wordStart = false;
    }
    return name;
}

// The square fills shape columns and rows 2 and 3: at x = 7 it takes columns 9 and 10, at y = 11
// rows 13 and 14, the last that fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, PieceFitsTest,
    ::testing::Values(FitCase{"entry position", 1, 1, 3, -1, 0, 0, true},
                      FitCase{"square against the right wall", 7, 1, 7, 5, 0, 0, true},
                      FitCase{"square one past the right wall (column 11)", 7, 1, 8, 5, 0, 0, false},
                      FitCase{"square one past the left wall (column 0)", 7, 1, -2, 5, 0, 0, false},
                      FitCase{"square on the floor", 7, 1, 3, 11, 0, 0, true},
                      FitCase{"square through the floor (row 15)", 7, 1, 3, 12, 0, 0, false},
                      FitCase{"bar upright at the top (row 0)", 1, 2, 3, -1, 0, 0, false},
                      FitCase{"L upright at the top", 5, 2, 3, -1, 0, 0, false},
                      FitCase{"T upright at the top", 6, 2, 3, -1, 0, 0, false},
                      FitCase{"S turned at the top", 2, 2, 3, -1, 0, 0, true},
                      FitCase{"a settled cell in the way", 7, 1, 3, 5, 5, 8, false},
                      FitCase{"a flash-black cell counts as filled", 7, 1, 3, 5, 6, 7, false, 0},
                      FitCase{"a settled cell beside it", 7, 1, 3, 5, 7, 8, true}),
    caseName);

TEST_F(BoardTest, PieceFitsErasesTheFallingPieceFirstAndLeavesItErased) {
    place(7, 1, 3, 5);  // square at columns 5..6, rows 7..8
    stampPiece(game);
    EXPECT_TRUE(pieceFits(game, 3, 6, 1));  // overlaps its own cells
    EXPECT_EQ(filledCells(), 0);
    stampPiece(game);
    EXPECT_FALSE(pieceFits(game, 3, 12, 1));
    EXPECT_EQ(filledCells(), 0) << "a refused test leaves the piece erased too";

    // Its own place fits even on an otherwise full board.
    fillBoard(game, 44);
    stampPiece(game);
    // Stamping overwrote four of the 44 cells, and erasing empties them again, which leaves a hole
    // of just the piece's size.
    EXPECT_TRUE(pieceFits(game, 3, 5, 1));
}

TEST_F(BoardTest, SpawnAreaClearTestsEveryPieceAtTheEntry) {
    EXPECT_TRUE(spawnAreaClear(game, 3, -1, 1));
    // With x = 3 and y = -1 this is shape column 4, row 2, which some piece fills. Cell (7, 2)
    // further down is column 4, row 3, which none does, and (4, 3) is in shape row 4, empty in
    // rotation 1.
    game.board(7, 1) = 40;
    EXPECT_FALSE(spawnAreaClear(game, 3, -1, 1));
    fillBoard(game, EMPTY_CELL);
    game.board(7, 2) = 40;
    EXPECT_TRUE(spawnAreaClear(game, 3, -1, 1));
    fillBoard(game, EMPTY_CELL);
    game.board(4, 3) = 40;
    EXPECT_TRUE(spawnAreaClear(game, 3, -1, 1));
    game.board(4, 2) = 40;  // under piece 4's corner only, not the falling piece's
    place(1, 1, 3, -1);
    EXPECT_FALSE(spawnAreaClear(game, 3, -1, 1));
    fillBoard(game, 127);
    EXPECT_FALSE(spawnAreaClear(game, 3, -1, 1));
}

}  // namespace
}  // namespace tumbrill
