// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "display/playfield.h"
#include "display/screen.h"
#include "engine/board.h"
#include "engine/program.h"
#include "platform/host.h"
#include "support/screen_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Area;
using test::countColour;
using test::countColourOutside;
using test::pixelAt;

// Screens are painted in this colour before the code under test draws, so a pixel that still holds
// 9 afterwards was left alone. That is how the tests catch drawing outside its bounds, and it
// works because none of the drawings is expected to use 9.
constexpr uint8_t BACKGROUND = 9;
constexpr int SCREEN_PIXELS = SCREEN_WIDTH * SCREEN_HEIGHT;
// Both corners are inclusive: 150 x 182 pixels, which is 10 columns of 15 by 14 rows of 13.
constexpr Area WELL{82, 10, 231, 191};

class PlayfieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        setGraphicsMode(game);
        loadShapes(game);
        fillBoard(game, EMPTY_CELL);
        test::paintScreen(video, BACKGROUND);
    }
    // The bevelled 15 x 13 tile with its top-left corner at (x, y).
    void expectTile(int x, int y, uint8_t face) {
        // Areas here include both corners, so x + 1 to x + 14 is 14 pixels. The left and bottom
        // edges own the corners they share with the light edges, and together with the 13 x 11
        // face the checks cover all 195 pixels of the tile.
        EXPECT_EQ(pixelAt(video, x, y), 23);
        EXPECT_EQ(countColour(video, {x + 1, y, x + 14, y}, 25), 14);
        EXPECT_EQ(countColour(video, {x + 14, y, x + 14, y + 11}, 25), 12);
        EXPECT_EQ(countColour(video, {x, y + 12, x + 14, y + 12}, 23), 15);
        EXPECT_EQ(countColour(video, {x, y, x, y + 12}, 23), 13);
        EXPECT_EQ(countColour(video, {x + 1, y + 1, x + 13, y + 11}, face), 13 * 11);
    }
    // Must stay above the two references, because members are initialised in the order they are
    // declared and both refer into it.
    test::Machine machine;
    Game& game = machine.game;
    VideoMemory& video = machine.platform.video;
};

TEST_F(PlayfieldTest, EmptyBoardIsOneFlatDarkBlueWell) {
    drawBoard(game);
    EXPECT_EQ(countColour(video, WELL, EMPTY_CELL), WELL.size());
    EXPECT_EQ(countColourOutside(video, WELL, BACKGROUND), SCREEN_PIXELS - WELL.size());
}

TEST_F(PlayfieldTest, FlashColoursAreFlatAndEveryOtherValueIsABevelledTile) {
    struct Case {
        int col, row;
        int16_t value;
        bool flat;
    };
    // The cells include the first and the last of the well: (10, 14) starts at x = 82 + 15 * 9 =
    // 217, y = 10 + 13 * 13 = 179 and so ends exactly at WELL's corner (231, 191).
    const Case cases[] = {{1, 1, 0, true},      {4, 7, 15, true},   {1, 1, 40, false},
                          {10, 14, 127, false}, {6, 3, 107, false}, {10, 1, 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.col << ", " << c.row << " value " << c.value);
        fillBoard(game, EMPTY_CELL);
        game.board(c.col, c.row) = c.value;
        // Each case starts from an unpainted well, so neither the tile of the case before nor
        // stray pixels outside can affect the counts.
        test::paintScreen(video, BACKGROUND);
        drawBoard(game);
        const int x = 82 + 15 * (c.col - 1), y = 10 + 13 * (c.row - 1);
        const Area cell{x, y, x + 14, y + 12};
        if (c.flat) {
            EXPECT_EQ(countColour(video, cell, static_cast<uint8_t>(c.value)), cell.size());
        } else {
            expectTile(x, y, static_cast<uint8_t>(c.value));
        }
        // All the rest of the well is empty cells.
        EXPECT_EQ(countColour(video, WELL, EMPTY_CELL), WELL.size() - cell.size());
        EXPECT_EQ(countColourOutside(video, WELL, BACKGROUND), SCREEN_PIXELS - WELL.size());
    }
}

