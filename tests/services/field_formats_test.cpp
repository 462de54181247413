// Field value formats: compiling pictures, writing them back, applying them
// to values and reading dates typed in a picture's form.
#include "services/field_formats.h"

#include <cstring>

#include "script/script_value.h"
#include "services/date_time_text.h"
#include "services_test_support.h"

using namespace services_test;

namespace {

// Takes field pictures through their whole life in one counted buffer: CompileFieldFormat
// overwrites the picture with a record, FieldFormatText turns the record back into a picture, and
// ApplyFieldFormat and ParseDateWithFormat use it on values and typed dates. The cases check the
// record's fields, the rewritten pictures and the resulting texts, and generated pictures then tie
// the three together. This flag is the compatibility setting that the fixture's query reports, and
// it changes how text pictures are written back.
bool Tarn25 = false;
bool Tarn25Query() { return Tarn25; }

class FieldFormatsTest : public IntlTest {
protected:
    // The base goes first here and last in TearDown, so the query is in place only while the
    // base's settings are.
    void SetUp() override {
        IntlTest::SetUp();
        SetTarn25CompatibilityQuery(&Tarn25Query);
    }
    // A case may end with the flag still on, so it is cleared here before the query is removed.
    void TearDown() override {
        Tarn25 = false;
        SetTarn25CompatibilityQuery(nullptr);
        IntlTest::TearDown();
    }
    // The compiled record of a picture; false when it fits no kind.
    bool Compile(const std::string& picture, unsigned char* record) {
        // The picture is compiled in place, so the buffer needs all 256 bytes however short the
        // picture is.
        SetCounted(record, picture);
        return CompileFieldFormat(record);
    }
    std::string RoundTrip(const std::string& picture) {
        unsigned char record[256];
        if (!Compile(picture, record)) return "refused";
        FieldFormatText(record);
        return Text(record);
    }
    // The value's text after the format, "invalid:" and the marked text when it does not fit.
    std::string Apply(const std::string& picture, const std::string& value) {
        unsigned char record[256];
        if (!Compile(picture, record)) return "refused";
        ScriptValue v{kValueNone, {}, nullptr};
        SetValueBytes(&v, value.data(), uint32_t(value.size()), false);
        const bool valid = ApplyFieldFormat(&v, record, true);
        std::string text;
        // The value need not be held as text after formatting, so it is converted before its
        // characters are read. They are copied out before DiscardValue releases them.
        if (ValueToText(&v)) {
            uint32_t n = 0;
            const unsigned char* chars = ValueChars(&v, &n);
            if (chars != nullptr) text.assign(reinterpret_cast<const char*>(chars), n);
        }
        DiscardValue(&v);
        return valid ? text : "invalid:" + text;
    }
};

// Joins two bytes, the low one first, and the cast restores the sign: 0xfe 0xff gives -2.
int16_t Get16(const unsigned char* record, uint32_t offset) { return int16_t(record[offset] | record[offset + 1] << 8); }

TEST_F(FieldFormatsTest, CompiledLayouts) {
    unsigned char record[256];
    ASSERT_TRUE(Compile("##.00", record));
    // A compiled record still looks like a counted text: a length, then '#' and '@' as its first
    // two characters.
    EXPECT_EQ(record[0], kFieldFormatLength);
    EXPECT_EQ(record[1], '#');
    EXPECT_EQ(record[2], '@');
    EXPECT_EQ(record[field_format::kKind], kFormatNumber);
    EXPECT_EQ(Get16(record, field_format::kIntegerDigits), 2);
    // The sign tells the kind of digit: the two optional '#' are stored as 2 and the two required
    // zeros as -2.
    EXPECT_EQ(Get16(record, field_format::kFractionDigits), -2);
    ASSERT_TRUE(Compile("X20", record));
    EXPECT_EQ(record[field_format::kKind], kFormatText);
    EXPECT_EQ(Get16(record, field_format::kMaxLength), 20);
    ASSERT_TRUE(Compile(">XXX", record));
    EXPECT_EQ(Get16(record, field_format::kMaxLength), 3);
    // The '>' is kept as case 2 and does not count towards the length of 3.
    EXPECT_EQ(Get16(record, field_format::kTextCase), 2);
    ASSERT_TRUE(Compile("&D, $M Y", record));
    EXPECT_EQ(record[field_format::kKind], kFormatDate);
    EXPECT_EQ(record[field_format::kDayPrefix], '&');
    EXPECT_EQ(record[field_format::kMonthPrefix], '$');
    // A single Y asks for the short year; YY is the one that shows four digits.
    EXPECT_EQ(record[field_format::kFourDigitYear], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record + field_format::kLetters), 3), "DMY");
    EXPECT_EQ(Text(record + field_format::kFirstSeparator), ", ");
    EXPECT_EQ(Text(record + field_format::kSecondSeparator), " ");
    // The picture names no separator after the weekday, so the record gets a comma and a space.
    EXPECT_EQ(Text(record + field_format::kWeekdaySeparator), ", ");
    ASSERT_TRUE(Compile("HH:MM:SS am", record));
    EXPECT_EQ(record[field_format::kKind], kFormatTime);
    EXPECT_EQ(record[field_format::kTwentyFour], 0);
    EXPECT_EQ(record[field_format::kSecondsShown], 1);
    // The blank before the suffix belongs to it, and the afternoon suffix is derived in the same
    // lower case.
    EXPECT_EQ(Text(record + field_format::kMorningSuffix), " am");
    EXPECT_EQ(Text(record + field_format::kAfternoonSuffix), " pm");
    ASSERT_TRUE(Compile("  ", record));
    EXPECT_EQ(record[field_format::kKind], kFormatNone);
    // A compiled record is taken as it is.
    unsigned char again[256];
    std::memcpy(again, record, 29);
    EXPECT_TRUE(CompileFieldFormat(again));
    EXPECT_EQ(std::memcmp(again, record, 29), 0);
}

