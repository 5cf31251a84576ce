// SPDX-License-Identifier: MIT
// How the picture gets into the window.
#pragma once

#include "platform/machine.h"

namespace tumbrill {

class Painter {
public:
    virtual ~Painter() = default;
    // Shows the picture; `whole`: the window lost what it showed.
    virtual void paint(const VideoMemory& video, bool whole) = 0;
    // The renderer lost its textures.
    virtual void reset() {}
};

}  // namespace tumbrill
