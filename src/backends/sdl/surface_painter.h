// SPDX-License-Identifier: MIT
// The picture straight into the window's own pixels, scaled in software
// (sharp_scaler.h), sending the window only the rows that changed. Where
// drawing happens on the CPU anyway this costs a small part of what a
// renderer would.
#pragma once

#include <SDL.h>

#include <array>
#include <optional>
#include <vector>

#include "backends/sdl/colour_table.h"
#include "backends/sdl/painter.h"
#include "platform/crt_look.h"
#include "platform/sharp_scaler.h"

namespace tumbrill {

class SurfacePainter final : public Painter {
public:
    // `crt`: the CRT look over the picture (crt_look.h).
    SurfacePainter(SDL_Window* window, int logicalHeight, bool wholeMultiples, bool crt)
        : window_(window), logicalHeight_(logicalHeight), wholeMultiples_(wholeMultiples), crt_(crt) {}

    void paint(const VideoMemory& video, bool whole) override;
    void useScaling(bool wholeMultiples, bool crt) override;

private:
    SDL_Window* window_;
    int logicalHeight_;
    bool wholeMultiples_;
    bool crt_;
    std::optional<SharpScaler> scaler_;
    std::optional<CrtLook> look_;
    int width_ = 0;
    int height_ = 0;
    int stripHeight_ = 0;  // the status line's rows at the window's foot
    ColourTable colours_;
    std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> shown_{};
    std::vector<SDL_Rect> rects_;  // kept, so that painting allocates nothing
};

}  // namespace tumbrill
