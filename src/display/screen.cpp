// SPDX-License-Identifier: MIT
#include "display/screen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "display/palette.h"
#include "platform/font.h"

namespace tumbrill {
namespace {

constexpr int TEXT_COLUMNS = 40;
constexpr int TEXT_ROWS = 25;
constexpr int CELL_SIZE = 8;

struct Pixel {
    int x, y;
};

Pixel firstPoint(float x, float y) { return {toPixel(x), toPixel(y)}; }

// A relative second point is its own rounded offset from the rounded first
// point, so (10.4, 0) + (0.5, 0) ends at x = 10.
Pixel secondPoint(Pixel first, SecondPoint second) {
    if (second.relative) return {first.x + toPixel(second.x), first.y + toPixel(second.y)};
    return {toPixel(second.x), toPixel(second.y)};
}

bool onScreen(int x, int y) { return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT; }

// Fills `width` bytes with one value by whole words, overlapping at the
// end: the rows of the game's boxes are mostly a few pixels wide, where a
// call of memset costs more than the filling.
inline void fillRow(uint8_t* row, int width, uint64_t pattern) {
    if (width >= 16) {
        if (width > 32) {
            std::memset(row, static_cast<uint8_t>(pattern), static_cast<size_t>(width));
            return;
        }
        std::memcpy(row, &pattern, 8);
        std::memcpy(row + 8, &pattern, 8);
        std::memcpy(row + width - 16, &pattern, 8);
        std::memcpy(row + width - 8, &pattern, 8);
    } else if (width >= 8) {
        std::memcpy(row, &pattern, 8);
        std::memcpy(row + width - 8, &pattern, 8);
    } else if (width >= 4) {
        std::memcpy(row, &pattern, 4);
        std::memcpy(row + width - 4, &pattern, 4);
    } else {
        for (int x = 0; x < width; ++x) row[x] = static_cast<uint8_t>(pattern);
    }
}

// The rectangle with corners a and b, both included, cut at the screen's
// edges, one row at a time.
void fillRect(VideoMemory& video, Pixel a, Pixel b, int colour) {
    const int left = std::max(std::min(a.x, b.x), 0);
    const int right = std::min(std::max(a.x, b.x), SCREEN_WIDTH - 1);
    const int top = std::max(std::min(a.y, b.y), 0);
    const int bottom = std::min(std::max(a.y, b.y), SCREEN_HEIGHT - 1);
    if (left > right || top > bottom) return;
    const uint64_t pattern = 0x0101010101010101u * static_cast<uint8_t>(colour);
    const int width = right - left + 1;
    uint8_t* row = &video.pixels[static_cast<size_t>(top * SCREEN_WIDTH + left)];
    for (int y = top; y <= bottom; ++y, row += SCREEN_WIDTH) fillRow(row, width, pattern);
}

void plotLine(VideoMemory& video, Pixel a, Pixel b, int colour) {
    if (a.x == b.x || a.y == b.y) {
        fillRect(video, a, b, colour);
        return;
    }
    // A slanted line, stepped from a to b; the game itself draws none.
    const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int error = dx + dy;
    for (Pixel p = a;;) {
        if (onScreen(p.x, p.y)) video.pixels[p.y * SCREEN_WIDTH + p.x] = static_cast<uint8_t>(colour);
        if (p.x == b.x && p.y == b.y) break;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.y += sy;
        }
    }
}

void drawCharacter(VideoMemory& video, int row, int column, uint8_t code, int colour) {
    const std::array<uint8_t, 8>& glyph = FONT_8X8[code];
    uint8_t* cell = &video.pixels[(row - 1) * CELL_SIZE * SCREEN_WIDTH + (column - 1) * CELL_SIZE];
    for (int y = 0; y < CELL_SIZE; ++y, cell += SCREEN_WIDTH) {
        for (int x = 0; x < CELL_SIZE; ++x) {
            cell[x] = (glyph[y] & (0x80 >> x)) ? static_cast<uint8_t>(colour) : 0;
        }
    }
}

// Column 1 of the next row. The cursor stays on the grid: a line end on the
// last row keeps it on that row.
void newLine(TextState& text) {
    text.column = 1;
    text.row = std::min(text.row + 1, TEXT_ROWS);
}

}  // namespace

