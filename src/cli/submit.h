// SPDX-License-Identifier: MIT
// --submit: a recording sent to a leaderboard's server, which replays every
// game of it and keeps those that ended; the answer is each game's rank, or
// the server's reason for refusing the file.
#pragma once

#include <string>

namespace tumbrill {

// How long --submit waits: to reach the server, and between the bytes of
// its answer (the server replays the file before it answers).
constexpr int SUBMIT_CONNECT_SECONDS = 5;
constexpr int SUBMIT_ANSWER_SECONDS = 20;

// The server's address as --server takes it: "http://" or "https://", a
// host, perhaps a port and a path the API lies under. Empty when `url` is
// one, else what is wrong with it.
std::string badServerAddress(const std::string& url);

// Sends the recording's `text` (read from `path`) as player `name` to the
// server at `url` through the submitter's module; prints one line per game
// kept. Returns 0 when the server kept the games, 1 when it refused them or
// could not be asked (said on stderr with the server's reason), or when the
// module is missing (said with its file and why).
int submitRecording(const std::string& url, const std::string& name, const std::string& path, const std::string& text);

}  // namespace tumbrill
