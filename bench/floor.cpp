// SPDX-License-Identifier: MIT
// The floor: the least a program can do to show what the game shows. A bare
// SDL2 program that keeps a 320 x 200 picture of colour indexes, changes
// some of its rows on every step of an 18.2 Hz clock, and shows it in a
// window through the window's own pixels, enlarged by a whole factor and
// sending only the changed rows; with --audio it also keeps a sound device
// open, playing silence in 10 ms buffers. ./benchmark sets the game beside
// it.
//
//   floor [--audio] [--rows N] [--every K] [--width W --height H]
//       N rows change every K steps (default 26 rows every step); the
//       window is W x H (default 960 x 720).
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "floor_row.h"

namespace {

constexpr int WIDTH = 320;
constexpr int HEIGHT = 200;
constexpr double STEP_SECONDS = 65536.0 / 1193180.0;

void SDLCALL silence(void*, Uint8* stream, int bytes) { std::memset(stream, 0, static_cast<size_t>(bytes)); }

struct Options {
    bool audio = false;
    int rows = 26;
    int every = 1;
    int width = 960;
    int height = 720;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&] {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "floor: %s needs a number\n", a.c_str());
                std::exit(2);
            }
            return std::atoi(argv[++i]);
        };
        if (a == "--audio") o.audio = true;
        else if (a == "--rows") o.rows = std::clamp(next(), 0, HEIGHT);
        else if (a == "--every") o.every = std::max(next(), 1);
        else if (a == "--width") o.width = std::max(next(), WIDTH);
        else if (a == "--height") o.height = std::max(next(), HEIGHT);
        else {
            std::fprintf(stderr, "floor: unknown option %s\n", a.c_str());
            std::exit(2);
        }
    }
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options o = parse(argc, argv);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_AudioDeviceID device = 0;
    if (o.audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 480;
        want.callback = silence;
        device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device != 0) SDL_PauseAudioDevice(device, 0);
    }
    SDL_Window* window =
        SDL_CreateWindow("Floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || surface->format->BytesPerPixel != 4) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    int factor = std::max(1, std::min(surface->w / WIDTH, surface->h / HEIGHT));
    int left = (surface->w - factor * WIDTH) / 2;
    int top = (surface->h - factor * HEIGHT) / 2;
    std::array<uint32_t, 256> colours{};
    for (int i = 0; i < 256; ++i) colours[i] = SDL_MapRGB(surface->format, i, 255 - i, i * 7);
    std::vector<uint8_t> picture(WIDTH * HEIGHT);
    std::vector<SDL_Rect> rects;

    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    int64_t step = 0;
    bool quit = false;
    while (!quit) {
        if (step % o.every == 0) {
            // The rows that change this step, as a falling piece moves down.
            int first = static_cast<int>((step * 7) % (HEIGHT - o.rows + 1));
            for (int y = first; y < first + o.rows; ++y)
                std::memset(&picture[static_cast<size_t>(y) * WIDTH], static_cast<int>(step + y), WIDTH);
            rects.clear();
            for (int y = first; y < first + o.rows; ++y) {
                floor_row::paint(surface, left, top, factor, y, &picture[static_cast<size_t>(y) * WIDTH], colours);
            }
            if (o.rows > 0) rects.push_back({left, top + first * factor, WIDTH * factor, o.rows * factor});
            if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
        }
        ++step;
        auto due =
            start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(step * STEP_SECONDS));
        for (;;) {
            auto now = Clock::now();
            if (now >= due) break;
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(due - now).count();
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, static_cast<int>(ms)) && event.type == SDL_QUIT) quit = true;
        }
    }
    if (device != 0) SDL_CloseAudioDevice(device);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
