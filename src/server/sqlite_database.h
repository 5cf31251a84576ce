// SPDX-License-Identifier: MIT
#pragma once

#include "server/database.h"

namespace tumbrill::server {

std::unique_ptr<Database> openSqlite(const std::string& path);

}  // namespace tumbrill::server
