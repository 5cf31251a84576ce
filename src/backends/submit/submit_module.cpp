// SPDX-License-Identifier: MIT
#include "backends/submit/submit_module.h"

#include "backends/submit/leaderboard_client.h"
#include "modules/build_identity.h"
#include "modules/module_check.h"

namespace tumbrill {
namespace {

const SubmitModule MODULE = {submitToLeaderboard};

}  // namespace
}  // namespace tumbrill

extern "C" const tumbrill::SubmitModule* tumbrill_submit_module() { return &tumbrill::MODULE; }

// The build this module belongs to, found by the program in the file before
// it opens it.
extern "C" __attribute__((used)) const char tumbrill_submit_module_identity[] =
    TUMBRILL_MODULE_IDENTITY_MARK TUMBRILL_BUILD_IDENTITY;
