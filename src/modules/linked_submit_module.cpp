// SPDX-License-Identifier: MIT
// The submitter's module linked into the program instead of opened: for the
// tests.
#include "backends/submit/submit_module.h"

namespace tumbrill {

const SubmitModule& submitModule() { return *tumbrill_submit_module(); }

}  // namespace tumbrill
