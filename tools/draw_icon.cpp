// SPDX-License-Identifier: MIT
// Draws the desktop icon with the game's own drawing code: a corner of the
// well with a falling piece over settled cells, at the sizes desktops ask
// for. Usage: draw_icon OUTPUT_FOLDER (writes tumbrill-N.png).
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "frontend/icon.h"

namespace {

using namespace tumbrill;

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
    std::vector<uint8_t> rgb = iconRgb(video, size);
    for (int y = 0; y < size; ++y) png_write_row(png, &rgb[static_cast<size_t>(y * size * 3)]);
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
    drawIconScene(game);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        std::string path = std::string(argv[1]) + "/tumbrill-" + std::to_string(size) + ".png";
        if (!writeIcon(path, machine.video, size)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
