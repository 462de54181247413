/*
 * Turns a short picture such as "S##0.00", "<X20", "0D/M/YY" or "HH:MM AM" into a fixed-length
 * record, and uses that record to rewrite script values. CompileFieldFormat overwrites the picture
 * with its record in the caller's buffer, and FieldFormatText turns the record back into picture
 * text in the same way. ApplyFieldFormat picks the number, text, date or time routine by the
 * record's kind, and ParseDateWithFormat reads typed text by a date record. Compiling has to come
 * first: text that is not compiled leaves a value unchanged when applied and is refused when
 * parsing. The one piece of shared state is the compatibility query, which affects only how a text
 * picture is written back.
 */
#include "services/field_formats.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/util/case_tables.h"
#include "platform/util/numbers.h"
#include "platform/util/pstring.h"
#include "script/script_value.h"
#include "services/date_time_text.h"
#include "services/intl_settings.h"

namespace {

using namespace field_format;

// The cap keeps a maximum length within the signed 16-bit field that Put16 and Get16 use.
constexpr int32_t kMaxTextLength = 32767;
constexpr uint32_t kDateAsterisks = 31;
constexpr unsigned char kBlank = ' ';

CompatibilityQuery Tarn25Compatibility = nullptr;

// The low byte comes first, whatever the machine's byte order or the field's alignment. The cast
// to int16_t restores the sign: -3 is stored as FD FF and comes back as -3, which the negative
// digit counts rely on.
int16_t Get16(const unsigned char* record, uint32_t offset) {
    return int16_t(record[offset] | (record[offset + 1] << 8));
}
void Put16(unsigned char* record, uint32_t offset, int32_t value) {
    record[offset] = uint8_t(value & 0xFF);
    record[offset + 1] = uint8_t((value >> 8) & 0xFF);
}

// A counted field of up to 5 characters in the record.
void PutCounted(unsigned char* record, uint32_t offset, const std::string& text) {
    // Longer text is cut to kSeparatorChars and unused places are zeroed, so equal fields have
    // equal bytes throughout.
    const size_t n = text.size() < kSeparatorChars ? text.size() : kSeparatorChars;
    record[offset] = uint8_t(n);
    for (uint32_t i = 0; i < kSeparatorChars; ++i) record[offset + 1 + i] = i < n ? uint8_t(text[i]) : 0;
}
std::string GetCounted(const unsigned char* record, uint32_t offset) {
    uint8_t n = record[offset];
    // The count is limited here as well, so a damaged record cannot make the read run into the
    // next field.
    if (n > kSeparatorChars) n = kSeparatorChars;
    return std::string(reinterpret_cast<const char*>(record + offset + 1), n);
}

// Starts a compiled record of the kind in a scratch buffer.
void BeginRecord(unsigned char* record, const unsigned char* picture, FieldFormatKind kind) {
    std::memset(record, 0, kFieldFormatLength + 1);
    record[0] = kFieldFormatLength;
    // The zero fill comes first, so fields that a kind does not set read as 0. Byte 1 keeps the
    // first character of the picture, or 0 when the picture is empty.
    record[1] = picture[0] > 0 ? picture[1] : 0;
    record[kMark] = kCompiledMark;
    record[kKind] = kind;
}

// Accepts an optional S, then '#' or '0' digits with at most one point; at least one digit must
// stand before the point. A part that begins with '0' is stored as a negative count: "S000.##"
// gives the sign flag, -3 and 2. The record is touched only after every check has passed, as in
// the other Compile functions.
bool CompileNumber(const unsigned char* picture, unsigned char* record) {
    const unsigned char* p = picture + 1;
    const uint32_t n = picture[0];
    uint32_t i = 0;
    const bool sign = n > 0 && p[0] == 'S';
    if (sign) ++i;
    int32_t counts[2] = {0, 0};
    bool zeroFirst[2] = {false, false};
    int part = 0;
    for (; i < n; ++i) {
        if (p[i] == '.') {
            if (part == 1) return false;
            part = 1;
            continue;
        }
        if (p[i] != '#' && p[i] != '0') return false;
        // Only the first digit of a part decides its style, so "0##" counts as three zero places
        // and "#0" as two plain ones.
        if (counts[part] == 0) zeroFirst[part] = p[i] == '0';
        ++counts[part];
    }
    if (counts[0] == 0) return false;
    BeginRecord(record, picture, kFormatNumber);
    record[kSignFlag] = sign ? 1 : 0;
    Put16(record, kIntegerDigits, zeroFirst[0] ? -counts[0] : counts[0]);
    Put16(record, kFractionDigits, zeroFirst[1] ? -counts[1] : counts[1]);
    return true;
}

// Accepts '<' for lower case or '>' for upper case, then X with a length or a run of X. "<X10"
// gives case 1 and length 10, "XXX" gives case 0 and length 3, and a lone X means length 1.
bool CompileText(const unsigned char* picture, unsigned char* record) {
    const unsigned char* p = picture + 1;
    const uint32_t n = picture[0];
    uint32_t i = 0;
    int32_t textCase = 0;
    if (i < n && (p[i] == '<' || p[i] == '>')) textCase = p[i++] == '<' ? 1 : 2;
    if (i >= n || p[i] != 'X') return false;
    ++i;
    int32_t maxLength = 1;
    if (i < n && p[i] >= '0' && p[i] <= '9') {
        int32_t value = 0;
        if (!TextToLong(&value, p + i, n - i, 1) || value < 1 || value > kMaxTextLength) return false;
        maxLength = value;
    } else {
        for (; i < n; ++i) {
            if (p[i] != 'X') return false;
            ++maxLength;
        }
        if (maxLength > kMaxTextLength) return false;
    }
    BeginRecord(record, picture, kFormatText);
    Put16(record, kTextCase, textCase);
    Put16(record, kMaxLength, maxLength);
    return true;
}

// For a month, '0' asks for a leading zero and the other marks for its name instead of its number.
// A name mark on the day puts the weekday name before the whole date.
bool IsDatePrefix(unsigned char c) { return c == '0' || c == '$' || c == '&' || c == kFullNameMarkAlt; }
// A byte counts as a letter when its two case forms differ, so digits, blanks and punctuation are
// never letters.
bool IsLetter(unsigned char c) { return LowerCaseTable[c] != UpperCaseTable[c]; }

// Reads up to three elements D, M and Y in any order, each at most once and in either case.
// "0D/M/YYYY" gives letters D, M, Y, separators "/" and "/", day prefix '0' and a four-digit year.
bool CompileDate(const unsigned char* picture, unsigned char* record) {
    const unsigned char* p = picture + 1;
    const uint32_t n = picture[0];
    unsigned char letters[3] = {kBlank, kBlank, kBlank};
    std::string separators[2];
    unsigned char dayPrefix = kBlank, monthPrefix = kBlank;
    bool fourDigits = false;
    int count = 0;
    uint32_t i = 0;
    while (i < n) {
        // The text before the next element.
        std::string between;
        while (i < n && !IsDatePrefix(p[i]) && !IsLetter(p[i])) between += char(p[i++]);
        // A picture must start with an element, since the record has no field for leading text.
        if (count == 0 && !between.empty()) return false;
        if (i >= n) {
            // After the third element only blanks may follow.
            if (count == 3) {
                for (char c : between)
                    if (c != ' ') return false;
            } else if (count > 0) {
                separators[count - 1] = between;
            }
            break;
        }
        if (count == 3) return false;
        if (count > 0) separators[count - 1] = between;
        unsigned char prefix = kBlank;
        if (IsDatePrefix(p[i])) prefix = p[i++];
        if (i >= n) return false;
        const unsigned char letter = UpperCaseTable[p[i]];
        if (letter != 'D' && letter != 'M' && letter != 'Y') return false;
        for (int k = 0; k < count; ++k)
            if (letters[k] == letter) return false;
        // Repeated letters form one element. The length of the run matters only for the year,
        // where two or more Y mean the full year.
        uint32_t run = 0;
        while (i < n && UpperCaseTable[p[i]] == letter) ++i, ++run;
        if (letter == 'Y') {
            if (prefix != kBlank) return false;
            fourDigits = run >= 2;
        } else if (letter == 'D') {
            dayPrefix = prefix;
        } else {
            monthPrefix = prefix;
        }
        letters[count++] = letter;
    }
    if (count == 0) return false;
    BeginRecord(record, picture, kFormatDate);
    record[kDayPrefix] = dayPrefix;
    record[kMonthPrefix] = monthPrefix;
    record[kFourDigitYear] = fourDigits ? 1 : 0;
    for (int k = 0; k < 3; ++k) record[kLetters + k] = letters[k];
    PutCounted(record, kFirstSeparator, separators[0]);
    PutCounted(record, kSecondSeparator, separators[1]);
    unsigned char weekdaySeparator[256];
    // The text after the weekday name is taken from the settings now and kept in the record, so
    // later changes of the settings do not reach a format that is already compiled.
    IntlText(kIntlNamesAndLongDate, intl1::kAfterWeekday, intl1::kSeparatorSize, weekdaySeparator);
    PutCounted(record, kWeekdaySeparator, std::string(reinterpret_cast<const char*>(weekdaySeparator + 1),
                                                      weekdaySeparator[0]));
    return true;
}

// Accepts "HH", "HH24" or "0H", a separator, "MM" or "MI", optional seconds after the same
// separator, and an optional AM or PM mark. "0H:MM:SS pm" gives a leading zero, ':', seconds, and
// the suffixes " am" and " pm".
bool CompileTime(const unsigned char* picture, unsigned char* record) {
    const unsigned char* p = picture + 1;
    const uint32_t n = picture[0];
    uint32_t i = 0;
    bool leadingZero = false, twentyFour = false, seconds = false;
    if (n >= 2 && p[0] == 'H' && p[1] == 'H') {
        i = 2;
        if (i + 1 < n && p[i] == '2' && p[i + 1] == '4') {
            twentyFour = true;
            i += 2;
        }
    } else if (n >= 2 && p[0] == '0' && p[1] == 'H') {
        leadingZero = true;
        i = 2;
    } else {
        return false;
    }
    if (i >= n) return false;
    const unsigned char separator = p[i++];
    // A letter or digit cannot separate the parts.
    if (IsLetter(separator) || (separator >= '0' && separator <= '9')) return false;
    if (i + 1 >= n + 1 || i + 2 > n || p[i] != 'M' || (p[i + 1] != 'M' && p[i + 1] != 'I')) return false;
    i += 2;
    if (i < n && p[i] == separator) {
        ++i;
        if (i >= n || p[i] != 'S') return false;
        ++i;
        if (i < n && p[i] == 'S') ++i;
        seconds = true;
    }
    std::string morning, afternoon;
    if (i < n) {
        // A 24-hour picture takes no morning or afternoon mark.
        if (twentyFour) return false;
        std::string blank;
        if (p[i] == ' ') {
            blank = " ";
            ++i;
        }
        if (i >= n) return false;
        const unsigned char mark = p[i];
        if (UpperCaseTable[mark] != 'A' && UpperCaseTable[mark] != 'P') return false;
        const bool lower = mark != UpperCaseTable[mark];
        ++i;
        bool withM = false;
        if (i < n && UpperCaseTable[p[i]] == 'M') {
            withM = true;
            ++i;
        }
        if (i != n) return false;
        // Either mark defines both suffixes: its case, its optional M and the blank before it are
        // carried over to the other half of the day.
        morning = blank + (lower ? "a" : "A") + (withM ? (lower ? "m" : "M") : "");
        afternoon = blank + (lower ? "p" : "P") + (withM ? (lower ? "m" : "M") : "");
    }
    BeginRecord(record, picture, kFormatTime);
    record[kTwentyFour] = twentyFour ? 1 : 0;
    record[kHourLeadingZero] = leadingZero ? 1 : 0;
    record[kTimeSeparator] = separator;
    record[kSecondsShown] = seconds ? 1 : 0;
    PutCounted(record, kMorningSuffix, morning);
    PutCounted(record, kAfternoonSuffix, afternoon);
    return true;
}

void SetText(unsigned char* counted, const std::string& text) {
    const size_t n = text.size() < 255 ? text.size() : 255;
    counted[0] = uint8_t(n);
    std::memcpy(counted + 1, text.data(), n);
}

std::string ToString(const unsigned char* counted) { return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]); }

