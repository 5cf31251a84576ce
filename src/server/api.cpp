// SPDX-License-Identifier: MIT
#include "server/api.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <nlohmann/json.hpp>
#include <thread>

#include "cli/share_link.h"
#include "files/input_file.h"
#include "server/page.h"

namespace tumbrill::server {
namespace {

using nlohmann::json;

// Answers the leaderboard's HTTP requests. serve() wires an httplib server to the Api methods, and
// each of those turns plain strings and the current time into a Reply, which one lambda copies
// into the response. A submission passes a count per address, the JSON checks, a limit on replays
// at once and judgeRecording before the leaderboard stores it. The other requests read the
// leaderboard directly. Handlers run on BoundedPool's threads at the same time, so the counts they
// share are a map under a mutex and an atomic.
Reply jsonReply(int status, const json& body, int retryAfter = 0) {
    return Reply{status, "application/json", body.dump() + "\n", retryAfter};
}

Reply errorReply(int status, const std::string& why, int retryAfter = 0) {
    return jsonReply(status, json{{"error", why}}, retryAfter);
}

// from_chars stops at the first character that is no digit, so the end pointer shows whether the
// whole text was used: "7" gives 7, while "7x", " 7", "+7" and a number too large for 64 bits give
// nothing. "-3" passes, so a caller with a range has to check it.
std::optional<int64_t> wholeNumber(const std::string& text) {
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// No name at all means all time, so a request without the parameter still gets a table; an unknown
// name gives nothing, which the callers answer with 400.
std::optional<Period> periodNamed(const std::string& name) {
    if (name.empty() || name == "all") return Period::All;
    if (name == "day") return Period::Day;
    if (name == "week") return Period::Week;
    return std::nullopt;
}

// Holds neither rank nor recording: the rank depends on the table asked for, and best() leaves the
// recording empty, so callers add what they have.
json gameJson(const StoredGame& game) {
    return json{{"id", game.id},        {"name", game.name},     {"score", game.score},
                {"lines", game.lines},  {"level", game.level},   {"startLevel", game.startLevel},
                {"ticks", game.ticks},  {"number", game.number}, {"received", utcTimestamp(game.received)},
                {"digest", game.digest}};
}

// A fixed number of workers take the connections; those that find every
// worker busy and the waiting line full are answered with a 503 at once
// (`shedding`) by threads of their own, as many as may wait, so that
// connections that send nothing (each held until its idle time is out) do
// not keep the refusal of the others waiting.
thread_local bool shedding = false;

// Two lines of jobs share one mutex and one condition variable, and each thread serves a single
// line for its whole life. Once httplib has called shutdown(), the threads finish what is queued
// and end.
class BoundedPool : public httplib::TaskQueue {
public:
    BoundedPool(int workers, size_t waiting) : waiting_(waiting) {
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(jobs_, false); });
        for (size_t i = 0; i < waiting; ++i) threads_.emplace_back([this] { work(shed_, true); });
    }
    void enqueue(std::function<void()> fn) override {
        {
            // Only jobs not yet taken count against the limit: with 64 waiting, the 65th goes to
            // the shedding line, however many the workers are already running.
            std::lock_guard lock(mutex_);
            (jobs_.size() < waiting_ ? jobs_ : shed_).push_back(std::move(fn));
        }
        // Both kinds of thread wait on the same condition, so waking just one could wake a thread
        // of the other line, which would sleep again and leave the job lying.
        ready_.notify_all();
    }
    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        // The lock is given up before this point because the threads need it to wake and to empty
        // their lines; joining under it would never end.
        ready_.notify_all();
        for (auto& thread : threads_) thread.join();
    }

private:
    void work(std::deque<std::function<void()>>& line, bool sheds) {
        // Set once per thread and read by the pre-routing handler, which httplib runs on the
        // thread that took the job.
        shedding = sheds;
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return stopping_ || !line.empty(); });
                // Reached with an empty line only when stopping, so jobs queued before the
                // shutdown are still run.
                if (line.empty()) return;
                job = std::move(line.front());
                line.pop_front();
            }
            // Runs outside the lock; otherwise one slow connection would hold up enqueue() and
            // every other thread.
            job();
        }
    }

    size_t waiting_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_, shed_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

int64_t microsNow() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Limits defaultLimits() {
    Limits limits;
    // Taking the 64 MiB that submit()'s message names, this is 134,283,264 bytes: 128 MiB and 64
    // KiB for the name and the JSON around the text.
    limits.bodyBytes = 2 * MAX_INPUT_BYTES + 65536;
    // hardware_concurrency() may return 0 when the number is not known, and a limit of 0 would
    // refuse every replay.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    limits.verifying = cores;
    // Twice the cores leaves workers for reading requests while replays fill the cores: 2 cores
    // give 8 workers, 8 cores give 16.
    limits.workers = std::max(8, 2 * cores);
    return limits;
}

