// SPDX-License-Identifier: MIT
// Typed text as the PC's character set (code page 437).
#pragma once

#include <string>
#include <string_view>

namespace tumbrill {

// Each character of the UTF-8 text as its code page 437 code; characters
// without one, and malformed bytes, are left out.
std::string utf8ToCp437(std::string_view utf8);

}  // namespace tumbrill
