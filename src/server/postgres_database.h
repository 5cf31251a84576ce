// SPDX-License-Identifier: MIT
#pragma once

#include "server/database.h"

namespace tumbrill::server {

// A PostgreSQL server, by libpq's connection string or URI.
std::unique_ptr<Database> openPostgres(const std::string& uri);

}  // namespace tumbrill::server
