// Fixed-point helpers and the sine table.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/fixed_point.h"

namespace {

// FixedRound and FixedRatio work with 16 fraction bits, FixedProduct and the sine results with 30.
// Halves round towards positive infinity, so -1.5 gives -1, while ratios and products truncate
// towards zero. Dividing by zero does not trap: a positive numerator gives the largest value, a
// negative or zero one 0x80000001.
TEST(FixedPoint, RoundRatioAndProduct) {
    EXPECT_EQ(FixedRound(0x00018000), 2);   // halves round up
    EXPECT_EQ(FixedRound(0x00017FFF), 1);
    EXPECT_EQ(FixedRound(-0x00018000), -1);
    EXPECT_EQ(FixedRatio(1, 2), 0x8000);
    EXPECT_EQ(FixedRatio(90, 9), 10 << 16);
    EXPECT_EQ(FixedRatio(-1, 3), -21845);
    EXPECT_EQ(FixedRatio(7, 0), 0x7FFFFFFF);
    EXPECT_EQ(uint32_t(FixedRatio(-7, 0)), 0x80000001u);
    EXPECT_EQ(uint32_t(FixedRatio(0, 0)), 0x80000001u);
    EXPECT_EQ(FixedProduct(1 << 30, 12345), 12345);
    EXPECT_EQ(FixedProduct(1 << 29, 3), 1);   // 1.5 truncated
    EXPECT_EQ(FixedProduct(-(1 << 29), 3), -1);
    EXPECT_EQ(FixedSine(0), 0);
    EXPECT_EQ(FixedCosine(0), 1 << 30);
    const Fixed halfPi = Fixed(std::acos(0.0) * 65536);
    EXPECT_NEAR(FixedSine(halfPi), 1 << 30, 2);
}

TEST(FixedPoint, TheSineTableRoundsUp) {
    ASSERT_EQ(sizeof kSineTable / sizeof kSineTable[0], 91u);
    for (int d = 0; d <= 90; ++d) {
        const double exact = std::sin(d * std::acos(-1.0) / 180.0) * 10000.0;
        const double nearest = std::round(exact);
        // Floating point may put an exact entry such as 5000 a hair above itself, and ceil would
        // then give 5001. Values this close to an integer are therefore rounded to it.
        const int expected = std::fabs(exact - nearest) < 1e-6 ? int(nearest) : int(std::ceil(exact));
        EXPECT_EQ(kSineTable[d], expected) << d;
    }
}

struct SineCase {
    int16_t degrees;
    int16_t value;
};

TEST(FixedPoint, SineOfDegreesOverEveryQuadrant) {
    // Negative results mirror the rounded-up table value. -32768 is -91 x 360 - 8, so it gives the
    // sine of -8 degrees, -1392.
    const SineCase cases[] = {{0, 0},      {30, 5000},   {45, 7072},    {90, 10000},  {3, 524},     {150, 5000},
                              {180, 0},    {210, -5000}, {270, -10000}, {330, -5000}, {-30, -5000}, {390, 5000},
                              {-210, 5000}, {360, 0},    {-32768, -1392}};
    for (const SineCase& c : cases) EXPECT_EQ(SineOfDegrees(c.degrees), c.value) << c.degrees;
}

}  // namespace
