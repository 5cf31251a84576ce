// SPDX-License-Identifier: MIT
#include "server/leaderboard.h"

#include <string_view>

namespace tumbrill::server {
namespace {

// The migrations, in order; each runs once, in the transaction that
// records it. "{id}" is the dialect's own key column.
constexpr std::string_view MIGRATIONS[] = {
    R"(CREATE TABLE recordings (
        id {id},
        digest TEXT NOT NULL UNIQUE,
        name TEXT NOT NULL,
        received BIGINT NOT NULL,
        body TEXT NOT NULL);
    CREATE TABLE games (
        id {id},
        recording_id BIGINT NOT NULL REFERENCES recordings (id),
        number INTEGER NOT NULL,
        name TEXT NOT NULL,
        score INTEGER NOT NULL,
        lines_cleared INTEGER NOT NULL,
        level INTEGER NOT NULL,
        start_level INTEGER NOT NULL,
        ticks INTEGER NOT NULL,
        received BIGINT NOT NULL,
        recording TEXT NOT NULL);
    CREATE INDEX games_by_rank ON games (score DESC, received, id);
    CREATE INDEX games_by_recording ON games (recording_id))",
};

// Widened before multiplying, since the 86,400,000,000 microseconds of a day do not fit 32 bits.
constexpr int64_t DAY_MICROS = int64_t{86'400} * 1'000'000;

// gameFrom() reads these by position and game() puts its own column after them at index 10, so a
// column added or moved here changes both.
const char GAME_COLUMNS[] =
    "g.id, g.name, g.score, g.lines_cleared, g.level, g.start_level, g.ticks, g.number, g.received, r.digest";

// Takes each field without a null check, which holds because the schema makes every one of these
// columns NOT NULL or the primary key. `recording` stays empty.
StoredGame gameFrom(const Row& row) {
    StoredGame game;
    game.id = std::stoll(*row[0]);
    game.name = *row[1];
    game.score = std::stoi(*row[2]);
    game.lines = std::stoi(*row[3]);
    game.level = std::stoi(*row[4]);
    game.startLevel = std::stoi(*row[5]);
    game.ticks = std::stoi(*row[6]);
    game.number = std::stoi(*row[7]);
    game.received = std::stoll(*row[8]);
    game.digest = *row[9];
    return game;
}

// Each statement of a migration alone: PostgreSQL's parameterless exec and
// SQLite's prepare both take one at a time.
std::vector<std::string> statements(std::string_view script, const std::string& idColumn) {
    std::vector<std::string> out;
    for (size_t at = 0; at < script.size();) {
        // Cuts at every semicolon without regard to quotes, so a migration may not hold one inside
        // a literal or an SQL comment.
        size_t end = script.find(';', at);
        // The last statement of a script needs no semicolon; the step past `end` then also ends
        // the loop.
        if (end == std::string_view::npos) end = script.size();
        std::string statement(script.substr(at, end - at));
        // Searches again from the start after each replacement, which ends only because the column
        // text does not itself contain "{id}".
        for (size_t mark; (mark = statement.find("{id}")) != std::string::npos;) statement.replace(mark, 4, idColumn);
        // Drops the blank piece left when a script does end in a semicolon.
        if (statement.find_first_not_of(" \n") != std::string::npos) out.push_back(statement);
        at = end + 1;
    }
    return out;
}

}  // namespace

Leaderboard::Leaderboard(Database& database) : database_(database) { migrate(); }

