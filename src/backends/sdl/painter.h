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
    // The picture from the next paint on at whole multiples of its size or
    // not, and with the CRT look or not (the window is painted whole then).
    virtual void useScaling(bool wholeMultiples, bool crt) = 0;
    // The status line ("" for none), shown from the next whole paint on.
    void showLine(std::string line) { line_ = std::move(line); }

protected:
    std::string line_;
};

}  // namespace tumbrill
