// SPDX-License-Identifier: MIT
// A video of a headless run: its pictures, 60 a second of virtual time,
// and the speaker's sound as the voice plays it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/machine.h"

namespace tumbrill {

class VideoEncoder {
public:
    static constexpr int FRAMES_PER_SECOND = 60;

    virtual ~VideoEncoder() = default;
    // The next frame: the picture as it stands at the frame's moment.
    virtual void picture(const VideoMemory& video) = 0;
    // The next samples of the voice, 48 kHz mono; a format without sound
    // leaves them out.
    virtual void sound(std::span<const int16_t> samples) = 0;
    // Writes what the encoders still hold and closes the file. Failures,
    // here and at every write, go to the run's output report.
    virtual void finish() = 0;
};

}  // namespace tumbrill