int toPixel(float value) {
    // Past 2^24 every float is a whole number; the limit keeps the pixel
    // number, and sums of two of them, inside an int.
    constexpr float LIMIT = 16777216.0f;
    // From 2^23 on, adding 2^23 leaves no fraction: the sum is the value
    // rounded to the nearest whole number, halves to even, as nearbyint
    // would give it, without a call into the maths library.
    constexpr float WHOLE = 8388608.0f;
    const float clamped = std::clamp(value, -LIMIT, LIMIT);
    const float size = std::fabs(clamped);
    if (size >= WHOLE) return static_cast<int>(clamped);
    return static_cast<int>(std::copysign((size + WHOLE) - WHOLE, clamped));
}

void setGraphicsMode(Game& game) {
    game.machine.enterGraphicsMode();
    game.machine.video.pixels.fill(0);
    ++game.machine.video.writes;
    restorePalette(game);
    game.text.row = 1;
    game.text.column = 1;
    game.text.colour = 15;
}

void clearScreen(Game& game) {
    game.machine.video.pixels.fill(0);
    ++game.machine.video.writes;
    game.text.row = 1;
    game.text.column = 1;
}

void restoreTextMode(Game& game) { game.machine.enterTextMode(); }

void fillBox(Game& game, float x1, float y1, SecondPoint second, int colour) {
    const Pixel a = firstPoint(x1, y1);
    fillRect(game.machine.video, a, secondPoint(a, second), colour);
    ++game.machine.video.writes;
}

void drawBox(Game& game, float x1, float y1, SecondPoint second, int colour) {
    const Pixel a = firstPoint(x1, y1);
    const Pixel b = secondPoint(a, second);
    const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    VideoMemory& video = game.machine.video;
    fillRect(video, {left, bottom}, {right, bottom}, colour);
    fillRect(video, {left, top}, {right, top}, colour);
    fillRect(video, {right, top}, {right, bottom}, colour);
    fillRect(video, {left, top}, {left, bottom}, colour);
    ++video.writes;
}

void drawLine(Game& game, float x1, float y1, SecondPoint second, int colour) {
    const Pixel a = firstPoint(x1, y1);
    plotLine(game.machine.video, a, secondPoint(a, second), colour);
    ++game.machine.video.writes;
}

int readPixel(Game& game, float x, float y) {
    const Pixel p = firstPoint(x, y);
    if (!onScreen(p.x, p.y)) return -1;
    return game.machine.video.pixels[p.y * SCREEN_WIDTH + p.x];
}

void locateText(Game& game, int row, int column) {
    game.text.row = std::clamp(row, 1, TEXT_ROWS);
    game.text.column = std::clamp(column, 1, TEXT_COLUMNS);
}

void setTextColour(Game& game, int colour) { game.text.colour = colour; }

void printText(Game& game, std::string_view text, bool endLine) {
    TextState& cursor = game.text;
    if (cursor.column - 1 + static_cast<int>(text.size()) > TEXT_COLUMNS && cursor.column != 1) newLine(cursor);
    for (char character : text) {
        if (cursor.column > TEXT_COLUMNS) newLine(cursor);
        drawCharacter(game.machine.video, cursor.row, cursor.column, static_cast<uint8_t>(character), cursor.colour);
        ++cursor.column;
    }
    if (endLine) newLine(cursor);
    ++game.machine.video.writes;
}

void printAt(Game& game, int row, int column, std::string_view text, int colour, bool endLine) {
    setTextColour(game, colour);
    locateText(game, row, column);
    printText(game, text, endLine);
}

void drawPenPath(Game& game, float x, float y, std::string_view path) {
    VideoMemory& video = game.machine.video;
    Pixel pen = firstPoint(x, y);
    fillRect(video, pen, pen, game.text.colour);
    int colour = game.text.colour;
    const char* next = path.data();
    const char* const end = path.data() + path.size();
    while (next != end) {
        const char command = *next++;
        int n = 0;
        next = std::from_chars(next, end, n).ptr;
        Pixel target = pen;
        switch (command) {
            case 'C': colour = n; continue;
            case 'R': target.x += n; break;
            case 'L': target.x -= n; break;
            case 'D': target.y += n; break;
            case 'U': target.y -= n; break;
            default: continue;
        }
        plotLine(video, pen, target, colour);
        pen = target;
    }
    game.text.penX = pen.x;
    game.text.penY = pen.y;
    ++video.writes;
}

void blankPalette(Game& game) {
    VideoMemory& video = game.machine.video;
    video.palette.fill(Rgb6{0, 0, 0});
    ++video.paletteVersion;
}

void restorePalette(Game& game) {
    game.machine.video.palette = defaultPalette();
    ++game.machine.video.paletteVersion;
}

}  // namespace tumbrill
