// SPDX-License-Identifier: MIT
#include "server/database.h"

#include "server/postgres_database.h"
#include "server/sqlite_database.h"

namespace tumbrill::server {

std::unique_ptr<Database> openDatabase(const std::string& where) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) return openPostgres(where);
    return openSqlite(where);
}

}  // namespace tumbrill::server