Api::Api(Leaderboard& leaderboard, Limits limits, std::string site, std::string publicUrl)
    : leaderboard_(leaderboard), limits_(limits), site_(std::move(site)), publicUrl_(std::move(publicUrl)) {}

std::string Api::watchLink(const std::string& site, const StoredGame& game) { return shareLink(site, game.recording); }

// The checks run from cheap to dear, so a bad request is refused before it takes a replay slot.
// The steps that return early rely on the destructors of Release and Done to give back what they
// counted.
Reply Api::submit(const std::string& body, const std::string& address, int64_t now) {
    {
        // Test and increment happen under one lock, so two requests from an address cannot both
        // take its last place. A refusal returns before Release exists and so lowers nothing.
        std::lock_guard lock(addressesMutex_);
        if (submitting_[address] >= limits_.perAddress)
            return errorReply(429, "too many submissions under way from this address", 5);
        ++submitting_[address];
    }
    struct Release {
        Api& api;
        const std::string& address;
        ~Release() {
            std::lock_guard lock(api.addressesMutex_);
            // Dropping the entry at zero keeps the map to addresses with a submission under way.
            if (--api.submitting_[address] == 0) api.submitting_.erase(address);
        }
    } release{*this, address};

    json request;
    try {
        request = json::parse(body);
    } catch (const json::exception&) {
        return errorReply(400,
                          "the request is not JSON: send {\"name\": ..., \"recording\": ...} or {\"name\": ..., "
                          "\"link\": ...}");
    }
    if (!request.is_object() || !request.contains("name") || !request["name"].is_string())
        return errorReply(400, "the request names no player: \"name\" is missing");
    const bool hasRecording = request.contains("recording"), hasLink = request.contains("link");
    // Equal flags mean both or neither was sent; either way it is unclear what to judge.
    if (hasRecording == hasLink || !request[hasRecording ? "recording" : "link"].is_string())
        return errorReply(400,
                          "the request must hold one of \"recording\" (a recording's text) and \"link\" (a "
                          "share link or its #watch= part)");
    std::string name, recording;
    try {
        name = playerName(request["name"].get<std::string>());
        recording = hasRecording ? request["recording"].get<std::string>()
                                 : recordingFromLink(request["link"].get<std::string>());
    } catch (const BadSubmission& error) {
        return errorReply(400, error.what());
    }
    // Measured on the recording itself, so one that came out of a link is held to the same limit.
    if (recording.size() > MAX_INPUT_BYTES)
        return errorReply(400, "the recording is larger than the game's limit of 64 MiB");

    // Counting first and comparing after keeps the test atomic: with a limit of 4, a fifth request
    // sees 5, takes its count back and is refused.
    if (++verifying_ > limits_.verifying) {
        --verifying_;
        return errorReply(503, "the server is replaying as many games as it can: try again in a moment", 2);
    }
    Judgement judgement;
    {
        // Made only after admission, so a refused request is not subtracted twice. Its scope ends
        // before the database work, which frees the slot as soon as the replay is over, also when
        // judging throws.
        struct Done {
            std::atomic<int>& count;
            ~Done() { --count; }
        } done{verifying_};
        judgement = judgeRecording(recording);
    }
    switch (judgement.kind) {
        case Judgement::Kind::Damaged: return errorReply(400, judgement.reason);
        case Judgement::Kind::Inconsistent:
            return jsonReply(
                422, json{{"error", judgement.reason}, {"game", judgement.badGame}, {"tick", judgement.badTick}});
        case Judgement::Kind::NothingFinished: return errorReply(422, judgement.reason);
        case Judgement::Kind::Accepted: break;
    }
    // For a digest stored before, the ids are those of the first submission, so the answer shows
    // the name given then and has status 200 instead of 201.
    const Stored stored = leaderboard_.add(judgement, name, recording, now);
    json games = json::array();
    for (int64_t id : stored.ids) {
        const auto game = leaderboard_.game(id);
        json entry = gameJson(*game);
        entry["rank"] = leaderboard_.rank(id);
        games.push_back(entry);
    }
    return jsonReply(stored.added ? 201 : 200, json{{"games", games}, {"digest", judgement.digest}});
}

Reply Api::leaderboard(const std::string& periodName, const std::string& limitText, int64_t now) {
    const auto period = periodNamed(periodName);
    if (!period) return errorReply(400, "period must be day, week or all");
    const auto limit = limitText.empty() ? std::optional<int64_t>(10) : wholeNumber(limitText);
    // Checked as a 64-bit number, so the cast to int below cannot cut it.
    if (!limit || *limit < 1 || *limit > 100) return errorReply(400, "limit must be a whole number from 1 to 100");
    json games = json::array();
    int64_t rank = 0;
    for (const StoredGame& game : leaderboard_.best(*period, static_cast<int>(*limit), now)) {
        json entry = gameJson(game);
        // The place within this period's list; game() and submit() give the place among all games,
        // which can be lower down.
        entry["rank"] = ++rank;
        entry["game"] = "/api/games/" + std::to_string(game.id);
        games.push_back(entry);
    }
    return jsonReply(200, json{{"period", periodName.empty() ? "all" : periodName}, {"games", games}});
}