// Rebuilds a picture from the record's fields, so the spelling may differ from what was typed:
// "#0" comes back as "##", "DD/MM/YYYY" as "D/M/YY", and "HH:MI" as "HH:MM".
std::string PictureOf(const unsigned char* record) {
    std::string text;
    switch (record[kKind]) {
    case kFormatNumber: {
        const int16_t integer = Get16(record, kIntegerDigits);
        const int16_t fraction = Get16(record, kFractionDigits);
        if (record[kSignFlag]) text += 'S';
        text.append(size_t(std::abs(integer)), integer < 0 ? '0' : '#');
        if (fraction != 0) {
            text += '.';
            text.append(size_t(std::abs(fraction)), fraction < 0 ? '0' : '#');
        }
        return text;
    }
    case kFormatText: {
        const int16_t textCase = Get16(record, kTextCase);
        if (textCase == 1) text += '<';
        if (textCase == 2) text += '>';
        const int16_t maxLength = Get16(record, kMaxLength);
        // With the query set and answering true, the length is spelled out as a run of X,
        // otherwise as a number: length 4 gives "XXXX" or "X4". The query is asked on every call,
        // not remembered.
        if (Tarn25Compatibility != nullptr && Tarn25Compatibility()) {
            text.append(size_t(maxLength), 'X');
        } else {
            text += 'X';
            text += std::to_string(maxLength);
        }
        return text;
    }
    case kFormatDate:
        for (int k = 0; k < 3; ++k) {
            const unsigned char letter = record[kLetters + k];
            if (letter == kBlank) break;
            if (k > 0) text += GetCounted(record, k == 1 ? kFirstSeparator : kSecondSeparator);
            const unsigned char prefix = letter == 'D' ? record[kDayPrefix] : letter == 'M' ? record[kMonthPrefix] : kBlank;
            if (prefix != kBlank) text += char(prefix);
            text += char(letter);
            if (letter == 'Y' && record[kFourDigitYear]) text += 'Y';
        }
        return text;
    case kFormatTime:
        text += record[kHourLeadingZero] ? '0' : 'H';
        text += 'H';
        if (record[kTwentyFour]) text += "24";
        text += char(record[kTimeSeparator]);
        text += "MM";
        if (record[kSecondsShown]) {
            text += char(record[kTimeSeparator]);
            text += "SS";
        }
        // The morning suffix stands for both, because CompileTime derives the pair from either
        // one.
        text += GetCounted(record, kMorningSuffix);
        return text;
    default: return text;
    }
}

