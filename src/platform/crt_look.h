// SPDX-License-Identifier: MIT
// The CRT look, in software: the picture as a monitor of the day showed
// it, with dark scanlines between the game's rows and a soft glow of each
// pixel into its neighbours. The sharp scaler puts it on 32-bit pictures
// as it writes each row (lightRow), with the glow of a picture row worked
// out once for all the output rows that show it (glowRow); apply() puts
// it on a picture already painted. Where a game row gets fewer than two
// output rows there is no room for a scanline, and only the glow shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tumbrill {

// The share of a pixel's own light an output row keeps at the very edge of
// its game row, and the share of its glow added, in 128ths.
inline constexpr int CRT_FULL_LIGHT = 128;
inline constexpr int CRT_SCANLINE_EDGE = 58;
inline constexpr int CRT_GLOW = 20;

class CrtLook {
public:
    // An area of the given size showing the game's 200 rows.
    CrtLook(int width, int height);

    int width() const { return width_; }
    int height() const { return static_cast<int>(rowLight_.size()); }
    // The share of light each output row keeps, in 128ths.
    int rowLight(int row) const { return rowLight_[static_cast<size_t>(row)]; }

    // Puts the look on rows first..last (inclusive, from the area's top) of
    // the picture at `topLeft`, `pitch` bytes a row, `bytesPerPixel` 3 or 4
    // bytes a pixel of which the first three are the colour's.
    void apply(uint8_t* topLeft, int pitch, int bytesPerPixel, int first, int last);

    // The glow each byte of a row of `width()` 32-bit pixels adds to it,
    // in 128ths, a number for each byte.
    void glowRow(const uint8_t* in, uint16_t* glow) const;
    // Output row `row` from the row `in` as the scaler made it and its
    // glow: the same bytes as apply() makes of `in` there.
    void lightRow(const uint8_t* in, const uint16_t* glow, uint8_t* out, int row) const;
    // The same for a row shown once, its glow worked out on the way.
    void lightRow(const uint8_t* in, uint8_t* out, int row) const;

private:
    template <int BYTES>
    void applyRows(uint8_t* topLeft, int pitch, int first, int last);

    int width_;
    std::vector<uint16_t> rowLight_;
    std::vector<uint8_t> line_;  // the row as the scaler left it
};

}  // namespace tumbrill
