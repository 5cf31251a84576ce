// SPDX-License-Identifier: MIT
// Opens the submitter's module for the program.
#include "backends/submit/submit_module.h"
#include "modules/module_file.h"
#include "platform/translate.h"

namespace tumbrill {

const SubmitModule& submitModule() {
    // The module comes in the tumbrill package beside the window's: a
    // player without it has a damaged installation.
    return moduleOpenedOnce<SubmitModule, SubmitModuleMissing>(
        "tumbrill-submit.so", "tumbrill_submit_module", N_("the submitter's module"),
        N_("--submit needs the tumbrill-submit module (apt-get install --reinstall tumbrill)"));
}

}  // namespace tumbrill
