// The machine as a desktop window with a sound card. Only this folder
// includes SDL.
#pragma once

#include <memory>
#include <stdexcept>

#include "platform/platform.h"

namespace tumbrill {

struct SdlOptions {
    int scale = 3;              // window size as a multiple of 320 x 240
    bool fullscreen = false;
    bool squarePixels = false;  // 320 x 200 at 1:1 instead of 4:3
    bool mute = false;
};

// No display could be opened.
struct PlatformUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::unique_ptr<Platform> makeSdlPlatform(const SdlOptions& options);

}  // namespace tumbrill
