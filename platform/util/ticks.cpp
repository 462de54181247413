/*
 * Supplies ticks, the current time in seconds since 1904, and conversion between such seconds and
 * date records. The current time comes from a replaceable source or from the host's local time.
 * Conversions go through a day number: FillRecord splits seconds into days and time of day, and
 * DateRecordToSeconds goes the other way. Normalizing a record is a trip through both.
 */
#include "platform/util/ticks.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

const Clock::time_point startTime = Clock::now();
TickSource tickSource = nullptr;
SecondsSource secondsSource = nullptr;

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1 January 1970 of a date in the proleptic Gregorian calendar
// (month may be 1-12 only).
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, which puts the leap day at the end of the year. 1 January 1904
    // becomes year 1903, era 4, year 303 of the era, day 306, and the result is -24107.
    y -= m <= 2 ? 1 : 0;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. For -24107 the shifted count is 695361: era 4, day 110973 of the
// era, year 303, day 306, which gives month index 10 and so 1 January 1904.
void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yoe + era * 400 + (*m <= 2 ? 1 : 0);
}

constexpr int64_t kEpochDays = DaysFromCivil(1904, 1, 1);

// Rounds down where plain division rounds towards zero. Second -1 thus falls on day -1 with 86399
// seconds left, which is 23:59:59 on 31 December 1903.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

bool FillRecord(int64_t seconds, DateTimeRecord* record) {
    int64_t days = FloorDiv(seconds, kSecondsPerDay);
    int64_t rest = seconds - days * kSecondsPerDay;
    int64_t y, m, d;
    CivilFromDays(kEpochDays + days, &y, &m, &d);
    // Tested before the first write, so a false answer leaves the record untouched.
    if (y < INT16_MIN || y > INT16_MAX) return false;
    record->year = int16_t(y);
    record->month = int16_t(m);
    record->day = int16_t(d);
    record->hour = int16_t(rest / 3600);
    record->minute = int16_t(rest / 60 % 60);
    record->second = int16_t(rest % 60);
    // 1 January 1904 was a Friday (weekday 6).
    record->weekday = int16_t((days % 7 + 7 + 5) % 7 + 1);
    return true;
}

int64_t HostSeconds() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A leap second (60) is held at 59 so that it does not carry into the next minute.
    DateTimeRecord r{int16_t(local.tm_year + 1900), int16_t(local.tm_mon + 1), int16_t(local.tm_mday),
                     int16_t(local.tm_hour),        int16_t(local.tm_min),     int16_t(local.tm_sec < 60 ? local.tm_sec : 59),
                     0};
    return DateRecordToSeconds(r);
}

int64_t CurrentSeconds() { return secondsSource != nullptr ? secondsSource() : HostSeconds(); }

}  // namespace

uint32_t GetTicks() {
    if (tickSource != nullptr) return tickSource();
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - startTime).count();
    // Multiplying before dividing keeps the fraction: 50000 microseconds give 3 ticks. The 32-bit
    // result wraps after about 828 days.
    return uint32_t(uint64_t(elapsed) * 60 / 1000000);
}

bool HasTickSource() { return tickSource != nullptr; }

TickSource SetTickSource(TickSource source) {
    TickSource old = tickSource;
    tickSource = source;
    return old;
}

SecondsSource SetSecondsSource(SecondsSource source) {
    SecondsSource old = secondsSource;
    secondsSource = source;
    return old;
}

uint32_t GetSeconds() { return uint32_t(CurrentSeconds()); }

void GetDateTimeRecord(DateTimeRecord* record) { FillRecord(CurrentSeconds(), record); }

void SecondsToDateRecord(uint32_t seconds, DateTimeRecord* record) { FillRecord(int64_t(seconds), record); }

bool SecondsToDateRecordReal(long double seconds, DateTimeRecord* record) {
    // 16-bit years span about 2.1e12 seconds either side; beyond that no record fits.
    constexpr long double kLimit = 1.0e13L;
    // Written as a negated range test so that a NaN is refused too; it also keeps the conversion
    // to int64_t within range.
    if (!(seconds > -kLimit && seconds < kLimit)) return false;
    return FillRecord(int64_t(std::floor(seconds)), record);
}

int64_t DateRecordToSeconds(const DateTimeRecord& record) {
    // Months carry into years in both directions: month 13 has index 12 and becomes month 1 of the
    // next year, month 0 has index -1 and becomes month 12 of the year before.
    int64_t monthIndex = int64_t(record.month) - 1;
    int64_t year = record.year + FloorDiv(monthIndex, 12);
    int64_t month = monthIndex - FloorDiv(monthIndex, 12) * 12 + 1;
    int64_t days = DaysFromCivil(year, month, 1) - kEpochDays + (int64_t(record.day) - 1);
    return days * kSecondsPerDay + int64_t(record.hour) * 3600 + int64_t(record.minute) * 60 + record.second;
}

bool NormalizeDateRecord(DateTimeRecord* record) {
    DateTimeRecord result{};
    // The result is built aside, so the caller's record survives a failure.
    if (!FillRecord(DateRecordToSeconds(*record), &result)) return false;
    *record = result;
    return true;
}

bool IsLeapYear(int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int32_t DaysInMonth(int32_t year, int32_t month) {
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}
