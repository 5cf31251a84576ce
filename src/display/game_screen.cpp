// SPDX-License-Identifier: MIT
#include "display/game_screen.h"

#include "display/big_text.h"
#include "display/playfield.h"
#include "display/screen.h"

namespace tumbrill {
namespace {

struct ScreenText {
    std::string_view text;
    int16_t x, y;
    float scaleX, scaleY;
    int shadowColour, colour;
};

// The title block on the left and the labels of the right-hand panel.
constexpr ScreenText GAME_SCREEN_TEXTS[] = {
    {"Tumbrill", 3, 45, 1, 3, 76, 170}, {"   by   ", 0, 70, 1, 1, 32, 26},  {"Orvel", 15, 80, 1, 1, 32, 15},
    {"Pelmark", 7, 90, 1, 1, 32, 15},   {"vers 2.4", 3, 100, 1, 1, 32, 26}, {"Next:", 244, 33, 1, 1, 32, 15},
    {"Score:", 244, 50, 1, 1, 32, 15},  {"Lines:", 244, 73, 1, 1, 32, 15},  {"Level:", 244, 95, 1, 1, 32, 15},
};

constexpr int BRICK = 111;
constexpr int BRICK_LIGHT_EDGE = 25;
constexpr int BRICK_DARK_EDGE = 28;

}  // namespace

// Bricks of 19 x 9 pixels at a pitch of 20 x 10, every other row shifted by
// half a brick; the column and row between bricks stay black as mortar.
void drawBrickWall(Game& game) {
    for (int y = 0; y <= 200; y += 10) {
        const int offset = (y / 10) % 2 == 0 ? 0 : 10;
        for (int x = -20; x <= 320; x += 20) {
            const int left = x + offset;
            fillBox(game, left, y, by(18, 8), BRICK);
            drawLine(game, left, y, by(18, 0), BRICK_LIGHT_EDGE);
            drawLine(game, left + 18, y, by(0, 8), BRICK_LIGHT_EDGE);
            drawLine(game, left, y, by(0, 8), BRICK_DARK_EDGE);
            drawLine(game, left, y + 8, by(18, 0), BRICK_DARK_EDGE);
        }
    }
}

void drawBorderTile(Game& game, int x, int y) {
    drawLine(game, x, y, to(x + 15, y), 25);
    drawLine(game, x + 15, y, to(x + 15, y + 12), 25);
    drawLine(game, x, y, to(x, y + 12), 23);
    drawLine(game, x, y + 12, to(x + 15, y + 12), 23);
    fillBox(game, x + 1, y + 1, to(x + 14, y + 11), 40);
}

void drawGameScreen(Game& game) {
    fillBox(game, 0, 0, to(320, 200), 0);
    drawBrickWall(game);
    fillBox(game, 0, 40, to(71, 109), 0);
    for (const ScreenText& t : GAME_SCREEN_TEXTS) {
        drawBigText(game, t.text, t.x, t.y, t.scaleX, t.scaleY, t.shadowColour, t.colour);
    }
    drawWellFrame(game);
    drawStats(game);
    drawNextPreview(game);
    drawBoard(game);
}

}  // namespace tumbrill
