// SPDX-License-Identifier: MIT
#include "platform/crt_look.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/machine.h"

namespace tumbrill {

// Each output row keeps all its light in the middle of its game row and
// less towards the row's edges, as the beam's spot does: down to
// CRT_SCANLINE_EDGE where two game rows meet.
CrtLook::CrtLook(int width, int height)
    : width_(width), rowLight_(static_cast<size_t>(std::max(height, 0)), CRT_FULL_LIGHT) {
    if (height < 2 * SCREEN_HEIGHT) return;
    for (int y = 0; y < height; ++y) {
        const double at = (y + 0.5) * SCREEN_HEIGHT / height;
        const double fromMiddle = std::abs(2 * (at - std::floor(at)) - 1);  // 0 in the middle, 1 at the edge
        rowLight_[static_cast<size_t>(y)] = static_cast<uint16_t>(
            std::lround(CRT_FULL_LIGHT - (CRT_FULL_LIGHT - CRT_SCANLINE_EDGE) * fromMiddle * fromMiddle));
    }
}

void CrtLook::apply(uint8_t* topLeft, int pitch, int bytesPerPixel, int first, int last) {
    line_.resize(static_cast<size_t>(width_) * static_cast<size_t>(bytesPerPixel));
    if (bytesPerPixel == 4) applyRows<4>(topLeft, pitch, first, last);
    else applyRows<3>(topLeft, pitch, first, last);
}

// Every byte of a row in one loop, so that the compiler may do many at
// once (the sums stay within 16 bits); the fourth byte of a pixel, which is
// not a colour's, is put back afterwards.
template <int BYTES>
void CrtLook::applyRows(uint8_t* topLeft, int pitch, int first, int last) {
    const int bytes = width_ * BYTES;
    for (int y = std::max(first, 0); y <= last && y < height(); ++y) {
        uint8_t* __restrict out = topLeft + static_cast<ptrdiff_t>(y) * pitch;
        uint8_t* __restrict in = line_.data();
        std::memcpy(in, out, static_cast<size_t>(bytes));
        const uint16_t light = rowLight_[static_cast<size_t>(y)];
        auto lit = [light](int left, int here, int right) {
            const auto glow = static_cast<uint16_t>((left + 2 * here + right) >> 2);
            const auto value = static_cast<uint16_t>((here * light + glow * CRT_GLOW) >> 7);
            return static_cast<uint8_t>(value > 255 ? 255 : value);
        };
        for (int i = 0; i < BYTES && i < bytes; ++i)  // the first pixel, its own left neighbour
            out[i] = lit(in[i], in[i], in[std::min(i + BYTES, bytes - BYTES + i)]);
        for (int i = BYTES; i < bytes - BYTES; ++i) out[i] = lit(in[i - BYTES], in[i], in[i + BYTES]);
        for (int i = std::max(bytes - BYTES, BYTES); i < bytes; ++i)  // the last, its own right neighbour
            out[i] = lit(in[i - BYTES], in[i], in[i]);
        if constexpr (BYTES == 4) {
            for (int i = 3; i < bytes; i += 4) out[i] = in[i];
        }
    }
}

}  // namespace tumbrill
