// SPDX-License-Identifier: MIT
// The table of the best games, kept in a database: the schema and its
// migrations, storing a judged recording, and the table by period.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/database.h"
#include "server/submission.h"

namespace tumbrill::server {

struct StoredGame {
    int64_t id = 0;
    std::string name;
    int32_t score = 0;
    int lines = 0;
    int level = 0;
    int startLevel = 0;
    int ticks = 0;
    int number = 0;         // in the recording it came in
    int64_t received = 0;   // microseconds since 1970
    std::string digest;     // of the recording it came in
    std::string recording;  // the game's own lines (only from game())
};

struct Stored {
    bool added = false;  // false: the recording was there already
    std::vector<int64_t> ids;
};

enum class Period { Day, Week, All };

class Leaderboard {
public:
    // Brings the schema up to date (one server at a time).
    explicit Leaderboard(Database& database);

    // The finished games of an accepted recording, under its digest, in one
    // transaction; a digest stored before gives the ids it has.
    Stored add(const Judgement& judgement, const std::string& name, const std::string& recording, int64_t now);
    // The best games received since the period began, ties by arrival.
    std::vector<StoredGame> best(Period period, int limit, int64_t now);
    std::optional<StoredGame> game(int64_t id);
    // 1 for the best game of all; ties by earlier arrival.
    int64_t rank(int64_t id);

    static constexpr int SCHEMA_VERSION = 1;

private:
    void migrate();
    std::vector<int64_t> idsOf(const std::string& digest);

    Database& database_;
};

}  // namespace tumbrill::server
