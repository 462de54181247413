/*
 * Converts text between Mac Roman and UTF-8 in both directions and compares it with known pairs.
 * The full range of single codes is sent out and back, then input without a Mac Roman equivalent
 * is tried, and last the forms with a leading length byte.
 */
#include <gtest/gtest.h>

#include "platform/util/charset.h"

namespace {

struct Row {
    std::string mac;
    std::string utf8;
};

const Row kRows[] = {
    {"plain text\r", "plain text\r"},
    {"\x80", "\xC3\x84"},                 // A diaeresis
    {"\x8E" "t\x8E", "\xC3\xA9t\xC3\xA9"},  // e acute
    {"\xA5", "\xE2\x80\xA2"},             // bullet
    {"\xC9", "\xE2\x80\xA6"},             // ellipsis
    {"\xCA", "\xC2\xA0"},                 // no-break space
    {"\xDB", "\xE2\x82\xAC"},             // euro sign
    {"\xF0", "\xEF\xA3\xBF"},             // the private-use logo character
    {"\xFF", "\xCB\x87"},                 // caron
};

TEST(Charset, KnownTextsBothWays) {
    for (const auto& r : kRows) {
        EXPECT_EQ(MacRomanToUtf8(r.mac), r.utf8);
        EXPECT_EQ(Utf8ToMacRoman(r.utf8), r.mac);
    }
}

TEST(Charset, EveryCodeRoundTrips) {
    for (int c = 0; c < 256; ++c) {
        // Built by count, so code 0 also gives a string of one byte.
        std::string one(1, char(c));
        EXPECT_EQ(Utf8ToMacRoman(MacRomanToUtf8(one)), one) << c;
        uint8_t back = 0;
        ASSERT_TRUE(UnicodeToMacRoman(MacRomanToUnicode(uint8_t(c)), &back));
        EXPECT_EQ(back, c);
    }
}

TEST(Charset, UnknownAndMalformedInputBecomesReplacement) {
    EXPECT_EQ(Utf8ToMacRoman("a\xE4\xB8\xAD" "b"), "a?b");      // a CJK ideograph
    EXPECT_EQ(Utf8ToMacRoman("a\xC3"), "a?");                 // cut sequence
    // A valid but unknown character gives one replacement, a malformed sequence one for each of
    // its bytes here: two bytes, two marks.
    EXPECT_EQ(Utf8ToMacRoman("\xC0\x80", '_'), "__");         // overlong form
    EXPECT_EQ(Utf8ToMacRoman("\xED\xA0\x80"), "???");         // surrogate
    // This shares code 0xDB with the euro sign, so converting back yields the euro, not the
    // currency sign.
    EXPECT_EQ(Utf8ToMacRoman("\xC2\xA4"), "\xDB");            // currency sign
}

TEST(Charset, CountedFormsCutAt255) {
    std::string longText(300, 'e');
    unsigned char counted[256];
    Utf8ToCountedMacRoman(longText, counted);
    // The length byte cannot exceed 255, so 45 of the 300 letters are dropped.
    EXPECT_EQ(counted[0], 255);
    const unsigned char accent[] = {2, 0x8E, 'x'};
    EXPECT_EQ(CountedMacRomanToUtf8(accent), "\xC3\xA9x");
}

}  // namespace