// drawBoard leaves cells that kept their value alone while nothing else
// has drawn: after every step of a game-like sequence (pieces landing,
// flashing rows, a prompt drawn over the well, the screen cleared) the
// picture is the one a fresh machine draws of the same board.
TEST_F(PlayfieldTest, RedrawingTheBoardGivesThePictureOfAWholeDrawing) {
    // The fresh machine has drawn nothing of the board before, so its drawBoard cannot skip a cell
    // and serves as the reference. ASSERT_EQ leaves just this lambda at the first wrong pixel: one
    // message per step instead of thousands, and the later steps still run.
    auto expectAsDrawnAfresh = [&](const char* step) {
        SCOPED_TRACE(step);
        test::Machine fresh;
        setGraphicsMode(fresh.game);
        test::paintScreen(fresh.platform.video, BACKGROUND);
        fresh.game.board = game.board;
        drawBoard(fresh.game);
        for (int y = WELL.y1; y <= WELL.y2; ++y)
            for (int x = WELL.x1; x <= WELL.x2; ++x)
                ASSERT_EQ(pixelAt(video, x, y), pixelAt(fresh.platform.video, x, y)) << x << ", " << y;
    };
    drawBoard(game);
    expectAsDrawnAfresh("an empty well");
    game.board(4, 14) = 40;
    game.board(5, 14) = 40;
    drawBoard(game);
    expectAsDrawnAfresh("two cells filled");
    // Draws the same board twice running, the case in which every cell may be skipped.
    drawBoard(game);
    expectAsDrawnAfresh("nothing changed");
    for (int col = 1; col <= BOARD_COLUMNS; ++col) game.board(col, 13) = FLASH_LIT;
    drawBoard(game);
    expectAsDrawnAfresh("a row lit");
    // The box covers parts of columns 3 to 8 in rows 7 and 8. Their board values have not changed,
    // so comparing values alone would leave the box standing.
    fillBox(game, 120, 100, to(200, 110), 3);  // a prompt over the well
    drawBoard(game);
    expectAsDrawnAfresh("after a box over the well");
    // A changed cell and a cleared screen together: the unchanged cells, such as the lit row, have
    // to come back too.
    game.board(4, 14) = EMPTY_CELL;
    clearScreen(game);
    drawBoard(game);
    expectAsDrawnAfresh("after the screen was cleared");
    printAt(game, 10, 12, "PAUSED", 15, false);
    // One cell changes after the text is printed, so redrawing that cell alone would leave the
    // text in the well.
    game.board(1, 1) = 127;
    drawBoard(game);
    expectAsDrawnAfresh("after text over the well");
}

TEST_F(PlayfieldTest, WellFrameShadesFromTheOuterEdgeTowardsTheWell) {
    drawWellFrame(game);
    struct Point {
        int x, y, colour;
    };
    // The side bands mirror each other, 30 outside and 21 beside the well. The bottom band gains
    // one shade per line from 21 at y = 192, so y = 195 gives 24 and the last line, 199, stops at
    // 28. It also runs on under the side bands, as x = 72 and x = 241 show.
    const Point points[] = {{0, 0, 30},    {319, 0, 30},   {0, 9, 21},     {319, 9, 21},  {72, 100, 30},
                            {81, 100, 21}, {232, 100, 21}, {241, 100, 30}, {72, 10, 30},  {241, 191, 30},
                            {0, 192, 21},  {0, 199, 28},   {319, 199, 28}, {72, 195, 24}, {241, 195, 24}};
    for (const Point& p : points) EXPECT_EQ(pixelAt(video, p.x, p.y), p.colour) << p.x << ", " << p.y;
    // The well and the panels beside the side bands are left alone.
    EXPECT_EQ(countColour(video, WELL, BACKGROUND), WELL.size());
    // The widths add up to the whole line: 72 + 10 + 150 + 10 + 78 = 320.
    EXPECT_EQ(countColour(video, {0, 10, 71, 191}, BACKGROUND), 72 * 182);
    EXPECT_EQ(countColour(video, {242, 10, 319, 191}, BACKGROUND), 78 * 182);
}

