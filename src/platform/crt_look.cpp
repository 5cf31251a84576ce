// SPDX-License-Identifier: MIT
#include "platform/crt_look.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/machine.h"

namespace tumbrill {
namespace {

using Bytes = uint8_t __attribute__((vector_size(32)));
using Lanes = uint16_t __attribute__((vector_size(64)));

// The glow each byte of a row adds to it, 32 bytes at a time in 16-bit
// lanes between the row's first and last pixel, each of which is its own
// neighbour beyond the row's end. The fourth byte of a pixel, not a
// colour's, gets none.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void glowTerms(const uint8_t* in, uint16_t* glow, int bytes) {
    const int last = bytes - 4;
    auto at = [&](int i, int left, int right) {
        glow[i] = i % 4 == 3 ? 0 : static_cast<uint16_t>(((in[left] + 2 * in[i] + in[right]) >> 2) * CRT_GLOW);
    };
    for (int i = 0; i < 4 && i < bytes; ++i) at(i, i, std::min(i + 4, last + i));
    Lanes share;
    for (int i = 0; i < 32; ++i) share[i] = i % 4 == 3 ? 0 : CRT_GLOW;
    int i = 4;
    for (; i + 32 <= last; i += 32) {
        Bytes left, here, right;
        std::memcpy(&left, in + i - 4, sizeof left);
        std::memcpy(&here, in + i, sizeof here);
        std::memcpy(&right, in + i + 4, sizeof right);
        Lanes g = ((__builtin_convertvector(left, Lanes) + 2 * __builtin_convertvector(here, Lanes) +
                    __builtin_convertvector(right, Lanes)) >>
                   2) *
                  share;
        std::memcpy(glow + i, &g, sizeof g);
    }
    for (; i < last; ++i) at(i, i - 4, i + 4);
    for (i = std::max(last, 4); i < bytes; ++i) at(i, i - 4, i);
}

// A row's own light kept and its glow added, 32 bytes at a time; the
// fourth byte of a pixel keeps all its own.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void lightWithGlow(const uint8_t* in, const uint16_t* glow, uint8_t* out, int bytes, uint16_t light) {
    Lanes own;
    for (int i = 0; i < 32; ++i) own[i] = i % 4 == 3 ? uint16_t{CRT_FULL_LIGHT} : light;
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        Bytes here;
        Lanes g;
        std::memcpy(&here, in + i, sizeof here);
        std::memcpy(&g, glow + i, sizeof g);
        Lanes value = (__builtin_convertvector(here, Lanes) * own + g) >> 7;
        value = value > 255 ? 255 : value;
        Bytes lit = __builtin_convertvector(value, Bytes);
        std::memcpy(out + i, &lit, sizeof lit);
    }
    for (; i < bytes; ++i) out[i] = static_cast<uint8_t>(std::min((in[i] * own[i % 32] + glow[i]) >> 7, 255));
}

}  // namespace

void CrtLook::glowRow(const uint8_t* in, uint16_t* glow) const { glowTerms(in, glow, width_ * 4); }
void CrtLook::lightRow(const uint8_t* in, const uint16_t* glow, uint8_t* out, int row) const {
    lightWithGlow(in, glow, out, width_ * 4, rowLight_[static_cast<size_t>(row)]);
}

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
