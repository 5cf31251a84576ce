// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "frontend/icon.h"
#include "support/test_support.h"

namespace tumbrill {
namespace {

using Colour = std::array<uint8_t, 3>;

Colour at(const std::vector<uint8_t>& rgb, int size, int x, int y) {
    size_t i = static_cast<size_t>((y * size + x) * 3);
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

// A launcher may cut the maskable icon to any shape that holds the circle of
// four fifths of its size: the whole plain icon lies inside that circle, and
// round it is only the empty well.
TEST(Icon, TheMaskableIconHoldsThePlainOneWholeInsideTheSafeCircle) {
    test::Machine machine;
    drawIconScene(machine.game);
    for (int size : {512, 192}) {
        SCOPED_TRACE(size);
        const int inner = size * MASKABLE_INNER_SIXTEENTHS / 16;
        const int offset = (size - inner) / 2;
        const std::vector<uint8_t> plain = iconRgb(machine.platform.video, inner);
        const std::vector<uint8_t> maskable = maskableIconRgb(machine.platform.video, size);
        ASSERT_EQ(maskable.size(), static_cast<size_t>(size * size * 3));
        // The plain icon's corners lie within the safe circle.
        const double corner = (inner / 2.0) * std::sqrt(2.0);
        EXPECT_LE(corner, 0.4 * size);
        std::set<Colour> margin;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                bool inside = x >= offset && x < offset + inner && y >= offset && y < offset + inner;
                if (inside) {
                    ASSERT_EQ(at(maskable, size, x, y), at(plain, inner, x - offset, y - offset))
                        << "at " << x << "," << y;
                } else {
                    margin.insert(at(maskable, size, x, y));
                }
            }
        }
        // The plain icon's top right cell is empty.
        EXPECT_EQ(margin, std::set<Colour>{at(plain, inner, inner - 1, 0)});
    }
}

}  // namespace
}  // namespace tumbrill