TEST_F(PlayfieldTest, PreviewShowsTheSquareWhereItStandsInItsFrame) {
    game.state.nextPiece = 7;
    drawNextPreview(game);
    EXPECT_EQ(countColour(video, {285, 15, 318, 15}, 4), 34);
    EXPECT_EQ(countColour(video, {285, 48, 318, 48}, 4), 34);
    EXPECT_EQ(countColour(video, {285, 15, 285, 48}, 4), 34);
    EXPECT_EQ(countColour(video, {318, 15, 318, 48}, 4), 34);
    EXPECT_EQ(countColourOutside(video, {285, 15, 318, 48}, BACKGROUND), SCREEN_PIXELS - 34 * 34);
    // The four tiles are cells 2 and 3 of the 4 x 4 preview grid in both directions. Each is 8 x
    // 8, a smaller form of the board's bevel with a 6 x 6 face.
    for (auto [px, py] : {std::pair{294, 24}, {302, 24}, {294, 32}, {302, 32}}) {
        SCOPED_TRACE(testing::Message() << "tile " << px << ", " << py);
        EXPECT_EQ(countColour(video, {px + 1, py + 1, px + 6, py + 6}, 32), 36);
        EXPECT_EQ(countColour(video, {px + 1, py, px + 6, py}, 25), 6);
        EXPECT_EQ(countColour(video, {px + 7, py, px + 7, py + 6}, 25), 7);
        EXPECT_EQ(countColour(video, {px, py, px, py + 7}, 23), 8);
        EXPECT_EQ(countColour(video, {px, py + 7, px + 7, py + 7}, 23), 8);
    }
    // The ground shows everywhere else inside the outline.
    EXPECT_EQ(countColour(video, {286, 16, 317, 47}, 20), 32 * 32 - 4 * 64);
}

TEST_F(PlayfieldTest, PreviewTilesFollowTheShapeTable) {
    // The screen is not repainted between pieces, so a tile left over from the previous piece
    // fails where the new shape is empty.
    for (int16_t piece = 1; piece <= 7; ++piece) {
        game.state.nextPiece = piece;
        drawNextPreview(game);
        for (int r = 1; r <= 4; ++r)
            for (int c = 1; c <= 4; ++c) {
                const int16_t v = game.shapes(c, r, 1, piece);
                // Cell (1, 1) starts at (286, 16), just inside the outline. The pixel 3 in from
                // the corner lies on the face, and the corner itself on the dark edge.
                const int px = 278 + 8 * c, py = 8 + 8 * r;
                EXPECT_EQ(pixelAt(video, px + 3, py + 3), v == EMPTY_CELL ? 20 : v) << piece << ": " << c << ", " << r;
                EXPECT_EQ(pixelAt(video, px, py), v == EMPTY_CELL ? 20 : 23);
            }
    }
}

// The rightmost pixel in the rows of a value box's digits that is neither
// ground nor outline.
int rightmostDigitPixel(const VideoMemory& video, int top) {
    // Stays -1 when the box holds no digit, which fails the checks for a minimum.
    int right = -1;
    for (int y = top; y <= top + 8; ++y)
        for (int x = 246; x < SCREEN_WIDTH; ++x) {
            const uint8_t v = pixelAt(video, x, y);
            if (v == 15 || v == 32) right = std::max(right, x);
        }
    return right;
}

