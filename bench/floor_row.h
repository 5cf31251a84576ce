// SPDX-License-Identifier: MIT
// The floor's way of showing a picture row: enlarged by a whole factor,
// nearest neighbour, into a 32-bit window surface (floor.cpp and
// bench_frame's floorFullscreen).
#pragma once

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace floor_row {

constexpr int WIDTH = 320;

// Row `y` of the picture, `source` its colour indexes, into the surface
// with the picture's top-left pixel at (`left`, `top`).
inline void paint(SDL_Surface* surface, int left, int top, int factor, int y, const uint8_t* source,
                  const std::array<uint32_t, 256>& colours) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                            static_cast<size_t>(top + y * factor) * surface->pitch) +
                left;
    for (int x = 0; x < WIDTH; ++x) std::fill_n(row + x * factor, factor, colours[source[x]]);
    for (int r = 1; r < factor; ++r)
        std::memcpy(reinterpret_cast<uint8_t*>(row) + static_cast<size_t>(r) * surface->pitch, row,
                    static_cast<size_t>(WIDTH * factor) * 4);
}

}  // namespace floor_row
