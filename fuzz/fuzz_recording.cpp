// SPDX-License-Identifier: MIT
// The reader of recorded games (--demo FILE) on any text. A damaged
// recording is reported as a RecordingError that names the file and the
// line; nothing else may come out. What it reads is what the demo can
// replay: start levels of the menu, and whole ticks of a scan code and two
// piece numbers.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "frontend/recording_file.h"

namespace {

using namespace tumbrill;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "recording reader: %s\n", what);
    std::abort();
}

bool isPiece(int16_t value) { return value >= 1 && value <= PIECE_COUNT; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const std::vector<RecordedGame> games = parseRecording(text, "fuzz.rec");
        require(!games.empty(), "a recording without a game");
        for (const RecordedGame& game : games) {
            require(game.startLevel >= 0 && game.startLevel <= 9, "a start level the menu does not offer");
            require(game.version == 1 || game.version == 2, "a version the game does not write");
            require(game.drawn <= MAX_DRAWN, "more numbers drawn than may be drawn again");
            if (game.version == 1) require(game.seed == 0 && game.drawn == 0, "a seed in a version 1 header");
            require(game.stream.size() % 3 == 0, "a tick cut short");
            for (size_t i = 0; i < game.stream.size(); i += 3) {
                require(game.stream[i] >= 0 && game.stream[i] <= 255, "a scan code beyond a byte");
                require(isPiece(game.stream[i + 1]) && isPiece(game.stream[i + 2]), "a piece that does not exist");
            }
        }
    } catch (const RecordingError& error) {
        require(std::string_view(error.what()).starts_with("fuzz.rec:"), "an error that does not name the file");
    }
    return 0;
}
