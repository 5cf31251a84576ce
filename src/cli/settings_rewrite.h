// SPDX-License-Identifier: MIT
// Values written into the text of a settings file in place: only the values
// named change, and everything else the player wrote there (comments too)
// stays as it is.
#pragma once

#include <toml++/toml.h>
#include <string>
#include <vector>

namespace tumbrill {

// One value to write: `key` of the table `table`, as TOML text ("true",
// "80", "\"integer\"", "[\"A\"]").
struct SettingChange {
    std::string table;
    std::string key;
    std::string value;
};

// The text with each change made: values that are there are replaced where
// they stand, missing ones go at the top of their table (made at the end
// when there is none). `root` is the text parsed.
std::string withChanges(const std::string& text, const toml::table& root, const std::vector<SettingChange>& changes);

// Whether `after` is `before` with the changes made and nothing else changed.
bool onlyChanged(toml::table before, toml::table after, const std::vector<SettingChange>& changes);

}  // namespace tumbrill
