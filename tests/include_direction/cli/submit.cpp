// SPDX-License-Identifier: MIT
// A file of the checker's fixture: the command line opens the submitter's
// module by its table, and never includes the HTTP library itself.
#include <httplib.h>

#include "backends/submit/submit_module.h"
