// SPDX-License-Identifier: MIT
// The leaderboard's client as a module of its own (tumbrill-submit.so),
// opened only by a run with --submit: cpp-httplib, OpenSSL and Brotli then
// cost every other run nothing, not even their loading at start-up.
#pragma once

#include <stdexcept>
#include <string>

namespace tumbrill {

// One recording to send, with the address already split where the client
// wants it.
struct LeaderboardRequest {
    std::string url;     // the address as the player gave it, for the messages
    std::string origin;  // "https://host:port"
    std::string base;    // the path the API lies under, ending in "/"
    std::string name;    // the player's name
    std::string path;    // the recording's file, for the messages
    std::string text;    // the recording's text
    int connectSeconds;  // the wait to reach the server
    int answerSeconds;   // the wait between the bytes of its answer
};

struct SubmitModule {
    // Sends the recording; prints one line per game kept. 0 when the server
    // kept the games, 1 when it refused them or could not be asked (said on
    // stderr with the server's reason).
    int (*submit)(const LeaderboardRequest& request);
};

// The module could not be found or opened; says which file and why.
struct SubmitModuleMissing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The module, opened at the first call, from beside the program or where
// it is installed; the tests link it in. Throws SubmitModuleMissing.
const SubmitModule& submitModule();

}  // namespace tumbrill

// The module's one entry, looked up by this name.
extern "C" const tumbrill::SubmitModule* tumbrill_submit_module();
