/*
 * Turns typed dates and times into seconds and records, and records into text, both guided by the
 * international settings. ParseDateTimeText tries up to three forms in turn: a bare count of
 * seconds, seven numbers with commas, and free words and numbers. Whatever form matches is turned
 * into seconds and back into a record, so the result is normalised and has its weekday. The
 * writing side builds counted strings piece by piece with AppendChar, which keeps them within 255
 * characters. Text buffers passed in must therefore hold 256 bytes.
 */
#include "services/date_time_text.h"

#include <cstring>

#include "platform/util/case_tables.h"
#include "platform/util/pstring.h"
#include "services/intl_settings.h"

namespace {

using namespace intl0;

constexpr uint32_t kSuffixSize = 4;
// The 24-hour suffix takes 8 bytes. FormatTimeText writes it as one field, while ReadTime accepts
// either of its 4-byte halves.
constexpr uint32_t kSuffix24Size = 8;
constexpr int32_t kSecondsPerDay = 86400;

uint8_t N0(uint32_t offset) { return IntlByte(kIntlNumbersAndTimes, offset); }
uint8_t N1(uint32_t offset) { return IntlByte(kIntlNamesAndLongDate, offset); }

// The second step keeps negative years in range: -5 % 100 is -5 and becomes 95. The year 1997
// gives 97.
int32_t TwoDigitYear(int32_t year) { return ((year % 100) + 100) % 100; }

// ---- Reading ----------------------------------------------------------------

// A cursor over the text being parsed.
struct Reader {
    // The text has no closing zero; length alone ends it. Parsing that may have to be undone works
    // on a copy of the Reader, which is assigned back on success.
    const unsigned char* chars;
    uint32_t length;
    uint32_t at = 0;

