// SPDX-License-Identifier: MIT
// The game's built-in data: the shape table, then the recorded demo game.
#pragma once

#include <cstdint>
#include <span>

namespace tumbrill {

constexpr int SHAPE_DATA_SIZE = 448;

// One sequence: the 448 shape values (piece 1 to 7, within a piece rotation
// 1 to 4, within a rotation frame row 1 to 4, within a row column 1 to 4;
// 0 is an empty entry), then the 2,502 values of the demo stream.
std::span<const int16_t> builtinData();

}  // namespace tumbrill