TEST_F(FieldFormatsTest, PicturesRoundTrip) {
    // Writing back normalises a picture: letters become capitals, MI becomes MM, and a '#' after a
    // 0 in the whole part becomes 0, so S0#.# returns as S00.#. A run of X becomes X and its
    // count, unless the compatibility flag asks for the run.
    const struct {
        const char* picture;
        const char* back;
        const char* compatibleBack;   // with tarn25compatibility
    } cases[] = {
        {"##.00", "##.00", "##.00"},
        {"S0#.#", "S00.#", "S00.#"},
        {"###", "###", "###"},
        {"X20", "X20", "XXXXXXXXXXXXXXXXXXXX"},
        {"XXX", "X3", "XXX"},
        {"<X5", "<X5", "<XXXXX"},
        {"X", "X1", "X"},
        {"0D.0M.YY", "0D.0M.YY", "0D.0M.YY"},
        {"d/m/y", "D/M/Y", "D/M/Y"},
        {"$D, &M DD YYYY", "refused", "refused"},   // a letter used twice
        {"&D, $M Y", "&D, $M Y", "&D, $M Y"},
        {"HH:MM AM", "HH:MM AM", "HH:MM AM"},
        {"HH24:MM", "HH24:MM", "HH24:MM"},
        {"0H.MI.SS", "0H.MM.SS", "0H.MM.SS"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // The flag is set before each pass because the one before leaves it on.
        Tarn25 = false;
        EXPECT_EQ(RoundTrip(c.picture), c.back) << c.picture;
        Tarn25 = true;
        EXPECT_EQ(RoundTrip(c.picture), c.compatibleBack) << c.picture;
    }
}

TEST_F(FieldFormatsTest, RefusedPictures) {
    // Among the limits, a text length runs from 1 to 32767, the largest signed 16-bit number, so
    // X0 and X32768 are refused. HH24 cannot be joined with a morning or afternoon suffix, and $
    // cannot stand before a year.
    for (const char* picture : {".##", "#.#.#", "S", "#a", "X0", "X32768", "XXY", "$Y", "D/M/Y/", "D/M/Yx", "Q",
                                "H:MM", "0H24:MM", "HH24:MM AM", "HH:MM:S:", "HH:MMX", "DD/MM/YY 1"}) {
        unsigned char record[256];
        EXPECT_FALSE(Compile(picture, record)) << picture;
        // A refused picture must stay readable in the buffer, so it can be shown again as it was
        // typed.
        EXPECT_EQ(Text(record), picture);
    }
}

TEST_F(FieldFormatsTest, NotCompiledTextIsLeftAlone) {
    unsigned char buffer[256];
    SetCounted(buffer, "##");
    EXPECT_EQ(FieldFormatText(buffer), 2u);
    EXPECT_EQ(Text(buffer), "##");
}

TEST_F(FieldFormatsTest, AppliedValues) {
    // Zeros pad and '#' does not: 5.5 becomes 05.5 under 00.## but stays 5.5 under ##.##. Bare
    // digits are read as a time by their count: 9 is 9:00, 930 is 9:30 and 030 is 0:30. So 30
    // means hour 30 and fails, as do 1300 on the twelve-hour clock and the minute 60 in 1260.
    const struct {
        const char* picture;
        const char* value;
        const char* shown;
    } cases[] = {
        {"##.00", "3.14159", "3.14"},
        {"##.00", "5", "5.00"},
        {"##.##", "5.5", "5.5"},
        {"00.##", "5.5", "05.5"},
        {"##.##", "", ""},
        {"##.00", "", "0.00"},   // zeros asked for: empty counts as 0
        {"00", "", "00"},
        {"##.00", "abc", "invalid:*****"},
        {"###", "-7", "-7"},
        {"X3", "abcdef", "abc"},
        {">X", "hello", "H"},
        {"<X20", "HeLLo", "hello"},
        {"0D.0M.YY", "1/5/98", "05.01.1998"},
        {"D/M/Y", "1/5/2005", "5/1/5"},
        {"$M D, YY", "2/9/2003", "Feb 9, 2003"},
        {"0D.0M.YY", "nonsense", "invalid:*******************************"},
        {"0D.0M.YY", "   ", ""},
        {"HH:MM AM", "14:05", "2:05 PM"},
        {"HH24:MM", "14:05", "14:05"},
        {"HH:MM", "930", "9:30"},
        {"HH:MM", "9", "9:00"},
        {"HH:MM", "0", "invalid:*******************************"},
        {"HH24:MM", "030", "0:30"},
        {"HH24:MM", "30", "invalid:*******************************"},
        {"HH:MM", "1300", "invalid:*******************************"},
        {"HH24:MM", "2359", "23:59"},
        {"HH24:MM", "1260", "invalid:*******************************"},
        {"0H:MM:SS pm", "9:05:07", "09:05:07 am"},
        {"", "anything", "anything"},
    };
    for (const auto& c : cases) {
        // A value that does not fit is replaced by asterisks, five for ##.00, and the call reports
        // it as invalid.
        EXPECT_EQ(Apply(c.picture, c.value), c.shown) << c.picture << " " << c.value;
    }
}

TEST_F(FieldFormatsTest, WeekdayNamesInDates) {
    // $ gives the short month name and & the full one.
    EXPECT_EQ(Apply("$M D, YY", "2/9/03"), "Feb 9, 2003");
    EXPECT_EQ(Apply("&M D", "2/9/03"), "February 9");
    unsigned char record[256];
    ASSERT_TRUE(Compile("$D/M/Y", record));
    // Before D the prefix adds the weekday in front instead of changing the day number. The value
    // is read month first by the settings and written day first by the picture, hence "Sun,
    // 9/2/3".
    EXPECT_EQ(record[field_format::kDayPrefix], '$');
    ScriptValue v{kValueNone, {}, nullptr};
    SetValueBytes(&v, "2/9/03", 6, false);
    EXPECT_TRUE(ApplyFieldFormat(&v, record, true));
    uint32_t n = 0;
    const unsigned char* chars = ValueChars(&v, &n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chars), n), "Sun, 9/2/3");
    DiscardValue(&v);
}

