// SPDX-License-Identifier: MIT
// The video module's writer, on FFmpeg's libraries.
#pragma once

#include <memory>
#include <string>

#include "backends/video/video_module.h"

namespace tumbrill {

std::unique_ptr<VideoEncoder> openFfmpegVideo(const std::string& path, VideoFormat format, int scale, bool crt,
                                              OutputReport& report);

}  // namespace tumbrill