// ---- Applying -------------------------------------------------------------------

std::string ValueText(ScriptValue* value) {
    unsigned char text[256] = {0};
    // A value that gives no string yields empty text, which ApplyDateOrTime then treats as blank.
    if (!GetValueString(value, text)) text[0] = 0;
    return ToString(text);
}

void SetValueString(ScriptValue* value, const std::string& text) {
    SetValueBytes(value, text.data(), uint32_t(text.size()), true);
}

// Without `mark` the value stays as it is, and the caller learns of the failure only from the
// returned false.
void MarkInvalid(ScriptValue* value, size_t count, bool mark) {
    if (mark) SetValueString(value, std::string(count, '*'));
}

bool ApplyNumber(ScriptValue* value, const unsigned char* record, bool mark) {
    const int16_t integer = Get16(record, kIntegerDigits);
    const int16_t fraction = Get16(record, kFractionDigits);
    // A blank value stays empty only if neither part begins with '0'; a picture with zero places
    // goes on to the numeric reading below.
    if (IsValueBlank(value) && integer >= 0 && fraction >= 0) {
        SetValueEmpty(value, true);
        return true;
    }
    long double number = 0;
    // The number is read from a copy, so a value that turns out not to be numeric keeps its
    // content when marking is off. The copy is discarded on both paths.
    ScriptValue copy{kValueNone, {}, nullptr};
    CopyValue(&copy, value, false);
    const bool isNumber = GetValueReal(&copy, &number);
    DiscardValue(&copy);
    if (!isNumber) {
        // The asterisks fill the picture's width: "000.##" gives 3 + 2 + 1 for the point, so six.
        MarkInvalid(value, size_t(std::abs(integer) + std::abs(fraction) + (fraction != 0 ? 1 : 0)), mark);
        return false;
    }
    unsigned char text[256];
    // "000" asks for at least three integer digits and "###" for at least one. The last argument
    // tells whether the fraction part began with '0'.
    FormatReal(text, number, integer < 0 ? -integer : 1, std::abs(fraction), fraction < 0);
    SetValueText(value, text, true);
    return true;
}

