// SPDX-License-Identifier: MIT
// Sharp, even scaling of the picture in software.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "platform/png_image.h"
#include "platform/sharp_scaler.h"

namespace tumbrill {
namespace {

TEST(SharpScaler, FitsTheAreaCentredAndFindsTheWholeFactor) {
    struct {
        int width, height, logicalHeight;
        PictureArea area;
        int factor;
    } cases[] = {
        {960, 720, 240, {0, 0, 960, 720}, 3},        // the default window
        {1920, 1080, 240, {240, 0, 1440, 1080}, 4},  // full HD: bars left and right
        {960, 720, 200, {0, 60, 960, 600}, 3},       // square pixels: bars above and below
        {1000, 900, 240, {0, 75, 1000, 750}, 3},    {400, 300, 240, {0, 0, 400, 300}, 1},
        {200, 150, 240, {0, 0, 200, 150}, 1},  // smaller than the picture
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        PictureArea area = fitPicture(c.width, c.height, c.logicalHeight);
        EXPECT_EQ(area.x, c.area.x);
        EXPECT_EQ(area.y, c.area.y);
        EXPECT_EQ(area.width, c.area.width);
        EXPECT_EQ(area.height, c.area.height);
        EXPECT_EQ(sharpFactor(area), c.factor);
    }
}

// Integer scaling: 320 x 200 at the largest whole factors for columns and
// rows that fit with the pixel shape nearest the monitor's (rows / columns
// nearest 1.2 at 4:3, 1 with square pixels), centred with black all round;
// an output too small for 1 x 1 gets the plain fit.
TEST(SharpScaler, WholeMultiplesFitLetterboxed) {
    struct {
        int width, height, logicalHeight;
        PictureArea area;
    } cases[] = {
        {1600, 1200, 240, {0, 0, 1600, 1200}},     // 5 x 6: pixels of exactly 1.2
        {1920, 1200, 240, {160, 0, 1600, 1200}},   // 5 x 6
        {1920, 1080, 240, {320, 40, 1280, 1000}},  // 5 rows fit, not 6: 4 x 5 (1.25)
        {1280, 960, 240, {160, 80, 960, 800}},     // 3 x 4 (1.33; 4 x 4 would be 1)
        {1280, 720, 240, {160, 60, 960, 600}},     // 3 x 3 (1; 2 x 3 would be 1.5)
        {3840, 2160, 240, {640, 80, 2560, 2000}},  // 8 x 10
        {2560, 1440, 240, {320, 20, 1920, 1400}},  // 6 x 7
        {1920, 1080, 200, {160, 40, 1600, 1000}},  // square pixels, 5.4 times: 5
        {1366, 768, 240, {203, 84, 960, 600}},    {960, 720, 240, {0, 60, 960, 600}},
        {800, 600, 240, {80, 100, 640, 400}},  // 3 rows need 3 columns: 2 x 2
        {640, 399, 240, {160, 99, 320, 200}},  // one row: one column (two would be 0.5)
        {300, 200, 240, {17, 0, 266, 200}},    // not even 1 x 1: the plain fit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " / " << c.logicalHeight);
        PictureArea area = fitPicture(c.width, c.height, c.logicalHeight, true);
        EXPECT_EQ(area.x, c.area.x);
        EXPECT_EQ(area.y, c.area.y);
        EXPECT_EQ(area.width, c.area.width);
        EXPECT_EQ(area.height, c.area.height);
    }
}

// The 4:3 copy of a screenshot: every picture column is exactly 5 output
// columns, and every picture row shows, in order and unblended, in at least
// 4 of the 6 output rows it is given (the whole enlargement is 5 rows; the
// smooth last step blends only where two picture rows meet).
TEST(SharpScaler, TheFourByThreeCopyKeepsEveryPixelSharp) {
    VideoMemory video;
    for (int i = 0; i < PALETTE_SIZE; ++i)
        video.palette[i] = {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 64 * 16), 0};
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            video.pixels[y * SCREEN_WIDTH + x] = static_cast<uint8_t>(x * 7 + y * 13);
    std::vector<uint8_t> rgb = sharpCopy(video);
    ASSERT_EQ(rgb.size(), size_t{SHARP_COPY_WIDTH} * SHARP_COPY_HEIGHT * 3);
    auto colourOf = [&](uint8_t index) {
        return std::array<uint8_t, 3>{expandColour(video.palette[index].red), expandColour(video.palette[index].green),
                                      expandColour(video.palette[index].blue)};
    };
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * SHARP_COPY_WIDTH + x) * 3];
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        int exact = 0;
        for (int row = y * 6; row < y * 6 + 6; ++row) {
            bool whole = true;
            for (int x = 0; x < SHARP_COPY_WIDTH; ++x)
                whole = whole && at(x, row) == colourOf(video.pixels[y * SCREEN_WIDTH + x / 5]);
            exact += whole;
        }
        EXPECT_GE(exact, 4) << "picture row " << y;
    }
}

