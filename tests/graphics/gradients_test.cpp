// Fill effects: band counts and colours of the linear and radial fills.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/gradients.h"
#include "port_test_support.h"

namespace {

using porttest::GraphicsTest;
using porttest::TestPort;

// Runs of equal pixels down a column: {colour, length}.
std::vector<std::pair<uint32_t, int>> Runs(const TestPort& t, bool down, int at) {
    std::vector<std::pair<uint32_t, int>> runs;
    const int n = down ? t.surface().height() : t.surface().width();
    for (int i = 0; i < n; ++i) {
        const uint32_t p = down ? t.at(at, i) : t.at(i, at);
        if (runs.empty() || runs.back().first != p)
            runs.push_back({p, 1});
        else
            ++runs.back().second;
    }
    return runs;
}

uint32_t Pixel32(int entry) {
    return uint32_t(ColorTable256[entry][0]) | uint32_t(ColorTable256[entry][1]) << 8 |
           uint32_t(ColorTable256[entry][2]) << 16;
}

class GradientsTest : public GraphicsTest {
protected:
    void TearDown() override {
        SelectGradientFill(0);
        GraphicsTest::TearDown();
    }
};

TEST_F(GradientsTest, TheGreyRampOver90PixelsGivesNineBandsOf10) {
    TestPort t(20, 90, 32);
    SelectGradientFill(1);
    ASSERT_TRUE(IsGradientFillSet());
    FillWithEffect(PortRect{0, 0, 90, 20}, nullptr, PaletteColor(245), PaletteColor(254), StandardPattern(BlackPattern));
    const auto runs = Runs(t, true, 5);
    ASSERT_EQ(runs.size(), 9u);
    // Each band shows the second colour, both walking one entry towards the
    // other; once they have met they keep stepping round each other.
    const int shown[9] = {254, 253, 252, 251, 250, 249, 250, 249, 250};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(runs[i].second, 10) << i;
        EXPECT_EQ(runs[i].first, Pixel32(shown[i])) << i;
    }
}

// On a one-bit port the bands show by luminance: the five darkest greys
// black, then 249 (0x80) white, and the two keep stepping round each other.
TEST_F(GradientsTest, TheGreyRampOnAOneBitPort) {
    TestPort t(8, 90, 1);
    SelectGradientFill(1);
    FillWithEffect(PortRect{0, 0, 90, 8}, nullptr, PaletteColor(245), PaletteColor(254), StandardPattern(BlackPattern));
    for (int y = 0; y < 90; ++y) {
        const bool white = (y >= 50 && y < 60) || (y >= 70 && y < 80);
        EXPECT_EQ(t.white(3, y), white) << y;
    }
}

TEST_F(GradientsTest, EqualColoursGiveOneBand) {
    TestPort t(20, 40, 32);
    SelectGradientFill(1);
    FillWithEffect(PortRect{0, 0, 40, 20}, nullptr, PaletteColor(35), PaletteColor(35), StandardPattern(BlackPattern));
    const auto runs = Runs(t, true, 5);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, Pixel32(35));
}

TEST_F(GradientsTest, VerticalStripesAndSwappedColours) {
    TestPort t(60, 8, 32);
    SelectGradientFill(4);   // vertical, swapped
    FillWithEffect(PortRect{0, 0, 8, 60}, nullptr, PaletteColor(249), PaletteColor(245), StandardPattern(BlackPattern));
    const auto runs = Runs(t, false, 3);
    // Swapped: a = 245 and b = 249 show 249, 248, then 247 twice once they meet.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].second, 15);
    EXPECT_EQ(runs[0].first, Pixel32(249));
    EXPECT_EQ(runs[1].first, Pixel32(248));
    EXPECT_EQ(runs[2].first, Pixel32(247));
    EXPECT_EQ(runs[2].second, 30);
    for (int y = 0; y < 8; ++y) EXPECT_EQ(t.at(0, y), t.at(0, 0));
}

TEST_F(GradientsTest, OnAOneBitDrawingModeNothingIsSelected) {
    TestPort t(16, 16, 32);
    SetDrawingColorMode(kColorModeMono);
    SelectGradientFill(3);
    EXPECT_FALSE(IsGradientFillSet());
    EXPECT_EQ(FillEffectNumber, 0);
    // Without an effect, the pattern in back a and fore b.
    FillWithEffect(PortRect{0, 0, 16, 16}, nullptr, kPaletteWhite, kPaletteBlack, StandardPattern(GrayPattern));
    EXPECT_EQ(t.blackCount(), 128);
    SetDrawingColorMode(kColorMode256);
    SelectGradientFill(7);
    EXPECT_FALSE(IsGradientFillSet());
    SelectGradientFill(5);
    EXPECT_TRUE(IsGradientFillSet());
    EXPECT_EQ(FillEffectNumber, 5);
}

TEST_F(GradientsTest, RadialRingsFromTheOutsideIn) {
    TestPort t(41, 41, 32);
    SelectGradientFill(5);
    FillWithEffect(PortRect{0, 0, 41, 41}, nullptr, PaletteColor(245), PaletteColor(249), StandardPattern(BlackPattern));
    // The corners keep the outermost ring's colour, the centre the last.
    EXPECT_EQ(t.at(0, 0), Pixel32(249));
    EXPECT_EQ(t.at(20, 20), Pixel32(247));
    EXPECT_NE(t.at(20, 20), t.at(0, 0));
    EXPECT_EQ(ClipStackDepth(), 0);
}

}  // namespace
