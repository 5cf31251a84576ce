// SPDX-License-Identifier: MIT
// A file of the checker's fixture: the floor reaching into a subsystem.
#include "platform/platform.h"
#include "input/keyboard.h"