// Works on the value's own text handle and cannot fail: a value that gives no text becomes an
// empty one, longer text is cut, and shorter text is not padded.
bool ApplyText(ScriptValue* value, const unsigned char* record) {
    if (!ValueToTextHandle(value)) SetValueHandle(value, AllocHandle(0), true);
    Handle h = value->payload.text.handle;
    if (h == nullptr) return true;
    const uint32_t maxLength = uint32_t(Get16(record, kMaxLength));
    if (GetHandleSize(h) > maxLength) ResizeHandle(h, maxLength);
    const int16_t textCase = Get16(record, kTextCase);
    if (textCase == 1 || textCase == 2) {
        const CaseTable& table = textCase == 1 ? LowerCaseTable : UpperCaseTable;
        // The data pointer is fetched after the resize, so it belongs to the block as it now
        // stands, and only the characters kept are converted.
        auto* chars = static_cast<unsigned char*>(HandleData(h));
        for (uint32_t i = 0, n = GetHandleSize(h); i < n; ++i) chars[i] = table[chars[i]];
    }
    return true;
}

std::string DateByPicture(const DateTimeRecord& date, const unsigned char* record) {
    std::string text;
    unsigned char name[256];
    const unsigned char dayPrefix = record[kDayPrefix];
    // The weekday comes before all elements, wherever D stands in the picture, and the day itself
    // is still written as a number.
    const bool nameMark = dayPrefix == kAbbreviatedNameMark || dayPrefix == kFullNameMark || dayPrefix == kFullNameMarkAlt;
    if (nameMark) {
        WeekdayName(date.weekday, dayPrefix == kAbbreviatedNameMark, name);
        text += ToString(name);
        text += GetCounted(record, kWeekdaySeparator);
    }
    for (int k = 0; k < 3; ++k) {
        const unsigned char letter = record[kLetters + k];
        if (letter == kBlank) break;
        if (k > 0) text += GetCounted(record, k == 1 ? kFirstSeparator : kSecondSeparator);
        if (letter == 'Y') {
            // The second remainder keeps the short year from 0 to 99 for negative years too: 1987
            // gives 87 and -1 gives 99.
            text += std::to_string(record[kFourDigitYear] ? date.year : ((date.year % 100) + 100) % 100);
        } else if (letter == 'D') {
            if (dayPrefix == '0' && date.day < 10) text += '0';
            text += std::to_string(date.day);
        } else {
            const unsigned char monthPrefix = record[kMonthPrefix];
            if (monthPrefix == kBlank || monthPrefix == '0') {
                if (monthPrefix == '0' && date.month < 10) text += '0';
                text += std::to_string(date.month);
            } else {
                MonthName(date.month, monthPrefix == kAbbreviatedNameMark, name);
                text += ToString(name);
            }
        }
    }
    return text;
}

