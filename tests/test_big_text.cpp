// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>

#include "display/big_text.h"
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
using test::sampleLit;

constexpr uint8_t BACKGROUND = 9;
constexpr uint8_t SHADOW = 32;
constexpr uint8_t INK = 15;

int leftmostLit(uint8_t bits) {
    for (int x = 0; x < 8; ++x)
        if (bits & (0x80 >> x)) return x;
    return -1;
}

// The first character code whose glyph passes the test; the glyphs come
// from the console font, so the tests pick them by their shape.
std::string glyphWhere(const std::function<bool(const std::array<uint8_t, 8>&)>& test) {
    for (int code = 1; code < 256; ++code)
        if (test(FONT_8X8[code])) return std::string(1, static_cast<char>(code));
    ADD_FAILURE() << "the font has no such glyph";
    return " ";
}

std::pair<int, int> litRows(const std::array<uint8_t, 8>& glyph) {
    int first = -1, last = -1;
    for (int r = 0; r < 8; ++r)
        if (glyph[r]) {
            if (first < 0) first = r;
            last = r;
        }
    return {first, last};
}

class BigTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        setGraphicsMode(game);
        test::paintScreen(video, BACKGROUND);
    }
    test::Machine machine;
    Game& game = machine.game;
    VideoMemory& video = machine.platform.video;
};

TEST_F(BigTextTest, AtNaturalSizeTheTextSitsOnePixelUpAndLeftOfItsShadow) {
    const std::string text = "Ag\x01";
    const int x = 40, y = 50;
    drawBigText(game, text, x, y, 1, 1, SHADOW, INK);
    for (int sy = y - 2; sy <= y + 9; ++sy) {
        for (int sx = x - 2; sx <= x + 8 * 3 + 1; ++sx) {
            const int col = sx - (x - 1), row = sy - (y - 1);
            const uint8_t expected = sampleLit(text, col, row)           ? INK
                                     : sampleLit(text, col - 1, row - 1) ? SHADOW
                                                                         : BACKGROUND;
            ASSERT_EQ(pixelAt(video, sx, sy), expected) << sx << ", " << sy;
        }
    }
    // Outside the text only the sample strip changed: the renderer draws no background.
    EXPECT_EQ(countColourOutside(video, {x - 1, y - 1, x + 24, y + 8}, INK), 0);
    EXPECT_EQ(countColourOutside(video, {x - 1, y - 1, x + 24, y + 8}, SHADOW), 0);
    EXPECT_EQ(countColour(video, {32, 0, 319, 7}, BACKGROUND), 288 * 8);
}

TEST_F(BigTextTest, LeavesItsSampleStripTheCursorAndColourBehind) {
    drawBigText(game, "Hi", 100, 100, 2, 3, SHADOW, INK);
    EXPECT_EQ(game.text.row, 2);
    EXPECT_EQ(game.text.column, 1);
    EXPECT_EQ(game.text.colour, 16);
    // Cells 1 and 2 hold the text in colour 16 on 0, cell 3 is blank.
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 24; ++col) {
            ASSERT_EQ(pixelAt(video, col, row), sampleLit("Hi", col, row) ? 16 : 0) << col << ", " << row;
        }
    EXPECT_EQ(pixelAt(video, 24, 0), BACKGROUND);
    EXPECT_TRUE(readPixel(game, 0, 0) == 0 || readPixel(game, 0, 0) == 16);
}

TEST_F(BigTextTest, EmptyOrBlankTextsOnlyBlankTheirStrip) {
    for (const std::string text : {"", "   "}) {
        SCOPED_TRACE("\"" + text + "\"");
        test::paintScreen(video, BACKGROUND);
        const uint64_t writes = video.writes;
        drawBigText(game, text, 100, 100, 2, 2, SHADOW, INK);
        const Area strip{0, 0, 8 * static_cast<int>(text.size() + 1) - 1, 7};
        EXPECT_EQ(countColour(video, strip, 0), strip.size());
        EXPECT_EQ(countColourOutside(video, strip, BACKGROUND), SCREEN_WIDTH * SCREEN_HEIGHT - strip.size());
        EXPECT_EQ(video.writes, writes + 2);  // the two prints, no box
        EXPECT_EQ(game.text.row, 2);
        EXPECT_EQ(game.text.column, 1);
    }
}

TEST_F(BigTextTest, EveryLitSampleGivesTwoBoxesAndEmptiesTheKeyBuffer) {
    int lit = 0;
    for (uint8_t row : FONT_8X8['A']) lit += std::popcount(row);
    const uint64_t writes = video.writes;
    const int64_t before = machine.platform.virtualMicros();
    drawBigText(game, "A", 100, 100, 1.3f, 1, SHADOW, INK);
    EXPECT_EQ(video.writes, writes + 2 + 2 * static_cast<uint64_t>(lit));
    // One look into the empty key buffer per lit sample, nothing else.
    EXPECT_EQ((machine.platform.virtualMicros() - before) / HeadlessPlatform::POLL_MICROS, lit);
}

TEST(BigTextKeys, KeysPressedWhileTheTextIsDrawnAreThrownAway) {
    for (auto [text, keyLeft] : {std::pair{"OK", false}, {"  ", true}}) {
        test::Machine machine("at 0 down A\nat 0 down B\n");
        drawBigText(machine.game, text, 100, 100, 1, 1, SHADOW, INK);
        KeyStroke key;
        EXPECT_EQ(machine.platform.takeKey(key), keyLeft) << text;
    }
}

