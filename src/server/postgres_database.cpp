// SPDX-License-Identifier: MIT
// The leaderboard on a PostgreSQL server, which several servers of the game
// may share: each holds one connection, and what they write meets only in
// the database's own transactions.
#include "server/postgres_database.h"

#include <mutex>
#include <pqxx/pqxx>

namespace tumbrill::server {
namespace {

// Runs the leaderboard's statements over a single PostgreSQL connection, one thread at a time.
// transaction() holds the mutex for the whole of its work and publishes the open transaction in
// `work_`; query() calls made inside that work join it, and others run on their own. libpqxx's SQL
// and connection errors leave as DatabaseError.
class PostgresDatabase : public Database {
public:
    // The try stands around the initializer because connecting happens there; a catch inside the
    // body would come too late.
    explicit PostgresDatabase(const std::string& uri) try : connection_(uri) {
    } catch (const std::exception& error) {
        throw DatabaseError(std::string("PostgreSQL: ") + error.what());
    }

    std::string dialect() const override { return "postgresql"; }

    std::vector<Row> query(const std::string& sql, const std::vector<Value>& parameters) override {
        std::lock_guard lock(mutex_);
        try {
            // libpqxx allows one open transaction object per connection, so a statement inside
            // transaction() has to use that one.
            if (work_) return rows(run(*work_, sql, parameters));
            pqxx::nontransaction alone(connection_);
            return rows(run(alone, sql, parameters));
        } catch (const pqxx::sql_error& error) {
            throw DatabaseError(std::string("PostgreSQL: ") + error.what());
        } catch (const pqxx::broken_connection& error) {
            throw DatabaseError(std::string("PostgreSQL: the connection is lost: ") + error.what());
        }
    }

    void transaction(const std::function<void()>& work, bool exclusive) override {
        std::lock_guard lock(mutex_);
        try {
            pqxx::work transaction(connection_);
            work_ = &transaction;
            // Declared after the transaction and so destroyed before it: `work_` never points at a
            // dead object, even when the work throws. Without the commit, the transaction's
            // destructor then rolls back.
            struct Reset {
                pqxx::work*& work;
                ~Reset() { work = nullptr; }
            } reset{work_};
            // The schema is changed by one server at a time.
            if (exclusive) transaction.exec("SELECT pg_advisory_xact_lock(7265)");
            work();
            transaction.commit();
        } catch (const pqxx::sql_error& error) {
            throw DatabaseError(std::string("PostgreSQL: ") + error.what());
        } catch (const pqxx::broken_connection& error) {
            throw DatabaseError(std::string("PostgreSQL: the connection is lost: ") + error.what());
        }
    }

private:
    static pqxx::result run(pqxx::transaction_base& transaction, const std::string& sql,
                            const std::vector<Value>& parameters) {
        // Integers go as text too; the server takes each parameter's type from its place in the
        // statement.
        std::vector<std::string> texts;
        for (const Value& value : parameters)
            texts.push_back(std::holds_alternative<int64_t>(value) ? std::to_string(std::get<int64_t>(value))
                                                                   : std::get<std::string>(value));
        return transaction.exec_params(sql, pqxx::prepare::make_dynamic_params(texts));
    }

    static std::vector<Row> rows(const pqxx::result& result) {
        std::vector<Row> out;
        for (const auto& row : result) {
            Row values;
            // A null becomes an empty optional, which keeps it apart from an empty text.
            for (const auto& field : row)
                values.push_back(field.is_null() ? std::nullopt : std::optional<std::string>(field.c_str()));
            out.push_back(std::move(values));
        }
        return out;
    }

    pqxx::connection connection_;
    // Recursive because the work inside transaction() calls query() on the same thread, which
    // locks again.
    std::recursive_mutex mutex_;
    pqxx::work* work_ = nullptr;
};

}  // namespace

std::unique_ptr<Database> openPostgres(const std::string& uri) { return std::make_unique<PostgresDatabase>(uri); }

}  // namespace tumbrill::server
