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

// A row's bytes in three parts: those of its first and its last pixel, each
// its own neighbour beyond the row's end, go one by one to `one(i, left,
// right)`, the bytes between them 32 at a time to `run(i)` and one by one
// after the last run.
template <class One, class Run>
[[gnu::always_inline]] inline void eachByte(int bytes, One one, Run run) {
    const int last = bytes - 4;
    for (int i = 0; i < 4 && i < bytes; ++i) one(i, i, std::min(i + 4, last + i));
    int i = 4;
    for (; i + 32 <= last; i += 32) run(i);
    for (; i < last; ++i) one(i, i - 4, i + 4);
    for (i = std::max(last, 4); i < bytes; ++i) one(i, i - 4, i);
}

// The share of glow each byte of a pixel takes; the fourth, not a
// colour's, takes none and keeps all its own light.
[[gnu::always_inline]] inline bool isColour(int i) { return i % 4 != 3; }
// (Vectors go by reference: as values they would change the calling
// convention between the processor's kinds.)
[[gnu::always_inline]] inline void glowShares(Lanes& share) {
    for (int i = 0; i < 32; ++i) share[i] = isColour(i) ? CRT_GLOW : 0;
}
[[gnu::always_inline]] inline void ownShares(uint16_t light, Lanes& own) {
    for (int i = 0; i < 32; ++i) own[i] = isColour(i) ? light : uint16_t{CRT_FULL_LIGHT};
}

[[gnu::always_inline]] inline int glowAt(const uint8_t* in, int i, int left, int right) {
    return isColour(i) ? ((in[left] + 2 * in[i] + in[right]) >> 2) * CRT_GLOW : 0;
}
[[gnu::always_inline]] inline void glowOf(const uint8_t* in, int i, const Lanes& share, Lanes& glow) {
    Bytes left, here, right;
    std::memcpy(&left, in + i - 4, sizeof left);
    std::memcpy(&here, in + i, sizeof here);
    std::memcpy(&right, in + i + 4, sizeof right);
    glow = ((__builtin_convertvector(left, Lanes) + 2 * __builtin_convertvector(here, Lanes) +
             __builtin_convertvector(right, Lanes)) >>
            2) *
           share;
}

[[gnu::always_inline]] inline uint8_t litAt(const uint8_t* in, int i, int glow, uint16_t light) {
    return static_cast<uint8_t>(std::min((in[i] * (isColour(i) ? light : CRT_FULL_LIGHT) + glow) >> 7, 255));
}
[[gnu::always_inline]] inline void lightOf(const uint8_t* in, int i, const Lanes& glow, const Lanes& own,
                                           uint8_t* out) {
    Bytes here;
    std::memcpy(&here, in + i, sizeof here);
    Lanes value = (__builtin_convertvector(here, Lanes) * own + glow) >> 7;
    value = value > 255 ? 255 : value;
    Bytes lit = __builtin_convertvector(value, Bytes);
    std::memcpy(out + i, &lit, sizeof lit);
}

// A row's glow, in 16-bit lanes (the compiler's vector extension: SSE2 on
// x86-64, AVX2 where the processor has it).
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void glowBytes(const uint8_t* in, uint16_t* glow, int bytes) {
    Lanes share;
    glowShares(share);
    eachByte(
        bytes, [&](int i, int left, int right) { glow[i] = static_cast<uint16_t>(glowAt(in, i, left, right)); },
        [&](int i) {
            Lanes g;
            glowOf(in, i, share, g);
            std::memcpy(glow + i, &g, sizeof g);
        });
}

// A row's own light kept and its glow, worked out before, added.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void lightBytes(const uint8_t* in, const uint16_t* glow, uint8_t* out, int bytes, uint16_t light) {
    Lanes own;
    ownShares(light, own);
    int i = 0;
    for (; i + 32 <= bytes; i += 32) {
        Lanes g;
        std::memcpy(&g, glow + i, sizeof g);
        lightOf(in, i, g, own, out);
    }
    for (; i < bytes; ++i) out[i] = litAt(in, i, glow[i], light);
}

// The same, the glow worked out on the way.
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void glowAndLightBytes(const uint8_t* in, uint8_t* out, int bytes, uint16_t light) {
    Lanes share, own;
    glowShares(share);
    ownShares(light, own);
    eachByte(
        bytes, [&](int i, int left, int right) { out[i] = litAt(in, i, glowAt(in, i, left, right), light); },
        [&](int i) {
            Lanes glow;
            glowOf(in, i, share, glow);
            lightOf(in, i, glow, own, out);
        });
}

}  // namespace

void CrtLook::glowRow(const uint8_t* in, uint16_t* glow) const { glowBytes(in, glow, width_ * 4); }

void CrtLook::lightRow(const uint8_t* in, const uint16_t* glow, uint8_t* out, int row) const {
    lightBytes(in, glow, out, width_ * 4, rowLight_[static_cast<size_t>(row)]);
}

void CrtLook::lightRow(const uint8_t* in, uint8_t* out, int row) const {
    glowAndLightBytes(in, out, width_ * 4, rowLight_[static_cast<size_t>(row)]);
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