TEST_F(BigTextTest, ShadowAndTextCornersFollowSinglePrecisionSums) {
    // At x = 246, factor 1.3: column 0 gives the shadow at 246 and the text
    // at 245; column 4 gives 251 and 250; column 5 (5 * 1.3 = 6.5) sends
    // both 252.5 and 251.5 to 252.
    struct Case {
        int column, shadowLeft, textLeft;
    };
    for (const Case& c : {Case{0, 246, 245}, Case{4, 251, 250}, Case{5, 252, 252}}) {
        SCOPED_TRACE(testing::Message() << "column " << c.column);
        // A glyph whose first and last lit rows both begin at that column:
        // the row of the first one shows only text boxes, the row below the
        // last one only shadow boxes.
        const std::string text = glyphWhere([&](const std::array<uint8_t, 8>& g) {
            auto [first, last] = litRows(g);
            return first >= 0 && leftmostLit(g[first]) == c.column && leftmostLit(g[last]) == c.column;
        });
        auto [first, last] = litRows(FONT_8X8[static_cast<uint8_t>(text[0])]);
        test::paintScreen(video, BACKGROUND);
        drawBigText(game, text, 246, 61, 1.3f, 1, SHADOW, INK);
        const int textRow = 60 + first, shadowRow = 61 + last;
        EXPECT_EQ(pixelAt(video, c.textLeft - 1, textRow), BACKGROUND);
        EXPECT_EQ(pixelAt(video, c.textLeft, textRow), INK);
        EXPECT_EQ(pixelAt(video, c.textLeft + 1, textRow), INK);
        EXPECT_EQ(pixelAt(video, c.shadowLeft - 1, shadowRow), BACKGROUND);
        EXPECT_EQ(pixelAt(video, c.shadowLeft, shadowRow), SHADOW);
        EXPECT_EQ(pixelAt(video, c.shadowLeft + 1, shadowRow), SHADOW);
        EXPECT_EQ(countColour(video, {0, textRow - 1, 319, textRow - 1}, INK), 0);
        EXPECT_EQ(countColour(video, {0, shadowRow + 1, 319, shadowRow + 1}, SHADOW), 0);
    }
}

TEST_F(BigTextTest, TallTextAtFactorThreeStacksBoxesThreePixelsHigh) {
    // Each font pixel becomes a 1 x 3 box: font row r covers y = 45 + 3r ..
    // 47 + 3r in the shadow and 44 + 3r .. 46 + 3r in the text. Column 2
    // (x - 1) holds only text boxes of font column 0, column 10 (x + 7)
    // only shadow boxes of font column 7.
    const std::string smiley = "\x01";
    drawBigText(game, smiley, 3, 45, 1, 3, 76, 170);
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(pixelAt(video, 2, 44 + 3 * r + k), sampleLit(smiley, 0, r) ? 170 : BACKGROUND) << r;
            EXPECT_EQ(pixelAt(video, 10, 45 + 3 * r + k), sampleLit(smiley, 7, r) ? 76 : BACKGROUND) << r;
        }
    }
    EXPECT_EQ(pixelAt(video, 2, 43), BACKGROUND);
    EXPECT_EQ(pixelAt(video, 10, 69), BACKGROUND);
    EXPECT_EQ(countColourOutside(video, {2, 44, 10, 68}, 170), 0);
    EXPECT_EQ(countColourOutside(video, {2, 44, 10, 68}, 76), 0);
}

TEST_F(BigTextTest, EachTextBoxIsDrawnOverItsOwnShadow) {
    // At factor 2 the 3 x 3 boxes overlap their own shadow in a 2 x 2
    // square whose top-left pixel no later box reaches.
    const std::string text = "Hi";
    const int x = 60, y = 60;
    drawBigText(game, text, x, y, 2, 2, SHADOW, INK);
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 16; ++col) {
            if (!sampleLit(text, col, row)) continue;
            EXPECT_EQ(pixelAt(video, x + 2 * col, y + 2 * row), INK) << col << ", " << row;
        }
}

TEST_F(BigTextTest, BoxSizeIsTheRoundedFactorLessAHalfPlusOne) {
    const std::pair<float, int> factors[] = {{0.8f, 1}, {0.9f, 1}, {1, 1},    {1.2f, 2}, {1.3f, 2},
                                             {2, 3},    {3, 3},    {4.4f, 5}, {7, 7}};
    // Font column 0 lit in one row only: column x - 1 shows that one text box.
    const std::string dash = glyphWhere([](const std::array<uint8_t, 8>& g) {
        int rows = 0;
        for (uint8_t bits : g) rows += (bits & 0x80) != 0;
        return rows == 1;
    });
    // First lit row with a single pixel: that screen row shows one text box.
    const std::string point = glyphWhere([](const std::array<uint8_t, 8>& g) {
        auto [first, last] = litRows(g);
        return first >= 0 && std::popcount(g[first]) == 1;
    });
    const int x = 20, y = 20;
    for (auto [factor, size] : factors) {
        SCOPED_TRACE(testing::Message() << "factor " << factor);
        test::paintScreen(video, BACKGROUND);
        drawBigText(game, dash, x, y, 1, factor, SHADOW, INK);
        EXPECT_EQ(countColour(video, {x - 1, 8, x - 1, 199}, INK), size);

        test::paintScreen(video, BACKGROUND);
        drawBigText(game, point, x, y, factor, 1, SHADOW, INK);
        const int row = y - 1 + litRows(FONT_8X8[static_cast<uint8_t>(point[0])]).first;
        EXPECT_EQ(countColour(video, {0, row, 319, row}, INK), size);
    }
}

}  // namespace
}  // namespace tumbrill