std::string TimeByPicture(const DateTimeRecord& time, const unsigned char* record) {
    int32_t hour = time.hour;
    const bool twentyFour = record[kTwentyFour] != 0;
    // On the 12-hour clock 0 becomes 12 and 13 to 23 become 1 to 11. The leading zero is judged
    // after this step, so 15 is written "03" with a "0H" picture.
    if (!twentyFour) {
        if (hour == 0) hour = 12;
        else if (hour >= 13) hour -= 12;
    }
    std::string text;
    if (record[kHourLeadingZero] && hour < 10) text += '0';
    text += std::to_string(hour);
    text += char(record[kTimeSeparator]);
    if (time.minute < 10) text += '0';
    text += std::to_string(time.minute);
    if (record[kSecondsShown]) {
        text += char(record[kTimeSeparator]);
        if (time.second < 10) text += '0';
        text += std::to_string(time.second);
    }
    // The suffix goes by the original hour, not the shifted one: hours 0 and 12 are both written
    // as 12, but 0 takes the morning suffix and 12 the afternoon one.
    if (!twentyFour) text += GetCounted(record, time.hour < 12 ? kMorningSuffix : kAfternoonSuffix);
    return text;
}

// A time typed as digits only: "930", "9", "030".
bool ReadTimeDigits(const std::string& typed, bool twentyFour, DateTimeRecord* time) {
    size_t i = 0;
    while (i < typed.size() && (typed[i] == ' ' || typed[i] == '\t')) ++i;
    // Leading zeros are counted apart because the number alone loses them: on the 24-hour clock
    // "5" and "05" are five o'clock, but "005" is five minutes past midnight.
    int zeros = 0;
    if (i < typed.size() && typed[i] == '0') {
        ++zeros, ++i;
        if (i < typed.size() && typed[i] == '0') {
            // Two leading zeros mean hour 0, which the 12-hour clock does not have.
            if (!twentyFour) return false;
            ++zeros, ++i;
        }
    }
    int32_t number = 0;
    if (i >= typed.size() || !TextToLong(&number, typed.data() + i, uint32_t(typed.size() - i), 1)) return false;
    // The first character must be a digit, which rules out a sign in front of the number.
    if (typed[i] < '0' || typed[i] > '9' || number < 0) return false;
    if (number > (twentyFour ? 2359 : 1259)) return false;
    int32_t hour = 0, minute = 0;
    const int32_t hourLimit = twentyFour ? 24 : 13;
    // A small number is an hour by itself, and anything else is split by hundreds: "9" is 9:00,
    // "930" is 9:30 and "0905" is 9:05. "030" has one zero and a number above 9, so it becomes
    // 0:30, valid only on the 24-hour clock.
    if ((zeros == 0 && number < hourLimit) || (zeros == 1 && number <= 9)) {
        hour = number;
    } else {
        hour = number / 100;
        minute = number % 100;
        if (minute >= 60) return false;
        // Without a leading zero, minutes alone are refused: "45" is no time.
        if (hour == 0 && zeros == 0) return false;
    }
    if (hour == 0 && !twentyFour) return false;
    *time = DateTimeRecord{0, 1, 1, int16_t(hour), int16_t(minute), 0, 0};
    return true;
}

