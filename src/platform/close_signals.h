// SPDX-License-Identifier: MIT
// Ctrl+C, SIGTERM and SIGHUP ask the program to leave as the menu's Exit does.
#pragma once

namespace tumbrill {

void watchCloseSignals();
bool closeSignalled();

}  // namespace tumbrill
