// SPDX-License-Identifier: MIT
#include "platform/video/video_module.h"

#include "platform/build_identity.h"
#include "platform/module_check.h"
#include "platform/video/ffmpeg_video.h"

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
