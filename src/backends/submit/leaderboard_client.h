// SPDX-License-Identifier: MIT
// The leaderboard's client on cpp-httplib: a recording posted to the
// server's API, and its answer, each game's rank or the server's reason,
// told to the player.
#pragma once

#include "backends/submit/submit_module.h"

namespace tumbrill {

// SubmitModule::submit.
int submitToLeaderboard(const LeaderboardRequest& request);

}  // namespace tumbrill
