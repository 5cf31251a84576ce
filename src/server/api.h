// SPDX-License-Identifier: MIT
// The leaderboard's HTTP API and page: each request's answer made from the
// request's parts, so that the rules hold without a socket; serve() puts
// them on cpp-httplib's server with the limits every request is held to.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "server/leaderboard.h"

namespace httplib {
class Server;
}

namespace tumbrill::server {

struct Reply {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    int retryAfter = 0;  // seconds, for 429 and 503
};

struct Limits {
    size_t bodyBytes;     // a recording's text as JSON: the game's limit twice over, for the escapes
    int seconds = 5;      // to send a request's head and body, and to take the answer
    int workers = 16;     // requests answered at once
    size_t waiting = 64;  // connections waiting for a worker; more are answered 503 at once
    int perAddress = 4;   // submissions under way from one address; more are answered 429
    int verifying = 4;    // submissions replayed at once; more are answered 503
};
Limits defaultLimits();

class Api {
public:
    // `site`: the folder of the web build served under /play/, or empty;
    // `publicUrl`: the address people reach the server at, ending in "/".
    Api(Leaderboard& leaderboard, Limits limits, std::string site, std::string publicUrl);

    Reply submit(const std::string& body, const std::string& address, int64_t now);
    Reply leaderboard(const std::string& period, const std::string& limit, int64_t now);
    Reply game(const std::string& id);
    Reply link(const std::string& id);
    Reply page(const std::string& period, int64_t now);

    // Serves until the server is stopped.
    void serve(httplib::Server& server);

    const Limits& limits() const { return limits_; }

private:
    std::string watchLink(const std::string& site, const StoredGame& game);

    Leaderboard& leaderboard_;
    Limits limits_;
    std::string site_;
    std::string publicUrl_;
    std::mutex addressesMutex_;
    std::map<std::string, int> submitting_;  // by address
    std::atomic<int> verifying_{0};
};

int64_t microsNow();

}  // namespace tumbrill::server