// Blank text empties the value and counts as success. Other text is parsed and rewritten by the
// picture; if it cannot be read, the value is marked only on request.
bool ApplyDateOrTime(ScriptValue* value, const unsigned char* record, bool mark, bool isTime) {
    const std::string text = ValueText(value);
    unsigned char counted[256];
    SetText(counted, text);
    if (IsBlankText(counted)) {
        SetValueEmpty(value, true);
        return true;
    }
    DateTimeRecord parsed{};
    // This kind does not take a plain number as a count of seconds, so "930" is not read as 930
    // seconds. For a time format, text refused here gets a second try as bare digits.
    bool read = ParseDateTimeText(counted, nullptr, &parsed, kParseWordsOrItems);
    if (!read && isTime) read = ReadTimeDigits(text, record[kTwentyFour] != 0, &parsed);
    if (!read) {
        MarkInvalid(value, kDateAsterisks, mark);
        return false;
    }
    SetValueString(value, isTime ? TimeByPicture(parsed, record) : DateByPicture(parsed, record));
    return true;
}

// ---- Reading a date in the picture's form ---------------------------------------------

struct TypedDate {
    // A cursor over the typed characters. It does not own them, so the text must outlive it.
    const unsigned char* chars;
    uint32_t length;
    uint32_t at = 0;
    void SkipBlanks() {
        while (at < length && (chars[at] == ' ' || chars[at] == '\t')) ++at;
    }
    // The position moves only when the whole text matches, so a caller can try several candidates
    // from the same place. Empty text matches without moving.
    bool AcceptText(const std::string& text) {
        if (at + text.size() > length) return false;
        for (size_t i = 0; i < text.size(); ++i)
            if (FoldCompareTable[chars[at + i]] != FoldCompareTable[uint8_t(text[i])]) return false;
        at += uint32_t(text.size());
        return true;
    }
    // Once the name matches, the letters that follow it are skipped too, so an abbreviated "Mon"
    // also accepts "Monday". An empty name never matches.
    bool AcceptName(const unsigned char* name) {
        if (name[0] == 0 || !AcceptText(ToString(name))) return false;
        while (at < length && IsLetter(chars[at])) ++at;
        return true;
    }
    bool ReadNumber(int32_t* n) {
        SkipBlanks();
        if (at >= length || chars[at] < '0' || chars[at] > '9') return false;
        int32_t value = 0;
        while (at < length && chars[at] >= '0' && chars[at] <= '9') {
            // The limit is tested before multiplying: 214748362 * 10 + 9 is 2147483629, which
            // still fits in 32 bits.
            if (value > 214748362) return false;
            value = value * 10 + (chars[at++] - '0');
        }
        *n = value;
        return true;
    }
};

