// SPDX-License-Identifier: MIT
// One frame from the framebuffer to the window: the colour conversion
// through the palette, the scaling and the upload. Every iteration shows
// the other of two pictures, so that every frame has changed: in most
// benchmarks on every row (a new screen), in presentFrame also as in a
// tick of play (a falling piece one row lower).
//
// SDL's video driver comes from SDL_VIDEODRIVER, "dummy" when it is unset:
// on the dummy driver the window's pixels go nowhere, under X the frame
// reaches the X server.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "display/game_screen.h"
#include "display/playfield.h"
#include "engine/board.h"
#include "frontend/title_menu.h"
#include "platform/sdl/sdl_screen.h"
#include "platform/sdl/surface_painter.h"
#include "platform/sdl/texture_painter.h"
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

// The path the game takes: the window and painter that SdlScreen chooses.
void presentFrame(benchmark::State& state, Change change) {
    if (!sdlVideo()) return state.SkipWithError(SDL_GetError());
    SdlOptions options;
    options.scale = static_cast<int>(state.range(0));
    std::unique_ptr<SdlScreen> screen;
    try {
        screen = std::make_unique<SdlScreen>(options);
    } catch (const PlatformUnavailable& error) {
        return state.SkipWithError(error.what());
    }
    screen->show();
    Pictures pictures(change);
    int64_t i = 0;
    for (auto _ : state) screen->present(pictures.at(i++, false));
    state.SetLabel(SDL_GetCurrentVideoDriver());
}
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

// The renderer's streaming texture, enlarged and scaled by the renderer.
void texturePainter(benchmark::State& state) {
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
        TexturePainter painter(renderer, LOGICAL_HEIGHT);
        paintFrames(state, painter, state.range(1) != 0);
    }
    SDL_DestroyWindow(window);
}
BENCHMARK(texturePainter)
    ->ArgsProduct({{1, 3, 6}, {0, 1}})
    ->ArgNames({"scale", "recolour"})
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
        SurfacePainter painter(window, LOGICAL_HEIGHT);
        paintFrames(state, painter, state.range(1) != 0);
    }
    SDL_DestroyWindow(window);
}
BENCHMARK(surfacePainter)
    ->ArgsProduct({{1, 3, 6}, {0, 1}})
    ->ArgNames({"scale", "recolour"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace tumbrill
