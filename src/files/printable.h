// SPDX-License-Identifier: MIT
// Text from a file or the command line, shown in a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tumbrill {

// `text` as it can be shown on a terminal: control bytes and bytes above
// 126 as \t, \r, \xNN escapes, and cut after `limit` characters with "...".
std::string printable(std::string_view text, size_t limit = 80);

}  // namespace tumbrill