void Leaderboard::migrate() {
    const std::string idColumn = database_.dialect() == "sqlite" ? "INTEGER PRIMARY KEY AUTOINCREMENT"
                                                                 : "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY";
    // One exclusive transaction covers reading the version, changing the tables and recording the
    // change. Of two servers starting together, the second waits, then finds the new version and
    // has nothing to do; a migration that fails leaves neither its tables nor its record.
    database_.transaction(
        [&] {
            database_.query("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
            // MAX over an empty table is NULL; COALESCE makes it 0, so a new database starts with
            // migration 1.
            const auto rows = database_.query("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
            const int have = std::stoi(*rows.at(0).at(0));
            // An older server stops here instead of working on tables it does not know.
            if (have > SCHEMA_VERSION)
                throw DatabaseError("the database's schema is version " + std::to_string(have) +
                                    ", newer than this server's " + std::to_string(SCHEMA_VERSION));
            // Version 1 is MIGRATIONS[0]. A new migration goes at the end with SCHEMA_VERSION
            // raised by one; changing an entry that has run has no effect on databases that
            // already recorded it.
            for (int version = have + 1; version <= SCHEMA_VERSION; ++version) {
                for (const std::string& statement : statements(MIGRATIONS[version - 1], idColumn))
                    database_.query(statement);
                database_.query("INSERT INTO schema_migrations (version) VALUES ($1)", {int64_t{version}});
            }
        },
        true);
}

std::vector<int64_t> Leaderboard::idsOf(const std::string& digest) {
    std::vector<int64_t> ids;
    for (const Row& row : database_.query("SELECT g.id FROM games g JOIN recordings r ON r.id = g.recording_id "
                                          "WHERE r.digest = $1 ORDER BY g.number",
                                          {digest}))
        ids.push_back(std::stoll(*row[0]));
    return ids;
}

// The insert itself decides whether the recording is new, through the unique digest. Looking first
// and inserting afterwards would let two servers both find it missing.
Stored Leaderboard::add(const Judgement& judgement, const std::string& name, const std::string& recording,
                        int64_t now) {
    Stored stored;
    database_.transaction([&] {
        const auto inserted = database_.query(
            "INSERT INTO recordings (digest, name, received, body) VALUES ($1, $2, $3, $4) "
            "ON CONFLICT (digest) DO NOTHING RETURNING id",
            {judgement.digest, name, now, recording});
        // DO NOTHING returns no row when the digest is there, so nothing is written and the first
        // submission's name and time stay.
        if (inserted.empty()) {
            stored.ids = idsOf(judgement.digest);
            return;
        }
        stored.added = true;
        const int64_t recordingId = std::stoll(*inserted[0][0]);
        // Each game is stored with its own part of the recording, so it can be replayed without
        // the others.
        for (const FinishedGame& game : judgement.games) {
            const auto row = database_.query(
                "INSERT INTO games (recording_id, number, name, score, lines_cleared, level, start_level, ticks, "
                "received, recording) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) RETURNING id",
                {recordingId, int64_t{game.number}, name, int64_t{game.score}, int64_t{game.lines}, int64_t{game.level},
                 int64_t{game.startLevel}, int64_t{game.ticks}, now, game.recording});
            stored.ids.push_back(std::stoll(*row.at(0).at(0)));
        }
    });
    return stored;
}

// The periods run back from `now` and not from midnight: with `now` at 1,000,000,000,000, a day
// begins at 913,600,000,000. INT64_MIN lets every game through for all time.
std::vector<StoredGame> Leaderboard::best(Period period, int limit, int64_t now) {
    const int64_t since = period == Period::Day    ? now - DAY_MICROS
                          : period == Period::Week ? now - 7 * DAY_MICROS
                                                   : INT64_MIN;
    std::vector<StoredGame> games;
    // The order is the one rank() counts by; they have to change together, or the all-time table
    // and a game's rank would disagree. The id settles games equal in score and time.
    for (const Row& row : database_.query(std::string("SELECT ") + GAME_COLUMNS +
                                              " FROM games g JOIN recordings r ON r.id = g.recording_id "
                                              "WHERE g.received >= $1 ORDER BY g.score DESC, g.received, g.id "
                                              "LIMIT $2",
                                          {since, int64_t{limit}}))
        games.push_back(gameFrom(row));
    return games;
}

std::optional<StoredGame> Leaderboard::game(int64_t id) {
    const auto rows = database_.query(std::string("SELECT ") + GAME_COLUMNS +
                                          ", g.recording FROM games g JOIN recordings r ON r.id = g.recording_id "
                                          "WHERE g.id = $1",
                                      {id});
    if (rows.empty()) return std::nullopt;
    StoredGame game = gameFrom(rows[0]);
    game.recording = *rows[0][10];
    return game;
}

// Counts the games ahead and adds one. Of scores 900 received at 10, 900 at 20 and 500, the second
// has one game ahead and ranks 2, the third ranks 3. An id not in the table also counts none and
// gives 1, so the caller has to know the game exists.
int64_t Leaderboard::rank(int64_t id) {
    const auto rows = database_.query(
        "SELECT COUNT(*) FROM games o, games g WHERE g.id = $1 AND (o.score > g.score OR "
        "(o.score = g.score AND (o.received < g.received OR (o.received = g.received AND o.id < g.id))))",
        {id});
    return std::stoll(*rows.at(0).at(0)) + 1;
}

}  // namespace tumbrill::server
