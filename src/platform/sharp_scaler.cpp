// SPDX-License-Identifier: MIT
#include "platform/sharp_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/png_image.h"

namespace tumbrill {
namespace {

// a and b mixed, w/256 of b; 8-bit channels, two at a time.
constexpr uint32_t blend(uint32_t a, uint32_t b, uint32_t w) {
    // `w` runs from 0 to 256. The two channels lie 16 bits apart and a weighted sum is at most 255
    // * 256 = 65280, so nothing carries into the neighbour. Channels 0 and 255 with w = 64 give
    // 16320 >> 8 = 63.
    uint32_t v = 256 - w;
    uint32_t evenChannels = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    // Shifted down before the multiplication, the results land in the odd bytes by themselves and
    // need no shift back.
    uint32_t oddChannels = (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return evenChannels | oddChannels;
}

// Two rows mixed into a third, w/256 of `lower`, eight pixels at a time in
// 16-bit lanes (the compiler's vector extension: SSE2 on x86-64, AVX2
// where the processor has it).
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
void blendRows(const uint32_t* upper, const uint32_t* lower, uint32_t* target, size_t width, uint32_t w) {
    using Bytes = uint8_t __attribute__((vector_size(32)));
    using Lanes = uint16_t __attribute__((vector_size(64)));
    const auto v = static_cast<uint16_t>(256 - w);
    const auto share = static_cast<uint16_t>(w);
    size_t x = 0;
    for (; x + 8 <= width; x += 8) {
        Bytes a, b;
        std::memcpy(&a, upper + x, sizeof a);
        std::memcpy(&b, lower + x, sizeof b);
        // The sum stays within 65280, so the 16-bit lanes cannot overflow.
        Lanes mixed = (__builtin_convertvector(a, Lanes) * v + __builtin_convertvector(b, Lanes) * share) >> 8;
        Bytes out = __builtin_convertvector(mixed, Bytes);
        std::memcpy(target + x, &out, sizeof out);
    }
    // The pixels left over when the width is no multiple of eight; blend() rounds down just as the
    // lanes do, so no seam shows.
    for (; x < width; ++x) target[x] = blend(upper[x], lower[x], w);
}

}  // namespace

std::optional<WholeFactors> wholeFactors(int outputWidth, int outputHeight, int logicalHeight) {
    // How much taller than wide a picture pixel has to look: 240 / 200 = 1.2 for 4:3.
    const double shape = static_cast<double>(logicalHeight) / SCREEN_HEIGHT;
    // Tries the tallest picture first and takes the first that also fits the width. For 1920 x
    // 1080 at 4:3, 5 rows lie nearest to 4 columns (1.25 against 1.2), which gives 1280 x 1000. An
    // output smaller than the picture at 1:1 ends with none.
    for (int rows = outputHeight / SCREEN_HEIGHT; rows >= 1; --rows) {
        int fewer = std::max(1, static_cast<int>(rows / shape));
        auto offBy = [&](int columns) { return std::abs(static_cast<double>(rows) / columns - shape); };
        int columns = offBy(fewer + 1) < offBy(fewer) ? fewer + 1 : fewer;
        if (columns * SCREEN_WIDTH <= outputWidth) return WholeFactors{columns, rows};
    }
    return std::nullopt;
}

PictureArea fitPicture(int outputWidth, int outputHeight, int logicalHeight, bool wholeMultiples) {
    // Starts from the full output and, without whole factors, shrinks the side that has room to
    // spare: 1920 x 1080 with a logical height of 240 keeps its height and gets a width of 1080 *
    // 320 / 240 = 1440. What remains is split evenly on both sides.
    PictureArea area{0, 0, outputWidth, outputHeight};
    std::optional<WholeFactors> whole;
    if (wholeMultiples) whole = wholeFactors(outputWidth, outputHeight, logicalHeight);
    if (whole) {
        area.width = whole->columns * SCREEN_WIDTH;
        area.height = whole->rows * SCREEN_HEIGHT;
    } else if (int64_t{outputWidth} * logicalHeight <= int64_t{outputHeight} * SCREEN_WIDTH)
        area.height = static_cast<int>(int64_t{outputWidth} * logicalHeight / SCREEN_WIDTH);
    else area.width = static_cast<int>(int64_t{outputHeight} * SCREEN_WIDTH / logicalHeight);
    area.width = std::max(area.width, 1);
    area.height = std::max(area.height, 1);
    area.x = (outputWidth - area.width) / 2;
    area.y = (outputHeight - area.height) / 2;
    return area;
}

// The largest whole enlargement that fits both ways: 1440 x 1080 allows 4 across and 5 down, so 4.
int sharpFactor(const PictureArea& area) {
    return std::max(1, std::min(area.width / SCREEN_WIDTH, area.height / SCREEN_HEIGHT));
}

std::vector<ScaleTap> scaleTaps(int outputSize, int pictureSize, int factor) {
    std::vector<ScaleTap> taps(static_cast<size_t>(outputSize));
    int enlarged = pictureSize * factor;
    for (int i = 0; i < outputSize; ++i) {
        // Linear sampling of the enlarged picture at the output pixel's centre.
        double at = std::max(0.0, (i + 0.5) * enlarged / outputSize - 0.5);
        // With 320 pixels, factor 4 and 1440 outputs, output 4 samples 4.5 * 1280 / 1440 - 0.5 =
        // 3.5: halfway between enlarged pixels 3 and 4, so picture pixels 0 and 1 mix with weight
        // 128. Output 1 samples 0.83, between two copies of pixel 0, and stays sharp.
        int near = std::min(static_cast<int>(at), enlarged - 1);
        int far = std::min(near + 1, enlarged - 1);
        auto weight = static_cast<int>(std::lround((at - near) * 256));
        ScaleTap& tap = taps[static_cast<size_t>(i)];
        tap.first = static_cast<uint16_t>(near / factor);
        tap.second = static_cast<uint16_t>(far / factor);
        tap.weight = tap.first == tap.second ? 0 : static_cast<uint16_t>(weight);
        // A weight rounded up to 256 is the second pixel alone.
        if (tap.weight == 256) tap = ScaleTap{tap.second, tap.second, 0};
        // Without a share in the mix, `second` must not name another row, or paint() would repaint
        // this one for a change it does not show.
        if (tap.weight == 0) tap.second = tap.first;
    }
    return taps;
}

SharpScaler::SharpScaler(int outputWidth, int outputHeight, int logicalHeight, bool wholeMultiples)
    : area_(fitPicture(outputWidth, outputHeight, logicalHeight, wholeMultiples)) {
    int factor = sharpFactor(area_);
    std::optional<WholeFactors> whole;
    // With whole multiples the two directions may differ, such as 4 and 5, so each gets its own
    // factor; the enlarged size then equals the output size and no pixel is blended.
    if (wholeMultiples) whole = wholeFactors(outputWidth, outputHeight, logicalHeight);
    columns_ = scaleTaps(area_.width, SCREEN_WIDTH, whole ? whole->columns : factor);
    for (size_t x = 0; x < columns_.size(); ++x) {
        nearestColumn_.push_back(columns_[x].first);
        // Kept apart so that paint() can copy the nearest colour everywhere and mix only where two
        // pixels meet.
        if (columns_[x].weight != 0) blendedColumns_.push_back(x);
    }
    rows_ = scaleTaps(area_.height, SCREEN_HEIGHT, whole ? whole->rows : factor);
    // Keeps the widened rows from one paint() to the next; the first call must therefore mark all
    // rows as changed.
    widened_.resize(static_cast<size_t>(SCREEN_HEIGHT) * static_cast<size_t>(area_.width));
}

// Widens the changed picture rows first, then composes the output rows that draw on them. `out`
// begins at the picture's own top left corner, as area_.x and area_.y are not applied here, and
// `pitch` counts bytes. The returned spans live in painted_ and last until the next call.
const std::vector<RowSpan>& SharpScaler::paint(std::span<const uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels,
                                               const std::array<uint32_t, PALETTE_SIZE>& colours,
                                               const std::array<bool, SCREEN_HEIGHT>& changedRows,
                                               std::span<uint8_t> out, int pitch, const CrtLook* look) {
    auto width = static_cast<size_t>(area_.width);
    const size_t rowBytes = width * sizeof(uint32_t);
    // The first paint with a look computes the glow of all rows, because the loop below renews it
    // only for changed ones.
    if (look && glow_.empty()) {
        glow_.resize(SCREEN_HEIGHT * rowBytes);
        blended_.resize(width);
        for (size_t y = 0; y < SCREEN_HEIGHT; ++y)
            look->glowRow(reinterpret_cast<const uint8_t*>(&widened_[y * width]), &glow_[y * rowBytes]);
    }
    std::array<uint32_t, SCREEN_WIDTH> rgb;
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        if (!changedRows[y]) continue;
        // Each picture pixel's colour once, then the row widened from them.
        const uint8_t* source = &pixels[static_cast<size_t>(y) * SCREEN_WIDTH];
        for (int x = 0; x < SCREEN_WIDTH; ++x) rgb[x] = colours[source[x]];
        uint32_t* row = &widened_[static_cast<size_t>(y) * width];
        const uint16_t* nearest = nearestColumn_.data();
        for (size_t x = 0; x < width; ++x) row[x] = rgb[nearest[x]];
        for (size_t x : blendedColumns_) {
            const ScaleTap& tap = columns_[x];
            row[x] = blend(rgb[tap.first], rgb[tap.second], tap.weight);
        }
        if (look) look->glowRow(reinterpret_cast<const uint8_t*>(row), &glow_[static_cast<size_t>(y) * rowBytes]);
    }

