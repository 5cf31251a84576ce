// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>

#include "display/palette.h"
#include "display/screen.h"
#include "platform/font.h"
#include "support/screen_checks.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using test::Area;
using test::countColour;
using test::countColourOutside;
using test::pixelAt;

// Nearly all the screen tests work the same way: the screen is painted in BACKGROUND, a drawing
// call puts INK or another colour over it, and pixels are then counted inside and outside the
// expected area. The two values must differ from each other and from 0, the index that clearing
// and blank text pixels leave, or a pixel left alone could not be told from one painted black.
constexpr uint8_t BACKGROUND = 9;
constexpr uint8_t INK = 7;

// Each test gets its own machine, already in graphics mode and painted. Tests that draw more than
// once repaint between drawings, because SetUp runs only once per test and old ink would be
// counted again.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The mode must be set before the painting: setting it clears the screen to index 0, which
        // would wipe out the background.
        setGraphicsMode(game);
        test::paintScreen(video, BACKGROUND);
    }
    // Exactly the area holds the ink, the rest of the screen is untouched.
    void expectInkExactly(const Area& area) {
        // Together the counts leave no gap. With the area {2, 3, 5, 5}, 4 by 3 pixels, 12 must be
        // ink inside and the other 63988 must still be background.
        EXPECT_EQ(countColour(video, area, INK), area.size());
        EXPECT_EQ(countColourOutside(video, area, INK), 0);
        EXPECT_EQ(countColourOutside(video, area, BACKGROUND), SCREEN_WIDTH * SCREEN_HEIGHT - area.size());
    }
    // For drawings that fall wholly off the screen. An index that wrapped into a neighbouring row
    // would show up here as a missing background pixel.
    void expectUntouched() {
        EXPECT_EQ(countColour(video, {0, 0, 319, 199}, BACKGROUND), SCREEN_WIDTH * SCREEN_HEIGHT);
    }

    // The machine must stay declared before the two references: members are initialised in this
    // order, and both bind to parts of it.
    test::Machine machine;
    Game& game = machine.game;
    VideoMemory& video = machine.platform.video;
};

// A half goes to the even neighbour, so 251.5 and 252.5 both give 252. Adding 0.5 and cutting off
// the fraction would fail here: for 0.49999997f the float sum is already 1, and for 8388609 it
// becomes 8388610. Values beyond 16777216 (2 to the 24th) either way are held at that limit, so
// 1e9f gives 16777216.
TEST(PointConversion, RoundsToNearestWithHalvesToEven) {
    const std::pair<float, int> cases[] = {{0.5f, 0},
                                           {1.5f, 2},
                                           {2.5f, 2},
                                           {3.5f, 4},
                                           {-0.5f, 0},
                                           {-1.5f, -2},
                                           {-2.5f, -2},
                                           {10.4f, 10},
                                           {10.6f, 11},
                                           {252.5f, 252},
                                           {251.5f, 252},
                                           {319.5f, 320},
                                           {-20.0f, -20},
                                           {7.0f, 7},
                                           {0.49999997f, 0},
                                           // where floats step by halves and by whole numbers, and past the limit
                                           {4194304.5f, 4194304},
                                           {8388607.5f, 8388608},
                                           {-8388607.5f, -8388608},
                                           {8388609.0f, 8388609},
                                           {-0.0f, 0},
                                           {1e9f, 16777216},
                                           {-1e9f, -16777216}};
    for (auto [value, pixel] : cases) EXPECT_EQ(toPixel(value), pixel) << value;
}

// One drawing and the pixels it should leave. The corners of `painted` are both inside the area,
// and it is given after clipping, in ascending order whichever way the points ran.
struct BoxCase {
    float x, y;
    SecondPoint second;
    Area painted;
};

