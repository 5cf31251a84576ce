// SPDX-License-Identifier: MIT
#include "backends/video/yuv_converter.h"

#include <algorithm>
#include <cstring>

namespace tumbrill {
namespace {

// A row of colour is made from the picture rows around its pair (the
// colour is at half the height, smoothed): a changed row changes the rows
// of colour this near it. A band is converted with a margin of rows more on
// each side, which its middle does not depend on. The converter test shows
// that the middle is what the whole picture's conversion gives.
constexpr int REACH = 4;
constexpr int MARGIN = 8;
// libswscale dithers each row by its place in a pattern of 8 rows of
// colour: a band converted on its own starts where the pattern does.
constexpr int DITHER_ROWS = 16;
// Bands are converted in heights of whole multiples of this, so that few
// sizes of converter are made.
constexpr int BAND_STEP = 32;

AVFrame* newFrame(AVPixelFormat format, int width, int height) {
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    frame->format = format;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
    return frame;
}

}  // namespace

std::unique_ptr<YuvConverter> YuvConverter::open(int width, int height) {
    std::unique_ptr<YuvConverter> converter(new YuvConverter);
    converter->width_ = width;
    converter->height_ = height;
    converter->rgb_.reset(newFrame(AV_PIX_FMT_RGB32, width, height));
    converter->band_.reset(newFrame(AV_PIX_FMT_YUV420P, width, height));
    if (!converter->rgb_ || !converter->band_ || !converter->scalerOf(height)) return nullptr;
    return converter;
}

std::span<uint8_t> YuvConverter::rgb() const {
    return {rgb_->data[0], static_cast<size_t>(rgb_->linesize[0]) * static_cast<size_t>(height_)};
}

SwsContext* YuvConverter::scalerOf(int rows) {
    Scaler& scaler = scalers_[rows];
    if (!scaler)
        scaler.reset(sws_getContext(width_, rows, AV_PIX_FMT_RGB32, width_, rows, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                    nullptr, nullptr, nullptr));
    return scaler.get();
}

std::vector<RowSpan> YuvConverter::bandsOf(const std::vector<RowSpan>& painted) const {
    std::vector<RowSpan> bands;
    for (const RowSpan& span : painted) {
        int first = std::max(span.first - REACH, 0) / 2 * 2;
        int last = std::min((span.last + REACH) / 2 * 2 + 1, height_ - 1);
        // Bands whose margins would meet are one.
        if (!bands.empty() && bands.back().last + 2 * MARGIN >= first) bands.back().last = last;
        else bands.push_back({first, last});
    }
    return bands;
}

int YuvConverter::convert(const std::vector<RowSpan>& painted, AVFrame& yuv) {
    for (const RowSpan& band : bandsOf(painted))
        if (int code = convertBand(band, yuv); code < 0) return code;
    return 0;
}

int YuvConverter::convertBand(const RowSpan& band, AVFrame& yuv) {
    int from = std::max(band.first - MARGIN, 0) / DITHER_ROWS * DITHER_ROWS;
    int end = std::min(band.last + 1 + MARGIN, height_);
    int rows = std::min((end - from + BAND_STEP - 1) / BAND_STEP * BAND_STEP, height_ - from);
    AVFrame& out = rows == height_ ? yuv : *band_;
    SwsContext* scaler = scalerOf(rows);
    if (!scaler) return AVERROR(ENOMEM);
    const uint8_t* source[] = {rgb_->data[0] + static_cast<ptrdiff_t>(from) * rgb_->linesize[0]};
    sws_scale(scaler, source, rgb_->linesize, 0, rows, out.data, out.linesize);
    if (&out == &yuv) return 0;
    // The band's middle into the frame: its rows, and its rows of colour.
    for (int plane = 0; plane < 3; ++plane) {
        int shift = plane == 0 ? 0 : 1;
        int width = plane == 0 ? width_ : (width_ + 1) / 2;
        for (int y = band.first >> shift; y <= band.last >> shift; ++y)
            std::memcpy(yuv.data[plane] + static_cast<ptrdiff_t>(y) * yuv.linesize[plane],
                        out.data[plane] + static_cast<ptrdiff_t>(y - (from >> shift)) * out.linesize[plane],
                        static_cast<size_t>(width));
    }
    return 0;
}

}  // namespace tumbrill