bool ReadDateElement(TypedDate* typed, unsigned char letter, const unsigned char* record, DateTimeRecord* date) {
    int32_t n = 0;
    if (letter == 'M') {
        const unsigned char prefix = record[kMonthPrefix];
        // With a name mark the twelve names are tried first and the first match wins. If none
        // fits, the cursor has not moved past any letters and a month number is accepted instead.
        if (prefix != kBlank && prefix != '0') {
            typed->SkipBlanks();
            for (int32_t m = 1; m <= 12; ++m) {
                unsigned char name[256];
                MonthName(m, prefix == kAbbreviatedNameMark, name);
                if (typed->AcceptName(name)) {
                    date->month = int16_t(m);
                    return true;
                }
            }
        }
        if (!typed->ReadNumber(&n) || n < 1 || n > 12) return false;
        date->month = int16_t(n);
        return true;
    }
    if (!typed->ReadNumber(&n)) return false;
    if (letter == 'D') {
        if (n < 1 || n > 31) return false;
        date->day = int16_t(n);
        return true;
    }
    // With a one-Y picture, years below 100 belong to the 1900s: 87 becomes 1987, while 100 and
    // above are taken as typed. A four-digit picture leaves 87 as year 87.
    if (!record[kFourDigitYear] && n < 100) n += 1900;
    if (n > INT16_MAX) return false;
    date->year = int16_t(n);
    return true;
}

}  // namespace

// Both the length byte and the mark must agree. The mark's place is read whenever the length
// matches, even for ordinary text of that length.
bool IsCompiledFieldFormat(const unsigned char* record) {
    return record[0] == kFieldFormatLength && record[kMark] == kCompiledMark;
}

// The buffer must hold kFieldFormatLength + 1 bytes, however short the picture is. A compiled
// record is accepted as it stands, so calling twice does no harm, and a picture that no form
// accepts is left unchanged.
bool CompileFieldFormat(unsigned char* picture) {
    if (IsCompiledFieldFormat(picture)) return true;
    unsigned char record[kFieldFormatLength + 1];
    if (IsBlankText(picture)) {
        // The forms reject each other's pictures early: "0H:MM" fails as a number at H, as text at
        // '0' and as a date at H, and so reaches CompileTime. A blank picture gets a kind that
        // leaves values unchanged.
        BeginRecord(record, picture, kFormatNone);
    } else if (!CompileNumber(picture, record) && !CompileText(picture, record) && !CompileDate(picture, record) &&
               !CompileTime(picture, record)) {
        return false;
    }
    std::memcpy(picture, record, kFieldFormatLength + 1);
    return true;
}

