// The international records: shipped values, WIN.INI's [intl] keys, the
// long-date rules and the rebuild after a change.
#include "services_test_support.h"

using namespace services_test;

namespace {

class IntlSettingsTest : public IntlTest {
protected:
    // The 256-byte buffer holds the longest counted string, one length byte plus 255 characters.
    // An absent or out-of-range text then compares equal to "".
    std::string Field(int16_t which, uint32_t offset, uint32_t size) {
        unsigned char text[256];
        IntlText(which, offset, size, text);
        return Text(text);
    }
    uint8_t N0(uint32_t offset) { return IntlByte(kIntlNumbersAndTimes, offset); }
    uint8_t N1(uint32_t offset) { return IntlByte(kIntlNamesAndLongDate, offset); }
};

TEST_F(IntlSettingsTest, ShippedValues) {
    using namespace intl0;
    Handle numbers = GetIntlRecord(kIntlNumbersAndTimes);
    Handle names = GetIntlRecord(kIntlNamesAndLongDate);
    ASSERT_NE(numbers, nullptr);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(GetHandleSize(numbers), kIntl0Size);
    EXPECT_EQ(GetHandleSize(names), kIntl1Size);
    // Only the numbers 0 and 1 name a record; another number gives null instead of the nearest
    // record.
    EXPECT_EQ(GetIntlRecord(2), nullptr);
    EXPECT_EQ(N0(kDecimalPoint), '.');
    EXPECT_EQ(N0(kThousandsSeparator), ',');
    EXPECT_EQ(N0(kListSeparator), ';');
    EXPECT_EQ(Field(0, kCurrency, 3), "$");
    EXPECT_EQ(N0(kCurrencyFormat), 0xF0);
    EXPECT_EQ(N0(kShortDateOrder), 0);
    EXPECT_EQ(N0(kShortDateFormat), 0);
    EXPECT_EQ(N0(kDateSeparator), '/');
    EXPECT_EQ(N0(kTimeCycle), kCycle24);
    EXPECT_EQ(N0(kTimeFormat), 0xF0);
    EXPECT_EQ(Field(0, kMorning, 4), "AM");
    EXPECT_EQ(Field(0, kEvening, 4), "PM");
    EXPECT_EQ(N0(kTimeSeparator), ':');
    EXPECT_EQ(Field(0, kSuffix24, 8), "");
    EXPECT_EQ(N0(kMetric), 255);
    // Names sit in 16-byte slots, each a length byte followed by its letters. Here + 1 skips the
    // length of the first slot and 6 is the number of letters in "Sunday".
    EXPECT_EQ(Field(1, intl1::kDayNames + 1, 6), "Sunday");
    // This reads the length byte itself: day index 6 starts at 6 * 16 = 96, and "Saturday" has 8
    // letters.
    EXPECT_EQ(N1(intl1::kDayNames + 6 * 16), 8);   // "Saturday"
    EXPECT_EQ(Field(1, intl1::kMonthNames + 11 * 16 + 1, 8), "December");
    EXPECT_EQ(N1(intl1::kLongDateOrder), intl1::kOrderMonthDayYear);
    EXPECT_EQ(N1(intl1::kDayZeroAndYear), 0);
    EXPECT_EQ(N1(intl1::kAbbreviationLength), 3);
    EXPECT_EQ(Field(1, intl1::kAfterWeekday, 4), ", ");
    EXPECT_EQ(Field(1, intl1::kAfterSecond, 4), " ");
    EXPECT_EQ(Field(1, intl1::kAfterThird, 4), ", ");
    EXPECT_EQ(Field(1, intl1::kTextBefore, 4), "");
}

TEST_F(IntlSettingsTest, WinIniKeys) {
    using namespace intl0;
    SetIntl({{"iCountry", "46"}, {"iCurrDigits", "0"}, {"iCurrency", "3"}, {"iDate", "1"}, {"iMeasure", "1"},
             {"iTime", "0"}, {"iTLzero", "0"}, {"s1159", "fm"}, {"s2359", "em"}, {"sCurrency", "kr"},
             {"sThousand", "."}, {"sDecimal", ","}, {"sDate", "-"}, {"sTime", "."}, {"sList", "|"}});
    // Country 46 is stored as 12 in the second byte of the version word, in both records. Country
    // 1 gives 0 there.
    EXPECT_EQ(N0(kVersion + 1), 12);
    EXPECT_EQ(N0(kVersion), 0);
    EXPECT_EQ(N1(intl1::kVersion + 1), 12);
    // iCurrDigits 0 and iCurrency 3 together clear these two bits; the remaining bits of the
    // shipped 0xF0 must survive.
    EXPECT_EQ(N0(kCurrencyFormat), 0xF0 & ~(kCurrencyDecimals | kCurrencySymbolFirst));
    EXPECT_EQ(N0(kShortDateOrder), 1);
    // The key and the record run in opposite directions: iMeasure 1 gives 0 and iMeasure 0 gives
    // 1. The shipped value is 255, so nonzero is not always 1.
    EXPECT_EQ(N0(kMetric), 0);
    EXPECT_EQ(N0(kTimeCycle), kCycle12);
    // 0x70 is the shipped 0xF0 with bit 0x80 cleared. With iTLzero 1 the byte stays 0xF0.
    EXPECT_EQ(N0(kTimeFormat), 0x70);
    EXPECT_EQ(Field(0, kMorning, 4), "fm");
    EXPECT_EQ(Field(0, kEvening, 4), "em");
    EXPECT_EQ(Field(0, kCurrency, 3), "kr");
    EXPECT_EQ(N0(kThousandsSeparator), '.');
    EXPECT_EQ(N0(kDecimalPoint), ',');
    EXPECT_EQ(N0(kDateSeparator), '-');
    EXPECT_EQ(N0(kTimeSeparator), '.');
    EXPECT_EQ(N0(kListSeparator), '|');
}

TEST_F(IntlSettingsTest, TimeCycleAndCountryEdges) {
    SetIntl({{"iTime", "1"}, {"iCountry", "1"}, {"iTLzero", "1"}, {"iMeasure", "0"}});
    EXPECT_EQ(N0(intl0::kTimeCycle), intl0::kCycle24);
    EXPECT_EQ(N0(intl0::kVersion + 1), 0);
    EXPECT_EQ(N0(intl0::kTimeFormat), 0xF0);
    EXPECT_EQ(N0(intl0::kMetric), 1);
    SetIntl({{"iTime", "0"}, {"iCurrency", "0"}, {"iCurrDigits", "2"}});
    EXPECT_EQ(N0(intl0::kTimeCycle), intl0::kCycle12);
    EXPECT_EQ(N0(intl0::kCurrencyFormat), 0xF0);
    // A symbol shorter than the three-byte field must read back without padding.
    SetIntl({{"sCurrency", "D"}});
    EXPECT_EQ(Field(0, intl0::kCurrency, 3), "D");
}

TEST_F(IntlSettingsTest, LongDateRules) {
    // The separators are numbered as if the weekday were the first part, even when the format has
    // none. In "yyyy MMMM dd", afterSecond is the space after yyyy and afterThird the one after
    // MMMM. In these cases dayAndYear is 255 for dd with yyyy, 1 for d with yyyy and 0 for d with
    // yy.
    struct Case {
        const char* format;
        uint8_t order;
        const char* afterWeekday;
        const char* afterSecond;
        const char* afterThird;
        uint8_t dayAndYear;
    };
    const Case cases[] = {
        {"dddd, MMMM dd, yyyy", intl1::kOrderMonthDayYear, ", ", " ", ", ", 255},
        {"yyyy MMMM dd", intl1::kOrderYearMonthDay, ", ", " ", " ", 255},
        {"ddd d. MMMM yy", intl1::kOrderDayMonthYear, " ", ". ", " ", 0},
        {"dddd','MMMM d yyyy", intl1::kOrderMonthDayYear, ",", " ", " ", 1},
        // A day-of-month run first is the day, not a weekday: it keeps its
        // place in the order and the weekday separator stays as shipped.
        {"dd MMMM yyyy", intl1::kOrderDayMonthYear, ", ", " ", " ", 255},
    };
    for (const Case& c : cases) {
        // Each rebuild starts from the shipped values, not from the previous case. The fourth
        // format leaves "," after the weekday, yet the fifth, which has no weekday, expects ", "
        // again.
        SetIntl({{"sLongDate", c.format}});
        EXPECT_EQ(N1(intl1::kLongDateOrder), c.order) << c.format;
        EXPECT_EQ(Field(1, intl1::kAfterWeekday, 4), c.afterWeekday) << c.format;
        EXPECT_EQ(Field(1, intl1::kAfterSecond, 4), c.afterSecond) << c.format;
        EXPECT_EQ(Field(1, intl1::kAfterThird, 4), c.afterThird) << c.format;
        EXPECT_EQ(N1(intl1::kDayZeroAndYear), c.dayAndYear) << c.format;
    }
}

TEST_F(IntlSettingsTest, RebuiltOnlyAfterInvalidation) {
    EXPECT_EQ(N0(intl0::kDateSeparator), '/');
    Handle before = GetIntlRecord(kIntlNumbersAndTimes);
    ASSERT_TRUE(win::WriteProfileString("intl", "sDate", "."));
    EXPECT_EQ(N0(intl0::kDateSeparator), '/');   // not told yet
    InvalidateIntlSettings();
    EXPECT_EQ(N0(intl0::kDateSeparator), '.');
    EXPECT_EQ(GetIntlRecord(kIntlNumbersAndTimes), before);   // the handle is reused
    // A null value deletes the key, so the rebuild falls back to the shipped '/'.
    ASSERT_TRUE(win::WriteProfileString("intl", "sDate", nullptr));
    InvalidateIntlSettings();
    EXPECT_EQ(N0(intl0::kDateSeparator), '/');
}

TEST_F(IntlSettingsTest, EmptyKeysKeepTheShippedValues) {
    // An empty key must not be read as the number 0: that would give the 12-hour cycle for iTime
    // and 0x70 for the time format.
    SetIntl({{"sDecimal", ""}, {"iTime", ""}, {"iTLzero", ""}});
    EXPECT_EQ(N0(intl0::kDecimalPoint), '.');
    EXPECT_EQ(N0(intl0::kTimeCycle), intl0::kCycle24);
    EXPECT_EQ(N0(intl0::kTimeFormat), 0xF0);
}

TEST_F(IntlSettingsTest, FieldsStayInsideTheirRecord) {
    // The offset equal to the size is the first one outside the record and reads as 0.
    EXPECT_EQ(IntlByte(kIntlNumbersAndTimes, kIntl0Size), 0);
    EXPECT_EQ(Field(0, kIntl0Size - 2, 100), "");   // the version word: two zero bytes
    EXPECT_EQ(Field(1, kIntl1Size + 10, 4), "");
}

TEST_F(IntlSettingsTest, RecordsUsableWhenMemoryIsShort) {
    // A record already built would be returned without a new allocation, so it is freed before the
    // limit is set. One spare byte is then too little for a record.
    FreeIntlSettings();
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 1);
    EXPECT_EQ(GetIntlRecord(kIntlNumbersAndTimes), nullptr);
    // Single values are still answered when no handle can be made.
    EXPECT_EQ(N0(intl0::kDecimalPoint), '.');
    // Zero lifts the limit. The next request succeeds, so an earlier failure is not remembered.
    SetHandleMemoryLimit(0);
    EXPECT_NE(GetIntlRecord(kIntlNumbersAndTimes), nullptr);
}

}  // namespace
