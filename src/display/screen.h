// SPDX-License-Identifier: MIT
// Display services: the screen operations every picture is made of.
//
// Coordinates are real numbers, turned into pixels by rounding to the
// nearest integer, halves to even. A second point is either absolute,
// to(x2, y2), or relative to the first point, by(dx, dy); a relative offset
// is rounded on its own and added to the rounded first point. Everything is
// clipped to the screen.
#pragma once

#include <string_view>

#include "engine/game.h"

namespace tumbrill {

struct SecondPoint {
    float x, y;
    bool relative;
};
constexpr SecondPoint to(float x, float y) { return {x, y, false}; }
constexpr SecondPoint by(float dx, float dy) { return {dx, dy, true}; }

// Nearest integer, halves to even.
int toPixel(float value);

void setGraphicsMode(Game& game);
void clearScreen(Game& game);
void restoreTextMode(Game& game);
void fillBox(Game& game, float x1, float y1, SecondPoint second, int colour);
void drawBox(Game& game, float x1, float y1, SecondPoint second, int colour);
void drawLine(Game& game, float x1, float y1, SecondPoint second, int colour);
int readPixel(Game& game, float x, float y);
void locateText(Game& game, int row, int column);
void setTextColour(Game& game, int colour);
// Texts are byte strings of code page 437 characters.
void printText(Game& game, std::string_view text, bool endLine);
void printAt(Game& game, int row, int column, std::string_view text, int colour, bool endLine);
void drawPenPath(Game& game, float x, float y, std::string_view path);
void blankPalette(Game& game);
void restorePalette(Game& game);

}  // namespace tumbrill
