// SPDX-License-Identifier: MIT
#include "backends/sdl/window_fit.h"

#include <algorithm>

#include "platform/machine.h"
#include "platform/sharp_scaler.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// The scale a window opens at when the desktop's size is not known.
constexpr int UNKNOWN_AREA_SCALE = 3;

// Whole divisions round down and the tighter side decides: 1920 x 1080 with 240 rows gives min(6,
// 4) = 4. An area smaller than the picture still gives 1.
int largestScaleIn(const DesktopArea& area, int logicalHeight) {
    return std::max(1, std::min(area.width / SCREEN_WIDTH, area.height / logicalHeight));
}

}  // namespace

// The first case that applies decides: a scale, then a remembered size (both sides must be set),
// then whole factors, then the largest size of the picture's shape, then a fixed scale.
WindowSize fitWindow(const SdlOptions& options, std::optional<DesktopArea> area, int logicalHeight) {
    WindowSize size;
    auto atScale = [&](int scale) {
        size.width = scale * SCREEN_WIDTH;
        size.height = scale * logicalHeight;
    };
    std::optional<WholeFactors> whole;
    if (options.integerScaling && area) whole = wholeFactors(area->width, area->height, logicalHeight);
    if (options.scale) {
        int scale = std::max(1, *options.scale);
        // With the area unknown the scale counts as fitting, so the note below, which reads the
        // area, is never reached without one.
        int fits = area ? largestScaleIn(*area, logicalHeight) : scale;
        if (scale > fits) {
            size.note = fill(
                "scale {1} ({2} x {3}) does not fit the desktop's {4} x {5}; using scale {6}",
                {std::to_string(scale), std::to_string(scale * SCREEN_WIDTH), std::to_string(scale * logicalHeight),
                 std::to_string(area->width), std::to_string(area->height), std::to_string(fits)});
            scale = fits;
        }
        atScale(scale);
    } else if (options.width && options.height) {
        size.width = std::max(*options.width, SCREEN_WIDTH);
        size.height = std::max(*options.height, SCREEN_HEIGHT);
        if (area) {
            // The upper bound is itself raised to scale 1, since std::clamp requires that it not
            // lie below the lower: an area 300 wide gives the range 320 to 320.
            size.width = std::clamp(size.width, SCREEN_WIDTH, std::max(area->width, SCREEN_WIDTH));
            size.height = std::clamp(size.height, SCREEN_HEIGHT, std::max(area->height, SCREEN_HEIGHT));
        }
    } else if (whole) {
        // Rows have a factor of their own, so they multiply the 200 real rows, not logicalHeight:
        // factors 5 and 6 give 1600 x 1200.
        size.width = whole->columns * SCREEN_WIDTH;
        size.height = whole->rows * SCREEN_HEIGHT;
    } else if (area && area->width >= SCREEN_WIDTH && area->height >= logicalHeight) {
        // As large as the area allows at the picture's shape: the sharp
        // scaler shows any size evenly, so whole multiples gain nothing.
        size.width = std::min(area->width, area->height * SCREEN_WIDTH / logicalHeight);
        // For 1920 x 1080 with 240 rows the width is min(1920, 1440) = 1440 and the height 1080.
        size.height = size.width * logicalHeight / SCREEN_WIDTH;
    } else {
        // A known area gets here only when it is smaller than scale 1.
        atScale(area ? 1 : UNKNOWN_AREA_SCALE);
    }
    return size;
}

}  // namespace tumbrill
