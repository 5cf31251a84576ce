// SPDX-License-Identifier: MIT
// How the picture gets into the window.
#pragma once

#include <string>
#include <utility>

#include "platform/machine.h"

namespace tumbrill {

class Painter {
public:
    virtual ~Painter() = default;
    // Shows the picture, and under it the status line when there is one
    // (status_line.h); `whole`: the window lost what it showed.
    virtual void paint(const VideoMemory& video, bool whole) = 0;
    // The renderer lost its textures.
    virtual void reset() {}
    // The status line ("" for none), shown from the next whole paint on.
    void showLine(std::string line) { line_ = std::move(line); }

protected:
    std::string line_;
};

}  // namespace tumbrill
