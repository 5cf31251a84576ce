// SPDX-License-Identifier: MIT
// The enlarged picture turned into the encoders' YUV 4:2:0 by libswscale.
// A frame is converted again only in bands around the rows that were
// painted since the frame before; the rest of it stands as it was. A band is
// converted with a margin of rows on its own and only its middle is kept,
// which is what converting the whole picture gives there.
#pragma once

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "platform/sharp_scaler.h"

namespace tumbrill {

struct FreeFrame {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FramePtr = std::unique_ptr<AVFrame, FreeFrame>;

class YuvConverter {
public:
    // Null where libswscale cannot convert at this size, or memory is short.
    static std::unique_ptr<YuvConverter> open(int width, int height);

    // The picture to paint: 32-bit pixels, `pitch()` bytes a row.
    std::span<uint8_t> rgb() const;
    int pitch() const { return rgb_->linesize[0]; }

    // Converts the rows around `painted` (rows of the picture, first and
    // last inclusive) into `yuv`, which holds the conversion of the picture
    // as it stood before they were painted. An FFmpeg error code, or 0.
    int convert(const std::vector<RowSpan>& painted, AVFrame& yuv);

    // The bands of rows that `painted` reaches, in order: each starts on
    // an even row and ends on an odd one, as rows of colour go in pairs.
    std::vector<RowSpan> bandsOf(const std::vector<RowSpan>& painted) const;

private:
    struct FreeScaler {
        void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
    };
    using Scaler = std::unique_ptr<SwsContext, FreeScaler>;
    YuvConverter() = default;
    // The converter of `rows` rows, made when first needed.
    SwsContext* scalerOf(int rows);
    int convertBand(const RowSpan& band, AVFrame& yuv);

    int width_ = 0, height_ = 0;
    FramePtr rgb_;
    FramePtr band_;  // a band converted with its margin
    std::map<int, Scaler> scalers_;
};

}  // namespace tumbrill
