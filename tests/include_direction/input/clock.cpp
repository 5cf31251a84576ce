// SPDX-License-Identifier: MIT
// A file of the checker's fixture: the input reaches the machine, and the
// program around the game, which it never sees.
#include "platform/host.h"
#include "platform/machine.h"