    bool AtEnd() const { return at >= length; }
    // Answers 0 at the end, so a caller comparing this with a character from the settings must
    // rule out 0 itself.
    unsigned char Peek() const { return AtEnd() ? 0 : chars[at]; }
    void SkipBlanks() {
        while (!AtEnd() && (chars[at] == ' ' || chars[at] == '\t')) ++at;
    }
    // Blanks, then digits only; false without a digit. A value is kept
    // below 2^31 by refusing a further digit once it passes 214748362.
    bool ReadInteger(int32_t* value) {
        SkipBlanks();
        if (AtEnd() || chars[at] < '0' || chars[at] > '9') return false;
        int32_t n = 0;
        while (!AtEnd() && chars[at] >= '0' && chars[at] <= '9') {
            // The largest value that gets through is 2147483629. The cursor stops before the
            // refused digit and the value is not stored, so a caller that then tests for the end
            // still finds text left over.
            if (n > 214748362) return false;
            n = n * 10 + (chars[at] - '0');
            ++at;
        }
        *value = n;
        return true;
    }
    bool ReadSignedInteger(int32_t* value) {
        SkipBlanks();
        bool negative = false;
        if (Peek() == '-') {
            negative = true;
            ++at;
        }
        if (!ReadInteger(value)) return false;
        // Cannot overflow, since ReadInteger keeps the value below 2^31.
        if (negative) *value = -*value;
        return true;
    }
    // The counted name compared on its first `count` characters, case
    // ignored; a match also skips the rest of the typed word.
    bool AcceptName(const unsigned char* name, uint32_t count) {
        // With January and a count of 3, the texts Jan, january and Janua all match, and Jan5
        // leaves the 5 for the next read. An empty name does not match anything, so a blank
        // setting is harmless. A failed match leaves the cursor where it was, which lets callers
        // try one name after another.
        if (count > name[0]) count = name[0];
        if (count == 0 || at + count > length) return false;
        for (uint32_t i = 0; i < count; ++i)
            if (FoldCompareTable[chars[at + i]] != FoldCompareTable[name[1 + i]]) return false;
        at += count;
        // The rest of the typed name; a number written against it stays.
        while (!AtEnd() && LowerCaseTable[chars[at]] != UpperCaseTable[chars[at]]) ++at;
        return true;
    }
    // A letter is a character whose lower and upper case forms differ, so accented letters in the
    // tables count too.
    static bool IsWordCharacter(unsigned char c) {
        return (c >= '0' && c <= '9') || LowerCaseTable[c] != UpperCaseTable[c] || c == '_';
    }
};

// A time at the reader: hour, optional minutes and seconds, then a suffix.
// Counts only with minutes or a suffix; the reader stays put otherwise.
bool ReadTime(Reader* reader, DateTimeRecord* record) {
    // Everything is read through copies. The caller's reader and record are written at the very
    // end, so a number that turns out not to be a time can still be read as part of a date.
    Reader r = *reader;
    int32_t hour = 0, minute = 0, second = 0;
    if (!r.ReadInteger(&hour)) return false;
    const unsigned char separator = N0(kTimeSeparator);
    bool hasMinutes = false;
    if (r.Peek() == separator && separator != 0) {
        // The separator is used up only if a number follows it. Otherwise r stays before it, and
        // the character is left for the date parser. Seconds are handled in the same way.
        Reader m = r;
        ++m.at;
        if (m.ReadInteger(&minute)) {
            r = m;
            hasMinutes = true;
            if (r.Peek() == separator) {
                Reader s = r;
                ++s.at;
                if (s.ReadInteger(&second)) r = s;
            }
        }
    }
    bool hasSuffix = false;
    Reader s = r;
    s.SkipBlanks();
    unsigned char suffix[256];
    IntlText(kIntlNumbersAndTimes, kSuffix24, kSuffixSize, suffix);
    unsigned char second24[256];
    IntlText(kIntlNumbersAndTimes, kSuffix24 + kSuffixSize, kSuffixSize, second24);
    // The names are tried on s, which has skipped the blanks; r moves up just when a suffix
    // matches. The morning and evening words are considered only under the 12-hour setting.
    if (s.AcceptName(suffix, suffix[0]) || s.AcceptName(second24, second24[0])) {
        hasSuffix = true;
        r = s;
    } else if (N0(kTimeCycle) == kCycle12) {
        unsigned char evening[256], morning[256];
        IntlText(kIntlNumbersAndTimes, kEvening, kSuffixSize, evening);
        IntlText(kIntlNumbersAndTimes, kMorning, kSuffixSize, morning);
        if (s.AcceptName(evening, evening[0])) {
            hasSuffix = true;
            // Evening 3 becomes 15 and evening 12 stays 12; below, morning 12 becomes 0. An hour
            // already above 12 is accepted with the evening suffix as it stands.
            if (hour <= 11) hour += 12;
            r = s;
        } else if (s.AcceptName(morning, morning[0])) {
            hasSuffix = true;
            if (hour >= 12) hour -= 12;
            r = s;
        }
    }
    // A number alone, such as 5, is not a time, which leaves it free to be a day, month or year.
    if (!hasMinutes && !hasSuffix) return false;
    if (hour >= 24 || minute >= 60 || second >= 60) return false;
    record->hour = int16_t(hour);
    record->minute = int16_t(minute);
    record->second = int16_t(second);
    *reader = r;
    return true;
}

// Zero is excluded because Peek answers it at the end, where the cursor must not move on.
bool IsSeparatorChar(unsigned char c) { return c != 0 && !Reader::IsWordCharacter(c) && c != ' ' && c != '\t'; }

// The values double as the two-bit codes packed into the long date order and as indexes into the
// values array of ReadWordsAndNumbers, so they cannot be renumbered freely.
enum Element : int8_t { kDay = 0, kNothing = 1, kMonth = 2, kYear = 3 };

// The order in which typed numbers fill the elements.
int OrderOfLongDate(Element order[4]) {
    const uint8_t code = N1(intl1::kLongDateOrder);
    if (code == intl1::kOrderDayMonthYear) {
        order[0] = kDay, order[1] = kMonth, order[2] = kYear;
        return 3;
    }
    if (code == intl1::kOrderYearMonthDay) {
        order[0] = kYear, order[1] = kMonth, order[2] = kDay;
        return 3;
    }
    if (code == intl1::kOrderMonthDayYear) {
        order[0] = kMonth, order[1] = kDay, order[2] = kYear;
        return 3;
    }
    // Other codes hold four two-bit elements, lowest bits first. Example: 45 splits into 1, 3, 2,
    // 0, which is nothing, year, month, day. All four may be real elements, hence the array of 4;
    // a repeated one does no harm, because the parser passes over elements already filled.
    int n = 0;
    for (int shift = 0; shift < 8; shift += 2) {
        const auto e = Element((code >> shift) & 3);
        if (e != kNothing) order[n++] = e;
    }
    return n;
}

// The elements of a short date order, first to last.
void ShortDateElements(uint8_t code, Element out[3]) {
    static const Element kOrders[6][3] = {{kMonth, kDay, kYear}, {kDay, kMonth, kYear}, {kYear, kMonth, kDay},
                                          {kMonth, kYear, kDay}, {kDay, kYear, kMonth}, {kYear, kDay, kMonth}};
    // An unknown code falls back to day, month, year.
    const Element* row = kOrders[code <= 5 ? code : 1];
    for (int i = 0; i < 3; ++i) out[i] = row[i];
}

bool IsValidDay(int32_t year, int32_t month, int32_t day) {
    return day >= 1 && day <= DaysInMonth(year, month);
}

// Holds the numbers as typed, in 32 bits. They are checked before ParseDateTimeText narrows them
// to the record's 16-bit fields.
struct Parsed {
    int32_t year, month, day, hour, minute, second;
    int32_t weekday = 0;   // a typed weekday name, 0 when none
};

// Reads year, month, day, hour, minute, second and weekday. The weekday must be there but its
// value is dropped, so it need not agree with the date. Blanks may come before a number but not
// before a comma or at the end.
bool ReadDateItems(const unsigned char* chars, uint32_t length, Parsed* p) {
    Reader r{chars, length};
    int32_t items[7];
    for (int i = 0; i < 7; ++i) {
        if (i > 0) {
            if (r.Peek() != ',') return false;
            ++r.at;
        }
        // Year and day may be negative. A day outside the month is allowed here and carried over
        // later by ParseDateTimeText.
        const bool signedItem = i == 0 || i == 2;
        if (!(signedItem ? r.ReadSignedInteger(&items[i]) : r.ReadInteger(&items[i]))) return false;
    }
    if (!r.AtEnd()) return false;
    *p = Parsed{items[0], items[1], items[2], items[3], items[4], items[5]};
    return true;
}

// Takes one item per turn: a month name, a weekday name, a time or a number. A number goes to the
// first element of the long date order that is still empty, so with month, day, year the text May
// 3, 1997 fills the month by name, then day 3 and year 1997. An item that fits nowhere ends the
// loop, and the leftover text then fails the parse.
bool ReadWordsAndNumbers(const unsigned char* chars, uint32_t length, Parsed* p) {
    DateTimeRecord today{};
    GetDateTimeRecord(&today);
    Element order[4];
    const int orderCount = OrderOfLongDate(order);
    const uint32_t abbreviation = AbbreviationLength();

    // Typed numbers have no sign in this form, so -1 can stand for an element not given.
    int32_t values[4] = {-1, -1, -1, -1};   // by Element
    bool monthNamed = false;
    int32_t weekday = 0;
    DateTimeRecord time{};
    bool hasTime = false;
    int32_t typed[3];
    unsigned char separatorBefore[3] = {0, 0, 0};
    int typedCount = 0;
    unsigned char lastSeparator = 0;

    Reader r{chars, length};
    r.SkipBlanks();
    // A time may come before the date, or after it through the attempt inside the loop.
    hasTime = ReadTime(&r, &time);
    for (;;) {
        r.SkipBlanks();
        if (r.AtEnd()) break;
        bool named = false;
        if (values[kMonth] < 0) {
            for (int32_t m = 1; m <= 12 && !named; ++m) {
                unsigned char name[256];
                MonthName(m, false, name);
                if (r.AcceptName(name, abbreviation)) {
                    values[kMonth] = m;
                    monthNamed = named = true;
                }
            }
        }
        if (!named && weekday == 0) {
            for (int32_t d = 1; d <= 7 && !named; ++d) {
                unsigned char name[256];
                WeekdayName(d, false, name);
                if (r.AcceptName(name, abbreviation)) weekday = d, named = true;
            }
        }
        // Tried before plain numbers once month and day are known, so that in May 4 10:30 the 10
        // is not taken for the year. A time found here must be the last item.
        if (!named && values[kMonth] >= 0 && values[kDay] >= 0 && !hasTime) {
            if (ReadTime(&r, &time)) {
                hasTime = true;
                break;
            }
        }
        if (!named) {
            int32_t n = 0;
            if (!r.ReadInteger(&n)) break;
            int slot = -1;
            for (int i = 0; i < orderCount && slot < 0; ++i)
                if (values[order[i]] < 0) slot = order[i];
            if (slot < 0) break;
            values[slot] = n;
            if (typedCount < 3) {
                // Kept so that an all-number date can be dealt out again in the short date order
                // after the loop.
                separatorBefore[typedCount] = lastSeparator;
                typed[typedCount++] = n;
            }
        }
        r.SkipBlanks();
        lastSeparator = 0;
        // One separator is used up after an item, even the last one. A second in a row is not a
        // number or a name and makes the text fail.
        if (IsSeparatorChar(r.Peek())) lastSeparator = r.chars[r.at++];
    }
    r.SkipBlanks();
    if (!r.AtEnd()) return false;
    // An empty text would otherwise read as today at midnight.
    if (!hasTime && weekday == 0 && values[kDay] < 0 && values[kMonth] < 0 && values[kYear] < 0) return false;
    // Month and day are given together or not at all, and a weekday needs a day to be checked
    // against. A time alone passes and means today.
    if ((values[kMonth] >= 0) != (values[kDay] >= 0)) return false;
    if (weekday != 0 && values[kDay] < 0) return false;

    // Three plain numbers with the short date's separator before the last one are a short date,
    // whatever the long order says. With the order day, month, year, the text 3/5/97 becomes day
    // 3, month 5, even if the loop first took 3 as the month.
    if (!monthNamed && weekday == 0 && typedCount == 3 && values[kYear] >= 0 &&
        separatorBefore[2] == N0(kDateSeparator)) {
        Element shortOrder[3];
        ShortDateElements(N0(kShortDateOrder), shortOrder);
        for (int i = 0; i < 3; ++i) values[shortOrder[i]] = typed[i];
    }
    Parsed out{};
    out.year = values[kYear] >= 0 ? values[kYear] : today.year;
    // Years 0 to 10 become 2000 to 2010, and 11 to 99 become 1911 to 1999. From 100 up the year is
    // taken as typed.
    if (values[kYear] >= 0 && values[kYear] <= 10) out.year = 2000 + values[kYear];
    else if (values[kYear] >= 11 && values[kYear] <= 99) out.year = 1900 + values[kYear];
    out.month = values[kMonth] >= 0 ? values[kMonth] : today.month;
    out.day = values[kDay] >= 0 ? values[kDay] : today.day;
    out.hour = hasTime ? time.hour : 0;
    out.minute = hasTime ? time.minute : 0;
    out.second = hasTime ? time.second : 0;
    out.weekday = weekday;
    // The month is tested before the day, whose limit depends on it. Unlike the comma form, this
    // one refuses 31 April instead of carrying it into May.
    if (out.month < 1 || out.month > 12 || !IsValidDay(out.year, out.month, out.day)) return false;
    *p = out;
    return true;
}

// ---- Writing ----------------------------------------------------------------

void AppendField(unsigned char* text, int16_t which, uint32_t offset, uint32_t size) {
    // Goes through a buffer of its own, since text already holds the earlier fields.
    unsigned char part[256];
    IntlText(which, offset, size, part);
    AppendChars(text, part);
}

}  // namespace

