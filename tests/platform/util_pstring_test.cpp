/*
 * Checks the routines for counted strings, which hold a length byte followed by at most 255
 * characters, and the parsing and comparing of plain text given by pointer and length. Counted
 * builds such a string from a std::string and TextOf turns one back, so the tables can be written
 * as ordinary text. Bytes from 0x80 up are accented letters in the system's character set, and the
 * comparisons differ mainly in whether they fold case, accents, both or neither.
 */
#include <gtest/gtest.h>

#include "platform/util/pstring.h"
#include "util_test_support.h"

namespace {

TEST(PString, CopiesAndCuts) {
    // One length byte and 255 characters, the largest a counted string can be.
    unsigned char out[256];
    CopyPString(Counted("hello"), out);
    EXPECT_EQ(TextOf(out), "hello");
    CopyPStringMax(Counted("hello"), out, 3);
    EXPECT_EQ(TextOf(out), "hel");
    CopyPStringMax(Counted("hi"), out, 31);
    EXPECT_EQ(TextOf(out), "hi");
    // A limit above 255 must not overflow the length byte; 1000 cut to eight bits would be 232.
    CopyPStringMax(Counted(std::string(255, 'q')), out, 1000);
    EXPECT_EQ(out[0], 255);
}

TEST(PString, AppendStopsAt255) {
    struct Case {
        std::string start;
        std::string added;
        std::string expected;
    };
    // With 250 characters in place only 5 more fit, so bcdefghij is cut to bcdef. A full string
    // stays as it is.
    const Case cases[] = {
        {"abc", "def", "abcdef"},
        {"", "", ""},
        {std::string(250, 'a'), "bcdefghij", std::string(250, 'a') + "bcdef"},
        {std::string(255, 'a'), "b", std::string(255, 'a')},
    };
    for (const auto& c : cases) {
        Counted s(c.start);
        AppendPString(Counted(c.added), s);
        EXPECT_EQ(TextOf(s), c.expected);
        // Appending changes its target in place, so the second function needs a fresh copy of the
        // start.
        Counted t(c.start);
        AppendCStringToPString(c.added.c_str(), t);
        EXPECT_EQ(TextOf(t), c.expected);
    }
    Counted self("ab");
    // Source and target are one buffer here, so the append has to go by the length from before it
    // grew.
    AppendPString(self, self);
    EXPECT_EQ(TextOf(self), "abab");
}

TEST(PString, CStringConversions) {
    char c[256];
    PStringToCString(Counted("text"), c);
    EXPECT_STREQ(c, "text");
    // The explicit length keeps the zero byte inside the string; read as a C string, the result
    // ends there.
    PStringToCString(Counted(std::string("a\0b", 3)), c);
    EXPECT_STREQ(c, "a");
    unsigned char p[256];
    CStringToPString(std::string(300, 'z').c_str(), p);
    EXPECT_EQ(p[0], 255);
    CStringToPString(nullptr, p);
    EXPECT_EQ(p[0], 0);
}

// Mode 0 ignores case and diacritics; mode 1 ignores case only; any other
// mode compares the bytes. Dictionaries of names rely on mode 1.
TEST(PString, CompareModes) {
    struct Case {
        std::string a;
        std::string b;
        bool mode0;
        bool mode1;
        bool exact;
    };
    // Literals such as "\x83" "cole" are split because a hex escape takes in all hex digits that
    // follow, and c is one.
    const Case cases[] = {
        {"Card", "card", true, true, false},
        {"card", "card", true, true, true},
        {"card", "cards", false, false, false},
        {"\x80rger", "\x8Arger", true, true, false},   // A diaeresis vs a diaeresis
        {"\x8Arger", "arger", true, false, false},     // a diaeresis vs plain a
        {"\x83" "cole", "ecole", true, false, false},  // E acute vs e
        {"\x83" "cole", "\x8E" "COLE", true, true, false},
        {"\xAE", "\xBE", true, true, false},           // AE ligature, both cases
        {"\xA7", "ss", false, false, false},           // sharp s stays itself
        {"", "", true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EqualPStringsByMode(Counted(c.a), Counted(c.b), 0), c.mode0) << c.a << " / " << c.b;
        EXPECT_EQ(EqualPStringsByMode(Counted(c.a), Counted(c.b), 1), c.mode1) << c.a << " / " << c.b;
        EXPECT_EQ(EqualPStringsByMode(Counted(c.a), Counted(c.b), 2), c.exact) << c.a << " / " << c.b;
        EXPECT_EQ(EqualPStringsByMode(Counted(c.a), Counted(c.b), 7), c.exact) << c.a << " / " << c.b;
    }
}

TEST(PString, FoldCase) {
    Counted s("MouseUp \x80\x83\xAE 1");
    FoldPStringCase(s);
    EXPECT_EQ(TextOf(s), "mouseup \x8A\x8E\xBE 1");
    // The round trip restores the accented capitals too, since folding changes case and keeps the
    // accent.
    UpperPStringCase(s);
    EXPECT_EQ(TextOf(s), "MOUSEUP \x80\x83\xAE 1");
}

TEST(PString, CollatedOrder) {
    struct Case {
        std::string a;
        std::string b;
        int sign;
    };
    // Letters are compared first, accents only when the letters tie, and raw bytes last. So e
    // acute followed by te sorts after ete but still before f.
    const Case cases[] = {
        {"apple", "Banana", -1},
        {"b", "a", 1},
        {"abc", "abcd", -1},
        {"\x8E" "te", "ete", 1},     // same letters: the accent sorts after
        {"\x8E" "te", "f", -1},      // accents never outweigh letters
        {"Abc", "abc", -1},           // then case: capitals first (by byte)
        {"same", "same", 0},
    };
    for (const auto& c : cases) {
        int r = CompareTextsCollated(c.a.data(), uint32_t(c.a.size()), c.b.data(), uint32_t(c.b.size()));
        // Only the sign of the result is compared, so its size is free to vary.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
    }
}

struct NumberCase {
    std::string text;
    int flag;
    bool ok;
    // Looked at only when ok is true.
    int32_t value;
};

// Flag 0 reads values (blanks around allowed); flag 1 reads literals (exact).
const NumberCase kLongCases[] = {
    {"0", 0, true, 0},
    {"42", 0, true, 42},
    {"-17", 0, true, -17},
    {"+8", 0, true, 8},
    {"  12  ", 0, true, 12},
    {"\t7", 0, true, 7},
    {"  12  ", 1, false, 0},
    {"12", 1, true, 12},
    {" 12", 2, false, 0},   // any nonzero flag is strict
    {"12", 2, true, 12},
    {"-12", 1, true, -12},
    {"2147483647", 0, true, 2147483647},
    {"-2147483648", 0, true, INT32_MIN},
    {"2147483648", 0, false, 0},
    {"-2147483649", 0, false, 0},
    {"99999999999999999999", 0, false, 0},
    {"00000000000000000012", 0, true, 12},
    {"", 0, false, 0},
    {"   ", 0, false, 0},
    {"-", 0, false, 0},
    {"+", 1, false, 0},
    {"1 2", 0, false, 0},
    {"12a", 0, false, 0},
    {"1.0", 0, false, 0},
    {"--1", 0, false, 0},
    {"- 1", 0, false, 0},
    {"0x10", 0, false, 0},
};

// The table probes both ends of int32_t: 2147483647 and -2147483648 are read, and one step beyond
// either is refused. Leading zeros do not count towards overflow, so twenty digits ending in 12
// still give 12.
TEST(PString, TextToLongTable) {
    for (const auto& c : kLongCases) {
        // No row expects -999, so finding it afterwards proves that a refused text left the output
        // untouched.
        int32_t value = -999;
        bool ok = TextToLong(&value, c.text.data(), uint32_t(c.text.size()), c.flag);
        EXPECT_EQ(ok, c.ok) << "'" << c.text << "' flag " << c.flag;
        EXPECT_EQ(value, c.ok ? c.value : -999) << "'" << c.text << "'";
    }
}

TEST(PString, TextToRealTable) {
    struct Case {
        std::string text;
        int flag;
        bool ok;
        long double value;
    };
    // Too small and too large differ: 1e-99999 reads as 0, while 1e99999 is refused. At least one
    // digit is needed beside the point and after the e, and the words and hex forms that strtold
    // would take are refused.
    const Case cases[] = {
        {"1.5", 0, true, 1.5L},      {"-0.25", 0, true, -0.25L}, {".5", 0, true, 0.5L},
        {"5.", 0, true, 5.0L},       {"1e3", 0, true, 1000.0L},  {"2.5E-1", 0, true, 0.25L},
        {" 3 ", 0, true, 3.0L},      {" 3 ", 1, false, 0},       {"+4", 0, true, 4.0L},
        {"1e-99999", 0, true, 0.0L}, {"1e99999", 0, false, 0},   {".", 0, false, 0},
        {"e5", 0, false, 0},         {"1e", 0, false, 0},        {"inf", 0, false, 0},
        {"nan", 0, false, 0},        {"0x1p3", 0, false, 0},     {"1.2.3", 0, false, 0},
        {"", 0, false, 0},
    };
    for (const auto& c : cases) {
        long double value = -999;
        bool ok = TextToReal(&value, c.text.data(), uint32_t(c.text.size()), c.flag);
        EXPECT_EQ(ok, c.ok) << "'" << c.text << "'";
        // Exact comparison works because the accepted values, such as 0.25 and 1000, have exact
        // binary forms.
        EXPECT_EQ(value, c.ok ? c.value : -999.0L) << "'" << c.text << "'";
    }
}

TEST(PString, DecimalForms) {
    unsigned char out[256];
    // The magnitude 2147483648 does not fit in int32_t, so simply negating the value would
    // overflow.
    LongToPString(out, INT32_MIN);
    EXPECT_EQ(TextOf(out), "-2147483648");
    LongToPString(out, 0);
    EXPECT_EQ(TextOf(out), "0");
    UnsignedToPString(out, 0xFFFFFFFFu);
    EXPECT_EQ(TextOf(out), "4294967295");
}

}  // namespace

