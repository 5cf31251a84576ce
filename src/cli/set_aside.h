// SPDX-License-Identifier: MIT
// A damaged file moved out of the way, kept beside where it was.
#pragma once

#include <string>

namespace tumbrill {

// Renames `path` to PATH.damaged, or PATH.damaged-2, -3 and so on: the first
// name that is free, so that nothing is ever replaced. Returns the new name,
// or throws std::runtime_error naming the file and the reason.
std::string setAside(const std::string& path);

}  // namespace tumbrill