void AppendChars(unsigned char* text, const unsigned char* counted) {
    for (uint32_t i = 1; i <= counted[0]; ++i) AppendChar(text, counted[i]);
}

// Characters beyond 255 are dropped, because the length is kept in the single byte text[0] and
// would wrap.
void AppendChar(unsigned char* text, unsigned char c) {
    if (text[0] < 255) text[++text[0]] = c;
}

// Pads with zeros up to the given number of digits, the sign not counted: 7 with 2 digits gives 07
// and -5 gives -05. Longer numbers are written in full.
void AppendNumber(unsigned char* text, int32_t value, int digits) {
    unsigned char number[256];
    LongToPString(number, value < 0 ? -value : value);
    if (value < 0) AppendChar(text, '-');
    for (int i = number[0]; i < digits; ++i) AppendChar(text, '0');
    AppendChars(text, number);
}

uint8_t AbbreviationLength() { return N1(intl1::kAbbreviationLength); }

namespace {
// A counted name in its 16-byte slot of the names record.
void NameInSlot(uint32_t slot, bool abbreviated, unsigned char* name) {
    // The slot's first byte is the name's length. It is limited to what fits after that byte, so a
    // wrong length cannot run into the next slot.
    uint8_t n = N1(slot);
    if (n > intl1::kNameSlot - 1) n = intl1::kNameSlot - 1;
    IntlText(kIntlNamesAndLongDate, slot + 1, n, name);
    if (abbreviated && name[0] > AbbreviationLength()) name[0] = AbbreviationLength();
}
}  // namespace

