// SPDX-License-Identifier: MIT
// The leaderboard's submission path on any request body: the JSON is read,
// the name and the recording (or share link) checked, every game replayed,
// and what ended stored in an in-memory table. A text that starts as a
// recording is sent as one, under a fixed name, so that the fuzzer works on
// the replay too. Every answer is JSON the game's --submit can read; a
// body sent twice gets the same answer, and a stored one its same games.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/api.h"
#include "server/database.h"
#include "server/leaderboard.h"

namespace {

using namespace tumbrill::server;
using nlohmann::json;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "submission path: %s\n", what);
    std::abort();
}

json answerOf(const Reply& reply) {
    require(reply.contentType == "application/json", "an answer that is not JSON");
    json answer;
    try {
        answer = json::parse(reply.body);
    } catch (const json::exception&) {
        require(false, "an answer that does not parse");
    }
    require(answer.is_object(), "an answer that is not an object");
    if (reply.status == 200 || reply.status == 201) {
        require(answer.contains("games") && answer["games"].is_array() && !answer["games"].empty(),
                "games kept without their ranks");
        for (const json& game : answer["games"])
            require(game.at("rank").get<int64_t>() >= 1 && game.at("id").get<int64_t>() >= 1, "a rank below 1");
    } else {
        require(reply.status == 400 || reply.status == 422, "a status the submission path does not give");
        require(answer.contains("error") && answer["error"].is_string(), "a refusal without its reason");
    }
    return answer;
}

Api& api() {
    static std::unique_ptr<Database> database = openDatabase(":memory:");
    static Leaderboard leaderboard(*database);
    static Api api(leaderboard, defaultLimits(), "", "http://127.0.0.1/");
    return api;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string body(reinterpret_cast<const char*>(data), size);
    if (body.starts_with("tumbrill-recording"))
        body = json{{"name", "FUZZ"}, {"recording", body}}.dump(-1, ' ', false, json::error_handler_t::replace);
    const int64_t now = 1'700'000'000'000'000;
    const Reply first = api().submit(body, "127.0.0.1", now);
    const json firstAnswer = answerOf(first);
    const Reply again = api().submit(body, "127.0.0.1", now + 1);
    const json againAnswer = answerOf(again);
    if (first.status == 201 || first.status == 200) {
        require(again.status == 200, "a recording stored twice");
        require(firstAnswer["games"].size() == againAnswer["games"].size(), "a stored recording lost games");
        for (size_t i = 0; i < firstAnswer["games"].size(); ++i)
            require(firstAnswer["games"][i]["id"] == againAnswer["games"][i]["id"], "a stored game under a new id");
    } else {
        require(again.status == first.status && againAnswer == firstAnswer, "a refusal that changed");
    }
    return 0;
}
