// SPDX-License-Identifier: MIT
// A file of the checker's fixture: the submitter's module is the one place
// of the game that includes the HTTP library.
#include <httplib.h>

#include "platform/translate.h"
