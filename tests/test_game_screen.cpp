// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "display/game_screen.h"
#include "display/playfield.h"
#include "display/screen.h"
#include "engine/board.h"
#include "engine/turn_loop.h"
#include "platform/png_image.h"
#include "support/expected_pictures.h"
#include "support/screen_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::sampleLit;

// The wall as it looks: bricks 19 x 9 at a pitch of 20 x 10, odd rows
// shifted by 10; light top and right edges, dark left and bottom edges
// that take the corners they share; black mortar.
int brickWallColour(int x, int y) {
    const int row = y / 10, down = y % 10;
    // Adding 20 keeps the left operand from going negative in shifted rows, where the remainder
    // would be negative too. At x = 3 in row 1 this gives (3 - 10 + 20) % 20 = 13, inside a brick
    // that began beyond the left edge.
    const int along = (x - (row % 2 == 1 ? 10 : 0) + 20) % 20;
    // The order of these tests decides the shared pixels: mortar first, then dark, then light. The
    // top left corner (along 0, down 0) and the bottom right one (along 18, down 8) both come out
    // dark.
    if (down == 9 || along == 19) return 0;
    if (along == 0 || down == 8) return 28;
    if (along == 18 || down == 0) return 25;
    return 111;
}

TEST(BrickWall, CoversTheScreenWithAlternatelyShiftedRowsOfBricks) {
    test::Machine machine;
    setGraphicsMode(machine.game);
    drawBrickWall(machine.game);
    int wrong = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const int got = test::pixelAt(machine.platform.video, x, y);
            // The counter goes up for each wrong pixel, but only the first five are reported, so a
            // wall that is wrong all over does not flood the output.
            if (got != brickWallColour(x, y) && wrong++ < 5) ADD_FAILURE() << x << ", " << y << " is " << got;
        }
    EXPECT_EQ(wrong, 0);
}

// x and y give the top left of the shadow. The text itself stands one pixel further up and left,
// which is why the checks subtract 1 for it.
struct ScreenText {
    std::string text;
    int x, y, scaleY, shadow, colour;
};
const ScreenText TEXTS[] = {
    {"Tumbrill", 3, 45, 3, 76, 170}, {"   by   ", 0, 70, 1, 32, 26},  {"Orvel", 15, 80, 1, 32, 15},
    {"Pelmark", 7, 90, 1, 32, 15},   {"vers 2.4", 3, 100, 1, 32, 26}, {"Next:", 244, 33, 1, 32, 15},
    {"Score:", 244, 50, 1, 32, 15},  {"Lines:", 244, 73, 1, 32, 15},  {"Level:", 244, 95, 1, 32, 15},
};

// A freshly drawn game screen, as a headless screenshot shows it.
class GameScreenTest : public ::testing::Test {
protected:
    // The score, the lines and the well are given values that startGame has to clear, and the
    // level one that it has to keep. The shapes are loaded before startGame because it shows a
    // piece, and the screenshot is taken last.
    void SetUp() override {
        setGraphicsMode(game);
        loadShapes(game);
        fillBoard(game, 40);
        game.state.score = 1234;
        game.state.totalLines = 56;
        game.state.linesSinceLevel = 6;
        game.state.level = 7;
        startGame(game);
        picture = shoot("game.png");
    }
    // Writes the current screen to a file and reads it back, so the tests look at the picture as
    // saved. The name must differ from earlier ones if their files are still needed.
    test::PngPicture shoot(const std::string& name) {
        std::string error;
        EXPECT_TRUE(writeScreenPng((folder / name).string(), machine.platform.video, error)) << error;
        return test::readPng(folder / name);
    }
    int at(int x, int y) const { return picture.at(x, y); }

    test::ScratchFolder folder;
    test::Machine machine;
    // Bound to the machine above, which must be declared first because members are initialised in
    // the order of declaration.
    Game& game = machine.game;
    test::PngPicture picture;
};

// The whole screen, index for index, as stored in tests/expected/.
TEST_F(GameScreenTest, LooksAsTheStoredPicture) {
    const VideoMemory& video = machine.platform.video;
    EXPECT_TRUE(test::screenMatches(video, test::expectedPicture("game-level-7", video)));
}

TEST_F(GameScreenTest, ScreenshotShowsTheFramedWellEmpty) {
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    // Palette entry 176 is the colour of the empty well, checked before its pixels because a right
    // index with a wrong palette would still look wrong.
    const std::array<uint8_t, 3> darkBlue = {0, 0, expandColour(16)};
    EXPECT_EQ(picture.palette[176], darkBlue);
    for (int y = 10; y <= 191; ++y)
        for (int x = 82; x <= 231; ++x) ASSERT_EQ(at(x, y), 176) << x << ", " << y;
    struct Point {
        int x, y, colour;
    };
    // The points at x = 81 and x = 232 lie one pixel outside the well tested above, so they also
    // fix its left and right edges.
    for (const Point& p : {Point{0, 0, 30},
                           {10, 9, 21},
                           {319, 9, 21},
                           {72, 100, 30},
                           {81, 100, 21},
                           {232, 100, 21},
                           {241, 100, 30},
                           {0, 199, 28},
                           {319, 199, 28},
                           {160, 192, 21}}) {
        EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << ", " << p.y;
    }
}