TEST_F(ScreenTest, FillBoxConvertsBothPointsAndAcceptsCornersInAnyOrder) {
    const BoxCase cases[] = {
        {5, 5, to(2, 3), {2, 3, 5, 5}},
        {2, 3, to(5, 5), {2, 3, 5, 5}},
        {246, 61, by(0.8f, 0.5f), {246, 61, 247, 61}},
        {246, 61, by(2.5f, 2.5f), {246, 61, 248, 63}},
        {10.4f, 0, by(0.5f, 0), {10, 0, 10, 0}},
        {10.6f, 0, by(1.5f, 0), {11, 0, 13, 0}},
        {20, 30, by(-3, -2), {17, 28, 20, 30}},
        {3.5f, 2.5f, to(5.5f, 4.5f), {4, 2, 6, 4}},
    };
    for (const BoxCase& c : cases) {
        // The counting helpers report a failure at their own line, so the trace is what tells
        // which case failed.
        SCOPED_TRACE(testing::Message() << "first point " << c.x << ", " << c.y);
        test::paintScreen(video, BACKGROUND);
        fillBox(game, c.x, c.y, c.second, INK);
        expectInkExactly(c.painted);
    }
}

// Clipping cuts the box after both corners are known and does not shift it: from x = -10 by 18 the
// far corner is 8, and columns 0 to 8 are painted.
TEST_F(ScreenTest, FillBoxIsClippedAtEveryEdge) {
    const BoxCase cases[] = {
        {245, 60, to(320, 67), {245, 60, 319, 67}},
        {-10, 10, by(18, 8), {0, 10, 8, 18}},
        {0, 195, to(10, 205), {0, 195, 10, 199}},
        {-5, -5, to(400, 300), {0, 0, 319, 199}},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "first point " << c.x << ", " << c.y);
        test::paintScreen(video, BACKGROUND);
        fillBox(game, c.x, c.y, c.second, INK);
        expectInkExactly(c.painted);
    }
    // Each of these boxes misses the screen by one or two pixels on one side. Their painted area
    // is left as {} and is not read, since the whole screen is checked instead.
    for (const BoxCase& outside : {BoxCase{-20, 10, by(18, 8), {}}, BoxCase{0, 200, to(320, 210), {}},
                                   BoxCase{320, 0, to(330, 10), {}}, BoxCase{0, -9, to(10, -1), {}}}) {
        test::paintScreen(video, BACKGROUND);
        fillBox(game, outside.x, outside.y, outside.second, INK);
        expectUntouched();
    }
}

// A side that is off the screen is left out, not moved to the border as the edge of a clipped
// filled box would be. Column 319 therefore keeps its background between the top and bottom sides.
TEST_F(ScreenTest, DrawBoxDrawsFourEdgesEachClippedOnItsOwn) {
    drawBox(game, 10, 10, to(20, 15), INK);
    // The box is 11 wide and 6 high. The top and bottom take 11 pixels each, and the left and
    // right add only the 4 rows between them, so that no corner is counted twice: 30 in all.
    EXPECT_EQ(countColour(video, {10, 10, 20, 15}, INK), 2 * 11 + 2 * 4);
    EXPECT_EQ(countColour(video, {11, 11, 19, 14}, BACKGROUND), 9 * 4);

    // The right side at x = 320 is off the screen: three sides show.
    test::paintScreen(video, BACKGROUND);
    drawBox(game, 245, 59, to(320, 68), INK);
    EXPECT_EQ(countColour(video, {245, 59, 319, 59}, INK), 75);
    EXPECT_EQ(countColour(video, {245, 68, 319, 68}, INK), 75);
    EXPECT_EQ(countColour(video, {245, 59, 245, 68}, INK), 10);
    EXPECT_EQ(countColour(video, {246, 60, 319, 67}, BACKGROUND), 74 * 8);
    EXPECT_EQ(countColourOutside(video, {245, 59, 319, 68}, INK), 0);

    // Left and bottom sides off the screen, corners given the other way round.
    test::paintScreen(video, BACKGROUND);
    // Sorted, the box runs from (-5, 190) to (10, 250). What shows is the top side in columns 0 to
    // 10, 11 pixels, and the right side in rows 190 to 199, 10 pixels, with their shared corner in
    // both counts.
    drawBox(game, 10, 250, to(-5, 190), INK);
    EXPECT_EQ(countColour(video, {0, 190, 10, 190}, INK), 11);
    EXPECT_EQ(countColour(video, {10, 190, 10, 199}, INK), 10);
    EXPECT_EQ(countColourOutside(video, {0, 190, 10, 199}, INK), 0);
    EXPECT_EQ(countColour(video, {0, 191, 9, 199}, BACKGROUND), 10 * 9);
}

