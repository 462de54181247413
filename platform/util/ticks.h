// Ticks, seconds and dates.
//
// A tick is 1/60 second, the unit of every delay and time stamp. Seconds are
// counted from midnight at the start of 1 January 1904, local time, as the
// system's stored dates and scripts' "the seconds" count them; the count is
// of local clock time, so it carries no time zone.
#pragma once
#include <cstdint>

// Ticks since the library was loaded, from the host's monotonic clock.
uint32_t GetTicks();
// A different source of ticks (a headless backend's virtual clock); null
// goes back to the host's clock. Answers the previous source.
using TickSource = uint32_t (*)();
TickSource SetTickSource(TickSource source);
// Whether ticks come from such a source rather than the host's clock.
bool HasTickSource();

struct DateTimeRecord {
    int16_t year;      // four digits
    int16_t month;     // 1-12
    int16_t day;       // 1-31
    int16_t hour;      // 0-23
    int16_t minute;    // 0-59
    int16_t second;    // 0-59
    int16_t weekday;   // 1-7, 1 = Sunday
};

// The current local date and time as seconds since 1904 (32 bits, unsigned:
// enough until February 2040).
uint32_t GetSeconds();
void GetDateTimeRecord(DateTimeRecord* record);
// A different source of the current seconds (tests, virtual clocks); null
// goes back to the host's clock. Answers the previous source.
using SecondsSource = int64_t (*)();
SecondsSource SetSecondsSource(SecondsSource source);

// The date and time `seconds` after the start of 1904, with its weekday.
void SecondsToDateRecord(uint32_t seconds, DateTimeRecord* record);
// Any count, negative for times before 1904, cut to whole seconds towards
// minus infinity. Years outside the 16-bit range give false.
bool SecondsToDateRecordReal(long double seconds, DateTimeRecord* record);
// Seconds since the start of 1904 of the record's date and time. Fields out
// of their range carry over (month 13 is January of the next year, day 0 the
// last day of the month before, second 60 the next minute); the weekday is
// ignored. Times before 1904 are negative.
int64_t DateRecordToSeconds(const DateTimeRecord& record);
// Brings fields out of their range into it, as DateRecordToSeconds counts
// them, and sets the weekday. False when the year leaves the 16-bit range.
bool NormalizeDateRecord(DateTimeRecord* record);

bool IsLeapYear(int32_t year);
int32_t DaysInMonth(int32_t year, int32_t month);
