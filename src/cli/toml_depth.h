// SPDX-License-Identifier: MIT
// How deep a settings file's keys nest, found before the file is parsed.
#pragma once

#include <cstddef>
#include <string_view>

namespace tumbrill {

// How deep the settings' keys may nest: the file's own go two deep. The
// TOML library walks nested tables by recursion, so a file of keys nested
// thousands deep would end the program; such a file is refused unread.

constexpr size_t DEEPEST_KEY = 64;

// The first line with a key, table or value deeper than DEEPEST_KEY; 0 when
// there is none. Every kind of nesting counts one: each part of a table
// header or of a dotted name, each key of an inline table (a part below the
// table) and each item of a list (one below the list). Strings and comments
// are skipped.
size_t lineOfTooDeepKey(std::string_view text);

}  // namespace tumbrill