TEST_F(ScreenTest, DrawLineCoversBothEndsAndIsClipped) {
    const BoxCase cases[] = {
        {0, 5, to(320, 5), {0, 5, 319, 5}},       {10, 5, to(3, 5), {3, 5, 10, 5}},
        {72, 10, to(72, 200), {72, 10, 72, 199}}, {40, 7, by(0, -4), {40, 3, 40, 7}},
        {-20, 100, by(18, 0), {0, 100, -2, 100}},  // wholly left of the screen: nothing
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "first point " << c.x << ", " << c.y);
        test::paintScreen(video, BACKGROUND);
        drawLine(game, c.x, c.y, c.second, INK);
        // The line from -20 to -2 has an area whose right edge lies left of its left edge, so its
        // size is not positive and cannot serve as a pixel count.
        if (c.painted.size() <= 0) expectUntouched();
        else expectInkExactly(c.painted);
    }
    // The first rows past the bottom and the top: 200 is already off the screen, as rows end at
    // 199.
    for (float y : {200.0f, 201.0f, -1.0f}) {
        test::paintScreen(video, BACKGROUND);
        drawLine(game, 0, y, to(320, y), INK);
        expectUntouched();
    }
}

TEST_F(ScreenTest, SlantedLinesRunFromEndToEnd) {
    // Of the six points from (-2, -2) to (3, 3) the first two are off the screen. The rest must
    // stay on the diagonal, so clipping may not change the slope or the starting point.
    drawLine(game, -2, -2, to(3, 3), INK);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(pixelAt(video, i, i), INK);
    EXPECT_EQ(countColour(video, {0, 0, 319, 199}, INK), 4);

    test::paintScreen(video, BACKGROUND);
    drawLine(game, 100, 50, to(90, 55), INK);
    EXPECT_EQ(pixelAt(video, 100, 50), INK);
    EXPECT_EQ(pixelAt(video, 90, 55), INK);
    // The line spans 11 columns and 6 rows, so it steps along x: 11 pixels, both ends included,
    // though it runs from right to left.
    EXPECT_EQ(countColour(video, {90, 50, 100, 55}, INK), 11);  // one pixel a column
    EXPECT_EQ(countColourOutside(video, {90, 50, 100, 55}, INK), 0);
}

// Index 0 is a valid answer and must differ from -1, and 200 must not come back negative, as it
// would through a signed byte. Coordinates are rounded as in drawing: 318.5 reads column 318,
// while 319.5 becomes 320 and is off the screen.
TEST_F(ScreenTest, ReadPixelGivesTheIndexOrMinusOneOffTheScreen) {
    fillBox(game, 319, 199, to(319, 199), 200);
    fillBox(game, 0, 0, to(0, 0), 0);
    EXPECT_EQ(readPixel(game, 319, 199), 200);
    EXPECT_EQ(readPixel(game, 0.5f, 0.5f), 0);
    EXPECT_EQ(readPixel(game, 318.5f, 0), BACKGROUND);
    for (auto [x, y] : {std::pair{320.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}, {0.0f, 200.0f}, {319.5f, 0.0f}}) {
        EXPECT_EQ(readPixel(game, x, y), -1) << x << ", " << y;
    }
}

