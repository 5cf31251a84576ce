// SPDX-License-Identifier: MIT
// The machine's 8 x 8 character font, as the VGA's BIOS holds it: one byte
// a row, bit 7 the leftmost pixel, indexed by code page 437 character code.
// The game's text is drawn in it, and so is the window's status line under
// the picture. Built from the console font at build time.
#pragma once

#include <array>
#include <cstdint>

namespace tumbrill {

extern const std::array<std::array<uint8_t, 8>, 256> FONT_8X8;

}  // namespace tumbrill