// A weekday outside 1 to 7 gives an empty name, which adds nothing when written and does not match
// when read. MonthName does the same outside 1 to 12.
void WeekdayName(int32_t weekday, bool abbreviated, unsigned char* name) {
    name[0] = 0;
    if (weekday >= 1 && weekday <= 7)
        NameInSlot(intl1::kDayNames + uint32_t(weekday - 1) * intl1::kNameSlot, abbreviated, name);
}

void MonthName(int32_t month, bool abbreviated, unsigned char* name) {
    name[0] = 0;
    if (month >= 1 && month <= 12)
        NameInSlot(intl1::kMonthNames + uint32_t(month - 1) * intl1::kNameSlot, abbreviated, name);
}

void FormatTimeText(const DateTimeRecord& record, bool withSeconds, unsigned char* text) {
    const uint8_t cycle = N0(kTimeCycle);
    const uint8_t format = N0(kTimeFormat);
    int32_t hour = record.hour;
    // Hours 13 to 23 become 1 to 11 and 12 stays. Midnight is 0 or 12 depending on which of the
    // 12-hour cycles is set.
    if (cycle != kCycle24) {
        if (hour >= 13 && hour <= 23) hour -= 12;
        else if (hour == 0) hour = cycle == kCycle12From0 ? 0 : 12;
    }
    text[0] = 0;
    AppendNumber(text, hour, format & kHourLeadingZero ? 2 : 1);
    AppendChar(text, N0(kTimeSeparator));
    AppendNumber(text, record.minute, format & kMinuteLeadingZero ? 2 : 1);
    if (withSeconds) {
        AppendChar(text, N0(kTimeSeparator));
        AppendNumber(text, record.second, format & kSecondLeadingZero ? 2 : 1);
    }
    // The choice between morning and evening uses the record's hour, not the local one, which has
    // already lost that difference: 15 has become 3 by now.
    if (cycle == kCycle24)
        AppendField(text, kIntlNumbersAndTimes, kSuffix24, kSuffix24Size);
    else
        AppendField(text, kIntlNumbersAndTimes, record.hour < 12 ? kMorning : kEvening, kSuffixSize);
}

