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
#include "platform/host.h"

namespace tumbrill {
namespace {

// The triples being replayed, positions 1..size(): the built-in game or a
// recorded one, of any length.
struct StreamView {
    std::span<const int16_t> values;
    int size() const { return static_cast<int>(values.size()); }
    int16_t operator[](int position) const { return values[static_cast<size_t>(position - 1)]; }
};

// How the replay of one game ended.
enum class Replayed { Ended, Stopped, Jumped };

// Replays one game on a fresh game screen, with level and drop delay as a
// game started at `startLevel` has them, until its end, a key that stops
// the demo, or a jump the player asked for (then in `jump`).
Replayed replayGame(Game& game, StreamView stream, int16_t startLevel, ReplayJump& jump) {
    GameState& s = game.state;
    int demoPos = 1;
    s.level = startLevel;
    s.dropDelay = dropDelayFor(startLevel);
    traceScreen(game, "demo");
    game.host.useControls(Controls::Demo);
    startGame(game);
    for (;;) {
        placeNewPiece(game);
        if (demoPos + 2 > stream.size()) {
            timedWait(game, 1.0f);
            return Replayed::Ended;
        }
        s.currentPiece = stream[demoPos + 1];
        s.nextPiece = stream[demoPos + 2];
        drawNextPreview(game);
        timedWait(game, 0.2f);
        int16_t heldCode = readScanCode(game);
        for (;;) {
            stampPiece(game);
            drawBoard(game);
            TickEnd end = finishTick(game, stream[demoPos], Prompts::Ignored);
            game.host.replayTicked();
            if ((jump = game.host.takeReplayJump()) != ReplayJump::None) return Replayed::Jumped;
            if (end == TickEnd::Landed) break;
            if (readScanCode(game) != heldCode) return Replayed::Stopped;
            if (demoPos + 3 > stream.size()) {
                timedWait(game, 1.0f);
                return Replayed::Ended;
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
// start level, or in the order the player's jumps ask for.
void runDemo(Game& game) {
    ReplayJump jump = ReplayJump::None;
    if (game.demoGames.empty()) {
        replayGame(game, StreamView{game.demoStream.values}, 0, jump);
        return;
    }
    const int count = static_cast<int>(game.demoGames.size());
    for (int i = 0; i < count;) {
        jump = ReplayJump::None;
        const RecordedGame& recorded = game.demoGames[static_cast<size_t>(i)];
        game.host.replayStarts(i + 1, count);
        Replayed replayed = replayGame(game, StreamView{recorded.stream}, recorded.startLevel, jump);
        // A jump asked for in the game's closing second is the game's own.
        if (replayed == Replayed::Ended) jump = game.host.takeReplayJump();
        if (replayed == Replayed::Stopped || jump == ReplayJump::Stop) {
            game.onlyWatching = false;
            return;
        }
        if (jump == ReplayJump::Previous) i = std::max(i - 1, 0);
        else if (jump != ReplayJump::Restart) ++i;
    }
    // The program leaves as through the window's close button.
    if (game.demoExit) throw CloseRequested{};
}

}  // namespace tumbrill