// Every picture row (or column) gets the same share of the output, within a
// few per cent, and blends only with its neighbour; a plain nearest-neighbour
// stretch of 200 rows to 720 would give some rows 3 output rows and others 4.
TEST(SharpScaler, EveryRowAndColumnGetsTheSameShare) {
    struct {
        int outputSize, pictureSize, factor;
    } cases[] = {{720, 200, 3}, {1080, 200, 4}, {1440, 320, 4}, {768, 200, 3}, {240, 200, 1}, {1000, 320, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictureSize << " to " << c.outputSize);
        std::vector<ScaleTap> taps = scaleTaps(c.outputSize, c.pictureSize, c.factor);
        ASSERT_EQ(taps.size(), static_cast<size_t>(c.outputSize));
        std::vector<double> share(static_cast<size_t>(c.pictureSize));
        for (const ScaleTap& tap : taps) {
            ASSERT_LT(tap.second, c.pictureSize);
            ASSERT_TRUE(tap.second == tap.first || tap.second == tap.first + 1);
            ASSERT_LT(tap.weight, 256);
            share[tap.first] += (256 - tap.weight) / 256.0;
            share[tap.second] += tap.weight / 256.0;
        }
        double expected = static_cast<double>(c.outputSize) / c.pictureSize;
        for (size_t i = 0; i < share.size(); ++i) EXPECT_NEAR(share[i], expected, expected * 0.06) << "row " << i;
    }
}

// Integer scaling is exact in both directions, in the window (1600 x 1200)
// and on a full HD screen: every picture row is the same number of output
// rows and every column the same number of columns, each a copy of its
// picture pixels, so that an edge between two pixels shows their two
// colours and no blend of them.
TEST(SharpScaler, IntegerScalingIsExactInBothDirections) {
    std::mt19937 random(37);
    std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels;
    for (uint8_t& p : pixels) p = static_cast<uint8_t>(random());
    std::array<uint32_t, PALETTE_SIZE> colours;
    for (int i = 0; i < PALETTE_SIZE; ++i) colours[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010307);
    std::array<bool, SCREEN_HEIGHT> every;
    every.fill(true);
    struct {
        int width, height, columns, rows;
    } cases[] = {{1600, 1200, 5, 6}, {1920, 1080, 4, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SharpScaler scaler(c.width, c.height, 240, true);
        const PictureArea& area = scaler.area();
        ASSERT_EQ(area.width, SCREEN_WIDTH * c.columns);
        ASSERT_EQ(area.height, SCREEN_HEIGHT * c.rows);
        std::vector<uint32_t> out(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
        scaler.paint(pixels, colours, every, {reinterpret_cast<uint8_t*>(out.data()), out.size() * sizeof(uint32_t)},
                     area.width * static_cast<int>(sizeof(uint32_t)));
        int wrong = 0;
        for (int y = 0; y < area.height && wrong < 5; ++y) {
            for (int x = 0; x < area.width && wrong < 5; ++x) {
                uint32_t expected = colours[pixels[(y / c.rows) * SCREEN_WIDTH + x / c.columns]];
                uint32_t got = out[static_cast<size_t>(y) * static_cast<size_t>(area.width) + static_cast<size_t>(x)];
                if (got != expected) {
                    ADD_FAILURE() << "output " << x << "," << y << " is " << std::hex << got << ", not " << expected
                                  << " of picture pixel " << std::dec << x / c.columns << "," << y / c.rows;
                    ++wrong;
                }
            }
        }
    }
}

TEST(SharpScaler, AWholeFactorIsAPlainEnlargement) {
    for (int factor : {1, 2, 3, 5}) {
        std::vector<ScaleTap> taps = scaleTaps(SCREEN_HEIGHT * factor, SCREEN_HEIGHT, factor);
        for (int i = 0; i < SCREEN_HEIGHT * factor; ++i) {
            EXPECT_EQ(taps[i].first, i / factor);
            EXPECT_EQ(taps[i].weight, 0);
        }
    }
}

struct Picture {
    std::array<uint8_t, SCREEN_WIDTH * SCREEN_HEIGHT> pixels{};
    std::array<uint32_t, PALETTE_SIZE> colours{};
    Picture() {
        for (int i = 0; i < PALETTE_SIZE; ++i) colours[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010101);
        for (int y = 0; y < SCREEN_HEIGHT; ++y)
            for (int x = 0; x < SCREEN_WIDTH; ++x)
                pixels[y * SCREEN_WIDTH + x] = static_cast<uint8_t>((x + y) % 2 ? 255 : 0);
    }
};

std::array<bool, SCREEN_HEIGHT> rows(bool value) {
    std::array<bool, SCREEN_HEIGHT> r;
    r.fill(value);
    return r;
}

// The bytes of an output of 32-bit pixels.
std::span<uint8_t> bytesOf(std::vector<uint32_t>& out) {
    return {reinterpret_cast<uint8_t*>(out.data()), out.size() * sizeof(uint32_t)};
}

TEST(SharpScaler, PaintsAWholeMultipleWithoutBlur) {
    Picture picture;
    SharpScaler scaler(960, 600, SCREEN_HEIGHT);
    std::vector<uint32_t> out(960 * 600, 0x12345678);
    std::vector<RowSpan> spans = scaler.paint(picture.pixels, picture.colours, rows(true), bytesOf(out), 960 * 4);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].first, 0);
    EXPECT_EQ(spans[0].last, 599);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 960; ++x)
            ASSERT_EQ(out[static_cast<size_t>(y * 960 + x)],
                      picture.colours[picture.pixels[y / 3 * SCREEN_WIDTH + x / 3]])
                << x << ", " << y;
}