// Blanking changes only the palette; the picture memory keeps its indices, so readPixel still
// answers 44 while every colour is black. The version must rise on both blanking and restoring, as
// it is the sign that the palette has changed.
TEST_F(ScreenTest, BlankedPaletteHidesThePictureButNotItsIndices) {
    fillBox(game, 10, 10, to(20, 20), 44);
    const uint64_t before = video.paletteVersion;
    blankPalette(game);
    EXPECT_GT(video.paletteVersion, before);
    for (const Rgb6& entry : video.palette) EXPECT_EQ(entry.red + entry.green + entry.blue, 0);
    EXPECT_EQ(readPixel(game, 15, 15), 44);
    EXPECT_EQ(pixelAt(video, 15, 15), 44);

    const uint64_t blanked = video.paletteVersion;
    restorePalette(game);
    EXPECT_GT(video.paletteVersion, blanked);
    EXPECT_TRUE(std::equal(video.palette.begin(), video.palette.end(), defaultPalette().begin(),
                           [](Rgb6 a, Rgb6 b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }));
    EXPECT_EQ(readPixel(game, 15, 15), 44);
}

// Both calls blacken the screen and send the cursor home to row 1, column 1, but only setting the
// mode puts the text colour back to 15. Colour and cursor are moved off those values before each
// call, so that a reset that did nothing would be noticed.
TEST_F(ScreenTest, GraphicsModeStartsBlackWithTheDefaultPaletteAndClearScreenKeepsTheColour) {
    setTextColour(game, 3);
    locateText(game, 10, 10);
    setGraphicsMode(game);
    EXPECT_EQ(countColour(video, {0, 0, 319, 199}, 0), SCREEN_WIDTH * SCREEN_HEIGHT);
    EXPECT_EQ(video.palette[40].red, 63);
    EXPECT_EQ(video.palette[176].blue, 16);
    EXPECT_EQ(game.text.row, 1);
    EXPECT_EQ(game.text.column, 1);
    EXPECT_EQ(game.text.colour, 15);

    test::paintScreen(video, BACKGROUND);
    setTextColour(game, 3);
    locateText(game, 10, 10);
    clearScreen(game);
    EXPECT_EQ(countColour(video, {0, 0, 319, 199}, 0), SCREEN_WIDTH * SCREEN_HEIGHT);
    EXPECT_EQ(game.text.row, 1);
    EXPECT_EQ(game.text.column, 1);
    EXPECT_EQ(game.text.colour, 3);
}

// Text rows and columns count from 1 and a cell is 8 by 8 pixels, so row 3, column 5 starts at x =
// 8 * 4 = 32, y = 8 * 2 = 16. A space is drawn as well: it paints its 64 pixels black over what
// was there.
TEST_F(ScreenTest, PrintedCharactersOverwriteTheirWholeCell) {
    printText(game, " ", false);
    EXPECT_EQ(countColour(video, {0, 0, 7, 7}, 0), 64);
    EXPECT_EQ(countColourOutside(video, {0, 0, 7, 7}, BACKGROUND), SCREEN_WIDTH * SCREEN_HEIGHT - 64);
    EXPECT_EQ(game.text.row, 1);
    EXPECT_EQ(game.text.column, 2);

    // "A" at row 3, column 5 in colour 14, the cell's other pixels black;
    // a code page 437 byte prints its own glyph, code 0 a blank cell.
    printAt(game, 3, 5, "A\xDB", 14, false);
    // The string is built with a length because a plain literal would end at its zero byte and
    // print nothing. The cell it prints is the third, so the cursor goes from column 5 to column
    // 8.
    printText(game, std::string(1, '\0'), false);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The top bit of a font row is the leftmost pixel.
            const bool lit = FONT_8X8['A'][y] & (0x80 >> x);
            EXPECT_EQ(pixelAt(video, 32 + x, 16 + y), lit ? 14 : 0) << x << ", " << y;
        }
    }
    EXPECT_EQ(countColour(video, {40, 16, 47, 23}, 14), 64);
    EXPECT_EQ(countColour(video, {48, 16, 55, 23}, 0), 64);
    EXPECT_EQ(countColour(video, {56, 16, 319, 23}, BACKGROUND), 264 * 8);
    EXPECT_EQ(game.text.column, 8);
}

