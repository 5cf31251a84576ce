// SPDX-License-Identifier: MIT
// The colour registers as pixels of the window's format, rebuilt only when
// the palette changes.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/machine.h"

namespace tumbrill {

class ColourTable {
public:
    // True when the table was built anew.
    bool update(const VideoMemory& video, const SDL_PixelFormat* format);
    const std::array<uint32_t, PALETTE_SIZE>& colours() const { return colours_; }

private:
    std::array<uint32_t, PALETTE_SIZE> colours_{};
    PictureSeen built_;  // the palette the table was built from
    Uint32 format_ = SDL_PIXELFORMAT_UNKNOWN;
};

}  // namespace tumbrill