TEST_F(FieldFormatsTest, DatesTypedInThePicturesForm) {
    // With Y a typed 98 becomes 1998, but with YY the year is taken as written, so 98 is the year
    // 98. A picture with a weekday requires one in the text. Text after the last element is
    // ignored.
    const struct {
        const char* picture;
        const char* typed;
        const char* date;   // year,month,day or "invalid"
    } cases[] = {
        {"0D.0M.YY", "05.01.1998", "1998,1,5"},
        {"D/M/Y", "5/1/98", "1998,1,5"},
        {"D/M/YY", "5/1/98", "98,1,5"},
        {"$M D, YY", "feb 9, 2003", "2003,2,9"},
        {"&M D, YY", "February 9, 2003", "2003,2,9"},
        {"$D/M/YY", "Sun, 9/2/2003", "2003,2,9"},
        {"$D/M/YY", "Sun,", "invalid"},
        {"$D/M/YY", "9/2/2003", "invalid"},
        {"D/M/YY", "32/1/2003", "invalid"},
        {"D/M/YY", "9/13/2003", "invalid"},
        {"D/M/YY", "9", "invalid"},
        {"D/M/YY", "9/2/2003 and more", "2003,2,9"},
        {"D/M", "9/2", "2024,2,9"},   // the year missing from the picture is this year's
    };
    for (const auto& c : cases) {
        unsigned char record[256];
        ASSERT_TRUE(Compile(c.picture, record)) << c.picture;
        unsigned char typed[256];
        SetCounted(typed, c.typed);
        // The year 98 lies long before 1904, where the count starts, so its seconds are negative
        // and would not fit an unsigned count.
        long double seconds = 0;
        std::string got = "invalid";
        if (ParseDateWithFormat(typed, record, &seconds)) {
            DateTimeRecord r{};
            SecondsToDateRecordReal(seconds, &r);
            got = std::to_string(r.year) + "," + std::to_string(r.month) + "," + std::to_string(r.day);
        }
        EXPECT_EQ(got, c.date) << c.picture << " " << c.typed;
    }
}

