// The international settings behind every date, time and number text: a
// 32-byte record of separators and formats and a 332-byte record of day and
// month names and long-date rules, in the layout of the old international
// resources 0 and 1. Both start from the shipped values and take what
// WIN.INI's [intl] section says; they are built on first use and rebuilt on
// the first use after InvalidateIntlSettings (the frame window calls it when
// WM_WININICHANGE says WIN.INI changed).
#pragma once
#include <cstdint>

#include "platform/util/handles.h"

// Which record GetIntlRecord answers.
inline constexpr int16_t kIntlNumbersAndTimes = 0;
inline constexpr int16_t kIntlNamesAndLongDate = 1;

inline constexpr uint32_t kIntl0Size = 32;
inline constexpr uint32_t kIntl1Size = 332;

// Offsets in the number and time record.
namespace intl0 {
inline constexpr uint32_t kDecimalPoint = 0;
inline constexpr uint32_t kThousandsSeparator = 1;
inline constexpr uint32_t kListSeparator = 2;
inline constexpr uint32_t kCurrency = 3;              // 3 characters
inline constexpr uint32_t kCurrencyFormat = 6;
inline constexpr uint32_t kShortDateOrder = 7;
inline constexpr uint32_t kShortDateFormat = 8;
inline constexpr uint32_t kDateSeparator = 9;
inline constexpr uint32_t kTimeCycle = 10;
inline constexpr uint32_t kTimeFormat = 11;
inline constexpr uint32_t kMorning = 12;              // 4 characters
inline constexpr uint32_t kEvening = 16;              // 4 characters
inline constexpr uint32_t kTimeSeparator = 20;
inline constexpr uint32_t kSuffix24 = 21;             // 8 characters
inline constexpr uint32_t kMetric = 29;
inline constexpr uint32_t kVersion = 30;              // 2 bytes, region in the high byte

// Currency format bits.
inline constexpr uint8_t kCurrencyLeadingZero = 0x80;
inline constexpr uint8_t kCurrencyDecimals = 0x40;
inline constexpr uint8_t kCurrencyMinusSign = 0x20;
inline constexpr uint8_t kCurrencySymbolFirst = 0x10;
// Short date format bits.
inline constexpr uint8_t kFourDigitYear = 0x80;
inline constexpr uint8_t kMonthLeadingZero = 0x40;
inline constexpr uint8_t kDayLeadingZero = 0x20;
// Time cycles.
inline constexpr uint8_t kCycle24 = 0;
inline constexpr uint8_t kCycle12From0 = 1;
inline constexpr uint8_t kCycle12 = 255;
// Time format bits.
inline constexpr uint8_t kHourLeadingZero = 0x80;
inline constexpr uint8_t kMinuteLeadingZero = 0x40;
inline constexpr uint8_t kSecondLeadingZero = 0x20;
}  // namespace intl0

// Offsets in the names and long-date record.
namespace intl1 {
inline constexpr uint32_t kDayNames = 0;               // 7 counted names in 16-byte slots, Sunday first
inline constexpr uint32_t kMonthNames = 112;           // 12 slots, January first
inline constexpr uint32_t kNameSlot = 16;
inline constexpr uint32_t kSuppressDay = 304;
inline constexpr uint32_t kLongDateOrder = 305;
inline constexpr uint32_t kDayZeroAndYear = 306;
inline constexpr uint32_t kAbbreviationLength = 307;
inline constexpr uint32_t kTextBefore = 308;           // 4 characters each from here
inline constexpr uint32_t kAfterWeekday = 312;
inline constexpr uint32_t kAfterSecond = 316;
inline constexpr uint32_t kAfterThird = 320;
inline constexpr uint32_t kTextAfter = 324;
inline constexpr uint32_t kVersion = 328;
inline constexpr uint32_t kSeparatorSize = 4;

// Long date orders.
inline constexpr uint8_t kOrderDayMonthYear = 0;
inline constexpr uint8_t kOrderYearMonthDay = 127;
inline constexpr uint8_t kOrderMonthDayYear = 255;
// kDayZeroAndYear: bit 0 four-digit year; the rest above 1 a day with a leading zero.
inline constexpr uint8_t kLongFourDigitYear = 0x01;
inline constexpr uint8_t kLongDayLeadingZero = 254;
}  // namespace intl1

// The record (0 or 1), built first when absent or stale; null for any other
// number. The handles stay owned here: read them, never free them.
Handle GetIntlRecord(int16_t which);
void InvalidateIntlSettings();
// Frees both records (at program exit); the next GetIntlRecord builds them again.
void FreeIntlSettings();

// Byte `offset` of a record, for readers that take one field at a time.
uint8_t IntlByte(int16_t which, uint32_t offset);
// The characters of a fixed-size text field up to its first zero byte (at
// most `size`), as a counted string (256 bytes).
void IntlText(int16_t which, uint32_t offset, uint32_t size, unsigned char* counted);
