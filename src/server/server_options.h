// SPDX-License-Identifier: MIT
// The server's command line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace tumbrill::server {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8437;        // 0: a free one, told on standard output
    std::string database;   // empty: leaderboard.sqlite in the user's data folder
    std::string site;       // the web build's folder, served under /play/
    std::string publicUrl;  // empty: http://HOST:PORT/
    bool help = false;
    bool version = false;
};

// A command line that cannot be run; the message says which option.
struct ServerUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

ServerOptions parseServerOptions(const std::vector<std::string>& args);
std::string serverHelp();

}  // namespace tumbrill::server
