// SPDX-License-Identifier: MIT
// The picture enlarged sharply and evenly, in software: as if enlarged by
// the largest whole factor that fits (nearest neighbour) and then scaled
// smoothly (linear) to the area that fits the output, so that every
// picture row and column gets the same share of the output and nothing is
// blurred more than the last step needs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/crt_look.h"
#include "platform/machine.h"

namespace tumbrill {

struct PictureArea {
    int x, y, width, height;  // in output pixels
};

// One output row or column: the picture row or column it shows, and the
// share (0..256) of the next one blended into it.
struct ScaleTap {
    uint16_t first;
    uint16_t second;
    uint16_t weight;
};

// Integer scaling's whole factors: each picture column `columns` output
// columns wide, each row `rows` output rows high.
struct WholeFactors {
    int columns, rows;
};
// The largest whole factors that fit the output with a pixel shape nearest
// the monitor's (rows / columns nearest logicalHeight / 200: 1.2 at 4:3,
// so 5 x 6 gives 1600 x 1200 exactly; 1 with square pixels): for each
// number of rows, from the most that fit down, the columns whose shape is
// nearest, the first pair whose width fits too. None when not even 1 x 1
// fits.
std::optional<WholeFactors> wholeFactors(int outputWidth, int outputHeight, int logicalHeight);

// The 320 x logicalHeight area fitted into the output and centred; with
// `wholeMultiples`, 320 x 200 at the whole factors above, exact in both
// directions (the output's own fit when not even 1 x 1 fits).
PictureArea fitPicture(int outputWidth, int outputHeight, int logicalHeight, bool wholeMultiples = false);
// The largest whole enlargement of the picture that fits the area; at least 1.
int sharpFactor(const PictureArea& area);
// The taps of `outputSize` output pixels showing `pictureSize` picture pixels.
std::vector<ScaleTap> scaleTaps(int outputSize, int pictureSize, int factor);

// Row spans of the output that were painted, first and last inclusive,
// counted from the top of the picture area.
struct RowSpan {
    int first, last;
};

class SharpScaler {
public:
    SharpScaler(int outputWidth, int outputHeight, int logicalHeight, bool wholeMultiples = false);

    const PictureArea& area() const { return area_; }

    // Paints the output rows that show a changed picture row into `out`,
    // which starts at the top-left pixel of the area, `pitch` bytes a row,
    // and runs at least to the area's bottom-right pixel. Pixels are 32-bit
    // with 8-bit channels; `colours` holds them for each colour index.
    // The spans stay valid until the next call. With `look` (the size of
    // the area), the rows are painted with the CRT look as they are written.
    const std::vector<RowSpan>& paint(std::span<const uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels,
                                      const std::array<uint32_t, PALETTE_SIZE>& colours,
                                      const std::array<bool, SCREEN_HEIGHT>& changedRows, std::span<uint8_t> out,
                                      int pitch, const CrtLook* look = nullptr);

private:
    PictureArea area_;
    std::vector<ScaleTap> columns_;
    std::vector<uint16_t> nearestColumn_;  // the first picture column of each output column
    std::vector<size_t> blendedColumns_;   // the output columns that mix two
    std::vector<ScaleTap> rows_;
    std::vector<uint32_t> widened_;  // each picture row scaled to the area's width
    std::vector<RowSpan> painted_;   // kept, so that painting allocates nothing
    // With the CRT look: the glow of each widened row, and a row between
    // two picture rows before the look goes on.
    std::vector<uint16_t> glow_;
    std::vector<uint32_t> blended_;
};

// The picture as a window of 1600 x 1200 shows it, for a 4:3 screenshot:
// each picture pixel 5 pixels wide and 6 rows high, enlarged as above.
// 8-bit red, green, blue, row by row.
inline constexpr int SHARP_COPY_WIDTH = 1600;
inline constexpr int SHARP_COPY_HEIGHT = 1200;
std::vector<uint8_t> sharpCopy(const VideoMemory& video);

}  // namespace tumbrill
