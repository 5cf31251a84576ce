// Draws the desktop icon with the game's own drawing code: a corner of the
// well with a falling piece over settled cells, at the sizes desktops ask
// for. Usage: draw_icon OUTPUT_FOLDER (writes tumbrill-N.png).
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/playfield.h"
#include "display/screen.h"
#include "engine/board.h"
#include "platform/headless/headless_platform.h"
#include "platform/png_image.h"

namespace {

using namespace tumbrill;

// Columns 4 to 7 and rows 11 to 14 of the well: 60 x 52 pixels, square on
// the monitor's 4:3 picture.
constexpr int CROP_X = BOARD_LEFT + 3 * CELL_WIDTH;
constexpr int CROP_Y = BOARD_TOP + 10 * CELL_HEIGHT;
constexpr int CROP_W = 4 * CELL_WIDTH;
constexpr int CROP_H = 4 * CELL_HEIGHT;

void drawWellCorner(Game& game) {
    setGraphicsMode(game);
    fillBoard(game, EMPTY_CELL);
    const int cells[][3] = {
        {4, 11, 44}, {5, 11, 44}, {6, 11, 44}, {5, 12, 44},                 // the falling piece
        {7, 12, 32}, {7, 13, 32}, {4, 13, 48}, {4, 14, 48}, {5, 14, 48},    // settled cells
        {6, 14, 40}, {7, 14, 40}, {6, 13, 40},
    };
    for (const auto& c : cells) game.board(c[0], c[1]) = static_cast<int16_t>(c[2]);
    drawBoard(game);
}

bool writeIcon(const std::string& path, const VideoMemory& video, int size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(size) * 3);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            uint8_t index = video.pixels[(CROP_Y + y * CROP_H / size) * SCREEN_WIDTH + CROP_X + x * CROP_W / size];
            const Rgb6& c = video.palette[index];
            row[3 * x] = expandColour(c.red);
            row[3 * x + 1] = expandColour(c.green);
            row[3 * x + 2] = expandColour(c.blue);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_icon OUTPUT_FOLDER\n");
        return 2;
    }
    HeadlessPlatform machine{HeadlessOptions{}};
    Game game(machine);
    drawWellCorner(game);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        std::string path = std::string(argv[1]) + "/tumbrill-" + std::to_string(size) + ".png";
        if (!writeIcon(path, machine.video, size)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