// Replaces the record with its picture text, so it must be compiled again before further use. The
// buffer needs room for 256 bytes, since a run of X can fill a whole counted string.
uint32_t FieldFormatText(unsigned char* record) {
    if (!IsCompiledFieldFormat(record)) return record[0];
    SetText(record, PictureOf(record));
    return record[0];
}

bool ApplyFieldFormat(ScriptValue* value, const unsigned char* record, bool markInvalid) {
    if (!IsCompiledFieldFormat(record)) return true;
    switch (record[kKind]) {
    case kFormatNumber: return ApplyNumber(value, record, markInvalid);
    case kFormatText: return ApplyText(value, record);
    case kFormatDate: return ApplyDateOrTime(value, record, markInvalid, false);
    case kFormatTime: return ApplyDateOrTime(value, record, markInvalid, true);
    default: return true;
    }
}

bool ParseDateWithFormat(const unsigned char* text, const unsigned char* record, long double* seconds) {
    if (!IsCompiledFieldFormat(record) || record[kKind] != kFormatDate) return false;
    DateTimeRecord date{};
    // Elements that the picture lacks keep the values supplied here, and the time of day is set to
    // midnight.
    GetDateTimeRecord(&date);
    date.hour = date.minute = date.second = 0;
    TypedDate typed{text + 1, text[0]};
    const unsigned char dayPrefix = record[kDayPrefix];
    if (dayPrefix == kAbbreviatedNameMark || dayPrefix == kFullNameMark || dayPrefix == kFullNameMarkAlt) {
        typed.SkipBlanks();
        bool named = false;
        for (int32_t d = 1; d <= 7 && !named; ++d) {
            unsigned char name[256];
            WeekdayName(d, dayPrefix == kAbbreviatedNameMark, name);
            named = typed.AcceptName(name);
        }
        // The weekday name is required when the picture has one, but which day it names has no
        // effect on the result.
        if (!named) return false;
        typed.SkipBlanks();
        // Blanks around the separator are dropped on both sides of the comparison, so ", " matches
        // a comma with or without blanks around it.
        std::string separator = GetCounted(record, kWeekdaySeparator);
        while (!separator.empty() && separator.back() == ' ') separator.pop_back();
        while (!separator.empty() && separator.front() == ' ') separator.erase(0, 1);
        if (!typed.AcceptText(separator)) return false;
        typed.SkipBlanks();
        if (typed.at >= typed.length) return false;
    }
    for (int k = 0; k < 3; ++k) {
        const unsigned char letter = record[kLetters + k];
        if (letter == kBlank) break;
        if (k > 0) {
            std::string separator = GetCounted(record, k == 1 ? kFirstSeparator : kSecondSeparator);
            // This test comes before the trimming: a separator made only of blanks goes on to the
            // next element, while an empty one ends the reading and leaves the remaining elements
            // at their starting values.
            if (separator.empty()) break;
            while (!separator.empty() && separator.back() == ' ') separator.pop_back();
            while (!separator.empty() && separator.front() == ' ') separator.erase(0, 1);
            typed.SkipBlanks();
            if (!typed.AcceptText(separator)) return false;
        }
        if (!ReadDateElement(&typed, letter, record, &date)) return false;
    }
    // A null `seconds` is allowed and makes the call a plain check of the text.
    if (seconds != nullptr) *seconds = (long double)DateRecordToSeconds(date);
    return true;
}

// Only the space character counts as blank, and an empty string is blank too.
bool IsBlankText(const unsigned char* counted) {
    for (uint32_t i = 1; i <= counted[0]; ++i)
        if (counted[i] != ' ') return false;
    return true;
}

// Passing null clears the query, and text pictures are then written with a number.
void SetTarn25CompatibilityQuery(CompatibilityQuery query) { Tarn25Compatibility = query; }