TEST_F(GameScreenTest, BricksShowAroundTheTitleBlockAndThePanel) {
    // Naming the type in the first pair lets the bare braces after it be read as pairs too. The
    // points lie close around the areas drawn over the wall, so a block that is too large would
    // cover one of them.
    for (auto [x, y] : {std::pair{0, 10}, {5, 20},    {8, 14},    {9, 14},    {10, 14},   {18, 28},   {19, 24},
                        {5, 29},          {70, 35},   {5, 115},   {60, 185},  {243, 10},  {250, 130}, {269, 134},
                        {270, 134},       {265, 125}, {279, 125}, {300, 150}, {319, 191}, {319, 52}}) {
        EXPECT_EQ(at(x, y), brickWallColour(x, y)) << x << ", " << y;
    }
    // The black title block.
    for (auto [x, y] : {std::pair{0, 40}, {71, 40}, {0, 50}, {70, 60}, {0, 109}, {71, 109}}) {
        EXPECT_EQ(at(x, y), 0) << x << ", " << y;
    }
}

TEST_F(GameScreenTest, EveryTextLandsWithItsShadow) {
    for (const ScreenText& t : TEXTS) {
        SCOPED_TRACE(t.text);
        // Counts the shadow pixels tested, so a text for which none were looked at fails instead
        // of passing unnoticed.
        int shadows = 0;
        for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8 * static_cast<int>(t.text.size()); ++col) {
                if (!sampleLit(t.text, col, row)) continue;
                // A font row is repeated scaleY times downwards, while columns keep their width.
                // For "Tumbrill", with y = 45 and scale 3, font row 2 fills screen rows 50 to 52.
                for (int k = 0; k < t.scaleY; ++k) {
                    EXPECT_EQ(at(t.x - 1 + col, t.y - 1 + t.scaleY * row + k), t.colour) << col << ", " << row;
                }
                // The shadow shows where the next pixel down and right is unlit.
                if (!sampleLit(t.text, col + 1, row + 1)) {
                    ++shadows;
                    // This pixel belongs to the text's own position (col + 1, row + 1), hence the
                    // condition above: a lit pixel there would hide the shadow. For font row 2 of
                    // "Tumbrill" it is screen row 45 + 6 + 2 = 53, the first one of font row 3.
                    EXPECT_EQ(at(t.x + col, t.y + t.scaleY * row + t.scaleY - 1), t.shadow) << col << ", " << row;
                }
            }
        EXPECT_GT(shadows, 0);
    }
    // Nothing but the title block's texts stands in the block.
    for (int y = 40; y <= 109; ++y)
        for (int x = 0; x <= 71; ++x) {
            const int v = at(x, y);
            // The values allowed are black and the colours and shadows of the four texts in the
            // block, so wall or frame pixels left there would fail.
            ASSERT_TRUE(v == 0 || v == 170 || v == 76 || v == 26 || v == 15 || v == 32) << x << ", " << y;
        }
}

TEST_F(GameScreenTest, ValueBoxesShowZeroZeroAndTheLevel) {
    // The same boxes drawn on their own, with the digits expected.
    test::Machine reference;
    setGraphicsMode(reference.game);
    // The reference gets 7 as its score, the digit that the game screen must show as its level.
    // Its lines are left at 0 and supply the zero.
    reference.game.state.score = 7;
    reference.game.state.level = 0;
    drawStats(reference.game);
    // Collects the 75 columns and ten rows of a value box. Only the top differs between boxes, so
    // pictures from different heights can be compared directly.
    auto box = [](auto pixel, int top) {
        std::vector<int> pixels;
        for (int y = top - 1; y <= top + 8; ++y)
            for (int x = 245; x <= 319; ++x) pixels.push_back(pixel(x, y));
        return pixels;
    };
    auto screen = [&](int x, int y) { return at(x, y); };
    auto alone = [&](int x, int y) { return int{test::pixelAt(reference.platform.video, x, y)}; };
    EXPECT_EQ(box(screen, 60), box(alone, 83));   // score 0
    EXPECT_EQ(box(screen, 83), box(alone, 83));   // lines 0
    // The level box is compared with the score box of the reference, since both should show a 7 in
    // the same kind of box.
    EXPECT_EQ(box(screen, 105), box(alone, 60));  // level 7
    EXPECT_EQ(at(245, 59), 4);
    EXPECT_EQ(at(300, 109), 20);
}