TEST_F(ScreenTest, EndLineMovesOnWithoutTouchingTheRestOfTheRow) {
    printText(game, "AB", true);
    EXPECT_EQ(game.text.row, 2);
    EXPECT_EQ(game.text.column, 1);
    // The two characters cover x = 0 to 15. The line end moves the cursor only, so the other 304
    // columns of the row keep their background.
    EXPECT_EQ(countColour(video, {16, 0, 319, 7}, BACKGROUND), 304 * 8);
    EXPECT_EQ(countColour(video, {0, 8, 319, 199}, BACKGROUND), 320 * 192);

    // printAt leaves the cursor where it stopped for the next print.
    printAt(game, 5, 3, "12", 2, false);
    // The colour given to printAt stays in force too: this character lands in column 5, at x = 32,
    // and is counted in colour 2.
    printText(game, "3", false);
    EXPECT_EQ(game.text.row, 5);
    EXPECT_EQ(game.text.column, 6);
    int litInThree = 0;
    for (uint8_t row : FONT_8X8['3']) litInThree += std::popcount(row);
    EXPECT_EQ(countColour(video, {32, 32, 39, 39}, 2), litInThree);
    EXPECT_EQ(countColour(video, {32, 32, 39, 39}, 0), 64 - litInThree);
}

// Positions count from 1. Column 41 is a valid cursor position meaning that the row is full; the
// move to the next row waits until there is something to print.
struct WrapCase {
    int row, column;
    int length;
    bool endLine;
    int firstRow, firstColumn;  // where the first character lands
    int endRow, endColumn;      // the cursor afterwards
};

// A text that would run past column 40 moves down whole, unless it starts in column 1, where
// moving would gain nothing. From column 35, 6 characters end with the cursor at 41 and stay; 7
// would need 42, so they start on row 2 and end at column 8. On row 25 a line end only returns to
// column 1, and the picture does not scroll.
TEST_F(ScreenTest, TextThatDoesNotFitTheRowStartsOnTheNextOne) {
    const WrapCase cases[] = {
        {1, 35, 6, false, 1, 35, 1, 41},  // ends exactly at column 40
        {1, 35, 7, false, 2, 1, 2, 8},    // one too many: the whole text moves down
        {4, 1, 40, false, 4, 1, 4, 41},   // a full row from column 1
        {4, 1, 41, false, 4, 1, 5, 2},    // longer than a row: goes on in the next one
        {4, 41, 0, false, 4, 41, 4, 41},  // an empty text never moves the cursor
        {4, 41, 1, true, 5, 1, 6, 1},     // past the row's end, then a line end
        {25, 1, 3, true, 25, 1, 25, 1},   // a line end on the last row stays on it
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " column " << c.column << " length " << c.length);
        test::paintScreen(video, BACKGROUND);
        game.text.row = c.row;
        game.text.column = c.column;
        setTextColour(game, INK);
        printText(game, std::string(static_cast<size_t>(c.length), '\xDB'), c.endLine);
        if (c.length > 0) {
            const int x = 8 * (c.firstColumn - 1), y = 8 * (c.firstRow - 1);
            EXPECT_EQ(countColour(video, {x, y, x + 7, y + 7}, INK), 64);
            // The pixel to the left shows that the text did not start a cell too early. In column
            // 1 there is none, as x - 1 would be -1.
            if (c.firstColumn > 1) {
                EXPECT_EQ(pixelAt(video, x - 1, y), BACKGROUND);
            }
        }
        // With no character lost, overprinted or scrolled away, every full block adds its 64
        // pixels, wherever the text broke.
        EXPECT_EQ(countColour(video, {0, 0, 319, 199}, INK), 64 * c.length);
        EXPECT_EQ(game.text.row, c.endRow);
        EXPECT_EQ(game.text.column, c.endColumn);
    }
}

