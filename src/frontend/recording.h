// Recorded games: every game of a run written down as it is played, and read
// back for the attract mode to replay.
//
// A recording is plain text. Each game starts with a header line
//
//     tumbrill-recording 1 start-level 5
//
// (the format's name, its version and the start level the game was played
// at), followed by one line per tick of that game: the scan code the tick
// acted on, the falling piece and the next piece, three numbers apart by
// blanks. The next header starts the next game.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game.h"

namespace tumbrill {

// A recording that cannot be replayed: the message names the file and the
// line.
struct RecordingError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The games of a recording, in the order they were played. Throws
// RecordingError for a file that cannot be read or is damaged.
std::vector<RecordedGame> parseRecording(std::string_view text, const std::string& sourceName);
std::vector<RecordedGame> loadRecording(const std::string& path);

// Creates (or empties) the file the games are written to. Throws FatalError
// naming the file when it cannot be created.
std::FILE* createRecording(const std::string& path);

// The game's two calls, which write nothing unless a recording is kept: a
// header when a game starts, and a line after every tick it plays through.
void recordGameStart(Game& game);
void recordTick(Game& game, int16_t key);

}  // namespace tumbrill
