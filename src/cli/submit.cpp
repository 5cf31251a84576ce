// SPDX-License-Identifier: MIT
#include "cli/submit.h"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "files/printable.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

using nlohmann::json;

// The address split where the client wants it: "https://host:port", and
// the path the API lies under, ending in "/".
struct ServerAddress {
    std::string origin;
    std::string base;
};

ServerAddress splitAddress(const std::string& url) {
    const size_t hostAt = url.find("://") + 3;
    const size_t pathAt = url.find('/', hostAt);
    ServerAddress address{url.substr(0, pathAt), pathAt == std::string::npos ? "/" : url.substr(pathAt)};
    if (address.base.back() != '/') address.base += '/';
    return address;
}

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

int refused(const std::string& url, const std::string& path, const std::string& why) {
    std::fprintf(stderr, "tumbrill: %s\n", fill("{1}: the server at {2} refused it: {3}", {path, url, why}).c_str());
    return 1;
}

}  // namespace

std::string badServerAddress(const std::string& url) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return _("an address starting with http:// or https://");
    const ServerAddress address = splitAddress(url);
    if (address.origin.size() <= address.origin.find("://") + 3) return _("an address with a host name");
    for (unsigned char c : url) {
        if (c <= ' ' || c >= 0x7f) return _("an address without spaces or control characters");
    }
    return "";
}

int submitRecording(const std::string& url, const std::string& name, const std::string& path, const std::string& text) {
    const ServerAddress address = splitAddress(url);
    httplib::Client client(address.origin);
    client.set_connection_timeout(SUBMIT_CONNECT_SECONDS);
    client.set_read_timeout(SUBMIT_ANSWER_SECONDS);
    client.set_write_timeout(SUBMIT_ANSWER_SECONDS);
    const std::string body =
        json{{"name", name}, {"recording", text}}.dump(-1, ' ', false, json::error_handler_t::replace);
    const auto answer = client.Post(address.base + "api/games", body, "application/json");
    if (!answer) {
        std::fprintf(
            stderr, "tumbrill: %s\n",
            fill("{1}: the server at {2} could not be asked: {3}", {path, url, unreachable(answer.error())}).c_str());
        return 1;
    }
    json reply;
    try {
        reply = json::parse(answer->body);
    } catch (const json::exception&) {}
    const bool kept = answer->status == 200 || answer->status == 201;
    if (!reply.is_object() || (kept && !reply.contains("games")) || (!kept && !reply.contains("error"))) {
        std::fprintf(stderr, "tumbrill: %s\n",
                     fill("{1}: the server at {2} gave an answer that is not the leaderboard's (HTTP status {3})",
                          {path, url, std::to_string(answer->status)})
                         .c_str());
        return 1;
    }
    if (!kept) {
        std::string why = reply["error"].is_string() ? reply["error"].get<std::string>() : reply["error"].dump();
        return refused(url, path, printable(why, 2000));
    }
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
