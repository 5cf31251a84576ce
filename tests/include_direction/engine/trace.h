// SPDX-License-Identifier: MIT
// A file of the checker's fixture: the floor reaching into a subsystem.
#include "input/keyboard.h"
#include "platform/machine.h"
