// SPDX-License-Identifier: MIT
// Draws the desktop icon with the game's own drawing code: a corner of the
// well with a falling piece over settled cells, at the sizes desktops ask
// for, and the web app's maskable icon. Usage: draw_icon OUTPUT_FOLDER
// (writes tumbrill-N.png and tumbrill-maskable-512.png).
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "frontend/icon.h"

namespace {

using namespace tumbrill;

bool writeIcon(const std::string& path, const std::vector<uint8_t>& rgb, int size) {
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
    const std::string folder = argv[1];
    auto write = [](const std::string& path, const std::vector<uint8_t>& rgb, int size) {
        if (writeIcon(path, rgb, size)) return true;
        std::perror(path.c_str());
        return false;
    };
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        if (!write(folder + "/tumbrill-" + std::to_string(size) + ".png", iconRgb(machine.video, size), size)) return 1;
    }
    return write(folder + "/tumbrill-maskable-512.png", maskableIconRgb(machine.video, 512), 512) ? 0 : 1;
}
