// The test card drawn through a 32-bit port and compared pixel for pixel
// with the golden image tests/data/graphics/test_card.png. After a change
// that is meant to alter the card, regenerate the image with
//   LUMBRA_UPDATE_GOLDEN=1 build/test/tests/graphics/graphics_test_card_test
// and look at it before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gfx/surface.h"
#include "port_test_support.h"
#include "support/test_card.h"

namespace {

using porttest::GraphicsTest;
using porttest::TestPort;

const std::string kGolden = std::string(LUMBRA_SOURCE_DIR) + "/tests/data/graphics/test_card.png";

TEST_F(GraphicsTest, TheTestCardMatchesItsGoldenImage) {
    TestPort t(test_card::kWidth, test_card::kHeight, 32);
    test_card::DrawTestCard();
    if (std::getenv("LUMBRA_UPDATE_GOLDEN") != nullptr) {
        ASSERT_TRUE(gfx::WritePng(t.surface(), kGolden));
        GTEST_SKIP() << "wrote " << kGolden;
    }
    auto golden = gfx::ReadPng(kGolden);
    ASSERT_NE(golden, nullptr) << "missing " << kGolden;
    ASSERT_EQ(golden->width(), test_card::kWidth);
    ASSERT_EQ(golden->height(), test_card::kHeight);
    int differing = 0;
    for (int y = 0; y < test_card::kHeight; ++y)
        for (int x = 0; x < test_card::kWidth; ++x)
            if (golden->pixel(x, y) != t.at(x, y) && ++differing <= 10)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << t.at(x, y) << ", golden "
                              << golden->pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The same card on a one-bit port: every colour becomes black or white, the
// layout stays.
TEST_F(GraphicsTest, TheTestCardDrawsOnAOneBitPort) {
    TestPort mono(test_card::kWidth, test_card::kHeight, 1);
    test_card::DrawTestCard();
    EXPECT_TRUE(mono.black(4 + 3, 4 + 3));   // the first frame verb's corner
    EXPECT_TRUE(mono.white(320, 470));
    EXPECT_GT(mono.blackCount(), 20000);
    EXPECT_EQ(ClipStackDepth(), 0);
}

}  // namespace
