// SPDX-License-Identifier: MIT
// A file of the checker's fixture: careful file handling that reaches into
// the web back end.
#include "backends/web/web_platform.h"
