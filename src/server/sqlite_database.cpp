// SPDX-License-Identifier: MIT
// The leaderboard in one SQLite file: write-ahead logging, and every
// commit on the disk before it is answered (synchronous=FULL).
#include "server/sqlite_database.h"

#include <sqlite3.h>

#include <mutex>

namespace tumbrill::server {
namespace {

// One connection, guarded by one mutex, behind the Database interface. Both query() and
// transaction() take the mutex, and a transaction keeps it from BEGIN to COMMIT or ROLLBACK, so
// statements of other threads cannot slip into it. Failures come out as DatabaseError.
class SqliteDatabase : public Database {
public:
    explicit SqliteDatabase(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite can hand back a connection even when opening fails. The message belongs to it
            // and must be copied before the close; the close is done here because a constructor
            // that throws gets no destructor call.
            const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw DatabaseError(path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 10000);
        query("PRAGMA journal_mode=WAL");
        query("PRAGMA synchronous=FULL");
        // SQLite keeps this setting per connection and leaves it off by default in ordinary
        // builds, so it is set at each opening.
        query("PRAGMA foreign_keys=ON");
    }
    ~SqliteDatabase() override { sqlite3_close(db_); }

    std::string dialect() const override { return "sqlite"; }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& parameters) override {
        // One connection serves every thread: a statement waits for another
        // thread's transaction, and never sees it half done.
        std::lock_guard lock(mutex_);
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail();
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> closer(statement, sqlite3_finalize);
        for (size_t i = 0; i < parameters.size(); ++i) {
            // Parameters are bound by name: the first value goes to "$1", the second to "$2", as
            // PostgreSQL numbers them. A "$1" used twice in the statement is one parameter and is
            // bound once; a value the statement does not name is passed over.
            const int index = sqlite3_bind_parameter_index(statement, ("$" + std::to_string(i + 1)).c_str());
            if (index == 0) continue;
            const int status = std::holds_alternative<int64_t>(parameters[i])
                                   ? sqlite3_bind_int64(statement, index, std::get<int64_t>(parameters[i]))
                                   : sqlite3_bind_text(statement, index, std::get<std::string>(parameters[i]).data(),
                                                       static_cast<int>(std::get<std::string>(parameters[i]).size()),
                                                       SQLITE_TRANSIENT);
            if (status != SQLITE_OK) fail();
        }
        std::vector<Row> rows;
        for (;;) {
            const int status = sqlite3_step(statement);
            if (status == SQLITE_DONE) return rows;
            if (status != SQLITE_ROW) fail();
            Row row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                // Values of any column type are read as text, so an integer 42 arrives as "42".
                // The text is fetched before its byte count, since fetching may convert the value
                // and change its size. SQL NULL gives a null pointer and becomes nullopt, which
                // keeps it apart from an empty string.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
                row.push_back(text ? std::optional<std::string>(std::string(
                                         text, static_cast<size_t>(sqlite3_column_bytes(statement, column))))
                                   : std::nullopt);
            }
            rows.push_back(std::move(row));
        }
    }

    void transaction(const std::function<void()>& work, bool exclusive) override {
        std::lock_guard lock(mutex_);
        // The write lock is taken at the start, so waiting for another writer happens before
        // work() has run. BEGIN stands outside the try: if it fails there is nothing of this
        // call's to roll back.
        query(exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE");
        try {
            work();
            query("COMMIT");
        } catch (...) {
            // Run directly, not through query(), so that a failing ROLLBACK cannot throw and hide
            // the error that led here. A failed COMMIT comes this way too.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

private:
    [[noreturn]] void fail() { throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_)); }
    std::vector<Row> query(const char* sql) { return query(std::string(sql), {}); }

    sqlite3* db_ = nullptr;
    // Recursive because transaction() holds it while its own statements, and those work() makes,
    // lock it again in query() on the same thread.
    std::recursive_mutex mutex_;
};

}  // namespace

std::unique_ptr<Database> openSqlite(const std::string& path) { return std::make_unique<SqliteDatabase>(path); }

}  // namespace tumbrill::server