TEST_F(FieldFormatsTest, BlankTexts) {
    unsigned char text[256];
    SetCounted(text, "");
    EXPECT_TRUE(IsBlankText(text));
    SetCounted(text, "   ");
    EXPECT_TRUE(IsBlankText(text));
    // One character other than a space is enough to make the text not blank.
    SetCounted(text, " x ");
    EXPECT_FALSE(IsBlankText(text));
}

}  // namespace

namespace {

// A text that looks compiled but is not a whole record is a picture like any other.
TEST_F(FieldFormatsTest, OnlyAWholeRecordCountsAsCompiled) {
    unsigned char buffer[256];
    // "X@" has '@' where a compiled record has it, but a length of only 2. Taken for a record, it
    // would have its fields read from bytes past the text.
    SetCounted(buffer, "X@");
    EXPECT_FALSE(IsCompiledFieldFormat(buffer));
    EXPECT_FALSE(CompileFieldFormat(buffer));
    EXPECT_EQ(Text(buffer), "X@");
}

// Pictures made of the characters pictures use: whatever compiles writes a
// picture back that compiles to the same record, and applying it to texts
// never reads or writes outside the value.
TEST_F(FieldFormatsTest, GeneratedPicturesRoundTrip) {
    const char alphabet[] = "#0.SX<>12DMYdmy$&\xa4/-, :HIMSaApP24";
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    int compiled = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string picture;
        // Lengths run from 0 to 11, so the empty picture is tried too.
        const uint32_t length = next() % 12;
        for (uint32_t k = 0; k < length; ++k) picture += alphabet[next() % (sizeof alphabet - 1)];
        unsigned char record[256];
        SetCounted(record, picture);
        if (!CompileFieldFormat(record)) {
            EXPECT_EQ(Text(record), picture);
            continue;
        }
        ++compiled;
        unsigned char again[256];
        // FieldFormatText overwrites its buffer, so it works on a copy and the first record stays
        // for the comparison below.
        std::memcpy(again, record, 256);
        FieldFormatText(again);
        const std::string back = Text(again);
        // An assertion stops the case here, because the steps below need this buffer to hold a
        // record.
        ASSERT_TRUE(CompileFieldFormat(again)) << picture << " -> " << back;
        unsigned char twice[256];
        std::memcpy(twice, again, 256);
        FieldFormatText(twice);
        // The first rewriting may change the picture, the second must not: S0#.# becomes S00.# and
        // then stays S00.#.
        EXPECT_EQ(Text(twice), back) << picture;
        // Text after the last element is kept but has no effect: both records show values alike.
        for (const char* value : {"", "12.5", "1/5/98", "930", "hello", "2/29/2000 14:30"}) {
            std::string shown[2];
            const unsigned char* records[2] = {record, again};
            for (int r = 0; r < 2; ++r) {
                ScriptValue v{kValueNone, {}, nullptr};
                SetValueBytes(&v, value, uint32_t(std::strlen(value)), false);
                const bool valid = ApplyFieldFormat(&v, records[r], true);
                uint32_t n = 0;
                const unsigned char* chars = ValueToText(&v) ? ValueChars(&v, &n) : nullptr;
                // The exclamation mark makes the two records agree on whether the value fitted as
                // well as on its text.
                shown[r] = (valid ? "" : "!") + (chars != nullptr ? std::string(reinterpret_cast<const char*>(chars), n) : "");
                DiscardValue(&v);
            }
            EXPECT_EQ(shown[0], shown[1]) << picture << " -> " << back << " on " << value;
        }
    }
    // At least this many of the 4000 pictures must compile, or the checks above would have proved
    // little.
    EXPECT_GT(compiled, 100);
}

}  // namespace
