#include "engine/trace.h"

#include <cstdio>

namespace tumbrill {
namespace {

// Starts a line: {"event": "...", "step": N
bool begin(Game& game, const char* event) {
    if (!game.trace) return false;
    std::fprintf(game.trace, "{\"event\": \"%s\", \"step\": %lld", event, static_cast<long long>(game.clockStep));
    return true;
}

void end(Game& game) {
    std::fputs("}\n", game.trace);
    std::fflush(game.trace);
}

}  // namespace

void traceTick(Game& game, int16_t key) {
    if (!begin(game, "tick")) return;
    const GameState& s = game.state;
    std::fprintf(game.trace, ", \"piece\": %d, \"pieceX\": %d, \"pieceY\": %d, \"rotation\": %d, \"key\": %d",
                 s.currentPiece, s.pieceX, s.pieceY, s.rotation, key);
    end(game);
}

void traceLanding(Game& game) {
    if (!begin(game, "landing")) return;
    const GameState& s = game.state;
    std::fprintf(game.trace, ", \"piece\": %d, \"pieceX\": %d, \"pieceY\": %d, \"rotation\": %d", s.currentPiece,
                 s.pieceX, s.pieceY, s.rotation);
    end(game);
}

void traceLineClear(Game& game, int rows) {
    if (!begin(game, "lineClear")) return;
    std::fputs(", \"rows\": [", game.trace);
    for (int k = 1; k <= rows; ++k) std::fprintf(game.trace, "%s%d", k > 1 ? ", " : "", game.clearedRows(k));
    std::fputs("]", game.trace);
    end(game);
}

void traceCue(Game& game, std::string_view name, bool foreground) {
    if (!begin(game, "cue")) return;
    std::fprintf(game.trace, ", \"name\": \"%.*s\", \"mode\": \"%s\"", static_cast<int>(name.size()), name.data(),
                 foreground ? "foreground" : "background");
    end(game);
}

void traceWait(Game& game, float seconds, int64_t stepsWaited) {
    if (!begin(game, "wait")) return;
    std::fprintf(game.trace, ", \"seconds\": %g, \"steps\": %lld", static_cast<double>(seconds),
                 static_cast<long long>(stepsWaited));
    end(game);
}

void traceScreen(Game& game, std::string_view screen) {
    if (!begin(game, "screen")) return;
    std::fprintf(game.trace, ", \"name\": \"%.*s\"", static_cast<int>(screen.size()), screen.data());
    end(game);
}

}  // namespace tumbrill
