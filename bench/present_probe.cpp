// SPDX-License-Identifier: MIT
// Preloaded into tumbrill (LD_PRELOAD) by process_probe: at every picture
// the game sends to its window it looks whether the picture is the whole
// title screen, and the first time it is, writes the time at which the
// picture has been handed to the window (CLOCK_MONOTONIC, nanoseconds) to
// the file descriptor named by TUMBRILL_PROBE_FD.
//
// The title screen is whole once its last step, the blue strip across the
// top, is drawn: nothing before it makes the top of the picture that blue.
// The probe finds the picture's top row as the first row that is not black
// in the window's middle column (the picture may be letterboxed).
#include <SDL.h>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool reported = false;

bool isPanelBlue(Uint8 r, Uint8 g, Uint8 b) { return r < 16 && g < 16 && b > 240; }

// `column(y, r, g, b)` reads the pixel at row y of the middle column.
template <typename Column>
bool topIsPanelBlue(int height, Column column) {
    for (int y = 0; y < height; ++y) {
        Uint8 r, g, b;
        column(y, r, g, b);
        if (r | g | b) return isPanelBlue(r, g, b);
    }
    return false;
}

bool surfaceShowsTitle(SDL_Window* window) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || s->format->BytesPerPixel != 4) return false;
    const int x = s->w / 2;
    return topIsPanelBlue(s->h, [&](int y, Uint8& r, Uint8& g, Uint8& b) {
        Uint32 pixel = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
        SDL_GetRGB(pixel, s->format, &r, &g, &b);
    });
}

bool rendererShowsTitle(SDL_Renderer* renderer) {
    int width = 0, height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || height <= 0) return false;
    // Read back in output pixels, whatever logical size is set.
    int logicalWidth, logicalHeight;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    SDL_RenderSetLogicalSize(renderer, 0, 0);
    std::vector<Uint32> column(static_cast<size_t>(height));
    SDL_Rect strip{width / 2, 0, 1, height};
    bool read = SDL_RenderReadPixels(renderer, &strip, SDL_PIXELFORMAT_ARGB8888, column.data(), 4) == 0;
    SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
    if (!read) return false;
    return topIsPanelBlue(height, [&](int y, Uint8& r, Uint8& g, Uint8& b) {
        Uint32 p = column[static_cast<size_t>(y)];
        r = static_cast<Uint8>(p >> 16);
        g = static_cast<Uint8>(p >> 8);
        b = static_cast<Uint8>(p);
    });
}

void report() {
    reported = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* fd = std::getenv("TUMBRILL_PROBE_FD");
    if (!fd) return;
    char line[32];
    int n = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (write(std::atoi(fd), line, static_cast<size_t>(n)) < 0) std::perror("present_probe");
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer) {
    static auto next = real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
    const bool title = !reported && rendererShowsTitle(renderer);
    next(renderer);
    if (title) report();
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
    static auto next = real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
    const bool title = !reported && surfaceShowsTitle(window);
    int result = next(window);
    if (title) report();
    return result;
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    static auto next = real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
    const bool title = !reported && surfaceShowsTitle(window);
    int result = next(window, rects, count);
    if (title) report();
    return result;
}
}
