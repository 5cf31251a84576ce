// SPDX-License-Identifier: MIT
// One frame from the framebuffer to the window: the colour conversion
// through the palette, the scaling and the upload. Every iteration shows
// the other of two pictures, so that every frame has changed: in most
// benchmarks on every row (a new screen), in presentFrame also as in a
// tick of play (a falling piece one row lower).
//
// SDL's video driver comes from SDL_VIDEODRIVER, "dummy" when it is unset:
// on the dummy driver the window's pixels go nowhere, under X the frame
// reaches the X server. The fullscreen rows need a window manager on that
// server (./benchmark starts openbox): without one the window keeps the
// size it was made with and X sends only the part inside it.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/sdl_screen.h"
#include "backends/sdl/surface_painter.h"
#include "backends/sdl/texture_painter.h"
#include "display/game_screen.h"
#include "display/playfield.h"
#include "engine/board.h"
#include "floor_row.h"
#include "frontend/title_menu.h"
#include "platform/crt_look.h"
#include "platform/png_image.h"
#include "platform/sharp_scaler.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

constexpr int LOGICAL_HEIGHT = 240;  // the 4:3 picture

enum Change { WHOLE_PICTURE, FALLING_PIECE };

// Two pictures under one palette, shown in turn. WHOLE_PICTURE: the title
// screen and the game screen, which differ on every row. FALLING_PIECE: the
// game screen with a piece one row lower, the frame of a tick of play.
struct Pictures {
    explicit Pictures(Change change) {
        test::Machine m;
        test::prepareGame(m.game);
        if (change == WHOLE_PICTURE) {
            drawTitleScreen(m.game);
            frames[0] = m.platform.video;
            drawGameScreen(m.game);
            frames[1] = m.platform.video;
            return;
        }
        drawGameScreen(m.game);
        GameState& s = m.game.state;
        s.currentPiece = 1;
        s.rotation = 1;
        s.pieceX = 4;
        for (int i = 0; i < 2; ++i) {
            s.pieceY = static_cast<int16_t>(6 + i);
            stampPiece(m.game);
            drawBoard(m.game);
            frames[i] = m.platform.video;
            erasePiece(m.game);
        }
    }
    // Frame i; with `recolour`, after a palette change as well.
    const VideoMemory& at(int64_t i, bool recolour) {
        VideoMemory& frame = frames[i % 2];
        if (recolour) frame.paletteVersion = static_cast<uint64_t>(i) + 1;
        return frame;
    }
    VideoMemory frames[2];
};

// SDL's video, opened once for the whole program: an X server does not
// take kindly to a connection for every run of a benchmark.
bool sdlVideo() {
    static const bool ok = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }();
    return ok;
}

SDL_Window* openWindow(int scale) {
    return SDL_CreateWindow("Tumbrill bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, scale * SCREEN_WIDTH,
                            scale * LOGICAL_HEIGHT, SDL_WINDOW_SHOWN);
}

void paintFrames(benchmark::State& state, Painter& painter, bool recolour) {
    Pictures pictures(WHOLE_PICTURE);
    int64_t i = 0;
    for (auto _ : state) painter.paint(pictures.at(i++, recolour), false);
}

