// SPDX-License-Identifier: MIT
// The pictures the game draws most, each drawn whole as the game draws it,
// into the headless machine's screen.
#include <benchmark/benchmark.h>

#include <array>

#include "display/big_text.h"
#include "display/game_screen.h"
#include "display/playfield.h"
#include "frontend/title_menu.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

// A fresh machine with the screen in graphics mode and the shapes loaded.
struct Drawing {
    Drawing() { test::prepareGame(machine.game); }
    Game& game() { return machine.game; }
    // Keeps the compiler from dropping the drawing.
    void keep() {
        benchmark::DoNotOptimize(machine.platform.video.pixels.data());
        benchmark::ClobberMemory();
    }
    test::Machine machine;
};

// Every cell a bevelled tile, in the seven pieces' colours; each pass
// shifts the colours by one, so that every cell changes and is drawn (the
// well is redrawn only where cells differ from what it shows).
void drawBoardOfAFullWell(benchmark::State& state) {
    Drawing d;
    constexpr std::array<int16_t, 7> PIECE_COLOURS = {40, 36, 48, 42, 107, 44, 32};
    size_t pass = 0;
    for (auto _ : state) {
        auto& cells = d.game().board.cells;
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = PIECE_COLOURS[(i + pass) % 7];
        ++pass;
        drawBoard(d.game());
        d.keep();
    }
}
BENCHMARK(drawBoardOfAFullWell);

void drawBigTextOfTheTitle(benchmark::State& state) {
    Drawing d;
    for (auto _ : state) {
        drawBigText(d.game(), "Tumbrill", 17, 40, 4.4f, 7, 76, 170);
        d.keep();
    }
}
BENCHMARK(drawBigTextOfTheTitle);

void drawGameScreenWhole(benchmark::State& state) {
    Drawing d;
    for (auto _ : state) {
        drawGameScreen(d.game());
        d.keep();
    }
}
BENCHMARK(drawGameScreenWhole);

void drawTitleScreenWhole(benchmark::State& state) {
    Drawing d;
    for (auto _ : state) {
        drawTitleScreen(d.game());
        d.keep();
    }
}
BENCHMARK(drawTitleScreenWhole);

}  // namespace
}  // namespace tumbrill
