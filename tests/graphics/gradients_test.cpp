// Fill effects: band counts and colours of the linear and radial fills.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/gradients.h"
#include "graphics/pixel_buffers.h"
#include "graphics/shapes.h"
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
    FillWithEffect(PortRect{0, 0, 90, 20}, nullptr, PaletteColor(245), PaletteColor(254), nullptr, StandardPattern(BlackPattern));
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
    FillWithEffect(PortRect{0, 0, 90, 8}, nullptr, PaletteColor(245), PaletteColor(254), nullptr, StandardPattern(BlackPattern));
    for (int y = 0; y < 90; ++y) {
        const bool white = (y >= 50 && y < 60) || (y >= 70 && y < 80);
        EXPECT_EQ(t.white(3, y), white) << y;
    }
}

TEST_F(GradientsTest, EqualColoursGiveOneBand) {
    TestPort t(20, 40, 32);
    SelectGradientFill(1);
    FillWithEffect(PortRect{0, 0, 40, 20}, nullptr, PaletteColor(35), PaletteColor(35), nullptr, StandardPattern(BlackPattern));
    const auto runs = Runs(t, true, 5);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, Pixel32(35));
}

TEST_F(GradientsTest, VerticalStripesAndSwappedColours) {
    TestPort t(60, 8, 32);
    SelectGradientFill(4);   // vertical, swapped
    FillWithEffect(PortRect{0, 0, 8, 60}, nullptr, PaletteColor(249), PaletteColor(245), nullptr, StandardPattern(BlackPattern));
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
    FillWithEffect(PortRect{0, 0, 16, 16}, nullptr, kPaletteWhite, kPaletteBlack, nullptr, StandardPattern(GrayPattern));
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
    FillWithEffect(PortRect{0, 0, 41, 41}, nullptr, PaletteColor(245), PaletteColor(249), nullptr, StandardPattern(BlackPattern));
    // The corners keep the outermost ring's colour, the centre the last.
    EXPECT_EQ(t.at(0, 0), Pixel32(249));
    EXPECT_EQ(t.at(20, 20), Pixel32(247));
    EXPECT_NE(t.at(20, 20), t.at(0, 0));
    EXPECT_EQ(ClipStackDepth(), 0);
}

// Fills through a one-bit mask buffer.
class MaskedFillTest : public GradientsTest {
protected:
    void SetUp() override {
        GradientsTest::SetUp();
        StartPixelBuffers();
    }
    void TearDown() override {
        for (PixelBuffer* b : made_) FreePixelBuffer(b);
        StopPixelBuffers();
        GradientsTest::TearDown();
    }
    // A one-bit mask of the rectangle with `set` painted in.
    PixelBuffer* Mask(const PortRect& rect, const PortRect& set) {
        PixelBuffer* b = NewPixelBuffer();
        made_.push_back(b);
        SetRectangle(b, &rect, kColorModeMono);
        EXPECT_TRUE(SetPort(b));
        DrawRectFill(set, StandardPattern(BlackPattern));
        ResetPort();
        return b;
    }
    std::vector<PixelBuffer*> made_;
};

TEST_F(MaskedFillTest, LinearBandsChangeOnlyTheMasksPixels) {
    TestPort t(20, 90, 32);
    PixelBuffer* mask = Mask(PortRect{0, 0, 90, 20}, PortRect{0, 0, 90, 10});
    SelectGradientFill(1);
    FillWithEffect(PortRect{0, 0, 90, 20}, nullptr, PaletteColor(245), PaletteColor(254), mask,
                   StandardPattern(BlackPattern));
    const auto runs = Runs(t, true, 5);
    ASSERT_EQ(runs.size(), 9u);
    EXPECT_EQ(runs[0].first, Pixel32(254));
    EXPECT_EQ(runs[0].second, 10);
    EXPECT_EQ(runs[5].first, Pixel32(249));
    for (int y = 0; y < 90; ++y) EXPECT_EQ(t.at(15, y), porttest::kWhite32) << y;
}

