// SPDX-License-Identifier: MIT
#include "backends/submit/leaderboard_client.h"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "files/printable.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

using nlohmann::json;

// Words the transport error as the end of the "could not be asked" message; errors not listed here
// keep the library's own text.
std::string unreachable(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection: return _("cannot connect to it");
        case httplib::Error::ConnectionTimeout: return _("it did not accept the connection in time");
        case httplib::Error::Read: return _("it did not answer in time, or closed the connection");
        case httplib::Error::Write: return _("the recording could not be sent whole");
        case httplib::Error::SSLConnection: return _("the secure connection failed");
        case httplib::Error::SSLServerVerification: return _("its certificate could not be verified");
        default: return httplib::to_string(error);
    }
}

// Prints the server's reason and returns the failing result, so that the caller can return it
// directly.
int refused(const std::string& url, const std::string& path, const std::string& why) {
    std::fprintf(stderr, "tumbrill: %s\n", fill("{1}: the server at {2} refused it: {3}", {path, url, why}).c_str());
    return 1;
}

}  // namespace

// Posts the recording as JSON, then sorts the outcome in steps: no answer at all, an answer of the
// wrong shape, a refusal, and last the games kept. Each step relies on the ones before it having
// returned.
int submitToLeaderboard(const LeaderboardRequest& request) {
    const std::string& url = request.url;
    const std::string& path = request.path;
    httplib::Client client(request.origin);
    client.set_connection_timeout(request.connectSeconds);
    client.set_read_timeout(request.answerSeconds);
    client.set_write_timeout(request.answerSeconds);
    // By default dump() throws on text that is not valid UTF-8, and nothing here would catch it;
    // with `replace` such bytes become the replacement character and the recording is still sent.
    const std::string body =
        json{{"name", request.name}, {"recording", request.text}}.dump(-1, ' ', false, json::error_handler_t::replace);
    const auto answer = client.Post(request.base + "api/games", body, "application/json");
    // Empty only when no HTTP response came; an error status is still an answer and is handled
    // below.
    if (!answer) {
        std::fprintf(
            stderr, "tumbrill: %s\n",
            fill("{1}: the server at {2} could not be asked: {3}", {path, url, unreachable(answer.error())}).c_str());
        return 1;
    }
    // Stays null when the body is not JSON, so the shape check below turns it down without a case
    // of its own.
    json reply;
    try {
        reply = json::parse(answer->body);
    } catch (const json::exception&) {}
    // 200 means the recording was there already, 201 that it is new; any other status counts as a
    // refusal.
    const bool kept = answer->status == 200 || answer->status == 201;
    // Each outcome must bring its own key, "games" or "error", so the lookups further down find
    // theirs. A proxy's HTML error page ends here, with its status in the message.
    if (!reply.is_object() || (kept && !reply.contains("games")) || (!kept && !reply.contains("error"))) {
        std::fprintf(stderr, "tumbrill: %s\n",
                     fill("{1}: the server at {2} gave an answer that is not the leaderboard's (HTTP status {3})",
                          {path, url, std::to_string(answer->status)})
                         .c_str());
        return 1;
    }
    if (!kept) {
        // A string is taken without its JSON quotes; any other value is shown as JSON.
        std::string why = reply["error"].is_string() ? reply["error"].get<std::string>() : reply["error"].dump();
        return refused(url, path, printable(why, 2000));
    }
    // at() throws when a game lacks a field. The lines of the games before it are then already
    // printed, and the message below follows them.
    try {
        if (answer->status == 200) std::printf("%s\n", fill("{1}: already on the leaderboard", {path}).c_str());
        for (const json& game : reply["games"]) {
            std::printf("%s\n", fill("game {1}: score {2}, rank {3} on the leaderboard (entry {4})",
                                     {game.at("number").dump(), game.at("score").dump(), game.at("rank").dump(),
                                      game.at("id").dump()})
                                    .c_str());
        }
    } catch (const json::exception&) {
        std::fprintf(
            stderr, "tumbrill: %s\n",
            fill("{1}: the server at {2} kept it, but its answer does not say the games' ranks", {path, url}).c_str());
        return 1;
    }
    return 0;
}

}  // namespace tumbrill
