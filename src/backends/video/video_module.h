// SPDX-License-Identifier: MIT
// The video writer as a module of its own (tumbrill-video.so), opened only
// by a run with --video: FFmpeg's libraries and the hundred behind them
// then cost every other run nothing.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "files/output_report.h"
#include "platform/video_encoder.h"

namespace tumbrill {

// The file names --video takes, by what they end in.
enum class VideoFormat { Mp4, Webm, Gif };
inline bool videoFormatOf(const std::string& path, VideoFormat& format) {
    const std::pair<const char*, VideoFormat> endings[] = {
        {".mp4", VideoFormat::Mp4}, {".webm", VideoFormat::Webm}, {".gif", VideoFormat::Gif}};
    for (auto [ending, f] : endings) {
        std::string e = ending;
        if (path.size() > e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0) {
            format = f;
            return true;
        }
    }
    return false;
}

struct VideoModule {
    // Creates `path` for a video of the picture `scale` times 320 x 240,
    // with the CRT look (`crt`, not in a GIF's own colours). Throws
    // OutputError naming the file when it cannot; later failures go to
    // `report`.
    std::unique_ptr<VideoEncoder> (*open)(const std::string& path, VideoFormat format, int scale, bool crt,
                                          OutputReport& report);
};

// The module could not be found or opened; says which file and why.
struct VideoModuleMissing : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The module, opened at the first call, from beside the program or where
// it is installed; the tests link it in. Throws VideoModuleMissing.
const VideoModule& videoModule();

}  // namespace tumbrill

// The module's one entry, looked up by this name.
extern "C" const tumbrill::VideoModule* tumbrill_video_module();
