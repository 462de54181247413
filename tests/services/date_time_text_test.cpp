// Date and time texts by the settings, and the general date parser.
#include "services/date_time_text.h"

#include "services_test_support.h"

using namespace services_test;

namespace {

// Formats date records and parses typed text, both under international settings that a case
// changes with SetIntl. The helpers wrap calls that work on counted texts, whose buffers have 256
// bytes: a length byte and up to 255 characters. Parse gives its result as seven numbers with
// commas, a form the parser itself accepts, and the generated texts at the end rely on that. Parts
// missing from a text come from a fixed present moment, 20 March 2024, so results don't depend on
// the day of the run.
class DateTimeTextTest : public IntlTest {
protected:
    std::string Time(const DateTimeRecord& r, bool withSeconds) {
        unsigned char text[256];
        FormatTimeText(r, withSeconds, text);
        return Text(text);
    }
    std::string Date(const DateTimeRecord& r, int16_t style) {
        unsigned char text[256];
        FormatDateText(r, style, text);
        return Text(text);
    }
    // The parse as date items text, or "invalid".
    std::string Parse(const std::string& text, int16_t kind = kParseAnyForm) {
        unsigned char counted[256];
        SetCounted(counted, text);
        DateTimeRecord r{};
        long double seconds = 0;
        if (!ParseDateTimeText(counted, &seconds, &r, kind)) return "invalid";
        // The order is year, month, day, hour, minute, second, weekday, with Sunday as 1 and
        // Saturday as 7.
        return std::to_string(r.year) + "," + std::to_string(r.month) + "," + std::to_string(r.day) + "," +
               std::to_string(r.hour) + "," + std::to_string(r.minute) + "," + std::to_string(r.second) + "," +
               std::to_string(r.weekday);
    }
};

// 5 January 1998 was a Monday.
const DateTimeRecord kJanuary5 = {1998, 1, 5, 14, 30, 5, 2};

TEST_F(DateTimeTextTest, ShippedForms) {
    EXPECT_EQ(Date(kJanuary5, kLongDate), "Monday, January 5, 98");
    EXPECT_EQ(Date(kJanuary5, kAbbreviatedDate), "Mon, Jan 5, 98");
    EXPECT_EQ(Date(kJanuary5, kShortDate), "1/5/98");
    EXPECT_EQ(Time(kJanuary5, false), "14:30");
    EXPECT_EQ(Time(kJanuary5, true), "14:30:05");
    EXPECT_EQ(Time(DateTimeRecord{2000, 1, 1, 9, 5, 0, 7}, true), "09:05:00");
    EXPECT_EQ(Date(DateTimeRecord{2005, 12, 25, 0, 0, 0, 1}, kShortDate), "12/25/05");
}

TEST_F(DateTimeTextTest, TwelveHourCycle) {
    // iTime 0 selects the twelve-hour cycle and iTLzero 0 drops the leading zero of the hour.
    SetIntl({{"iTime", "0"}, {"iTLzero", "0"}});
    const struct {
        int16_t hour;
        const char* text;
    } cases[] = {{14, "2:30PM"}, {0, "12:30AM"}, {12, "12:30PM"}, {9, "9:30AM"}, {23, "11:30PM"}};
    // Hour 0 and hour 12 both show as 12 and differ only in the suffix; 14 shows as 2.
    for (const auto& c : cases) EXPECT_EQ(Time(DateTimeRecord{2000, 1, 1, c.hour, 30, 0, 7}, false), c.text);
    // The keys set earlier stay in force. An empty morning suffix leaves just the time, "1:30".
    SetIntl({{"s1159", ""}, {"s2359", "pm"}});
    EXPECT_EQ(Time(DateTimeRecord{2000, 1, 1, 14, 30, 0, 7}, false), "2:30pm");
    EXPECT_EQ(Time(DateTimeRecord{2000, 1, 1, 1, 30, 0, 7}, false), "1:30");
}

TEST_F(DateTimeTextTest, ShortDateOrdersAndFormats) {
    const DateTimeRecord r = {2003, 2, 9, 0, 0, 0, 1};
    // The index is the iDate value. 6 is past the last order and gives the same text as 1, day
    // first.
    const char* expected[] = {"2/9/03", "9/2/03", "03/2/9", "2/03/9", "9/03/2", "03/9/2", "9/2/03"};
    for (int order = 0; order <= 6; ++order) {
        SetIntl({{"iDate", std::to_string(order)}});
        EXPECT_EQ(Date(r, kShortDate), expected[order]) << order;
    }
    SetIntl({{"iDate", "1"}, {"sDate", "."}});
    // Dropping the loaded settings and fetching the record again makes sure that the bits below
    // are set in a record already built with the new order and separator.
    FreeIntlSettings();
    GetIntlRecord(0);
    // Four-digit years and leading zeros are bits of the record itself.
    uint8_t* numbers = static_cast<uint8_t*>(HandleData(GetIntlRecord(0)));
    numbers[intl0::kShortDateFormat] = intl0::kFourDigitYear | intl0::kMonthLeadingZero | intl0::kDayLeadingZero;
    EXPECT_EQ(Date(r, kShortDate), "09.02.2003");
}

TEST_F(DateTimeTextTest, LongDateFromWinIni) {
    const DateTimeRecord r = {2003, 2, 9, 0, 0, 0, 1};
    SetIntl({{"sLongDate", "dddd, MMMM dd, yyyy"}});
    EXPECT_EQ(Date(r, kLongDate), "Sunday, February 09, 2003");
    // The abbreviated form follows the same picture and shortens only the names of the day and
    // month.
    EXPECT_EQ(Date(r, kAbbreviatedDate), "Sun, Feb 09, 2003");
    // This picture has no weekday, yet the long date still puts one in front.
    SetIntl({{"sLongDate", "dd MMMM yyyy"}});
    EXPECT_EQ(Date(r, kLongDate), "Sunday, 09 February 2003");
    SetIntl({{"sLongDate", "yyyy MMMM dd"}});
    EXPECT_EQ(Date(r, kLongDate), "Sunday, 2003 February 09");
}

TEST_F(DateTimeTextTest, ParserForms) {
    // A list of items may overflow: day 40 of January becomes 9 February, as 40 - 31 = 9, though
    // kParseAnyDate refuses it. A bare number counts seconds from the start of 1904, so 86400 is 2
    // January. Two-digit years split between 10, which gives 2010, and 11, which gives 1911. A
    // time alone takes the fixed today.
    const struct {
        const char* text;
        int16_t kind;
        const char* items;
    } cases[] = {
        {"1/2/3", kParseAnyForm, "2003,1,2,0,0,0,5"},
        {"1/2/97", kParseAnyForm, "1997,1,2,0,0,0,5"},
        {"2003,1,40,0,0,0,1", kParseAnyForm, "2003,2,9,0,0,0,1"},
        {"2003,1,40,0,0,0,1", kParseAnyDate, "invalid"},
        {"2003,-1,4,0,0,0,1", kParseAnyForm, "invalid"},
        {"Sunday, February 9, 03", kParseAnyForm, "2003,2,9,0,0,0,1"},
        {"Sun, Feb 9, 2003", kParseAnyForm, "2003,2,9,0,0,0,1"},
        {"feb9 2003", kParseAnyForm, "2003,2,9,0,0,0,1"},
        {"9 FEBRUARY 2003", kParseAnyForm, "invalid"},   // numbers fill the long-date order: 9 is the month
        {"Monday, February 9, 2003", kParseAnyForm, "invalid"},   // not that day
        {"February 9, 2003 14:30", kParseAnyForm, "2003,2,9,14,30,0,1"},
        {"9:05", kParseAnyForm, "2024,3,20,9,5,0,4"},
        {"14:30:05", kParseAnyForm, "2024,3,20,14,30,5,4"},
        {"25:00", kParseAnyForm, "invalid"},
        {"2/29/1900", kParseAnyForm, "invalid"},
        {"2/29/2000", kParseAnyForm, "2000,2,29,0,0,0,3"},
        {"4/31/2000", kParseAnyForm, "invalid"},
        {"hello", kParseAnyForm, "invalid"},
        {"", kParseAnyForm, "invalid"},   // nothing typed is no date, not today
        {"  ", kParseAnyForm, "invalid"},
        {"Feb", kParseAnyForm, "invalid"},   // a month needs a day
        {"86400", kParseAnyForm, "1904,1,2,0,0,0,7"},
        {"86400", kParseWordsOrItems, "invalid"},
        {"1/2/97", kParseSecondsOnly, "invalid"},
        {"1/2/97", kParseSecondsOrItems, "invalid"},
        {"1/2/11", kParseAnyForm, "1911,1,2,0,0,0,2"},
        {"1/2/10", kParseAnyForm, "2010,1,2,0,0,0,7"},
        {"1/2/99999999999", kParseAnyForm, "invalid"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.text, c.kind), c.items) << c.text;
}

TEST_F(DateTimeTextTest, ParserByTheSettings) {
    SetIntl({{"iDate", "1"}});
    // Numbers with the short-date separator follow the short date order.
    EXPECT_EQ(Parse("29/2/1900"), "invalid");
    // With the day first, 29/2 is a real date in 2000 but not in 1900, which was no leap year.
    EXPECT_EQ(Parse("29/2/2000"), "2000,2,29,0,0,0,3");
    SetIntl({{"iTime", "0"}});
    EXPECT_EQ(Parse("2:30 PM"), "2024,3,20,14,30,0,4");
    // Twelve in the morning is hour 0, and below an hour with only a suffix is enough: 9 pm is
    // 21:00.
    EXPECT_EQ(Parse("12:15 AM"), "2024,3,20,0,15,0,4");
    EXPECT_EQ(Parse("9 pm"), "2024,3,20,21,0,0,4");
}

TEST_F(DateTimeTextTest, TextsFromSeconds) {
    unsigned char text[256];
    // The seconds are unsigned: 120 years after 1904 is about 3.8 billion, beyond a signed 32-bit
    // number.
    DateTextFromSeconds(uint32_t(FixedNow()), kLongDate, text);
    EXPECT_EQ(Text(text), "Wednesday, March 20, 24");
    TimeTextFromSeconds(uint32_t(FixedNow()), true, text);
    EXPECT_EQ(Text(text), "10:20:30");
}

}  // namespace

namespace {

// Texts of the characters dates use, in any order: the parser answers
// without reading past the text, and what it accepts writes as items that
// read back as the same date.
TEST_F(DateTimeTextTest, GeneratedTextsParseSafely) {
    const char alphabet[] = "0123456789/:,. -FebMarSunAMPpm";
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    uint32_t seed = 777;
    auto next = [&seed] {
        // The product wraps, which is well defined for unsigned numbers. The upper half is
        // returned because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    int accepted = 0;
    for (int i = 0; i < 6000; ++i) {
        std::string text;
        const uint32_t length = 1 + next() % 16;
        // The subtraction keeps the closing zero of the literal out of the choice.
        for (uint32_t k = 0; k < length; ++k) text += alphabet[next() % (sizeof alphabet - 1)];
        const std::string items = Parse(text);
        if (items == "invalid") continue;
        ++accepted;
        EXPECT_EQ(Parse(items), items) << text;
    }
    // Without a minimum the case would also pass if the parser refused everything.
    EXPECT_GT(accepted, 50);
}

}  // namespace
