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

// The pixel of the well at (x, y) of the icon's crop; outside the crop, the
// empty well round it (the well's top left cell is empty in the scene).
uint8_t wellPixel(const VideoMemory& video, int x, int y) {
    if (x < 0 || x >= CROP_W || y < 0 || y >= CROP_H) return video.pixels[BOARD_TOP * SCREEN_WIDTH + BOARD_LEFT];
    return video.pixels[static_cast<size_t>((CROP_Y + y) * SCREEN_WIDTH + CROP_X + x)];
}

// size x size pixels of the crop drawn `inner` pixels across from `offset`.
std::vector<uint8_t> cropRgb(const VideoMemory& video, int size, int inner, int offset) {
    auto crop = [&](int v, int span) {
        int scaled = (v - offset) * span;
        return scaled >= 0 ? scaled / inner : -((-scaled + inner - 1) / inner);
    };
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(size * size * 3));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Rgb6& c = video.palette[wellPixel(video, crop(x, CROP_W), crop(y, CROP_H))];
            rgb.push_back(expandColour(c.red));
            rgb.push_back(expandColour(c.green));
            rgb.push_back(expandColour(c.blue));
        }
    }
    return rgb;
}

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

std::vector<uint8_t> iconRgb(const VideoMemory& video, int size) { return cropRgb(video, size, size, 0); }

std::vector<uint8_t> maskableIconRgb(const VideoMemory& video, int size) {
    int inner = size * MASKABLE_INNER_SIXTEENTHS / 16;
    return cropRgb(video, size, inner, (size - inner) / 2);
}

}  // namespace tumbrill
