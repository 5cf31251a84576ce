// SPDX-License-Identifier: MIT
// Opens the video module for the program.
#include "backends/video/video_module.h"
#include "modules/module_file.h"

namespace tumbrill {

const VideoModule& videoModule() {
    return moduleOpenedOnce<VideoModule, VideoModuleMissing>("tumbrill-video.so", "tumbrill_video_module",
                                                             "the video module");
}

}  // namespace tumbrill