// The letters move the pen right, down, left and up by the number after them, and C sets the
// colour for the lines that follow. Here the pen goes from (82, 10) to (96, 10), (96, 22), (82,
// 22) and back to its start.
TEST_F(ScreenTest, PenPathDrawsTheBevelledTile) {
    setTextColour(game, INK);
    drawPenPath(game, 82, 10, "C25R14D12C23L14U12");
    // Each line paints both its ends, so a later one wins at a shared corner. The last line, in
    // 23, ends where the first, in 25, began; that is why the counts for 25 start at column 83 and
    // stop at row 21.
    EXPECT_EQ(pixelAt(video, 82, 10), 23);
    EXPECT_EQ(countColour(video, {83, 10, 96, 10}, 25), 14);
    EXPECT_EQ(countColour(video, {96, 10, 96, 21}, 25), 12);
    EXPECT_EQ(countColour(video, {82, 22, 96, 22}, 23), 15);
    EXPECT_EQ(countColour(video, {82, 10, 82, 22}, 23), 13);
    EXPECT_EQ(countColour(video, {83, 11, 95, 21}, BACKGROUND), 13 * 11);
    EXPECT_EQ(countColourOutside(video, {82, 10, 96, 22}, BACKGROUND), SCREEN_WIDTH * SCREEN_HEIGHT - 15 * 13);
    EXPECT_EQ(game.text.penX, 82);
    EXPECT_EQ(game.text.penY, 10);
    // A colour set inside the path is gone when the path ends, so text printed afterwards keeps
    // its own colour.
    EXPECT_EQ(game.text.colour, INK);

    // Before any colour command the lines take the text colour; the path
    // continues from where the last line ended, and is clipped.
    test::paintScreen(video, BACKGROUND);
    // The start is rounded to 315 and the pen moves on to 325 unclipped. The line down is then
    // wholly off the screen, but still takes the pen to row 8.
    drawPenPath(game, 315.4f, 5, "R10D3");
    EXPECT_EQ(countColour(video, {315, 5, 319, 5}, INK), 5);
    EXPECT_EQ(countColourOutside(video, {315, 5, 319, 5}, INK), 0);
    EXPECT_EQ(game.text.penX, 325);
    EXPECT_EQ(game.text.penY, 8);
}

// The count goes up once per call, not per pixel, edge or character: four box sides, a five-part
// path or a text with its line end are each one write. A line that is clipped away entirely counts
// too.
TEST_F(ScreenTest, EveryDrawingOperationCountsOneWrite) {
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"fillBox", [&] { fillBox(game, 0, 0, to(10, 10), 1); }},
        {"drawBox", [&] { drawBox(game, 0, 0, to(10, 10), 1); }},
        {"drawLine", [&] { drawLine(game, 0, 0, to(10, 0), 1); }},
        {"clipped drawLine", [&] { drawLine(game, 0, 200, to(320, 200), 1); }},
        {"printText", [&] { printText(game, "ABC", true); }},
        {"printAt", [&] { printAt(game, 2, 2, "ABC", 4, false); }},
        {"drawPenPath", [&] { drawPenPath(game, 82, 10, "C25R14D12C23L14U12"); }},
        {"clearScreen", [&] { clearScreen(game); }},
    };
    for (const auto& [name, operation] : operations) {
        const uint64_t before = video.writes;
        operation();
        EXPECT_EQ(video.writes, before + 1) << name;
    }
    // Reading a pixel and moving the cursor or changing the text colour leave the picture as it
    // is, so neither counter may move.
    const uint64_t before = video.writes;
    const uint64_t paletteBefore = video.paletteVersion;
    readPixel(game, 3, 3);
    locateText(game, 3, 3);
    setTextColour(game, 3);
    EXPECT_EQ(video.writes, before);
    EXPECT_EQ(video.paletteVersion, paletteBefore);
}