namespace {

TEST(PString, BlanksWordsAndBuffers) {
    EXPECT_EQ(SkipTextBlanks("  \tx ", 5), 3u);
    // When the text is all blanks, the answer is its full length.
    EXPECT_EQ(SkipTextBlanks("   ", 3), 3u);
    EXPECT_EQ(SkipTextBlanks("\rx", 2), 0u);   // a return is not a blank

    struct Case {
        std::string text;
        uint32_t consumed;
        std::string word;
    };
    // The count covers leading blanks and the word, but not what ends it: two blanks and beep make
    // 6. An overlong word is consumed whole, 300 characters with 255 kept, so a following call
    // does not begin in its middle.
    const Case cases[] = {
        {"  beep 3", 6, "beep"},
        {"word", 4, "word"},
        {"line\rnext", 4, "line"},
        {"   ", 3, ""},
        {"", 0, ""},
        {std::string(300, 'w') + " x", 300, std::string(255, 'w')},
    };
    for (const auto& c : cases) {
        unsigned char out[256];
        EXPECT_EQ(CopyWordToPString(c.text.data(), uint32_t(c.text.size()), out), c.consumed) << c.text;
        EXPECT_EQ(TextOf(out), c.word);
    }

    char buffer[5];
    // One of the five bytes is kept for the terminating zero, which leaves room for 4 characters.
    EXPECT_EQ(CopyBytesToBuffer("abcdefg", 7, buffer, 5), 4u);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(CopyBytesToBuffer("ab", 2, buffer, 5), 2u);
    EXPECT_STREQ(buffer, "ab");
    // Size 0 has no room even for the terminator.
    EXPECT_EQ(CopyBytesToBuffer("ab", 2, buffer, 0), 0u);
}

TEST(PString, CompareTextsIgnoresCaseOnly) {
    EXPECT_EQ(CompareTexts("HeLLo", "hello", 5), 0);
    EXPECT_EQ(CompareTexts("\x80X", "\x8Ax", 2), 0);
    EXPECT_NE(CompareTexts("\x8A", "a", 1), 0);
    EXPECT_LT(CompareTexts("abc", "abd", 3), 0);
    EXPECT_TRUE(EqualBytes("abc", "abc", 3));
    EXPECT_FALSE(EqualBytes("abc", "abC", 3));
    // With length 0 there is nothing to read, so null pointers count as equal.
    EXPECT_TRUE(EqualBytes(nullptr, nullptr, 0));
}

}  // namespace
