// SPDX-License-Identifier: MIT
// A damaged file moved out of the way, kept beside where it was.
#pragma once

#include <optional>
#include <string>

namespace tumbrill {

// Renames `path` to PATH.damaged, or PATH.damaged-2, -3 and so on: the first
// name that is free, so that nothing is ever replaced; but only while the
// file there holds `damaged` byte for byte, looked at under the lock a save
// takes. Returns the new name, or nothing when the file is no longer that
// one (another copy of the game set it aside and saved a new table, or it
// was mended by hand): it stays as it is. Throws std::runtime_error naming
// the file and the reason when it cannot be looked at or renamed.
std::optional<std::string> setAside(const std::string& path, const std::string& damaged);

}  // namespace tumbrill
