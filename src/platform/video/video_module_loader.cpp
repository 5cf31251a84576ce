// SPDX-License-Identifier: MIT
// Opens the video module for the program.
#include "platform/module_file.h"
#include "platform/video/video_module.h"

namespace tumbrill {

const VideoModule& videoModule() {
    return moduleOpenedOnce<VideoModule, VideoModuleMissing>("tumbrill-video.so", "tumbrill_video_module",
                                                             "the video module");
}

}  // namespace tumbrill
