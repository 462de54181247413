/*
 * Runs tables of values through the real number formatting and rounding functions, then compares
 * the compound and annuity factors with their closed formulas.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/util/numbers.h"
#include "util_test_support.h"

namespace {

TEST(Numbers, FormatRealTable) {
    struct Case {
        long double value;
        // Least number of digits before the point: 5.6 at 3 with no fraction gives 006. At 0 a
        // lone leading zero is dropped, so 0.5 gives .5, but zero itself still gives 0.
        int integerDigits;
        // Most digits after the point. Trailing zeros go unless zeroFill is set, so 3 at two
        // places gives 3 or 3.00.
        int fractionDigits;
        bool zeroFill;
        const char* text;
    };
    const Case cases[] = {
        {3.14159265358979L, 1, 6, false, "3.141593"},   // the default format
        {3.0L, 1, 6, false, "3"},
        {3.0L, 1, 2, true, "3.00"},
        {2.5L, 1, 0, false, "3"},                        // halves away from zero
        {-2.5L, 1, 0, false, "-3"},
        {5.6L, 3, 0, false, "006"},
        {0.5L, 0, 2, false, ".5"},
        {0.5L, 1, 2, false, "0.5"},
        {0.0L, 0, 2, false, "0"},
        {-1.25L, 1, 1, false, "-1.3"},
        {-0.0000001L, 1, 6, false, "0"},                 // rounds to zero: no sign
        {-0.0000001L, 1, 6, true, "0.000000"},
        {1234567.0L, 1, 6, false, "1234567"},
        {0.1L, 1, 20, false, "0.1"},
        {1.0e25L, 1, 6, false, "1e+25"},
        {1.5e25L, 1, 2, true, "1.50e+25"},
        {-2.0e30L, 1, 6, false, "-2e+30"},
        {std::numeric_limits<long double>::infinity(), 1, 6, false, "INF"},
        {-std::numeric_limits<long double>::infinity(), 1, 6, false, "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), 1, 6, false, "NAN"},
    };
    for (const auto& c : cases) {
        unsigned char out[256];
        FormatReal(out, c.value, c.integerDigits, c.fractionDigits, c.zeroFill);
        EXPECT_EQ(TextOf(out), c.text) << double(c.value) << " " << c.integerDigits << "." << c.fractionDigits;
    }
}

TEST(Numbers, RoundRealHalvesAwayFromZero) {
    struct Case {
        long double value;
        // A negative count rounds to the left of the point: 1250 at -2 becomes 1300.
        int decimals;
        long double expected;
    };
    const Case cases[] = {
        {2.5L, 0, 3.0L},   {-2.5L, 0, -3.0L},  {2.4L, 0, 2.0L},    {1.25L, 1, 1.3L},
        {1234.0L, -2, 1200.0L}, {1250.0L, -2, 1300.0L}, {7.0L, 3, 7.0L},
    };
    for (const auto& c : cases) {
        // The tolerance is needed because values such as 1.3 have no exact binary form.
        EXPECT_NEAR(double(RoundReal(c.value, c.decimals)), double(c.expected), 1e-12)
            << double(c.value) << " to " << c.decimals;
    }
    EXPECT_TRUE(std::isinf(RoundReal(std::numeric_limits<long double>::infinity(), 2)));
}

TEST(Numbers, FinancialFactors) {
    EXPECT_NEAR(double(CompoundFactor(0.1L, 2.0L)), 1.21, 1e-12);
    EXPECT_NEAR(double(CompoundFactor(0.05L, 0.0L)), 1.0, 1e-12);
    // The formula is (1 - (1 + rate)^-periods) / rate, here about 1.7355.
    EXPECT_NEAR(double(AnnuityFactor(0.1L, 2.0L)), (1 - 1 / 1.21) / 0.1, 1e-12);
    // At rate 0 that formula would divide zero by zero, so the answer must be the number of
    // periods.
    EXPECT_NEAR(double(AnnuityFactor(0.0L, 12.0L)), 12.0, 1e-12);
}

}  // namespace
