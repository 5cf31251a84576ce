// SPDX-License-Identifier: MIT
#include "backends/video/video_module.h"

#include "backends/video/ffmpeg_video.h"
#include "modules/build_identity.h"
#include "modules/module_check.h"

namespace tumbrill {
namespace {

const VideoModule MODULE = {openFfmpegVideo};

}  // namespace
}  // namespace tumbrill

extern "C" const tumbrill::VideoModule* tumbrill_video_module() { return &tumbrill::MODULE; }

// The build this module belongs to, found by the program in the file before
// it opens it.
extern "C" __attribute__((used)) const char tumbrill_video_module_identity[] =
    TUMBRILL_MODULE_IDENTITY_MARK TUMBRILL_BUILD_IDENTITY;
