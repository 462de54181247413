/*
 * Checks the conversion between seconds counted from the start of 1904 and date records, along
 * with the replaceable clocks. A table pins exact values in both directions, a day-by-day walk
 * checks round trips, and further cases cover carried fields and times before 1904. Weekdays run
 * from 1 for Sunday to 7 for Saturday. The clock sources are global, so the test that swaps them
 * restores the old ones.
 */
#include <gtest/gtest.h>

#include "platform/util/ticks.h"

namespace {

// Pairs a second count with its record, whose values are listed as year, month, day, hour, minute,
// second and weekday.
struct DateCase {
    uint32_t seconds;
    DateTimeRecord record;
};

// Known dates: the 1904 epoch (a Friday), leap days, century years and the
// last second the 32-bit count holds.
const DateCase kDates[] = {
    {0, {1904, 1, 1, 0, 0, 0, 6}},
    {59, {1904, 1, 1, 0, 0, 59, 6}},
    {86399, {1904, 1, 1, 23, 59, 59, 6}},
    {86400, {1904, 1, 2, 0, 0, 0, 7}},
    {59 * 86400, {1904, 2, 29, 0, 0, 0, 2}},         // 1904 is a leap year
    {60 * 86400, {1904, 3, 1, 0, 0, 0, 3}},
    {366 * 86400, {1905, 1, 1, 0, 0, 0, 1}},
    {2082844800u, {1970, 1, 1, 0, 0, 0, 5}},
    {3029529600u, {2000, 1, 1, 0, 0, 0, 7}},
    {3029529600u + 59 * 86400, {2000, 2, 29, 0, 0, 0, 3}},   // 2000 is a leap year
    {3786912000u, {2024, 1, 1, 0, 0, 0, 2}},
    {0xFFFFFFFFu, {2040, 2, 6, 6, 28, 15, 2}},
};

bool SameRecord(const DateTimeRecord& a, const DateTimeRecord& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
           a.second == b.second && a.weekday == b.weekday;
}

TEST(Ticks, KnownDatesBothWays) {
    for (const auto& c : kDates) {
        DateTimeRecord r{};
        SecondsToDateRecord(c.seconds, &r);
        EXPECT_TRUE(SameRecord(r, c.record)) << c.seconds << ": " << r.year << "-" << r.month << "-" << r.day << " "
                                             << r.hour << ":" << r.minute << ":" << r.second << " w" << r.weekday;
        // The count is widened from unsigned, so 0xFFFFFFFF compares as 4294967295 and not as -1.
        EXPECT_EQ(DateRecordToSeconds(c.record), int64_t(c.seconds));
    }
}

TEST(Ticks, EveryDayOfSomeYearsRoundTrips) {
    for (int year : {1904, 1999, 2000, 2023, 2024, 2039}) {
        // Zero means no expectation yet: the listed years do not follow each other, so the first
        // day of each sets the weekday that later days must continue.
        int16_t expectedWeekday = 0;
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= DaysInMonth(year, month); ++day) {
                // The weekday goes in as 0; the one checked below comes from converting the
                // seconds back.
                DateTimeRecord r{int16_t(year), int16_t(month), int16_t(day), 13, 14, 15, 0};
                int64_t s = DateRecordToSeconds(r);
                DateTimeRecord back{};
                ASSERT_TRUE(SecondsToDateRecordReal(static_cast<long double>(s), &back));
                ASSERT_EQ(back.year, year);
                ASSERT_EQ(back.month, month);
                ASSERT_EQ(back.day, day);
                ASSERT_EQ(back.hour, 13);
                if (expectedWeekday != 0) {
                    ASSERT_EQ(back.weekday, expectedWeekday);
                }
                // Steps to the next weekday with wrap-around: 6 gives 7, and 7 gives 7 % 7 + 1 =
                // 1.
                expectedWeekday = int16_t(back.weekday % 7 + 1);
            }
        }
    }
}

