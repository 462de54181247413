// Date and time texts by the international settings, and the general
// parser that reads a count of seconds, seven date items, or a date and
// time written in words and numbers. Texts are counted strings (256-byte
// buffers).
#pragma once
#include <cstdint>

#include "platform/util/ticks.h"

// Date text styles.
inline constexpr int16_t kShortDate = 0;
inline constexpr int16_t kLongDate = 1;
inline constexpr int16_t kAbbreviatedDate = 2;

// What ParseDateTimeText accepts.
enum DateParseKind : int16_t {
    kParseAnyForm = 0,          // seconds, date items, words and numbers
    kParseWordsOrItems = 1,     // date items or words; a plain number is no count of seconds
    kParseSecondsOrItems = 2,
    kParseAnyDate = 3,          // as 0 without date items
    kParseAnyTime = 4,          // as 0 without date items
    kParseSecondsOnly = 5,
};

void FormatTimeText(const DateTimeRecord& record, bool withSeconds, unsigned char* text);
void TimeTextFromSeconds(uint32_t seconds, bool withSeconds, unsigned char* text);
void FormatDateText(const DateTimeRecord& record, int16_t style, unsigned char* text);
void DateTextFromSeconds(uint32_t seconds, int16_t style, unsigned char* text);

// True when the counted text is a date or time of the accepted forms; the
// outputs (either may be null) are then filled, the record with its weekday.
bool ParseDateTimeText(const unsigned char* text, long double* seconds, DateTimeRecord* record, int16_t kind);

// The names of the settings, counted (256-byte buffer): weekday 1-7, month
// 1-12, cut to the abbreviation length when `abbreviated`.
void WeekdayName(int32_t weekday, bool abbreviated, unsigned char* name);
void MonthName(int32_t month, bool abbreviated, unsigned char* name);
uint8_t AbbreviationLength();
// Appends a number with at least `digits` digits (leading zeros) to a counted string.
void AppendNumber(unsigned char* text, int32_t value, int digits);
void AppendChars(unsigned char* text, const unsigned char* counted);
void AppendChar(unsigned char* text, unsigned char c);
