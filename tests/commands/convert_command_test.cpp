// The convert command through the engine: each row runs one command in a
// card handler with x holding the source, and answers x, it and the result.
#include "command_test_support.h"

using namespace commands_test;
using script_test::Lines;

namespace {

struct ConvertCase {
    const char* source;    // an expression put into x first
    const char* command;
    const char* expected;  // "x|it|the result", or "error N"
};

class ConvertCommandTest : public CommandTest {
protected:
    // Replaces the card's script on every call. The script empties it first, because converting a
    // container leaves it alone and an old value would then show between the bars. A malformed
    // command gives the "error N" text of Line instead of the three parts.
    std::string Run(const ConvertCase& c) {
        const std::string put = std::string("  put ") + c.source + " into x";
        const std::string command = std::string("  ") + c.command;
        World().card.SetScript(Lines({"function t", "  put empty into it", put.c_str(), command.c_str(),
                                      "  return x & \"|\" & it & \"|\" & the result", "end t"}));
        return Line("t()");
    }
    template <size_t N>
    void Check(const ConvertCase (&cases)[N]) {
        for (const ConvertCase& c : cases) EXPECT_EQ(Run(c), c.expected) << c.source << " / " << c.command;
    }
};

TEST_F(ConvertCommandTest, FormsOfTheShippedSettings) {
    // Day 40 of January is February 9 (40 - 31), a Sunday, hence the 1 as seventh item. 2935008000
    // is 33970 days of 86400 seconds, the span from January 1, 1904 to January 2, 1997. A source
    // that cannot be read stays in x with "Invalid date" in the result, while a literal, being no
    // container, sends its answer to it.
    const ConvertCase cases[] = {
        {"\"2003,1,40,0,0,0,1\"", "convert x to long date", "Sunday, February 9, 03||"},
        {"\"2003,1,40,0,0,0,1\"", "convert x to abbr date", "Sun, Feb 9, 03||"},
        {"\"2003,1,40,0,0,0,1\"", "convert x to abbreviated date", "Sun, Feb 9, 03||"},
        {"\"2003,1,40,0,0,0,1\"", "convert x to date", "2/9/03||"},
        {"\"2003,1,40,0,0,0,1\"", "convert x to short date", "2/9/03||"},
        {"\"2003,1,40,0,0,0,1\"", "convert x to dateitems", "2003,2,9,0,0,0,1||"},
        {"\"1/2/97\"", "convert x to dateitems", "1997,1,2,0,0,0,5||"},
        {"\"1/2/97\"", "convert x to seconds", "2935008000||"},
        {"\"1/2/97\"", "convert x to secs", "2935008000||"},
        {"\"9:05\"", "convert x to long time", "09:05:00||"},
        {"\"14:30:05\"", "convert x to time", "14:30||"},
        {"\"14:30:05\"", "convert x to short time", "14:30||"},
        {"\"14:30:05\"", "convert x to abbrev time", "14:30||"},
        {"\"1/5/98\"", "convert x to long date", "Monday, January 5, 98||"},   // as the calendar has it
        {"\"hello\"", "convert x to date", "hello||Invalid date"},
        {"\"2/29/1900\"", "convert x to date", "2/29/1900||Invalid date"},
        {"\"2/29/2000\"", "convert x to date", "2/29/00||"},
        {"\"1/2/97 9:05\"", "convert x from date and time to short date and long time", "1/2/97 09:05:00||"},
        {"\"1/2/97\"", "convert x to long date and long time", "Thursday, January 2, 97 00:00:00||"},
        {"2935008000", "convert x from seconds to date", "1/2/97||"},
        {"\"1/2/97\"", "convert x from seconds to date", "1/2/97||Invalid date"},
        {"\"1997,1,2,0,0,0,5\"", "convert x from dateitems to date", "1/2/97||"},
        {"\"1997,1,2,0,0,0,5\"", "convert x from date to date", "1997,1,2,0,0,0,5||Invalid date"},
        {"empty", "convert \"1/2/97\" to seconds", "|2935008000|"},
        // The date writes two digits of the year, and typed years 11 to 99
        // are read as 1911 to 1999.
        {"empty", "convert the date to dateitems", "|1924,3,20,0,0,0,5|"},
        {"empty", "convert the long date to dateitems", "|Wednesday, March 20, 24|Invalid date"},   // 1924 was no Wednesday
        {"\"a\" & return & \"1/2/97\"", "convert line 2 of x to dateitems", "a\r1997,1,2,0,0,0,5||"},
        {"\"1/2/97\"", "convert x to weekday", "error 106"},
        {"\"1/2/97\"", "convert x into date", "error 90"},
        {"\"1/2/97\"", "convert x", "error 90"},
        {"\"1/2/97\"", "convert x to 5", "error 106"},
        {"\"1/2/97\"", "convert x to long", "error 106"},
        {"\"1/2/97\"", "convert x to date and 5", "error 106"},
        {"\"1/2/97\"", "convert x from date and 5 to date", "error 106"},
        {"\"1/2/97\"", "convert x from week to date", "error 106"},
    };
    Check(cases);
}

TEST_F(ConvertCommandTest, FormsOfWinIniSettings) {
    SetIntl({{"iTime", "0"}, {"iTLzero", "0"}});
    const ConvertCase twelveHour[] = {
        {"\"14:30\"", "convert x to time", "2:30PM||"},
        {"\"2:30 PM\"", "convert x to dateitems", "2024,3,20,14,30,0,4||"},
    };
    // A time alone takes the fixed current day: 2:30 PM becomes 14:30 on March 20, 2024, a
    // Wednesday, hence the closing 4.
    Check(twelveHour);
    SetIntl({{"iTime", "1"}, {"iTLzero", "1"}, {"sLongDate", "dddd, MMMM dd, yyyy"}});
    const ConvertCase longDate[] = {
        {"\"2003,1,40,0,0,0,1\"", "convert x to long date", "Sunday, February 09, 2003||"},
        {"\"Sunday, February 09, 2003\"", "convert x to dateitems", "2003,2,9,0,0,0,1||"},
    };
    Check(longDate);
    SetIntl({{"sLongDate", "dd MMMM yyyy"}});
    const ConvertCase dayFirst[] = {
        {"\"2003,1,40,0,0,0,1\"", "convert x to long date", "Sunday, 09 February 2003||"},
    };
    Check(dayFirst);
    SetIntl({{"iDate", "1"}, {"sDate", "."}});
    // With iDate 1 the day leads, so 29.2 is February 29, which exists in 2000 but not in 1900.
    const ConvertCase dayMonthYear[] = {
        {"\"29.2.2000\"", "convert x to date", "29.2.00||"},
        {"\"29.2.1900\"", "convert x to date", "29.2.1900||Invalid date"},
    };
    Check(dayMonthYear);
}

TEST_F(ConvertCommandTest, IsADateUsesTheSameParser) {
    // These sources also stand in the convert table, so a date accepted by one and refused by the
    // other fails a row. A time alone counts as a date.
    const LineCase cases[] = {
        {"\"1/2/97\" is a date", "true"},
        {"\"hello\" is a date", "false"},
        {"\"2/29/1900\" is a date", "false"},
        {"\"9:05\" is a date", "true"},
    };
    CheckLines(cases);
}

}  // namespace
