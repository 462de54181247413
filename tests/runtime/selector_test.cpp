// Selectors and class ids computed from names.
#include <gtest/gtest.h>
#include <string>
#include "runtime/call.h"

namespace {

struct SelectorCase {
    const char* name;
    Selector expected;
};

// The sum runs from the last character to the first. "New" gives 119, then 119 * 79 + 101 = 9502,
// then 9502 * 79 + 78 = 750736, which is 0x000b7490.
const SelectorCase kSelectorCases[] = {
    {"Init", 0x0372d250},
    {"Free", 0x03019904},
    {"New", 0x000b7490},
    {"Changed", 0x5f1113c4},
    {"Update", 0x506da737},
    {"", 0},
    {"a", 97},
    // Two characters: the first is added last, so "ab" = 98 * 79 + 97.
    {"ab", 98 * 79 + 97},
};

TEST(SelectorTest, KnownNamesHaveKnownSelectors) {
    for (const auto& c : kSelectorCases) {
        EXPECT_EQ(SelectorOf(c.name), c.expected) << c.name;
    }
}

TEST(SelectorTest, CaseCounts) {
    EXPECT_NE(SelectorOf("init"), SelectorOf("Init"));
    EXPECT_NE(SelectorOf("FREE"), SelectorOf("Free"));
}

// The first character is added last and so has weight 1: names that differ only in 'G' and 'S' are
// 83 - 71 = 12 apart, unless the modulus falls between the two sums.
TEST(SelectorTest, GetterAndSetterDifferByTwelve) {
    const char* kPairs[][2] = {{"GetName", "SetName"}, {"GetRect", "SetRect"},
                               {"GetVisible", "SetVisible"}, {"GetText", "SetText"}};
    for (const auto& p : kPairs) {
        EXPECT_EQ(SelectorOf(p[1]) - SelectorOf(p[0]), 12u) << p[0];
    }
}

TEST(SelectorTest, ModulusKeepsLongNamesBelowTwoBillion) {
    const std::string names[] = {std::string(200, 'z'), std::string(255, '\xff'),
                                 "MarkReferencesOfEveryHeldObjectInTheCardCache"};
    for (const auto& name : names) {
        // The reference computation, step by step in 64 bits.
        uint64_t h = 0;
        // The cast makes '\xff' count as 255 even where char is signed. Before the remainder is
        // taken the sum can reach about 158 billion, which needs more than 32 bits.
        for (size_t i = name.size(); i > 0; --i)
            h = (h * 79 + static_cast<unsigned char>(name[i - 1])) % 2000000000u;
        EXPECT_EQ(SelectorOf(name), h);
        EXPECT_LT(SelectorOf(name), 2000000000u);
    }
}

TEST(SelectorTest, ClassIdsKeepTheFirstCharacterLowest) {
    // The bytes 4f 42 4a 5f of "OBJ_" are placed from the low end upwards, so the '_' (5f) ends up
    // in the top byte.
    EXPECT_EQ(ClassIdOf("OBJ_"), 0x5f4a424fu);
    EXPECT_EQ(ClassIdOf("STAK"), uint32_t('S') | 'T' << 8 | 'A' << 16 | uint32_t('K') << 24);
    EXPECT_EQ(kClassIdSimpleObject, ClassIdOf("SOBJ"));
}

}  // namespace