TEST_F(PlayfieldTest, StatsShowTheThreeValuesInOpenBoxesAndRepaintTheFrame) {
    game.state.score = 999999;
    game.state.totalLines = 0;
    game.state.level = 12;
    drawStats(game);
    // The score is in the box at 60, the lines at 83 and the level at 105, as the digit counts
    // checked below tell apart.
    for (int top : {60, 83, 105}) {
        SCOPED_TRACE(testing::Message() << "box at " << top);
        EXPECT_EQ(countColour(video, {245, top - 1, 319, top - 1}, 4), 75);
        EXPECT_EQ(pixelAt(video, 245, top + 8), 4);
        EXPECT_EQ(pixelAt(video, 319, top + 3), 20);  // open towards the edge
        EXPECT_EQ(pixelAt(video, 319, top + 8), 4);
        EXPECT_EQ(pixelAt(video, 244, top + 3), BACKGROUND);
    }
    // Six digits at 1.3 times the font's width reach x = 308 at most; five
    // would end before x = 299; one digit ends by x = 256.
    EXPECT_GT(rightmostDigitPixel(video, 60), 298);
    EXPECT_LE(rightmostDigitPixel(video, 60), 308);
    EXPECT_LE(rightmostDigitPixel(video, 83), 256);
    EXPECT_GT(rightmostDigitPixel(video, 105), 256);
    EXPECT_LE(rightmostDigitPixel(video, 105), 267);
    // Digits: white with a blue shadow, text layer within y0..y0 + 7.
    EXPECT_EQ(countColour(video, {245, 59, 319, 59}, 15), 0);
    EXPECT_GT(countColour(video, {245, 60, 319, 67}, 15), 0);
    // The shadow's rows are one lower than the white text's, hence 61 to 68.
    EXPECT_GT(countColour(video, {245, 61, 319, 68}, 32), 0);
    // The frame is drawn last, over the big text's sample strip.
    EXPECT_EQ(pixelAt(video, 0, 0), 30);
    EXPECT_EQ(pixelAt(video, 10, 9), 21);
}

TEST_F(PlayfieldTest, ScoreZeroShowsASingleDigit) {
    game.state.score = 0;
    drawStats(game);
    // Beyond 246 means that zero is printed and not left blank; 256 is the limit for one digit.
    const int right = rightmostDigitPixel(video, 60);
    EXPECT_GT(right, 246);
    EXPECT_LE(right, 256);
}

// Marks chosen while a game runs: the next drawing of the well has every
// block as a game marked from its start draws it, and taking the marks away
// again gives back the plain blocks. The other choices reach the game too.
TEST_F(PlayfieldTest, ChoicesTakenWhileTheGameRunsRedrawTheWholeWell) {
    const std::vector<std::array<int, 3>> blocks = {{1, 14, 40}, {2, 14, 107}, {5, 13, 127}, {10, 1, 32}};
    auto drawnWith = [&](bool markedFromStart, std::optional<bool> markedLater) {
        test::Machine other;
        Game& g = other.game;
        setGraphicsMode(g);
        loadShapes(g);
        fillBoard(g, EMPTY_CELL);
        test::paintScreen(other.platform.video, BACKGROUND);
        g.markedPieces = markedFromStart;
        for (const auto& [col, row, value] : blocks) g.board(col, row) = static_cast<int16_t>(value);
        drawBoard(g);
        if (markedLater) {
            takeChoices(g, {true, *markedLater, true});
            EXPECT_TRUE(g.responsive);
            EXPECT_TRUE(g.reduceFlashing);
            drawBoard(g);
        }
        return other.platform.video.pixels;
    };
    EXPECT_EQ(drawnWith(false, true), drawnWith(true, std::nullopt)) << "marks chosen later";
    EXPECT_EQ(drawnWith(true, false), drawnWith(false, std::nullopt)) << "marks taken away later";
    EXPECT_NE(drawnWith(false, std::nullopt), drawnWith(true, std::nullopt));
}

}  // namespace
}  // namespace tumbrill
