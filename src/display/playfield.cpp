// SPDX-License-Identifier: MIT
#include "display/playfield.h"

#include <charconv>

#include "display/big_text.h"
#include "display/screen.h"

namespace tumbrill {
namespace {

constexpr std::string_view BEVELLED_TILE = "C25R14D12C23L14U12";
constexpr int LIGHT_EDGE = 25;
constexpr int DARK_EDGE = 23;
constexpr int BOX_GROUND = 20;
constexpr int BOX_OUTLINE = 4;
constexpr int BOX_LEFT = 245;

// The mark of each piece, found by its colour: five rows of five pixels,
// drawn in black in the middle of each of its blocks.
struct PieceMark {
    int16_t colour;
    const char* rows[5];
};
constexpr PieceMark PIECE_MARKS[] = {
    {40, {"..#..", "..#..", "..#..", "..#..", "..#.."}},   // the long bar: a bar
    {36, {"#####", "...#.", "..#..", ".#...", "#####"}},   // the Z
    {48, {".####", "#....", ".###.", "....#", "####."}},   // the S
    {42, {"....#", "....#", "....#", "#...#", ".###."}},   // the J
    {107, {"#....", "#....", "#....", "#....", "#####"}},  // the L
    {44, {"#####", "..#..", "..#..", "..#..", "..#.."}},   // the T
    {32, {"#####", "#...#", "#...#", "#...#", "#####"}},   // the square: a square
};
constexpr int MARK_COLOUR = 0;
constexpr int MARK_LEFT = 5;  // from the block's left edge
constexpr int MARK_TOP = 4;

void drawPieceMark(Game& game, int x, int y, int16_t colour) {
    for (const PieceMark& mark : PIECE_MARKS) {
        if (mark.colour != colour) continue;
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 5; ++col)
                if (mark.rows[row][col] == '#')
                    drawLine(game, x + MARK_LEFT + col, y + MARK_TOP + row, by(0, 0), MARK_COLOUR);
        return;
    }
}

// One value box of the statistics panel: ground, outline open towards the
// right-hand screen edge, and the value in digits 1.3 times as wide.
void drawValueBox(Game& game, int top, int32_t value) {
    fillBox(game, BOX_LEFT, top, to(320, top + 7), BOX_GROUND);
    drawBox(game, BOX_LEFT, top - 1, to(320, top + 8), BOX_OUTLINE);
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    drawBigText(game, std::string_view(digits, static_cast<size_t>(end - digits)), BOX_LEFT + 1,
                static_cast<int16_t>(top + 1), 1.3f, 1, 32, 15);
}

}  // namespace

// Each cell's picture covers its own rectangle and depends on its value
// alone, so while nothing else has drawn since the last time, the cells
// that kept their value are on the screen as they would be drawn.
void drawBoard(Game& game) {
    if (game.unseen) return;
    DrawnBoard& drawn = game.drawnBoard;
    const bool intact = drawn.valid && drawn.writesAfter == game.machine.video.writes;
    for (int row = 1; row <= BOARD_ROWS; ++row) {
        for (int col = 1; col <= BOARD_COLUMNS; ++col) {
            const int16_t v = game.board(col, row);
            if (intact && drawn.cells(col, row) == v) continue;
            const int x = BOARD_LEFT + CELL_WIDTH * (col - 1);
            const int y = BOARD_TOP + CELL_HEIGHT * (row - 1);
            if (v == EMPTY_CELL || v == FLASH_LIT || v == FLASH_DARK) {
                fillBox(game, x, y, by(CELL_WIDTH - 1, CELL_HEIGHT - 1), v);
            } else {
                drawPenPath(game, x, y, BEVELLED_TILE);
                fillBox(game, x + 1, y + 1, by(CELL_WIDTH - 3, CELL_HEIGHT - 3), v);
                if (game.markedPieces) drawPieceMark(game, x, y, v);
            }
            drawn.cells(col, row) = v;
        }
    }
    drawn.valid = true;
    drawn.writesAfter = game.machine.video.writes;
}

void drawWellFrame(Game& game) {
    for (int y = 0; y <= 9; ++y) drawLine(game, 0, y, to(320, y), 30 - y);
    for (int x = 72; x <= 81; ++x) drawLine(game, x, 10, to(x, 200), 30 - (x - 72));
    for (int x = 232; x <= 241; ++x) drawLine(game, x, 10, to(x, 200), 21 + (x - 232));
    for (int y = 192; y <= 201; ++y) drawLine(game, 0, y, to(320, y), 21 + (y - 192));
}

void drawNextPreview(Game& game) {
    fillBox(game, 285, 16, to(317, 47), BOX_GROUND);
    drawBox(game, 285, 15, to(318, 48), BOX_OUTLINE);
    for (int r = 1; r <= FRAME_SIZE; ++r) {
        for (int c = 1; c <= FRAME_SIZE; ++c) {
            const int16_t v = game.shapes(c, r, 1, game.state.nextPiece);
            if (v == EMPTY_CELL) continue;
            const int px = 278 + 8 * c;
            const int py = 8 + 8 * r;
            fillBox(game, px + 1, py + 1, by(5, 5), v);
            drawLine(game, px, py, by(6, 0), LIGHT_EDGE);
            drawLine(game, px + 7, py, by(0, 6), LIGHT_EDGE);
            drawLine(game, px, py, by(0, 7), DARK_EDGE);
            drawLine(game, px, py + 7, by(7, 0), DARK_EDGE);
        }
    }
}

void drawStats(Game& game) {
    if (game.unseen) return;
    drawValueBox(game, 60, game.state.score);
    drawValueBox(game, 83, game.state.totalLines);
    drawValueBox(game, 105, game.state.level);
    drawWellFrame(game);
}

}  // namespace tumbrill
