#include "frontend/demo.h"

#include <algorithm>

#include "data/builtin_data.h"
#include "display/game_screen.h"
#include "display/playfield.h"
#include "engine/board.h"
#include "engine/trace.h"
#include "engine/turn_loop.h"
#include "input/clock.h"
#include "input/keyboard.h"

namespace tumbrill {

void loadDemoStream(Game& game) {
    std::span<const int16_t> data = builtinData().subspan(SHAPE_DATA_SIZE, DEMO_STREAM_SIZE);
    std::copy(data.begin(), data.end(), game.demoStream.values.begin());
}

void runDemo(Game& game) {
    GameState& s = game.state;
    const DemoStream& stream = game.demoStream;
    int16_t demoPos = 1;
    s.level = 0;
    s.dropDelay = 15;
    traceScreen(game, "demo");
    drawGameScreen(game);
    for (;;) {
        s.pieceX = 3;
        s.pieceY = -1;
        s.rotation = 1;
        s.gravityCount = 0;
        if (demoPos + 2 > DEMO_STREAM_SIZE) {
            timedWait(game, 1.0f);
            return;
        }
        s.currentPiece = stream[demoPos + 1];
        s.nextPiece = stream[demoPos + 2];
        drawNextPreview(game);
        timedWait(game, 0.2f);
        int16_t heldCode = readScanCode(game);
        for (;;) {
            stampPiece(game);
            drawBoard(game);
            if (finishTick(game, stream[demoPos], Prompts::Ignored) == TickEnd::Landed) break;
            if (readScanCode(game) != heldCode) return;
            if (demoPos + 3 > DEMO_STREAM_SIZE) {
                timedWait(game, 1.0f);
                return;
            }
            demoPos = static_cast<int16_t>(demoPos + 3);
        }
        demoPos = static_cast<int16_t>(demoPos + 3);
        landPiece(game);
    }
}

}  // namespace tumbrill
