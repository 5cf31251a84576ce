// SPDX-License-Identifier: MIT
#include "display/big_text.h"

#include "display/screen.h"
#include "input/keyboard.h"

namespace tumbrill {
namespace {

// The sample print uses the top text row; one blank cell follows the text.
constexpr size_t MAX_TEXT_LENGTH = 39;
constexpr std::string_view BLANK_ROW = "                                        ";  // 40 spaces
static_assert(BLANK_ROW.size() == MAX_TEXT_LENGTH + 1);

// Colour of the sample print: black in the default palette.
constexpr int SAMPLE_COLOUR = 16;

}  // namespace

// The text is printed into the top-left corner, read back pixel by pixel,
// and every lit pixel becomes a shadow box and, one pixel up and left, a
// text box. All positions are single-precision sums rounded by the screen's
// point conversion, in exactly this order of operations.
void drawBigText(Game& game, std::string_view text, int16_t x, int16_t y, float scaleX, float scaleY, int shadowColour,
                 int colour) {
    text = text.substr(0, MAX_TEXT_LENGTH);
    const size_t n = text.size();

    locateText(game, 1, 1);
    printText(game, BLANK_ROW.substr(0, n + 1), true);
    locateText(game, 1, 1);
    setTextColour(game, SAMPLE_COLOUR);
    printText(game, text, true);

    const SecondPoint boxSize = by(scaleX - 0.5f, scaleY - 0.5f);
    const float lastColumn = static_cast<float>(8 * n);
    for (float row = 0; row <= 7; row += 1) {
        const float rowOffset = row * scaleY;
        const float shadowY = y + rowOffset;
        const float textY = (y - 1) + rowOffset;
        for (float col = 0; col <= lastColumn; col += 1) {
            if (readPixel(game, col, row) == 0) continue;
            const float columnOffset = col * scaleX;
            const float shadowX = x + columnOffset;
            const float textX = (x - 1) + columnOffset;
            fillBox(game, shadowX, shadowY, boxSize, shadowColour);
            fillBox(game, textX, textY, boxSize, colour);
            drainKeyBuffer(game);
        }
    }
}

}  // namespace tumbrill
