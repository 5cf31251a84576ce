// SPDX-License-Identifier: MIT
// The VGA adapter's default 256-colour palette.
#pragma once

#include <array>

#include "platform/machine.h"

namespace tumbrill {

const std::array<Rgb6, PALETTE_SIZE>& defaultPalette();

}  // namespace tumbrill
