// SPDX-License-Identifier: MIT
// What Asyncify costs the game's own code in the browser build: the title
// screen and a full well drawn over and over on a machine whose polls hand
// the browser its turn now and then, as the web back end's do. Built twice
// by web_figures.py, with -sASYNCIFY and without, and run on node; it prints
// microseconds per picture.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdio>

#include "display/playfield.h"
#include "display/screen.h"
#include "engine/board.h"
#include "engine/game.h"
#include "frontend/title_menu.h"
#include "platform/back_end.h"

#ifdef WITH_ASYNCIFY
EM_ASYNC_JS(void, takeTurn, (), { await null; });
#else
EM_JS(void, takeTurn, (), {});
#endif

namespace tumbrill {
namespace {

class QuietMachine final : public BackEnd {
public:
    void enterGraphicsMode() override {}
    void enterTextMode() override {}
    uint8_t readPort() override { return poll(), 0; }
    bool takeKey(KeyStroke&) override { return poll(), false; }
    TimeOfDay timeOfDay() override { return poll(), TimeOfDay{12, 0, 0, 0}; }
    bool queueNote(const Note&) override { return true; }
    VoiceProgress voiceProgress() override { return poll(), VoiceProgress{}; }
    void waitForVoice() override {}

private:
    void poll() {
        if (++polls_ % 100000 == 0) takeTurn();
    }
    unsigned polls_ = 0;
};

template <typename Draw>
double microsPer(int count, Draw draw) {
    double start = emscripten_get_now();
    for (int i = 0; i < count; ++i) draw();
    return (emscripten_get_now() - start) * 1000 / count;
}

}  // namespace
}  // namespace tumbrill

int main() {
    using namespace tumbrill;
    QuietMachine machine;
    Game game(machine);
    setGraphicsMode(game);
    loadShapes(game);
    constexpr std::array<int16_t, 7> PIECE_COLOURS = {40, 36, 48, 42, 107, 44, 32};
    for (size_t i = 0; i < game.board.cells.size(); ++i) game.board.cells[i] = PIECE_COLOURS[i % 7];
    microsPer(20, [&] { drawTitleScreen(game); });  // warm-up
    double title = microsPer(200, [&] { drawTitleScreen(game); });
    double board = microsPer(2000, [&] { drawBoard(game); });
    std::printf("{\"titleScreen\": %.1f, \"fullWell\": %.1f}\n", title, board);
}
