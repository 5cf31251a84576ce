// SPDX-License-Identifier: MIT
// How large the window opens: never larger than the part of the desktop
// that windows may use.
#pragma once

#include <optional>
#include <string>

#include "backends/sdl/sdl_platform.h"

namespace tumbrill {

struct WindowSize {
    int width = 0;
    int height = 0;
    std::string note;  // why the size asked for was not taken; empty when it was
};

struct DesktopArea {
    int width = 0;
    int height = 0;
};

// The window for `options` on a desktop whose usable area is `area` (none:
// unknown), for a picture `logicalHeight` rows high at scale 1 (240 at 4:3,
// 200 with square pixels). A scale that does not fit is reduced to the
// largest that does, with a note; without a scale the remembered size is
// taken, shrunk to the area, or else the largest window of the picture's
// shape that fits (with integer scaling, the picture's exact whole factors
// that fit); never smaller than scale 1.
WindowSize fitWindow(const SdlOptions& options, std::optional<DesktopArea> area, int logicalHeight);

}  // namespace tumbrill
