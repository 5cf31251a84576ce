// SPDX-License-Identifier: MIT
// The little the leaderboard asks of a database, so that SQLite and
// PostgreSQL run the same statements: a statement with numbered
// parameters ($1, $2, ...), its rows as text, and a transaction.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tumbrill::server {

using Value = std::variant<int64_t, std::string>;
using Row = std::vector<std::optional<std::string>>;

// A database that cannot be opened or refused a statement; the message
// says which and why.
struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Database {
public:
    virtual ~Database() = default;
    // Which of the two, for the few statements that differ ("sqlite",
    // "postgresql").
    virtual std::string dialect() const = 0;
    // A statement and its rows.
    virtual std::vector<Row> query(const std::string& sql, const std::vector<Value>& parameters = {}) = 0;
    // `work` in one transaction: all of it is kept, or none of it when it
    // throws. `exclusive` keeps every other writer out from the start (the
    // schema's migrations).
    virtual void transaction(const std::function<void()>& work, bool exclusive = false) = 0;
};

// "postgresql://..." or "postgres://..." is a PostgreSQL server (its
// connection string as libpq takes it); anything else the path of a SQLite
// file, made when it is not there.
std::unique_ptr<Database> openDatabase(const std::string& where);

}  // namespace tumbrill::server