TEST_F(MaskedFillTest, RadialRingsGrowFromTheCentreThroughTheMask) {
    TestPort t(41, 41, 32);
    PixelBuffer* mask = Mask(PortRect{0, 0, 41, 41}, PortRect{0, 0, 41, 41});
    SelectGradientFill(5);
    FillWithEffect(PortRect{0, 0, 41, 41}, nullptr, PaletteColor(245), PaletteColor(249), mask,
                   StandardPattern(BlackPattern));
    // Radius 29 in three steps of 7.25: rings of radius 7, 15 and 22, the
    // centre in the first colour.
    EXPECT_EQ(t.at(20, 20), Pixel32(249));
    EXPECT_EQ(t.at(20, 20 + 10), Pixel32(248));
    EXPECT_EQ(t.at(20, 20 + 18), Pixel32(247));
    // Each ring paints the square around its disc: the corners outside the
    // last disc keep the last ring's colour.
    EXPECT_EQ(t.at(0, 0), Pixel32(247));
    EXPECT_EQ(ClipStackDepth(), 0);
}

TEST_F(MaskedFillTest, APatternThroughAMask) {
    TestPort t(16, 8, 32);
    PixelBuffer* mask = Mask(PortRect{0, 0, 8, 16}, PortRect{0, 0, 8, 8});
    SetPortForeColor(PaletteColor(35));
    SetPortBackColor(PaletteColor(210));
    FillMaskWithPattern(nullptr, mask, PortRect{0, 0, 8, 16}, StandardPattern(GrayPattern));
    EXPECT_EQ(t.at(0, 0), 0x000000FFu);   // set gray bits in the fore colour
    EXPECT_EQ(t.at(1, 0), 0x00FF0000u);   // clear ones in the back colour
    EXPECT_EQ(t.at(0, 1), 0x00FF0000u);
    for (int x = 8; x < 16; ++x) EXPECT_EQ(t.at(x, 3), porttest::kWhite32);
    t.clear();
    FillMaskWithPattern(nullptr, mask, PortRect{0, 0, 8, 16}, StandardPattern(BlackPattern));
    EXPECT_EQ(t.at(1, 0), 0x000000FFu);
    EXPECT_EQ(t.at(9, 0), porttest::kWhite32);
    FillMaskWithPattern(nullptr, mask, PortRect{0, 0, 8, 16}, StandardPattern(WhitePattern));
    EXPECT_EQ(t.at(1, 0), 0x00FF0000u);
}

TEST_F(MaskedFillTest, WithoutAnEffectTheMaskTakesThePatternInBothColours) {
    TestPort t(16, 8, 32);
    PixelBuffer* mask = Mask(PortRect{0, 0, 8, 16}, PortRect{0, 0, 8, 8});
    SelectGradientFill(0);
    FillWithEffect(PortRect{0, 0, 8, 16}, nullptr, PaletteColor(210), PaletteColor(35), mask,
                   StandardPattern(GrayPattern));
    EXPECT_EQ(t.at(0, 0), 0x000000FFu);
    EXPECT_EQ(t.at(1, 0), 0x00FF0000u);
    EXPECT_EQ(t.at(12, 0), porttest::kWhite32);
}

TEST_F(MaskedFillTest, APatternIntoAnotherBuffer) {
    TestPort t(16, 8, 32);
    PixelBuffer* mask = Mask(PortRect{0, 0, 8, 16}, PortRect{0, 0, 8, 4});
    PixelBuffer* target = NewPixelBuffer();
    made_.push_back(target);
    const PortRect r{0, 0, 8, 16};
    SetRectangle(target, &r, kColorModeMono);
    FillMaskWithPattern(target, mask, r, StandardPattern(BlackPattern));
    EXPECT_EQ(CurrentPort(), t.port);   // the caller's port is current again
    EXPECT_EQ(t.blackCount(), 0);       // nothing drawn here
    // The target holds the mask's four columns.
    target->bits.bounds = target->bounds;
    Copy(target, r, r, kModeCopy);
    EXPECT_TRUE(t.black(3, 2));
    EXPECT_FALSE(t.black(5, 2));
}

}  // namespace