void TimeTextFromSeconds(uint32_t seconds, bool withSeconds, unsigned char* text) {
    DateTimeRecord record{};
    SecondsToDateRecord(seconds, &record);
    FormatTimeText(record, withSeconds, text);
}

// The short style is numbers alone. Any other style gives the long form with weekday and month
// names, cut short for kAbbreviatedDate. The weekday is taken from the record and not worked out
// from the date, so the caller must have filled it in.
void FormatDateText(const DateTimeRecord& record, int16_t style, unsigned char* text) {
    text[0] = 0;
    if (style == kShortDate) {
        const uint8_t format = N0(kShortDateFormat);
        Element elements[3];
        ShortDateElements(N0(kShortDateOrder), elements);
        for (int i = 0; i < 3; ++i) {
            if (i > 0) AppendChar(text, N0(kDateSeparator));
            switch (elements[i]) {
            case kYear:
                if (format & kFourDigitYear) AppendNumber(text, record.year, 1);
                else AppendNumber(text, TwoDigitYear(record.year), 2);
                break;
            case kMonth: AppendNumber(text, record.month, format & kMonthLeadingZero ? 2 : 1); break;
            default: AppendNumber(text, record.day, format & kDayLeadingZero ? 2 : 1); break;
            }
        }
        return;
    }
    using namespace intl1;
    const bool abbreviated = style == kAbbreviatedDate;
    const uint8_t order = N1(kLongDateOrder);
    const uint8_t dayAndYear = N1(kDayZeroAndYear);
    // Each of the other two orders is recognised by two codes; any code not listed leaves day,
    // month, year.
    Element elements[3] = {kDay, kMonth, kYear};
    if (order == 45 || order == kOrderYearMonthDay) elements[0] = kYear, elements[1] = kMonth, elements[2] = kDay;
    else if (order == 156 || order == kOrderMonthDayYear) elements[0] = kMonth, elements[1] = kDay, elements[2] = kYear;
    // Separator i is written before element i. The names count the weekday as the first part, so
    // the text after the weekday comes before elements[0].
    static constexpr uint32_t kSeparators[3] = {kAfterWeekday, kAfterSecond, kAfterThird};
    AppendField(text, kIntlNamesAndLongDate, kTextBefore, kSeparatorSize);
    unsigned char name[256];
    WeekdayName(record.weekday, abbreviated, name);
    AppendChars(text, name);
    for (int i = 0; i < 3; ++i) {
        AppendField(text, kIntlNamesAndLongDate, kSeparators[i], kSeparatorSize);
        switch (elements[i]) {
        case kYear:
            if (dayAndYear & kLongFourDigitYear) AppendNumber(text, record.year, 1);
            else AppendNumber(text, TwoDigitYear(record.year), 2);
            break;
        case kMonth:
            MonthName(record.month, abbreviated, name);
            AppendChars(text, name);
            break;
        default: AppendNumber(text, record.day, dayAndYear > 1 ? 2 : 1); break;
        }
    }
    AppendField(text, kIntlNamesAndLongDate, kTextAfter, kSeparatorSize);
}

