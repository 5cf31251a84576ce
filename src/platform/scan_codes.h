// SPDX-License-Identifier: MIT
// The make codes of the keys the game and the back ends act on (PC keyboard
// set 1; a key's release is its make code + 128).
#pragma once

#include <cstdint>

namespace tumbrill {

constexpr int16_t SCAN_UP = 72;
constexpr int16_t SCAN_DOWN = 80;
constexpr int16_t SCAN_LEFT = 75;
constexpr int16_t SCAN_RIGHT = 77;
constexpr int16_t SCAN_ENTER = 28;
constexpr int16_t SCAN_P = 25;
constexpr int16_t SCAN_Q = 16;
// The window's own key: a screenshot.
constexpr int16_t SCAN_F12 = 88;

}  // namespace tumbrill