TEST(DefaultPalette, HoldsTheColoursTheGameUses) {
    struct Entry {
        int index;
        uint8_t red, green, blue;
    };
    const Entry entries[] = {
        {0, 0, 0, 0},     {4, 42, 0, 0},     {6, 42, 21, 0},   {11, 21, 63, 63},  {15, 63, 63, 63}, {16, 0, 0, 0},
        {20, 14, 14, 14}, {23, 24, 24, 24},  {25, 32, 32, 32}, {26, 36, 36, 36},  {28, 45, 45, 45}, {31, 63, 63, 63},
        {32, 0, 0, 63},   {36, 63, 0, 63},   {40, 63, 0, 0},   {42, 63, 31, 0},   {44, 63, 63, 0},  {48, 0, 63, 0},
        {55, 0, 16, 63},  {56, 31, 31, 63},  {76, 31, 63, 63}, {104, 0, 0, 28},   {107, 21, 0, 28}, {111, 28, 0, 7},
        {127, 0, 7, 28},  {170, 20, 28, 24}, {176, 0, 0, 16},  {247, 11, 12, 16}, {248, 0, 0, 0},   {255, 0, 0, 0},
    };
    const auto& palette = defaultPalette();
    for (const Entry& e : entries) {
        EXPECT_EQ(palette[e.index].red, e.red) << e.index;
        EXPECT_EQ(palette[e.index].green, e.green) << e.index;
        EXPECT_EQ(palette[e.index].blue, e.blue) << e.index;
    }
    // Indices 16 to 31 are greys that grow strictly brighter. The loop stops at 30 because it
    // compares each entry with the next; entry 31 is checked in the table above.
    for (int i = 16; i < 31; ++i) {
        EXPECT_LT(palette[i].red, palette[i + 1].red);
        EXPECT_EQ(palette[i].red, palette[i].green);
        EXPECT_EQ(palette[i].red, palette[i].blue);
    }
}

TEST(Font, HoldsTheCodePage437Glyphs) {
    auto lit = [](uint8_t code) {
        int n = 0;
        for (uint8_t row : FONT_8X8[code]) n += std::popcount(row);
        return n;
    };
    // One byte a row from the top, the leftmost pixel in the highest bit: 0xFE is the crossbar,
    // seven pixels wide. The clear lowest bit and the empty last row keep neighbouring letters
    // apart.
    const std::array<uint8_t, 8> A = {0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0xC6, 0x00};
    EXPECT_EQ(FONT_8X8['A'], A);
    EXPECT_EQ(lit(219), 64);  // full block
    EXPECT_EQ(lit(0), 0);
    EXPECT_EQ(lit(' '), 0);
    // The letters are wrapped in int{} because a braced list in a range-for needs all its elements
    // to be of one type.
    for (int code : {1, 2, 3, 24, 127, 176, 177, 178, 196, 225, int{'a'}, int{'0'}, int{'~'}})
        EXPECT_GT(lit(static_cast<uint8_t>(code)), 0) << code;
    EXPECT_NE(FONT_8X8[1], FONT_8X8[2]);  // the two smiley faces
    EXPECT_EQ(FONT_8X8[220][0], 0);       // lower half block
    EXPECT_EQ(FONT_8X8[220][7], 0xFF);
    EXPECT_EQ(FONT_8X8[221][3], 0xF0);  // left half block
}

// The loop starts at 1, as code 0 is blank too.
TEST(Font, EveryCodeButTheTwoSpacesHasAShape) {
    for (int code = 1; code < 256; ++code) {
        if (code == ' ' || code == 255) continue;  // space and no-break space
        int lit = 0;
        for (uint8_t row : FONT_8X8[code]) lit += std::popcount(row);
        EXPECT_GT(lit, 0) << code;
    }
    // The right and left pointers of codes 16 and 17 mirror each other within
    // the seven columns a glyph uses.
    for (int row = 0; row < 8; ++row) {
        uint8_t mirrored = 0;
        // Bit b goes to bit 8 - b, so 7 changes places with 1 and 4 stays: a row of 0xC0 becomes
        // 0x06. Bit 0, the gap to the next character, takes no part.
        for (int bit = 1; bit < 8; ++bit)
            if (FONT_8X8[16][row] & (1 << bit)) mirrored |= static_cast<uint8_t>(1 << (8 - bit));
        EXPECT_EQ(mirrored, FONT_8X8[17][row]) << row;
    }
}

}  // namespace
}  // namespace tumbrill
