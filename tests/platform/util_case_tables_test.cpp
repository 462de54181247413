#include <gtest/gtest.h>

#include "platform/util/case_tables.h"

namespace {

struct CaseRow {
    uint8_t code;
    uint8_t lower;
    uint8_t upper;
    uint8_t fold;
};

// ASCII letters, Macintosh accented letters (0x80 A diaeresis, 0x8A its lower
// case, 0xE7 A acute, 0x87 a acute, 0xD9/0xD8 Y diaeresis, 0xAE/0xBE AE,
// 0xAF/0xBF O slash, 0xF5 dotless i) and codes without case.
const CaseRow kRows[] = {
    {'A', 'a', 'A', 'a'},   {'z', 'z', 'Z', 'z'},   {'@', '@', '@', '@'},
    {'[', '[', '[', '['},   {'1', '1', '1', '1'},   {0x80, 0x8A, 0x80, 'a'},
    {0x8A, 0x8A, 0x80, 'a'}, {0xE7, 0x87, 0xE7, 'a'}, {0x87, 0x87, 0xE7, 'a'},
    {0x83, 0x8E, 0x83, 'e'}, {0x84, 0x96, 0x84, 'n'}, {0x96, 0x96, 0x84, 'n'},
    {0xD9, 0xD8, 0xD9, 'y'}, {0xD8, 0xD8, 0xD9, 'y'}, {0xAE, 0xBE, 0xAE, 0xBE},
    {0xBE, 0xBE, 0xAE, 0xBE}, {0xAF, 0xBF, 0xAF, 'o'}, {0xF5, 0xF5, 0xF5, 'i'},
    {0xA7, 0xA7, 0xA7, 0xA7}, {0xCA, 0xCA, 0xCA, 0xCA}, {0xFF, 0xFF, 0xFF, 0xFF},
};

TEST(CaseTables, KnownRows) {
    for (const auto& r : kRows) {
        EXPECT_EQ(LowerCaseTable[r.code], r.lower) << int(r.code);
        EXPECT_EQ(UpperCaseTable[r.code], r.upper) << int(r.code);
        EXPECT_EQ(FoldCompareTable[r.code], r.fold) << int(r.code);
    }
}

TEST(CaseTables, CasePartnersAreMutual) {
    for (int c = 0; c < 256; ++c) {
        uint8_t lower = LowerCaseTable[c];
        uint8_t upper = UpperCaseTable[c];
        if (lower != c) {
            EXPECT_EQ(UpperCaseTable[lower], c) << c;
        }
        if (upper != c) {
            EXPECT_EQ(LowerCaseTable[upper], c) << c;
        }
        // Folding for comparison never depends on the letter's case.
        EXPECT_EQ(FoldCompareTable[lower], FoldCompareTable[upper]) << c;
        EXPECT_EQ(FoldCompareTable[FoldCompareTable[c]], FoldCompareTable[c]) << c;
    }
}

TEST(CaseTables, ControlCodesAndCarriageReturnStay) {
    for (int c = 0; c < 0x40; ++c) {
        EXPECT_EQ(LowerCaseTable[c], c);
        EXPECT_EQ(UpperCaseTable[c], c);
        EXPECT_EQ(FoldCompareTable[c], c);
    }
}

}  // namespace
