// Number formats: pictures read and built, and the engine's real-number
// formatting with its digit and rounding rules.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>

#include "script/number_format.h"
#include "script_test_support.h"

using script_test::Text;

// A row gives the two digit counts and the fill flag expected from a picture. The integer count is
// the number of zeros before the point, with # left out, so "##0.000" gives 1 and "0#0" gives 2.
// The fill flag needs zeros after the point, which is why "00  " reads as 2, 0 and false. Blanks
// may trail a complete picture, but not stand before the point or directly after it.
TEST(NumberFormatPicture, Parse) {
    struct Case { const char* picture; bool ok; int16_t integers, fractions; bool zeroFill; };
    const Case cases[] = {
        {"0.00", true, 1, 2, true},
        {"#.##", true, 0, 2, false},
        {"00  ", true, 2, 0, false},
        {"", true, 0, 0, false},
        {"0.######", true, 1, 6, false},
        {"##0.000", true, 1, 3, true},
        {"0#0", true, 2, 0, false},
        {".##", true, 0, 2, false},
        {"0.", true, 1, 0, false},
        {"0.00  ", true, 1, 2, true},
        {"0\t", true, 1, 0, false},
        {"#,##0", false, 0, 0, false},
        {"0.0#", false, 0, 0, false},
        {"0.#0", false, 0, 0, false},
        {"0. ", false, 0, 0, false},
        {"0.x", false, 0, 0, false},
        {"0 .00", false, 0, 0, false},
        {"x", false, 0, 0, false},
        {"1.00", false, 0, 0, false},
        {"0.00 x", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // The counts start at -1, which no row expects, so a parser that returns true without
        // writing them fails the checks below.
        int16_t integers = -1, fractions = -1;
        bool zeroFill = false;
        ASSERT_EQ(ParseNumberFormat(c.picture, &integers, &fractions, &zeroFill), c.ok);
        // For a refused picture the return value is the whole test. The zeros in those rows are
        // filler and are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(integers, c.integers);
        EXPECT_EQ(fractions, c.fractions);
        EXPECT_EQ(zeroFill, c.zeroFill);
    }
}

// With no fraction digits the point is left out too: {3, 0, true} builds "000", and {0, 0, false}
// builds an empty picture.
TEST(NumberFormatPicture, Build) {
    struct Case { int16_t integers, fractions; bool zeroFill; const char* picture; };
    const Case cases[] = {
        {1, 2, true, "0.00"}, {0, 0, false, ""}, {1, 6, false, "0.######"},
        {0, 2, false, ".##"}, {3, 0, true, "000"}, {2, 1, true, "00.0"},
    };
    for (const Case& c : cases) {
        // Byte 0 holds the length and the characters follow, so 256 bytes hold the longest text a
        // length byte can describe.
        unsigned char counted[256];
        BuildNumberFormat(counted, c.integers, c.fractions, c.zeroFill);
        EXPECT_EQ(Text(counted), c.picture);
        // A built picture reads back as the settings it was built from.
        int16_t i = -1, f = -1;
        bool z = false;
        std::string picture = Text(counted);
        ASSERT_TRUE(ParseNumberFormat(picture.c_str(), &i, &f, &z));
        EXPECT_EQ(i, c.integers);
        EXPECT_EQ(f, c.fractions);
        // Fill shows in a picture just through its fraction zeros. {3, 0, true} builds "000",
        // which reads back with fill off, so the flag is expected to survive only when there are
        // fraction digits.
        EXPECT_EQ(z, c.fractions > 0 && c.zeroFill);
    }
}

// Rounding happens before the digits are laid out, so a carry can lengthen the number: 99.995 with
// two places becomes 100.00, and 9.999e40 becomes 1e+41. Plain form lasts while the integer digits
// fit in 31 characters, so 1e30 is written out and 1e31 is not. A long fraction is cut instead: 7
// digits, the point and 23 decimals make 31.
TEST(FormatScriptReal, DigitsAndRounding) {
    constexpr NumberFormat kDefault = kDefaultNumberFormat;
    struct Case { long double value; NumberFormat format; const char* text; };
    const Case cases[] = {
        {3.0L, {1, 2, true}, "3.00"},
        {3.0L, kDefault, "3"},
        {0.5L, {0, 6, false}, ".5"},
        {0.5L, kDefault, "0.5"},
        {2.5L, {1, 0, false}, "3"},          // halves away from zero
        {-2.5L, {1, 0, false}, "-3"},
        {0.125L, {1, 2, false}, "0.13"},
        {1.005L, {1, 2, false}, "1.01"},     // rounded as written, not as stored
        {-0.001L, {1, 2, false}, "0"},       // no sign on a zero shown
        {-0.001L, {1, 2, true}, "0.00"},
        {0.0L, {0, 0, false}, "0"},
        {0.0L, {0, 2, true}, ".00"},
        {-0.0L, kDefault, "0"},
        {123.456L, {5, 2, true}, "00123.46"},
        {1.0L / 3, kDefault, "0.333333"},
        {2.0L / 3, kDefault, "0.666667"},
        {0.1L + 0.2L, kDefault, "0.3"},
        {9.9999999L, {1, 2, false}, "10"},
        {99.995L, {1, 2, true}, "100.00"},
        {-12.5L, {1, 6, false}, "-12.5"},
        {5e-7L, kDefault, "0.000001"},
        {-5e-7L, kDefault, "-0.000001"},
        {1e-7L, kDefault, "0"},
        {1e-40L, {1, 2, true}, "0.00"},
        {1e20L, kDefault, "100000000000000000000"},
        {1.2345678901234567890123e22L, kDefault, "12345678901234567900000"},
        {1e30L, kDefault, "1000000000000000000000000000000"},
        {1e31L, kDefault, "1e+31"},          // 32 integer digits: exponent form
        {-1.5e40L, kDefault, "-1.5e+40"},
        {1.5e40L, {1, 2, true}, "1.50e+40"},
        {9.999e40L, {1, 2, false}, "1e+41"},
        {1234567.891L, {1, 30, true}, "1234567.89100000000000000000000"},   // cut to 31
        {2147483648.0L, kDefault, "2147483648"},
        {std::numeric_limits<long double>::quiet_NaN(), kDefault, "NAN"},
        {std::numeric_limits<long double>::infinity(), kDefault, "INF"},
        {-std::numeric_limits<long double>::infinity(), kDefault, "-INF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char counted[256];
        FormatScriptReal(counted, c.value, c.format);
        EXPECT_EQ(Text(counted), c.text);
        EXPECT_LE(counted[0], 31);
    }
}

// The digit counts reach 200, far past the limit, and are crossed with huge, tiny and negative
// values, giving 8 * 5 * 5 * 2 = 400 combinations. Just the length is checked here; the text
// itself is covered by the table above.
TEST(FormatScriptReal, EveryFormatStaysWithinThirtyOneCharacters) {
    const long double values[] = {0, 1, -1, 1.0L / 7, -1e25L, 1e300L, -1e-300L, 123456789.123456789L};
    for (long double v : values)
        for (int16_t i : {0, 1, 10, 31, 200})
            for (int16_t f : {0, 1, 17, 31, 200})
                for (bool z : {false, true}) {
                    // The buffer is much larger than the 31 characters allowed, so a result that
                    // is too long shows up as a length in the check below.
                    unsigned char counted[256];
                    FormatScriptReal(counted, v, NumberFormat{i, f, z});
                    EXPECT_LE(counted[0], 31) << double(v) << " " << i << " " << f;
                    // Even a format with no integer and no fraction digits has to show something,
                    // as 0.0 with {0, 0, false} gives "0".
                    EXPECT_GT(counted[0], 0);
                }
}

TEST(ScriptNumberFormat, SettingIsKept) {
    SetScriptNumberFormat(NumberFormat{2, 3, true});
    NumberFormat f = GetScriptNumberFormat();
    EXPECT_EQ(f.integerDigits, 2);
    EXPECT_EQ(f.fractionDigits, 3);
    EXPECT_TRUE(f.zeroFill);
    // The format is shared by the whole process, so the default is put back for later tests. The
    // checks above are EXPECTs, which do not leave the test early, so this line is reached even
    // when one fails.
    SetScriptNumberFormat(kDefaultNumberFormat);
}
