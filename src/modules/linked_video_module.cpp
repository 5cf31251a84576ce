// SPDX-License-Identifier: MIT
// The video module linked into the program instead of opened: for the tests.
#include "backends/video/video_module.h"

namespace tumbrill {

const VideoModule& videoModule() { return *tumbrill_video_module(); }

}  // namespace tumbrill
