// SPDX-License-Identifier: MIT
// The video's conversion to YUV where rows changed, against converting the
// whole picture: the same bytes in every plane, on random pictures and
// random changed rows.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "backends/video/yuv_converter.h"
#include "support/random.h"

namespace tumbrill {
namespace {

FramePtr yuvFrame(int width, int height) {
    FramePtr frame(av_frame_alloc());
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
    return frame;
}

// Random colours in rows first..last of the converter's picture; runs of a
// colour, as the game's pictures have, and single pixels between.
void paintRows(YuvConverter& converter, int width, const RowSpan& span, test::Random& random) {
    for (int y = span.first; y <= span.last; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(converter.rgb().data() + static_cast<size_t>(y) * converter.pitch());
        uint32_t colour = 0;
        for (int x = 0; x < width; ++x) {
            if (random.chance(0.1)) colour = 0xFF000000u | static_cast<uint32_t>(random.next() & 0xFFFFFF);
            row[x] = colour;
        }
    }
}

// Where the two frames differ, if they do: plane, row and column.
std::string difference(const AVFrame& a, const AVFrame& b, int width, int height) {
    for (int plane = 0; plane < 3; ++plane) {
        int rows = plane == 0 ? height : height / 2, columns = plane == 0 ? width : width / 2;
        for (int y = 0; y < rows; ++y) {
            const uint8_t* p = a.data[plane] + static_cast<ptrdiff_t>(y) * a.linesize[plane];
            const uint8_t* q = b.data[plane] + static_cast<ptrdiff_t>(y) * b.linesize[plane];
            for (int x = 0; x < columns; ++x)
                if (p[x] != q[x])
                    return "plane " + std::to_string(plane) + " row " + std::to_string(y) + " column " +
                           std::to_string(x) + ": " + std::to_string(p[x]) + " against " + std::to_string(q[x]);
        }
    }
    return "";
}

void copyFrame(AVFrame& to, const AVFrame& from) { ASSERT_EQ(av_frame_copy(&to, &from), 0); }

TEST(YuvConverter, ChangedRowsConvertAsTheWholePictureDoes) {
    const struct { int width, height; } sizes[] = {{960, 720}, {320, 240}, {1600, 1200}};
    for (auto [width, height] : sizes) {
        auto converter = YuvConverter::open(width, height);
        ASSERT_TRUE(converter);
        FramePtr partial = yuvFrame(width, height), whole = yuvFrame(width, height);
        for (uint64_t seed = 1; seed <= 40; ++seed) {
            test::Random random(seed);
            paintRows(*converter, width, {0, height - 1}, random);
            ASSERT_EQ(converter->convert({{0, height - 1}}, *whole), 0);
            copyFrame(*partial, *whole);
            // A few spans of changed rows, in order, as the sharp scaler paints them.
            std::vector<RowSpan> painted;
            std::ostringstream spans;
            for (int y = random.below(height / 4); y < height; y += 2 + random.below(height / 3)) {
                int last = std::min(y + random.below(height / 8), height - 1);
                painted.push_back({y, last});
                spans << " " << y << ".." << last;
                paintRows(*converter, width, painted.back(), random);
                y = last;
            }
            ASSERT_EQ(converter->convert(painted, *partial), 0);
            ASSERT_EQ(converter->convert({{0, height - 1}}, *whole), 0);
            std::string where = difference(*partial, *whole, width, height);
            ASSERT_EQ(where, "") << width << " x " << height << ", seed " << seed << ", rows" << spans.str();
        }
    }
}

}  // namespace
}  // namespace tumbrill
