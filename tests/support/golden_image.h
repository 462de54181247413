// Compares an offscreen surface with its golden image: a PNG under
// tests/data, pixel for pixel in their low 24 bits (the first ten that
// differ are named). With LUMBRA_UPDATE_GOLDEN set the surface is written
// there instead and the test skips; look at the image before committing it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gfx/surface.h"

namespace test_support {

inline void ExpectMatchesGolden(const gfx::Surface& surface, const std::string& relative, int width, int height) {
    const std::string golden = std::string(LUMBRA_SOURCE_DIR) + "/tests/data/" + relative;
    if (std::getenv("LUMBRA_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(gfx::WritePng(surface, golden));
        GTEST_SKIP() << "wrote " << golden;
    }
    auto expected = gfx::ReadPng(golden);
    ASSERT_NE(expected, nullptr) << "missing " << golden;
    ASSERT_EQ(expected->width(), width);
    ASSERT_EQ(expected->height(), height);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t got = surface.pixel(x, y) & 0xffffff;
            if ((expected->pixel(x, y) & 0xffffff) != got && ++differing <= 10)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << ", golden "
                              << expected->pixel(x, y);
        }
    EXPECT_EQ(differing, 0);
}

}  // namespace test_support
