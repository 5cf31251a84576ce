// SPDX-License-Identifier: MIT
// The leaderboard as a web page: plain HTML in the game's colours, every
// text escaped, each entry a link that replays it in the web build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "server/leaderboard.h"

namespace tumbrill::server {

// Text as HTML shows it, whatever it holds.
std::string escapeHtml(std::string_view text);

// The time in UTC as "2027-01-04 15:20", and as "2027-01-04T15:20:31Z".
std::string utcMinute(int64_t micros);
std::string utcTimestamp(int64_t micros);

// The table page; `watchLink(game)` is each entry's link.
std::string leaderboardPage(const std::vector<StoredGame>& games, Period period, bool hasSite,
                            const std::vector<std::string>& watchLinks);

}  // namespace tumbrill::server
