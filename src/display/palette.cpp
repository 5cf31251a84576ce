// SPDX-License-Identifier: MIT
#include "display/palette.h"

#include <cstdint>

namespace tumbrill {
namespace {

// Builds the 256-entry colour table on first use and hands out that one table by reference. The
// entries are appended in index order: text colours at 0 to 15, greys at 16 to 31, then nine hue
// blocks of 24 from 32 to 247. Reordering the loops or tables would therefore change what every
// colour number shows.
struct HueBlock {
    uint8_t high, low, a, b, c;
};

std::array<Rgb6, PALETTE_SIZE> buildDefaultPalette() {
    constexpr Rgb6 TEXT_COLOURS[16] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    constexpr uint8_t GREY_RAMP[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Nine runs around the hue circle: bright, pale and paler, then the same
    // at medium and at low intensity.
    constexpr HueBlock HUE_BLOCKS[9] = {{63, 0, 16, 31, 47}, {63, 31, 39, 47, 55}, {63, 45, 49, 54, 58},
                                        {28, 0, 7, 14, 21},  {28, 14, 17, 21, 24}, {28, 20, 22, 24, 26},
                                        {16, 0, 4, 8, 12},   {16, 8, 10, 12, 14},  {16, 11, 12, 13, 15}};

    std::array<Rgb6, PALETTE_SIZE> palette{};  // 248..255 stay black
    int index = 0;
    for (const Rgb6& colour : TEXT_COLOURS) palette[index++] = colour;
    for (uint8_t grey : GREY_RAMP) palette[index++] = {grey, grey, grey};
    for (const HueBlock& k : HUE_BLOCKS) {
        const uint8_t H = k.high, L = k.low, a = k.a, b = k.b, c = k.c;
        // Blue through magenta, red, yellow, green and cyan, back towards blue, one channel moving
        // per step. In the first block entry 8 is {63, 0, 0}, so colour 32 + 8 = 40 is pure red.
        const Rgb6 circle[24] = {{L, L, H}, {a, L, H}, {b, L, H}, {c, L, H}, {H, L, H}, {H, L, c},
                                 {H, L, b}, {H, L, a}, {H, L, L}, {H, a, L}, {H, b, L}, {H, c, L},
                                 {H, H, L}, {c, H, L}, {b, H, L}, {a, H, L}, {L, H, L}, {L, H, a},
                                 {L, H, b}, {L, H, c}, {L, H, H}, {L, c, H}, {L, b, H}, {L, a, H}};
        for (const Rgb6& colour : circle) palette[index++] = colour;
    }
    return palette;
}

}  // namespace

const std::array<Rgb6, PALETTE_SIZE>& defaultPalette() {
    // Initialised once, even with concurrent first calls; being static, it outlives the call, so
    // the reference stays valid.
    static const std::array<Rgb6, PALETTE_SIZE> palette = buildDefaultPalette();
    return palette;
}

}  // namespace tumbrill
