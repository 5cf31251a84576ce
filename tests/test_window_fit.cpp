// SPDX-License-Identifier: MIT
// The window's size at start: the scale asked for when it fits, else the
// largest that fits; without one, as large as the desktop allows; the
// remembered size within the desktop; never below scale 1.
#include <gtest/gtest.h>

#include "backends/sdl/window_fit.h"

namespace tumbrill {
namespace {

TEST(WindowFit, TheSizeFitsTheUsableDesktop) {
    struct Case {
        std::optional<int> scale;
        std::optional<int> width, height;
        bool squarePixels;
        std::optional<DesktopArea> area;
        int expectWidth, expectHeight;
        bool note;
        bool integerScaling = false;
    };
    const Case cases[] = {
        // No scale: as large as fits at the picture's shape (4:3 rows are
        // 240 high), not only whole multiples of it.
        {{}, {}, {}, false, DesktopArea{1920, 1053}, 1404, 1053, false},
        {{}, {}, {}, false, DesktopArea{1280, 690}, 920, 690, false},
        {{}, {}, {}, false, DesktopArea{800, 600}, 800, 600, false},
        {{}, {}, {}, true, DesktopArea{800, 600}, 800, 500, false},
        {{}, {}, {}, false, DesktopArea{3840, 2160}, 2880, 2160, false},
        {{}, {}, {}, false, DesktopArea{1280, 1500}, 1280, 960, false},
        {{}, {}, {}, false, DesktopArea{500, 400}, 500, 375, false},
        {{}, {}, {}, false, DesktopArea{300, 150}, 320, 240, false},
        {{}, {}, {}, false, std::nullopt, 960, 720, false},
        // Integer scaling: the exact whole factors that fit (5 x 6, 4 x 5).
        {{}, {}, {}, false, DesktopArea{1920, 1200}, 1600, 1200, false, true},
        {{}, {}, {}, false, DesktopArea{1920, 1053}, 1280, 1000, false, true},
        {{}, {}, {}, true, DesktopArea{1920, 1053}, 1600, 1000, false, true},
        {{}, {}, {}, false, DesktopArea{1280, 690}, 960, 600, false, true},
        {3, {}, {}, false, DesktopArea{1920, 1200}, 960, 720, false, true},
        // A scale asked for: taken when it fits, reduced with a note when not.
        {5, {}, {}, false, DesktopArea{1920, 1080}, 1280, 960, true},
        {2, {}, {}, false, DesktopArea{1920, 1080}, 640, 480, false},
        {4, {}, {}, false, DesktopArea{1280, 960}, 1280, 960, false},
        {3, {}, {}, false, DesktopArea{800, 600}, 640, 480, true},
        {16, {}, {}, false, std::nullopt, 5120, 3840, false},
        // The remembered size wins over fitting, and stays on the desktop.
        {{}, 1000, 700, false, DesktopArea{1920, 1080}, 1000, 700, false},
        {{}, 2500, 1500, false, DesktopArea{1920, 1080}, 1920, 1080, false},
        {{}, 1000, 700, false, std::nullopt, 1000, 700, false},
        // A scale outranks the remembered size.
        {2, 1000, 700, false, DesktopArea{1920, 1080}, 640, 480, false},
    };
    for (const Case& c : cases) {
        SdlOptions options;
        options.scale = c.scale;
        options.width = c.width;
        options.height = c.height;
        options.integerScaling = c.integerScaling;
        WindowSize size = fitWindow(options, c.area, c.squarePixels ? 200 : 240);
        std::string label = std::to_string(c.scale.value_or(0)) + " in " +
                            (c.area ? std::to_string(c.area->width) + "x" + std::to_string(c.area->height) : "?");
        EXPECT_EQ(size.width, c.expectWidth) << label;
        EXPECT_EQ(size.height, c.expectHeight) << label;
        EXPECT_EQ(!size.note.empty(), c.note) << label << ": " << size.note;
    }
}

TEST(WindowFit, TheNoteSaysWhatWasAskedAndWhatIsUsed) {
    SdlOptions options;
    options.scale = 5;
    EXPECT_EQ(fitWindow(options, DesktopArea{1920, 1080}, 240).note,
              "scale 5 (1600 x 1200) does not fit the desktop's 1920 x 1080; using scale 4");
}

}  // namespace
}  // namespace tumbrill
