// SPDX-License-Identifier: MIT
// Preloaded into tumbrill (LD_PRELOAD) for the key-to-picture latency: at
// every picture the game hands to its window it finds the falling piece in
// the well, and whenever the piece's leftmost or rightmost column changed it
// writes "NANOSECONDS LEFT RIGHT" (CLOCK_MONOTONIC; columns 1..10, 0 when the
// well is empty) to the file descriptor named by TUMBRILL_PROBE_FD.
//
// It reads the window surface (the window paints its own pixels where there
// is no graphics device) and expects square pixels (--square-pixels): the
// 320 x 200 picture scaled evenly and centred. A cell counts as filled when
// its centre differs from the well's bottom-right cell, which stays empty
// while the first piece falls.
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int BOARD_LEFT = 82, BOARD_TOP = 10, CELL_WIDTH = 15, CELL_HEIGHT = 13;
int lastLeft = -1, lastRight = -1;

void look(SDL_Window* window) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || s->format->BytesPerPixel != 4) return;
    int scale = std::max(1, std::min(s->w / 320, s->h / 200));
    int ox = (s->w - 320 * scale) / 2, oy = (s->h - 200 * scale) / 2;
    auto at = [&](int col, int row) {
        int x = ox + (BOARD_LEFT + CELL_WIDTH * (col - 1) + CELL_WIDTH / 2) * scale;
        int y = oy + (BOARD_TOP + CELL_HEIGHT * (row - 1) + CELL_HEIGHT / 2) * scale;
        return *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
    };
    Uint32 empty = at(10, 14);
    int left = 0, right = 0;
    for (int row = 1; row <= 14; ++row)
        for (int col = 1; col <= 10; ++col)
            if (at(col, row) != empty) {
                left = left == 0 ? col : std::min(left, col);
                right = std::max(right, col);
            }
    if (left == lastLeft && right == lastRight) return;
    lastLeft = left;
    lastRight = right;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* fd = std::getenv("TUMBRILL_PROBE_FD");
    if (!fd) return;
    char line[64];
    int n = std::snprintf(line, sizeof line, "%lld %d %d\n",
                          static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, left, right);
    if (write(std::atoi(fd), line, static_cast<size_t>(n)) < 0) std::perror("move_probe");
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto next = real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    int result = next(window);
    look(window);
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto next = real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    int result = next(window, rects, count);
    look(window);
    return result;
}
}
