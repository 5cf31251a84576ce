// SPDX-License-Identifier: MIT
// What the leaderboard makes of a submitted recording: every game replayed
// by the verifier, and the facts of each game that ended.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tumbrill::server {

// A request the leaderboard cannot take as it stands: a bad name, a link
// that holds no recording. The message says what is wrong.
struct BadSubmission : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One game of a submission that ended, as the replay left it.
struct FinishedGame {
    int number = 0;  // in the recording, from 1
    int32_t score = 0;
    int lines = 0;
    int level = 0;
    int startLevel = 0;
    int ticks = 0;
    std::string recording;  // the game's own lines, a recording of its own
};

struct Judgement {
    enum class Kind { Accepted, Damaged, Inconsistent, NothingFinished };
    Kind kind = Kind::Damaged;
    std::string reason;  // why it is refused, in the verifier's words
    int badGame = 0;     // Inconsistent: the game, from 1, and its tick (0: its header)
    int badTick = 0;
    std::string digest;  // SHA-256 of the recording, in hex
    std::vector<FinishedGame> games;
};

// Replays every game of the recording. A recording that cannot be read is
// Damaged; one with a game the game could not have played is Inconsistent
// ("game N, tick T: what"); one without a game that ended is NothingFinished.
Judgement judgeRecording(std::string_view recording);

// The recording a share link's "#watch=" part holds (the whole link or the
// part after "#watch="), inflated no further than the game's recording
// limit. Throws BadSubmission.
std::string recordingFromLink(std::string_view link);

// A player's name: 1 to 10 characters of the game's character set, given
// as UTF-8; returned as it was given. Throws BadSubmission.
std::string playerName(std::string_view utf8);

// SHA-256 in lower-case hex.
std::string sha256Hex(std::string_view bytes);

}  // namespace tumbrill::server