TEST(SharpScaler, RepaintsOnlyTheOutputRowsOfChangedPictureRows) {
    Picture picture;
    SharpScaler scaler(960, 720, 240);
    std::vector<uint32_t> out(960 * 720, 0);
    scaler.paint(picture.pixels, picture.colours, rows(true), bytesOf(out), 960 * 4);

    std::fill(out.begin(), out.end(), 0x12345678u);
    std::array<bool, SCREEN_HEIGHT> changed = rows(false);
    changed[100] = true;
    std::vector<RowSpan> spans = scaler.paint(picture.pixels, picture.colours, changed, bytesOf(out), 960 * 4);
    ASSERT_EQ(spans.size(), 1u);
    // Row 100 covers output rows 360 to 363.6; blends with its neighbours
    // reach a row further.
    EXPECT_LE(spans[0].first, 360);
    EXPECT_GE(spans[0].first, 358);
    EXPECT_GE(spans[0].last, 363);
    EXPECT_LE(spans[0].last, 365);
    for (int y = 0; y < 720; ++y) {
        bool painted = y >= spans[0].first && y <= spans[0].last;
        ASSERT_EQ(out[static_cast<size_t>(y * 960)] != 0x12345678u, painted) << "row " << y;
    }
}

// Repainting only the changed rows leaves the output exactly as a painting
// of the whole picture would: random pictures, random colours and random
// changed rows, at the sizes the window takes (4K fullscreen among them),
// each round compared pixel for pixel with a whole painting.
TEST(SharpScaler, ChangedRowsPaintTheSameAsTheWholePicture) {
    struct {
        int width, height, logicalHeight;
    } sizes[] = {{960, 720, 240},  {1920, 1080, 240}, {3840, 2160, 240}, {1280, 1024, 240},
                 {1000, 900, 200}, {333, 250, 240},   {2560, 1440, 200}};
    for (const auto& size : sizes) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            std::mt19937 random(seed);
            Picture picture;
            for (uint32_t& c : picture.colours) c = 0xFF000000u | (random() & 0xFFFFFFu);
            for (uint8_t& p : picture.pixels) p = static_cast<uint8_t>(random());
            SharpScaler dirty(size.width, size.height, size.logicalHeight);
            SharpScaler whole(size.width, size.height, size.logicalHeight);
            const PictureArea area = dirty.area();
            const int pitch = area.width * 4;
            std::vector<uint32_t> shown(static_cast<size_t>(area.width * area.height), 0);
            std::vector<uint32_t> expected(shown.size(), 0);
            dirty.paint(picture.pixels, picture.colours, rows(true), bytesOf(shown), pitch);
            for (int round = 0; round < 6; ++round) {
                std::array<bool, SCREEN_HEIGHT> changed = rows(false);
                int count = static_cast<int>(random() % 40) + 1;
                for (int i = 0; i < count; ++i) {
                    int y = static_cast<int>(random() % SCREEN_HEIGHT);
                    changed[y] = true;
                    int first = static_cast<int>(random() % SCREEN_WIDTH);
                    int last = first + static_cast<int>(random() % (SCREEN_WIDTH - first));
                    for (int x = first; x <= last; ++x)
                        picture.pixels[y * SCREEN_WIDTH + x] = static_cast<uint8_t>(random());
                }
                dirty.paint(picture.pixels, picture.colours, changed, bytesOf(shown), pitch);
                whole.paint(picture.pixels, picture.colours, rows(true), bytesOf(expected), pitch);
                for (size_t i = 0; i < shown.size(); ++i)
                    ASSERT_EQ(shown[i], expected[i])
                        << size.width << " x " << size.height << " (logical height " << size.logicalHeight << "), seed "
                        << seed << ", round " << round << ": output pixel " << i % area.width << ", " << i / area.width;
            }
        }
    }
}

}  // namespace
}  // namespace tumbrill
