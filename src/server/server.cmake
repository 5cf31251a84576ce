# SPDX-License-Identifier: MIT
# The leaderboard's server: the verifier's own code (tumbrill_core) behind
# cpp-httplib, with SQLite or PostgreSQL (libpqxx) under it.
find_package(SQLite3 REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
pkg_check_modules(PQXX REQUIRED IMPORTED_TARGET libpqxx)
find_package(Threads REQUIRED)

add_library(tumbrill_server STATIC
  src/server/api.cpp
  src/server/database.cpp
  src/server/leaderboard.cpp
  src/server/page.cpp
  src/server/postgres_database.cpp
  src/server/server_options.cpp
  src/server/sqlite_database.cpp
  src/server/submission.cpp
)
target_include_directories(tumbrill_server PUBLIC src)
target_link_libraries(tumbrill_server PUBLIC tumbrill_core tumbrill_cli_shared SQLite::SQLite3 OpenSSL::Crypto nlohmann_json::nlohmann_json
                      PkgConfig::PQXX PkgConfig::HTTPLIB ZLIB::ZLIB CLI11::CLI11 Threads::Threads)

add_executable(tumbrill-server src/server/server_main.cpp)
target_link_libraries(tumbrill-server PRIVATE tumbrill_server)