TEST_F(GameScreenTest, PlayStartsWithThePreviewedPieceInAnEmptyWell) {
    const GameState& s = game.state;
    EXPECT_EQ(s.score, 0);
    EXPECT_EQ(s.totalLines, 0);
    EXPECT_EQ(s.linesSinceLevel, 0);
    EXPECT_EQ(s.level, 7);
    ASSERT_GE(s.nextPiece, 1);
    ASSERT_LE(s.nextPiece, 7);
    // The first piece to fall is the one in the preview, and it also counts as the previous draw.
    EXPECT_EQ(s.currentPiece, s.nextPiece);
    EXPECT_EQ(s.previousDraw, s.nextPiece);
    EXPECT_EQ(s.pieceX, 3);
    EXPECT_EQ(s.pieceY, -1);
    EXPECT_EQ(s.rotation, 1);
    for (int16_t cell : game.board.cells) EXPECT_EQ(cell, EMPTY_CELL);
    for (int r = 1; r <= 4; ++r)
        for (int c = 1; c <= 4; ++c) {
            const int16_t v = game.shapes(c, r, 1, s.nextPiece);
            // Preview cells are 8 pixels square and are sampled three pixels in. Cell (1, 1)
            // starts at (286, 16) and is read at (289, 19). Empty cells show the background, 20.
            EXPECT_EQ(at(278 + 8 * c + 3, 8 + 8 * r + 3), v == EMPTY_CELL ? 20 : v) << c << ", " << r;
        }
    // These two corners lie one pixel outside the preview's 32 by 32 pixels, on its border.
    EXPECT_EQ(at(285, 15), 4);
    EXPECT_EQ(at(318, 48), 4);
}

TEST_F(GameScreenTest, DrawnAgainOnlyThePreviewedPieceChanges) {
    const int16_t first = game.state.nextPiece;
    startGame(game);
    const test::PngPicture again = shoot("again.png");
    // The rest of the test depends on this: with the same piece again, nothing inside the preview
    // would change.
    EXPECT_NE(game.state.nextPiece, first);
    // The preview covers x 286 to 317 and y 16 to 47. A changed pixel elsewhere means the second
    // drawing left something behind or drew it differently.
    int changedOutsidePreview = 0, changedInside = 0;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (again.at(x, y) == at(x, y)) continue;
            (x >= 286 && x <= 317 && y >= 16 && y <= 47 ? changedInside : changedOutsidePreview)++;
        }
    EXPECT_EQ(changedOutsidePreview, 0);
    EXPECT_GT(changedInside, 0);
}

// The seven pieces standing in the well, two to a band of rows.
void standEveryPiece(Game& game) {
    for (int16_t piece = 1; piece <= 7; ++piece) {
        // Odd pieces go to the left half and even ones five columns to the right, with a new band
        // every three rows. Piece 4 gets left 5 and top 3, piece 7 left 0 and top 9. Only filled
        // cells are copied, so the empty part of one frame cannot wipe the blocks of another.
        const int left = ((piece - 1) % 2) * 5, top = ((piece - 1) / 2) * 3;
        for (int r = 1; r <= FRAME_SIZE; ++r)
            for (int c = 1; c <= FRAME_SIZE; ++c)
                if (int16_t v = game.shapes(c, r, 1, piece); v != EMPTY_CELL) game.board(left + c, top + r) = v;
    }
}

// With marked pieces each piece's blocks carry its own mark, as in the stored
// picture; without, the same well has the faces plain, as the game has them.
TEST_F(GameScreenTest, MarkedPiecesLookAsTheStoredPictureAndPlainOnesAsEver) {
    const VideoMemory& video = machine.platform.video;
    standEveryPiece(game);
    drawBoard(game);
    const test::PngPicture plain = shoot("plain.png");
    for (int row = 1; row <= BOARD_ROWS; ++row)
        for (int col = 1; col <= BOARD_COLUMNS; ++col) {
            const int16_t v = game.board(col, row);
            if (v == EMPTY_CELL) continue;
            const int x = BOARD_LEFT + CELL_WIDTH * (col - 1), y = BOARD_TOP + CELL_HEIGHT * (row - 1);
            // Looks at the inside of the block only, 13 by 11 pixels, and leaves out its edges. In
            // a plain block the inside has the cell's own value as its colour.
            for (int py = y + 1; py <= y + 11; ++py)
                for (int px = x + 1; px <= x + 13; ++px) ASSERT_EQ(plain.at(px, py), v) << px << ", " << py;
        }
    game.markedPieces = true;
    // The cells are the same as at the last drawing and only the way to draw them has changed.
    // Dropping the record of what is on the screen makes drawBoard paint them again.
    game.drawnBoard.valid = false;
    drawBoard(game);
    EXPECT_TRUE(test::screenMatches(video, test::expectedPicture("game-marked-pieces", video)));
    // Only the insides of the blocks changed.
    const test::PngPicture marked = shoot("marked.png");
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            if (marked.at(x, y) == plain.at(x, y)) continue;
            const int col = 1 + (x - BOARD_LEFT) / CELL_WIDTH, row = 1 + (y - BOARD_TOP) / CELL_HEIGHT;
            // The comparison with BOARD_LEFT and BOARD_TOP is needed although col and row are
            // known: division rounds towards zero, so a pixel just left of the well would also get
            // column 1. It comes first so that the board is not read for such pixels.
            ASSERT_TRUE(x >= BOARD_LEFT && y >= BOARD_TOP && game.board(col, row) != EMPTY_CELL) << x << ", " << y;
            // A mark is drawn in colour 0, so a changed pixel must have turned black.
            ASSERT_EQ(marked.at(x, y), 0) << x << ", " << y;
        }
}

