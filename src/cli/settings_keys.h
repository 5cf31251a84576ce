// SPDX-License-Identifier: MIT
// The table of the settings file's keys: each table and key the file may
// hold, and how its value is read into the Settings.
#pragma once

#include <toml++/toml.h>
#include <string>

#include "cli/settings.h"

namespace tumbrill {

// Reads every table of the file into file.settings; each unknown table or
// key and each value that cannot be read becomes one of file.problems.
void readKeys(const toml::table& root, SettingsFile& file);

// "PATH:LINE", where a problem's message starts.
std::string lineIn(const std::string& path, const toml::source_region& where);

}  // namespace tumbrill
