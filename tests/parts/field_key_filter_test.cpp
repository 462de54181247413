// The display format's filter of typed keys, as a table: numbers with their
// sign, point and digit counts (and the point typed for a full integer
// part), texts with their length and case, dates refusing return and tab,
// times with their separator and day-half words, and formats that filter
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "parts/field_key_filter.h"
#include "services/field_formats.h"
#include "support/intl_settings_fixture.h"

namespace {

struct Case {
    const char* picture;
    const char* text;
    uint16_t start, end;
    char key;
    bool special;
    bool accepted;
    char typed;     // the key typed (0: the key itself)
    char extra;     // typed before it (0: none)
};

const Case kCases[] = {
    // Two integer digits and two decimals.
    {"##.##", "", 0, 0, '1', false, true, 0, 0},
    {"##.##", "1", 1, 1, '2', false, true, 0, 0},
    {"##.##", "12", 2, 2, '3', false, true, 0, '.'},      // the integer part is full: the point comes first
    {"##.##", "12", 2, 2, '.', false, true, 0, 0},
    {"##.##", "12", 2, 2, ',', false, true, '.', 0},      // "," counts as "."
    {"##.##", "", 0, 0, '.', false, false, 0, 0},         // a point needs a digit before it
    {"##.##", "12.3", 4, 4, '4', false, true, 0, 0},
    {"##.##", "12.34", 5, 5, '5', false, false, 0, 0},    // the decimals are full
    {"##.##", "12.34", 4, 5, '5', false, true, 0, 0},     // unless the selection makes room
    {"##.##", "12.3", 4, 4, '.', false, false, 0, 0},     // one point only
    {"##.##", "12.3", 2, 3, '.', false, true, 0, 0},      // the selected point is replaced
    {"##.##", "12", 0, 2, '.', false, false, 0, 0},       // the whole text selected
    {"##.##", "1", 1, 1, 'x', false, false, 0, 0},
    {"##.##", "1", 0, 0, '-', false, false, 0, 0},        // no sign in an unsigned format
    {"##", "12", 2, 2, '3', false, false, 0, 0},          // no decimals: a full integer part refuses
    {"##", "1", 1, 1, '.', false, false, 0, 0},
    {"S##.#", "1", 0, 0, '-', false, true, 0, 0},         // a sign at the very start
    {"S##.#", "1", 1, 1, '-', false, false, 0, 0},
    {"S##.#", "-1", 0, 0, '+', false, false, 0, 0},       // a sign is there already
    {"S##.#", "-1", 0, 1, '+', false, true, 0, 0},        // the selection holds it
    {"##.##", "***", 3, 3, '1', false, false, 0, 0},      // not a number: only a selection can be typed over
    {"##.##", "***", 0, 3, '1', false, true, 0, 0},
    {"##.##", "12", 2, 2, 13, true, false, 0, 0},         // return in a number
    {"##.##", "12", 2, 2, 28, true, true, 0, 0},          // other special keys pass
    // Texts.
    {"X3", "ab", 2, 2, 'c', false, true, 0, 0},
    {"X3", "abc", 3, 3, 'd', false, false, 0, 0},
    {"X3", "abc", 1, 2, 'd', false, true, 0, 0},
    {">X5", "", 0, 0, 'a', false, true, 'A', 0},
    {"<X5", "", 0, 0, 'Q', false, true, 'q', 0},
    // Dates take characters but not return or tab.
    {"0D.0M.YY", "1", 1, 1, '.', false, true, 0, 0},
    {"0D.0M.YY", "1", 1, 1, 13, true, false, 0, 0},
    {"0D.0M.YY", "1", 1, 1, 9, true, false, 0, 0},
    // Times: digits, the separator, the day-half words.
    {"HH:MM AM", "1", 1, 1, '2', false, true, 0, 0},
    {"HH:MM AM", "12", 2, 2, ':', false, true, 0, 0},
    {"HH:MM AM", "12:00", 5, 5, 'p', false, true, 0, 0},
    {"HH:MM AM", "12:00", 5, 5, 'z', false, false, 0, 0},
    {"HH24:MM", "12", 2, 2, 'p', false, false, 0, 0},
};

class FieldKeyFilterTest : public ::testing::Test {
protected:
    IntlSettingsScope settings_;
};

TEST_F(FieldKeyFilterTest, KeysAreLetThroughByTheFormat) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.picture) + " \"" + c.text + "\" key " + std::to_string(int(uint8_t(c.key))));
        unsigned char record[256] = {0};
        const std::string picture = c.picture;
        record[0] = uint8_t(picture.size());
        for (size_t i = 0; i < picture.size(); ++i) record[1 + i] = uint8_t(picture[i]);
        ASSERT_TRUE(CompileFieldFormat(record));
        const std::string text = c.text;
        const FieldKeyVerdict v = FilterFieldKey(record, reinterpret_cast<const uint8_t*>(text.data()),
                                                 uint16_t(text.size()), c.start, c.end, uint8_t(c.key), c.special);
        EXPECT_EQ(v.accepted, c.accepted);
        if (!c.accepted) continue;
        EXPECT_EQ(v.key, uint8_t(c.typed != 0 ? c.typed : c.key));
        EXPECT_EQ(v.extra, uint8_t(c.extra));
    }
}

TEST_F(FieldKeyFilterTest, NoFormatAndTheNoneFormatFilterNothing) {
    const uint8_t text[] = "12";
    EXPECT_TRUE(FilterFieldKey(nullptr, text, 2, 2, 2, 'x', false).accepted);
    unsigned char none[256] = {0};
    none[0] = 0;
    EXPECT_TRUE(FilterFieldKey(none, text, 2, 2, 2, 'x', false).accepted);
    unsigned char uncompiled[256] = {5, '#', '#', '.', '#', '#'};
    EXPECT_TRUE(FilterFieldKey(uncompiled, text, 2, 2, 2, 'x', false).accepted);
}

}  // namespace
