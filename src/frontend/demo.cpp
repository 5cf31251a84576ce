// SPDX-License-Identifier: MIT
#include "frontend/demo.h"

#include <algorithm>
#include <span>

#include "data/builtin_data.h"
#include "display/playfield.h"
#include "engine/board.h"
#include "engine/line_clear.h"
#include "engine/trace.h"
#include "engine/turn_loop.h"
#include "input/clock.h"
#include "input/keyboard.h"

namespace tumbrill {
namespace {

// The triples being replayed, positions 1..size(): the built-in game or a
// recorded one, of any length.
struct StreamView {
    std::span<const int16_t> values;
    int size() const { return static_cast<int>(values.size()); }
    int16_t operator[](int position) const { return values[static_cast<size_t>(position - 1)]; }
};

// Replays one game on a fresh game screen, with level and drop delay as a
// game started at `startLevel` has them. False when a key stopped it.
bool replayGame(Game& game, StreamView stream, int16_t startLevel) {
    GameState& s = game.state;
    int demoPos = 1;
    s.level = startLevel;
    s.dropDelay = dropDelayFor(startLevel);
    traceScreen(game, "demo");
    game.platform.useControls(Controls::Demo);
    startGame(game);
    for (;;) {
        placeNewPiece(game);
        if (demoPos + 2 > stream.size()) {
            timedWait(game, 1.0f);
            return true;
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
            if (readScanCode(game) != heldCode) return false;
            if (demoPos + 3 > stream.size()) {
                timedWait(game, 1.0f);
                return true;
            }
            demoPos += 3;
        }
        demoPos += 3;
        landPiece(game);
    }
}

}  // namespace

void loadDemoStream(Game& game) {
    std::span<const int16_t> data = builtinData().subspan(SHAPE_DATA_SIZE, DEMO_STREAM_SIZE);
    std::copy(data.begin(), data.end(), game.demoStream.values.begin());
}

// The built-in game is played at level 0 with delay 15, as a game started
// at level 0; the games of a recording one after the other, each at its own
// start level.
void runDemo(Game& game) {
    if (game.demoGames.empty()) {
        replayGame(game, StreamView{game.demoStream.values}, 0);
        return;
    }
    for (const RecordedGame& recorded : game.demoGames) {
        if (!replayGame(game, StreamView{recorded.stream}, recorded.startLevel)) return;
    }
}

}  // namespace tumbrill
