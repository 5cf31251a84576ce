// SPDX-License-Identifier: MIT
// The 8 x 8 character font, one byte a row, bit 7 the leftmost pixel,
// indexed by code page 437 character code. Built from the console font at
// build time.
#pragma once

#include <array>
#include <cstdint>

namespace tumbrill {

extern const std::array<std::array<uint8_t, 8>, 256> FONT_8X8;

}  // namespace tumbrill
