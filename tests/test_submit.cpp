// SPDX-License-Identifier: MIT
// --submit's client against a stand-in leaderboard on 127.0.0.1 inside the
// test: what it sends, and how each kind of answer is told to the player.
// tests/server/submit_test.py runs the program against the real server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "cli/submit.h"

namespace tumbrill {
namespace {

using nlohmann::json;

// Answers a POST to `path` with `status` and `body`; keeps what it was sent.
class StandIn {
public:
    StandIn(const std::string& path, int status, const std::string& body) {
        server_.Post(path, [this, status, body](const httplib::Request& request, httplib::Response& response) {
            sent_ = request.body;
            response.status = status;
            response.set_content(body, "application/json");
        });
        // Bound and listening at once: a request made before the thread runs
        // waits in the queue.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~StandIn() {
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    const std::string& sent() const { return sent_; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::string sent_;
};

TEST(Submit, EachAnswerIsToldAsItWasMeant) {
    const std::string ranks = json{{"games", {{{"number", 1}, {"score", 7}, {"rank", 3}, {"id", 9}}}}}.dump();
    const std::string longReason(3000, 'x');
    struct Case {
        const char* what;
        const char* served;  // the stand-in's path of the API
        const char* given;   // the path of --server
        int answer;
        std::string body;
        int status;
        std::string out;
        std::string err;  // a part of stderr
    };
    const Case cases[] = {
        {"kept", "/api/games", "/", 201, ranks, 0, "game 1: score 7, rank 3 on the leaderboard (entry 9)\n", ""},
        {"kept before", "/api/games", "", 200, ranks, 0,
         "f.rec: already on the leaderboard\ngame 1: score 7, rank 3 on the leaderboard (entry 9)\n", ""},
        {"under a path", "/lb/api/games", "/lb", 201, ranks, 0,
         "game 1: score 7, rank 3 on the leaderboard (entry 9)\n", ""},
        {"no ranks", "/api/games", "/", 201, R"({"games": [{"number": 1, "score": 7}]})", 1, "",
         "kept it, but its answer does not say the games' ranks"},
        {"a reason not a text", "/api/games", "/", 422, R"({"error": {"why": 1}})", 1, "", R"(refused it: {"why":1})"},
        {"a long reason", "/api/games", "/", 422, json{{"error", longReason}}.dump(), 1, "",
         "refused it: " + std::string(2000, 'x') + "...\n"},
        {"not the leaderboard's", "/api/games", "/", 201, "[1]", 1, "",
         "gave an answer that is not the leaderboard's (HTTP status 201)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandIn server(c.served, c.answer, c.body);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = submitRecording(server.url(c.given), "ANNA", "f.rec", "the recording's text\n");
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << err;
        EXPECT_EQ(out, c.out);
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
        EXPECT_EQ(c.err.empty(), err.empty()) << err;
        EXPECT_EQ(err.find(std::string(2001, 'x')), std::string::npos) << "the reason is cut";
        ASSERT_FALSE(server.sent().empty()) << "nothing was sent to " << server.url(c.given);
        EXPECT_EQ(json::parse(server.sent()), (json{{"name", "ANNA"}, {"recording", "the recording's text\n"}}));
    }
}

}  // namespace
}  // namespace tumbrill