    std::vector<RowSpan>& painted = painted_;
    painted.clear();
    for (int y = 0; y < area_.height; ++y) {
        const ScaleTap& tap = rows_[static_cast<size_t>(y)];
        // A mixed output row goes stale when either of its two picture rows changes.
        if (!changedRows[tap.first] && !changedRows[tap.second]) continue;
        auto* target = reinterpret_cast<uint32_t*>(&out[static_cast<size_t>(y) * static_cast<size_t>(pitch)]);
        const uint32_t* upper = &widened_[tap.first * width];
        if (!look) {
            if (tap.weight == 0) std::memcpy(target, upper, rowBytes);
            else blendRows(upper, &widened_[tap.second * width], target, width, tap.weight);
        } else if (tap.weight == 0) {
            look->lightRow(reinterpret_cast<const uint8_t*>(upper), &glow_[tap.first * rowBytes],
                           reinterpret_cast<uint8_t*>(target), y);
        } else {
            // A row between two picture rows has a glow of its own.
            blendRows(upper, &widened_[tap.second * width], blended_.data(), width, tap.weight);
            look->lightRow(reinterpret_cast<const uint8_t*>(blended_.data()), reinterpret_cast<uint8_t*>(target), y);
        }
        // Adjacent rows grow one span: rows 10, 11, 12 and 20 give {10, 12} and {20, 20}.
        if (!painted.empty() && painted.back().last == y - 1) painted.back().last = y;
        else painted.push_back({y, y});
    }
    return painted;
}

std::vector<uint8_t> sharpCopy(const VideoMemory& video) {
    constexpr int LOGICAL_HEIGHT_4_3 = 240;
    SharpScaler scaler(SHARP_COPY_WIDTH, SHARP_COPY_HEIGHT, LOGICAL_HEIGHT_4_3);
    std::array<uint32_t, PALETTE_SIZE> colours;
    for (int i = 0; i < PALETTE_SIZE; ++i)
        colours[i] = uint32_t{expandColour(video.palette[i].red)} << 16 |
                     uint32_t{expandColour(video.palette[i].green)} << 8 | expandColour(video.palette[i].blue);
    std::vector<uint32_t> painted(size_t{SHARP_COPY_WIDTH} * SHARP_COPY_HEIGHT);
    std::array<bool, SCREEN_HEIGHT> every;
    // A new scaler has no widened rows yet, so each row has to count as changed.
    every.fill(true);
    scaler.paint(video.pixels, colours, every,
                 {reinterpret_cast<uint8_t*>(painted.data()), painted.size() * sizeof(uint32_t)},
                 SHARP_COPY_WIDTH * static_cast<int>(sizeof(uint32_t)));
    std::vector<uint8_t> rgb;
    rgb.reserve(painted.size() * 3);
    // Unpacks 0x00RRGGBB into three bytes, red first.
    for (uint32_t pixel : painted) {
        rgb.push_back(static_cast<uint8_t>(pixel >> 16));
        rgb.push_back(static_cast<uint8_t>(pixel >> 8));
        rgb.push_back(static_cast<uint8_t>(pixel));
    }
    return rgb;
}

}  // namespace tumbrill
