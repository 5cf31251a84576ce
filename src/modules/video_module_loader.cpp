// SPDX-License-Identifier: MIT
// Opens the video module for the program.
#include "backends/video/video_module.h"
#include "modules/module_file.h"
#include "platform/translate.h"

namespace tumbrill {

const VideoModule& videoModule() {
    // The video module comes in a package of its own, so that the game
    // does not need FFmpeg's libraries to play.
    return moduleOpenedOnce<VideoModule, VideoModuleMissing>(
        "tumbrill-video.so", "tumbrill_video_module", N_("the video module"),
        N_("--video needs the tumbrill-video package (apt-get install tumbrill-video)"));
}

}  // namespace tumbrill
