// SPDX-License-Identifier: MIT
#include "frontend/icon.h"

#include "display/playfield.h"
#include "display/screen.h"
#include "engine/board.h"
#include "platform/png_image.h"

namespace tumbrill {
namespace {

// Columns 4 to 7 and rows 11 to 14 of the well: 60 x 52 pixels, square on
// the monitor's 4:3 picture.
constexpr int CROP_X = BOARD_LEFT + 3 * CELL_WIDTH;
// Rows count from 1, so row 11 begins ten cell heights below the top of the well.
constexpr int CROP_Y = BOARD_TOP + 10 * CELL_HEIGHT;
constexpr int CROP_W = 4 * CELL_WIDTH;
constexpr int CROP_H = 4 * CELL_HEIGHT;

}  // namespace

void drawIconScene(Game& game) {
    setGraphicsMode(game);
    fillBoard(game, EMPTY_CELL);
    // Each triple is column, row and the value stored in that cell, with columns and rows counted
    // from 1 and kept inside the crop.
    const int cells[][3] = {
        {4, 11, 44}, {5, 11, 44}, {6, 11, 44}, {5, 12, 44},               // the falling piece
        {7, 12, 32}, {7, 13, 32}, {4, 13, 48}, {4, 14, 48}, {5, 14, 48},  // settled cells
        {6, 14, 40}, {7, 14, 40}, {6, 13, 40},
    };
    for (const auto& c : cells) game.board(c[0], c[1]) = static_cast<int16_t>(c[2]);
    drawBoard(game);
}

std::vector<uint8_t> iconRgb(const VideoMemory& video, int size) {
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(size * size * 3));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Picks the nearest source pixel, multiplying before dividing to keep precision. At
            // size 32 the last x gives 31 * 60 / 32 = 58 and the last y gives 31 * 52 / 32 = 50,
            // so samples stay inside the 60 x 52 crop.
            uint8_t index = video.pixels[static_cast<size_t>((CROP_Y + y * CROP_H / size) * SCREEN_WIDTH + CROP_X +
                                                             x * CROP_W / size)];
            const Rgb6& c = video.palette[index];
            // The palette index becomes three bytes here, each widened from its 6-bit component.
            rgb.push_back(expandColour(c.red));
            rgb.push_back(expandColour(c.green));
            rgb.push_back(expandColour(c.blue));
        }
    }
    return rgb;
}

}  // namespace tumbrill