// The path the game takes: the window and painter that SdlScreen chooses,
// at `scale` times 320 x 240, or fullscreen when `scale` is 0. A window
// that the screen could not hold whole would be reduced to fit and measure
// a smaller scale: that run is skipped instead.
void presentAt(benchmark::State& state, Change change, int scale) {
    if (!sdlVideo()) return state.SkipWithError(SDL_GetError());
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return state.SkipWithError(SDL_GetError());
    if (scale * SCREEN_WIDTH > usable.w || scale * LOGICAL_HEIGHT > usable.h)
        return state.SkipWithError("the screen is too small for this scale");
    SdlOptions options;
    if (scale > 0) options.scale = scale;
    options.fullscreen = scale == 0;
    std::unique_ptr<SdlScreen> screen;
    try {
        screen = std::make_unique<SdlScreen>(options);
    } catch (const PlatformUnavailable& error) {
        return state.SkipWithError(error.what());
    }
    screen->show();
    Pictures pictures(change);
    int64_t i = 0;
    // The first frame paints the whole window.
    screen->present(pictures.at(i++, false));
    for (auto _ : state) screen->present(pictures.at(i++, false));
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) +
                   (scale == 0 ? ", " + std::to_string(usable.w) + "x" + std::to_string(usable.h) : ""));
}
void presentFrame(benchmark::State& state, Change change) {
    presentAt(state, change, static_cast<int>(state.range(0)));
}
void presentFullscreen(benchmark::State& state, Change change) { presentAt(state, change, 0); }
BENCHMARK_CAPTURE(presentFrame, wholePicture, WHOLE_PICTURE)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(presentFrame, fallingPiece, FALLING_PIECE)
    ->ArgName("scale")
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(presentFullscreen, wholePicture, WHOLE_PICTURE)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(presentFullscreen, fallingPiece, FALLING_PIECE)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The floor's frame (floor.cpp) in the same fullscreen window: the picture
// enlarged by the whole factor only, nearest neighbour, the changed rows
// sent; what showing a frame costs at the least.
void floorFullscreen(benchmark::State& state, Change change) {
    if (!sdlVideo()) return state.SkipWithError(SDL_GetError());
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("Tumbrill bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface || surface->format->BytesPerPixel != 4) {
        if (window) SDL_DestroyWindow(window);
        return state.SkipWithError(SDL_GetError());
    }
    const int factor = std::max(1, std::min(surface->w / SCREEN_WIDTH, surface->h / SCREEN_HEIGHT));
    const int left = (surface->w - factor * SCREEN_WIDTH) / 2;
    const int top = (surface->h - factor * SCREEN_HEIGHT) / 2;
    std::array<uint32_t, PALETTE_SIZE> colours{};
    Pictures pictures(change);
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        const Rgb6& c = pictures.frames[0].palette[i];
        colours[i] = SDL_MapRGB(surface->format, expandColour(c.red), expandColour(c.green), expandColour(c.blue));
    }
    std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> shown{};
    std::vector<SDL_Rect> rects;
    int64_t i = 0;
    for (auto _ : state) {
        const VideoMemory& video = pictures.at(i++, false);
        rects.clear();
        for (int y = 0; y < SCREEN_HEIGHT; ++y) {
            const uint8_t* source = &video.pixels[y * SCREEN_WIDTH];
            if (std::memcmp(source, &shown[y * SCREEN_WIDTH], SCREEN_WIDTH) == 0) continue;
            std::memcpy(&shown[y * SCREEN_WIDTH], source, SCREEN_WIDTH);
            floor_row::paint(surface, left, top, factor, y, source, colours);
            if (!rects.empty() && rects.back().y + rects.back().h == top + y * factor) rects.back().h += factor;
            else rects.push_back({left, top + y * factor, SCREEN_WIDTH * factor, factor});
        }
        if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window, rects.data(), static_cast<int>(rects.size()));
    }
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + ", " + std::to_string(surface->w) + "x" +
                   std::to_string(surface->h));
    SDL_DestroyWindow(window);
}
BENCHMARK_CAPTURE(floorFullscreen, wholePicture, WHOLE_PICTURE)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(floorFullscreen, fallingPiece, FALLING_PIECE)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The renderer's streaming texture, enlarged and scaled by the renderer;
// with `crt`, the CRT look drawn by the renderer over it.
void paintThroughRenderer(benchmark::State& state, bool crt) {
    if (!sdlVideo()) return state.SkipWithError(SDL_GetError());
    SDL_Window* window = openWindow(static_cast<int>(state.range(0)));
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE) : nullptr;
    if (!renderer) {
        if (window) SDL_DestroyWindow(window);
        return state.SkipWithError(SDL_GetError());
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + ", " + info.name);
    {
        TexturePainter painter(renderer, LOGICAL_HEIGHT, false, crt);
        paintFrames(state, painter, state.range(1) != 0);
    }
    SDL_DestroyWindow(window);
}
void texturePainter(benchmark::State& state) { paintThroughRenderer(state, false); }
BENCHMARK(texturePainter)
    ->ArgsProduct({{1, 3, 6}, {0, 1}})
    ->ArgNames({"scale", "recolour"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The CRT look's cost through the renderer (SDL_RENDER_DRIVER=opengl under
// Xvfb: Mesa's llvmpipe), as a ratio to the sharp look's: look 0 and 1.
void texturePainterLook(benchmark::State& state) { paintThroughRenderer(state, state.range(2) != 0); }
BENCHMARK(texturePainterLook)
    ->ArgsProduct({{6}, {0}, {0, 1}})
    ->ArgNames({"scale", "recolour", "look"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The window's own pixels, scaled in software, only changed rows sent.
void surfacePainter(benchmark::State& state) {
    if (!sdlVideo()) return state.SkipWithError(SDL_GetError());
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = openWindow(static_cast<int>(state.range(0)));
    if (!window || !SDL_GetWindowSurface(window)) {
        if (window) SDL_DestroyWindow(window);
        return state.SkipWithError(SDL_GetError());
    }
    state.SetLabel(SDL_GetCurrentVideoDriver());
    {
        SurfacePainter painter(window, LOGICAL_HEIGHT, false, false);
        paintFrames(state, painter, state.range(1) != 0);
    }
    SDL_DestroyWindow(window);
}
BENCHMARK(surfacePainter)
    ->ArgsProduct({{1, 3, 6}, {0, 1}})
    ->ArgNames({"scale", "recolour"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// The whole picture scaled in software into a 1920 x 1080 screen's 4:3
// area, sharp alone (look 0) and with the CRT look put on as the rows are
// written (look 1): the look's cost as a ratio to the sharp scaler's.
void crtLookAt1080p(benchmark::State& state) {
    const bool crt = state.range(0) != 0;
    SharpScaler scaler(1920, 1080, LOGICAL_HEIGHT);
    const PictureArea& area = scaler.area();
    CrtLook look(area.width, area.height);
    std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels{};
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 251);
    std::array<uint32_t, PALETTE_SIZE> colours{};
    for (size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint32_t>(i * 0x010203u);
    std::array<bool, SCREEN_HEIGHT> changed;
    changed.fill(true);
    const int pitch = area.width * 4;
    std::vector<uint8_t> out(static_cast<size_t>(pitch) * static_cast<size_t>(area.height));
    for (auto _ : state) {
        scaler.paint(pixels, colours, changed, out, pitch, crt ? &look : nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(crtLookAt1080p)->Arg(0)->Arg(1)->ArgName("look")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tumbrill
