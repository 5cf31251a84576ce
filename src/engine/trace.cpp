// SPDX-License-Identifier: MIT
#include "engine/trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace tumbrill {
namespace {

// One event's line, built whole and then written in one piece:
// {"event": "...", "step": N, ...}
class TraceLine {
public:
    // Leaves the object open: each later field brings its own leading comma, and write adds the
    // closing brace.
    TraceLine(const Game& game, const char* event) {
        add("{\"event\": \"%s\", \"step\": %lld", event, static_cast<long long>(game.clockStep));
    }
    [[gnu::format(printf, 2, 3)]] void add(const char* format, ...) {
        char buffer[256];
        va_list args;
        va_start(args, format);
        int n = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        // vsnprintf returns the length the full text would have had, so a 300-character piece is
        // limited to the 255 characters the buffer holds. A negative result, an encoding error,
        // adds nothing.
        if (n > 0) text_.append(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
    }
    // Uses game.trace without a check, so each trace function returns early when there is none.
    void write(Game& game) {
        text_ += "}\n";
        game.trace->writeLine(text_);
    }

private:
    std::string text_;
};

}  // namespace

// finishTick calls this before acting on the key, so the position is the one the key found, not
// the one it led to.
void traceTick(Game& game, int16_t key) {
    if (!game.trace) return;
    const GameState& s = game.state;
    TraceLine line(game, "tick");
    line.add(", \"piece\": %d, \"pieceX\": %d, \"pieceY\": %d, \"rotation\": %d, \"key\": %d", s.currentPiece, s.pieceX,
             s.pieceY, s.rotation, key);
    line.write(game);
}

// Runs at the start of landPiece, before the landing is scored or any row is removed.
void traceLanding(Game& game) {
    if (!game.trace) return;
    const GameState& s = game.state;
    TraceLine line(game, "landing");
    line.add(", \"piece\": %d, \"pieceX\": %d, \"pieceY\": %d, \"rotation\": %d", s.currentPiece, s.pieceX, s.pieceY,
             s.rotation);
    line.write(game);
}

void traceLineClear(Game& game, int rows) {
    if (!game.trace) return;
    TraceLine line(game, "lineClear");
    line.add(", \"rows\": [");
    // Reads the row numbers from game.clearedRows, which must be filled first; rows 12 and 14 give
    // "12, 14".
    for (int k = 1; k <= rows; ++k) line.add("%s%d", k > 1 ? ", " : "", game.clearedRows(k));
    line.add("]");
    line.write(game);
}

void traceCue(Game& game, std::string_view name, bool foreground) {
    if (!game.trace) return;
    TraceLine line(game, "cue");
    // A string_view need not end in a null character, so its length is passed as the precision.
    line.add(", \"name\": \"%.*s\", \"mode\": \"%s\"", static_cast<int>(name.size()), name.data(),
             foreground ? "foreground" : "background");
    line.write(game);
}

void traceWait(Game& game, float seconds, int64_t stepsWaited) {
    if (!game.trace) return;
    TraceLine line(game, "wait");
    // The cast to long long matches %lld whatever type int64_t is on the platform.
    line.add(", \"seconds\": %g, \"steps\": %lld", static_cast<double>(seconds), static_cast<long long>(stepsWaited));
    line.write(game);
}

void traceScreen(Game& game, std::string_view screen) {
    if (!game.trace) return;
    TraceLine line(game, "screen");
    line.add(", \"name\": \"%.*s\"", static_cast<int>(screen.size()), screen.data());
    line.write(game);
}

}  // namespace tumbrill