Reply Api::game(const std::string& idText) {
    const auto id = wholeNumber(idText);
    // Text that is no number ends in the same 404 as an id that is not stored, without asking the
    // database.
    const auto game = id ? leaderboard_.game(*id) : std::nullopt;
    if (!game) return errorReply(404, "there is no game " + idText);
    json entry = gameJson(*game);
    entry["rank"] = leaderboard_.rank(game->id);
    entry["recording"] = game->recording;
    return jsonReply(200, entry);
}

Reply Api::link(const std::string& idText) {
    const auto id = wholeNumber(idText);
    const auto game = id ? leaderboard_.game(*id) : std::nullopt;
    if (!game) return errorReply(404, "there is no game " + idText);
    // Built on the public address because the link is used away from the site; page() can do with
    // the path "/play/".
    return jsonReply(200, json{{"link", watchLink(publicUrl_ + "play/", *game)}});
}

Reply Api::page(const std::string& periodName, int64_t now) {
    const auto period = periodNamed(periodName);
    if (!period) return Reply{400, "text/plain; charset=utf-8", "period must be day, week or all\n"};
    std::vector<StoredGame> games = leaderboard_.best(*period, 100, now);
    std::vector<std::string> links;
    for (StoredGame& game : games) {
        // best() does not fetch recordings, so each row costs one more query, and only when there
        // is a web build to replay them in.
        if (!site_.empty()) game.recording = leaderboard_.game(game.id)->recording;
        // An entry is added even without a site, so that links and games keep the same indexes.
        links.push_back(site_.empty() ? "" : watchLink("/play/", game));
    }
    return Reply{200, "text/html; charset=utf-8", leaderboardPage(games, *period, !site_.empty(), links)};
}

// Sets limits, handlers and routes, and does not itself start listening. The lambdas hold `this`,
// so the Api has to outlive the server's use of them.
void Api::serve(httplib::Server& server) {
    auto send = [](httplib::Response& res, const Reply& reply) {
        res.status = reply.status;
        if (reply.retryAfter) res.set_header("Retry-After", std::to_string(reply.retryAfter));
        res.set_content(reply.body, reply.contentType.c_str());
    };
    server.new_task_queue = [this] { return new BoundedPool(limits_.workers, limits_.waiting); };
    server.set_payload_max_length(limits_.bodyBytes);
    server.set_read_timeout(limits_.seconds, 0);
    server.set_write_timeout(limits_.seconds, 0);
    // A worker stays with its connection between requests, so a short idle time and a cap on
    // requests keep a few clients from holding all the workers.
    server.set_keep_alive_timeout(2);
    server.set_keep_alive_max_count(20);
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (!shedding) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 503;
        res.set_header("Retry-After", "2");
        res.set_header("Connection", "close");
        res.set_content(json{{"error", "the server is busy: try again in a moment"}}.dump() + "\n", "application/json");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Rethrowing is the way to learn the exception's type: a DatabaseError passes on its message,
    // anything else gets the general text.
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        std::string why = "the server could not answer";
        try {
            std::rethrow_exception(error);
        } catch (const DatabaseError& e) {
            why = std::string("the leaderboard's database failed: ") + e.what();
        } catch (...) {}
        res.status = 500;
        res.set_content(json{{"error", why}}.dump() + "\n", "application/json");
    });
    server.Post("/api/games", [this, send](const httplib::Request& req, httplib::Response& res) {
        send(res, submit(req.body, req.remote_addr, microsNow()));
    });
    server.Get("/api/leaderboard", [this, send](const httplib::Request& req, httplib::Response& res) {
        send(res, leaderboard(req.get_param_value("period"), req.get_param_value("limit"), microsNow()));
    });
    server.Get(R"(/api/games/([^/]+))",
               [this, send](const httplib::Request& req, httplib::Response& res) { send(res, game(req.matches[1])); });
    // The patterns must match the whole path and the group takes no slash, so "/api/games/7/link"
    // comes here and not to the route above.
    server.Get(R"(/api/games/([^/]+)/link)",
               [this, send](const httplib::Request& req, httplib::Response& res) { send(res, link(req.matches[1])); });
    server.Get("/", [this, send](const httplib::Request& req, httplib::Response& res) {
        send(res, page(req.get_param_value("period"), microsNow()));
    });
    // The same condition as in page(), so the page links to "/play/" just when it is served.
    if (!site_.empty()) server.set_mount_point("/play", site_);
}

}  // namespace tumbrill::server
