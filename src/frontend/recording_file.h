// SPDX-License-Identifier: MIT
// The file format of recorded games, written by --record and read back by
// --demo; the lines are written by engine/recording.h.
//
// A recording is plain text. Each game starts with a header line
//
//     tumbrill-recording 2 start-level 5 seed 1094290637 drawn 42
//
// (the format's name, its version, the start level the game was played at,
// the seed of the random generator and how many numbers had been drawn
// from it when the game began), followed by one line per tick of that
// game: the scan code the tick acted on, the falling piece and the next
// piece, three numbers apart by blanks. The next header starts the next
// game. Version 1 headers end after the start level; they are read as
// before.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/game.h"
#include "engine/recording.h"
#include "files/input_file.h"

namespace tumbrill {

// A recording that cannot be replayed: the message names the file and the
// line. A damaged line also keeps where it is and the reader's message as
// marked for the catalogues with its parts, so that the page can say it in
// its own language; a file that cannot be read has no line (0).
struct RecordingError : BadInput {
    using BadInput::BadInput;
    RecordingError(const std::string& message, int line, const char* pattern, std::vector<std::string> parts)
        : BadInput(message), line(line), pattern(pattern), parts(std::move(parts)) {}

    int line = 0;
    std::string pattern;
    std::vector<std::string> parts;
};

// The games of a recording, in the order they were played. Throws
// RecordingError for a file that cannot be read or is damaged. A last line
// without its newline that does not read is a game cut short (by a crash,
// a kill, a full disk): the ticks before it are kept and `warning`, when
// given, says so, naming the file and the line.
std::vector<RecordedGame> parseRecording(std::string_view text, const std::string& sourceName,
                                         std::string* warning = nullptr);
std::vector<RecordedGame> loadRecording(const std::string& path, std::string* warning = nullptr);
// One game as a recording of its own: its header and its ticks, in the
// lines the game writes them in.
std::string recordedGameText(const RecordedGame& game);
// The text of the recording file, unread; RecordingError when there is none
// to read.
std::string readRecordingFile(const std::string& path);

// The most numbers a header may say were drawn: more than any run draws,
// few enough to draw again in a moment.
constexpr uint64_t MAX_DRAWN = 100'000'000;

}  // namespace tumbrill
