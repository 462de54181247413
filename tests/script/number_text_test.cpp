// Texts read as numbers the way the engine reads them: TextToLong first,
// then TextToReal, with flag 0 for values (blanks around allowed) and flag 1
// for script literals (exactly the number).
#include <gtest/gtest.h>
#include <cmath>
#include <string>

#include "platform/util/pstring.h"

namespace {

struct LongCase { const char* text; int flag; bool ok; int32_t value; };
struct RealCase { const char* text; int flag; bool ok; long double value; };

}  // namespace

TEST(NumberText, TextToLong) {
    const LongCase cases[] = {
        {"0", 0, true, 0}, {"42", 0, true, 42}, {" 42", 0, true, 42}, {"42\t", 0, true, 42},
        {"+7", 0, true, 7}, {"-7", 0, true, -7}, {"-0", 0, true, 0}, {"007", 0, true, 7},
        {"2147483647", 0, true, 2147483647}, {"-2147483648", 0, true, INT32_MIN},
        {"2147483648", 0, false, 0}, {"-2147483649", 0, false, 0}, {"99999999999999999999", 0, false, 0},
        {"", 0, false, 0}, {" ", 0, false, 0}, {"+", 0, false, 0}, {"- 1", 0, false, 0}, {"1 2", 0, false, 0},
        {"0x1F", 0, false, 0}, {"1.0", 0, false, 0}, {"1e3", 0, false, 0}, {"12a", 0, false, 0},
        {"42", 1, true, 42}, {"-42", 1, true, -42}, {" 42", 1, false, 0}, {"42 ", 1, false, 0},
    };
    for (const LongCase& c : cases) {
        int32_t value = 12345;
        EXPECT_EQ(TextToLong(&value, c.text, uint32_t(std::string(c.text).size()), c.flag), c.ok)
            << "\"" << c.text << "\" flag " << c.flag;
        EXPECT_EQ(value, c.ok ? c.value : 12345) << c.text;   // unchanged on failure
    }
}

TEST(NumberText, TextToReal) {
    const RealCase cases[] = {
        {"3.5", 0, true, 3.5L}, {" -3.5 ", 0, true, -3.5L}, {"+.25", 0, true, 0.25L}, {"4.", 0, true, 4},
        {"1e3", 0, true, 1000}, {"1E+3", 0, true, 1000}, {"2.5e-1", 0, true, 0.25L}, {"-1e2", 0, true, -100},
        {"1e-5000", 0, true, 0},                         // underflow reads as zero
        {"1e5000", 0, false, 0},                         // overflow is no number
        {"12345678901234567890", 0, true, 12345678901234567890.0L},
        {".", 0, false, 0}, {"e3", 0, false, 0}, {"1e", 0, false, 0}, {"1e+", 0, false, 0},
        {"1.2.3", 0, false, 0}, {"0x10", 0, false, 0}, {"inf", 0, false, 0}, {"nan", 0, false, 0},
        {"1,5", 0, false, 0}, {"", 0, false, 0},
        {"3.5", 1, true, 3.5L}, {" 3.5", 1, false, 0},
    };
    for (const RealCase& c : cases) {
        long double value = 7;
        EXPECT_EQ(TextToReal(&value, c.text, uint32_t(std::string(c.text).size()), c.flag), c.ok)
            << "\"" << c.text << "\" flag " << c.flag;
        if (c.ok) EXPECT_EQ(value, c.value) << c.text;
        else EXPECT_EQ(value, 7) << c.text;
    }
    // 80-bit precision: 0.1 read as a real is the nearest long double, not the nearest double.
    long double tenth = 0;
    ASSERT_TRUE(TextToReal(&tenth, "0.1", 3, 0));
    EXPECT_EQ(tenth, 0.1L);
    EXPECT_NE(tenth, static_cast<long double>(0.1));
}