// A player who sees no colour at all tells the pieces by their marks: the
// marks of any two pieces differ.
TEST_F(GameScreenTest, EveryPieceHasAMarkOfItsOwn) {
    game.markedPieces = true;
    std::vector<std::vector<bool>> marks;
    for (int16_t piece = 1; piece <= 7; ++piece) {
        // Clearing the well leaves a single block in its corner, so the area read below holds the
        // mark of this piece alone.
        fillBoard(game, EMPTY_CELL);
        // Any filled cell of the piece will do. Cell (2, 2) is tried first and (2, 3) is the
        // fallback, and the assertion after it catches a shape that fills neither.
        game.board(1, 1) =
            game.shapes(2, 2, 1, piece) != EMPTY_CELL ? game.shapes(2, 2, 1, piece) : game.shapes(2, 3, 1, piece);
        ASSERT_NE(game.board(1, 1), EMPTY_CELL) << "piece " << piece;
        drawBoard(game);
        std::vector<bool> mark;
        // Stores the inside of the block as 11 * 13 = 143 flags, true where it is black. The
        // piece's own colour is left out, so two marks can differ only by their form.
        for (int y = BOARD_TOP + 1; y <= BOARD_TOP + 11; ++y)
            for (int x = BOARD_LEFT + 1; x <= BOARD_LEFT + 13; ++x)
                mark.push_back(machine.platform.video.pixels[y * SCREEN_WIDTH + x] == 0);
        // Comparing with the earlier marks is enough to cover all pairs, since later pieces make
        // the comparison with this one.
        for (size_t other = 0; other < marks.size(); ++other)
            EXPECT_NE(mark, marks[other]) << "pieces " << other + 1 << " and " << piece << " look alike";
        // One piece without a mark would still differ from the others, so a blank one has to be
        // ruled out separately.
        EXPECT_NE(std::count(mark.begin(), mark.end(), true), 0) << "piece " << piece << " has no mark";
        marks.push_back(mark);
    }
}

// Drawing shows the game as it stands and leaves it so: the score, the lines,
// the pieces and the well are the game's to set.
TEST(GameScreenDrawing, LeavesThePlayStateAndTheWellAsTheyWere) {
    test::Machine machine;
    Game& game = machine.game;
    test::prepareGame(game);
    fillBoard(game, 40);
    game.state.score = 1234;
    game.state.totalLines = 56;
    game.state.linesSinceLevel = 6;
    game.state.level = 7;
    // The current and the next piece differ here, so a drawing that made one from the other would
    // show in the comparison.
    game.state.currentPiece = 2;
    game.state.nextPiece = 5;
    game.state.previousDraw = 5;
    // Both copies are taken after the last change by the test and before the drawing, so a
    // difference can only come from drawGameScreen.
    const GameState before = game.state;
    const Board board = game.board;
    game.random.seed(9);
    drawGameScreen(game);
    const GameState& after = game.state;
    EXPECT_EQ(after.score, before.score);
    EXPECT_EQ(after.totalLines, before.totalLines);
    EXPECT_EQ(after.linesSinceLevel, before.linesSinceLevel);
    EXPECT_EQ(after.currentPiece, before.currentPiece);
    EXPECT_EQ(after.nextPiece, before.nextPiece);
    EXPECT_EQ(after.previousDraw, before.previousDraw);
    EXPECT_EQ(board.cells, game.board.cells);
    std::mt19937 untouched(9);
    // A generator started with the same seed gives the same first number. The two agree only as
    // long as drawing took none from the game's generator, so this must be the first number asked
    // of either.
    EXPECT_EQ(game.random(), untouched()) << "drawing drew a random number";
}

}  // namespace
}  // namespace tumbrill