void DateTextFromSeconds(uint32_t seconds, int16_t style, unsigned char* text) {
    DateTimeRecord record{};
    SecondsToDateRecord(seconds, &record);
    FormatDateText(record, style, text);
}

// The kind selects which forms are tried. Both seconds and record may be null, and they are
// written only when the whole parse succeeds.
bool ParseDateTimeText(const unsigned char* text, long double* seconds, DateTimeRecord* record, int16_t kind) {
    const unsigned char* chars = text + 1;
    const uint32_t length = text[0];
    if (kind != kParseWordsOrItems) {
        long double count = 0;
        // Comes first, so a bare 1997 is a count of seconds and not a year unless the kind is
        // kParseWordsOrItems. A number outside the range of dates fails at once, without trying
        // the other forms.
        if (TextToReal(&count, chars, length, 0)) {
            DateTimeRecord made{};
            if (!SecondsToDateRecordReal(count, &made)) return false;
            if (seconds != nullptr) *seconds = count;
            if (record != nullptr) *record = made;
            return true;
        }
        if (kind == kParseSecondsOnly) return false;
    }
    Parsed p{};
    bool read = false;
    if (kind == kParseAnyForm || kind == kParseWordsOrItems || kind == kParseSecondsOrItems)
        read = ReadDateItems(chars, length, &p);
    // Words are the last resort, and kParseSecondsOrItems does without them.
    if (!read && kind != kParseSecondsOrItems) read = ReadWordsAndNumbers(chars, length, &p);
    if (!read) return false;
    // Keeps the casts below from cutting off bits. The day is left out, because it is added as
    // seconds and does not pass through a 16-bit field.
    if (p.month < 1 || p.month > 12 || p.hour < 0 || p.hour > 59 || p.minute < 0 || p.minute > 59 ||
        p.second < 0 || p.second > 59 || p.year < INT16_MIN || p.year > INT16_MAX)
        return false;
    DateTimeRecord first{int16_t(p.year), int16_t(p.month), 1, int16_t(p.hour), int16_t(p.minute),
                         int16_t(p.second), 0};
    // Day 1 plus whole days, so that date items may run past the month's end.
    const long double count = (long double)DateRecordToSeconds(first) + (long double)(p.day - 1) * kSecondsPerDay;
    DateTimeRecord made{};
    if (!SecondsToDateRecordReal(count, &made)) return false;
    // The weekday is known only after the conversion back from seconds. Tuesday 5 May 1997 is
    // refused, as that day was a Monday.
    if (p.weekday != 0 && p.weekday != made.weekday) return false;
    if (seconds != nullptr) *seconds = count;
    if (record != nullptr) *record = made;
    return true;
}