TEST(Ticks, LeapYears) {
    struct Case {
        int year;
        bool leap;
    };
    // 1900 and 2100 divide by 100 but not by 400, so they are common years, while 2000 divides by
    // 400 and is a leap year.
    const Case cases[] = {{1900, false}, {1904, true}, {2000, true}, {2023, false}, {2024, true}, {2100, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
    }
    // A month outside 1 to 12 has no days, which the 0 reports.
    EXPECT_EQ(DaysInMonth(2024, 13), 0);
}

TEST(Ticks, FieldsOutOfRangeCarryOver) {
    struct Case {
        DateTimeRecord in;
        DateTimeRecord out;
    };
    // The inputs carry weekday 0, which NormalizeDateRecord must fill in. In the last row hour 25
    // becomes 1:00 a day later, and January 41 becomes February 10.
    const Case cases[] = {
        {{2023, 13, 1, 0, 0, 0, 0}, {2024, 1, 1, 0, 0, 0, 2}},
        {{2024, 2, 30, 0, 0, 0, 0}, {2024, 3, 1, 0, 0, 0, 6}},
        {{2024, 3, 0, 0, 0, 0, 0}, {2024, 2, 29, 0, 0, 0, 5}},
        {{2024, 0, 1, 0, 0, 0, 0}, {2023, 12, 1, 0, 0, 0, 6}},
        {{2024, 1, 1, 23, 59, 60, 0}, {2024, 1, 2, 0, 0, 0, 3}},
        {{2024, 1, 1, 0, 0, -1, 0}, {2023, 12, 31, 23, 59, 59, 1}},
        {{2024, 1, 40, 25, 0, 0, 0}, {2024, 2, 10, 1, 0, 0, 7}},
    };
    for (const auto& c : cases) {
        DateTimeRecord r = c.in;
        ASSERT_TRUE(NormalizeDateRecord(&r));
        EXPECT_TRUE(SameRecord(r, c.out)) << r.year << "-" << r.month << "-" << r.day << " " << r.hour << ":"
                                          << r.minute << ":" << r.second << " w" << r.weekday;
    }
}

TEST(Ticks, TimesBefore1904AreNegative) {
    DateTimeRecord r{1903, 12, 31, 23, 59, 59, 0};
    EXPECT_EQ(DateRecordToSeconds(r), -1);
    DateTimeRecord back{};
    // Fractions round down, not towards zero: -0.5 becomes second -1, the last one of 1903.
    ASSERT_TRUE(SecondsToDateRecordReal(-0.5L, &back));
    EXPECT_TRUE(SameRecord(back, {1903, 12, 31, 23, 59, 59, 5}));
    // This count lies far beyond any year a 16-bit field can hold, so the conversion reports
    // failure.
    EXPECT_FALSE(SecondsToDateRecordReal(1.0e300L, &back));
}

uint32_t virtualTicks = 0;
uint32_t VirtualTicks() { return virtualTicks; }
int64_t fixedSeconds = 0;
int64_t FixedSeconds() { return fixedSeconds; }

TEST(Ticks, SourcesCanBeReplaced) {
    TickSource old = SetTickSource(VirtualTicks);
    virtualTicks = 1234;
    EXPECT_EQ(GetTicks(), 1234u);
    virtualTicks = 1300;
    EXPECT_EQ(GetTicks(), 1300u);
    // The setter returns the source it replaces, so putting the old one back also shows that
    // VirtualTicks was in force.
    EXPECT_EQ(SetTickSource(old), VirtualTicks);

    SecondsSource oldSeconds = SetSecondsSource(FixedSeconds);
    fixedSeconds = 3786912000;   // 2024-01-01
    EXPECT_EQ(GetSeconds(), 3786912000u);
    DateTimeRecord now{};
    GetDateTimeRecord(&now);
    EXPECT_TRUE(SameRecord(now, {2024, 1, 1, 0, 0, 0, 2}));
    SetSecondsSource(oldSeconds);
}

TEST(Ticks, HostClockNeverGoesBack) {
    uint32_t first = GetTicks();
    uint32_t second = GetTicks();
    // Equal values are allowed, since both calls may fall within one tick.
    EXPECT_LE(first, second);
    DateTimeRecord now{};
    GetDateTimeRecord(&now);
    EXPECT_GE(now.year, 2000);
    EXPECT_GE(now.weekday, 1);
    EXPECT_LE(now.weekday, 7);
}

}  // namespace
