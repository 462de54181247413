// The display format's filter of typed keys.
#include "parts/field_key_filter.h"

#include <cstdlib>

#include "platform/util/case_tables.h"
#include "services/field_formats.h"

namespace {

// Decides for one typed key whether a formatted field takes it, as which character, and whether a
// point goes in first. FilterFieldKey checks the compiled format, bounds the selection and hands
// over to the filter for the format's kind. Nothing is kept between keys: the number filter parses
// the text afresh for each one. A record that is absent or not a compiled format lets the key
// through unchanged.
constexpr uint8_t kReturn = 13;
constexpr uint8_t kTab = 9;

// Joins two bytes, low byte first, so the record needs no alignment: FE FF reads as -2.
int16_t Read16(const unsigned char* record, uint32_t at) {
    return int16_t(uint16_t(record[at]) | uint16_t(record[at + 1]) << 8);
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A number's pieces as typed so far: [sign] digits [. digits].
struct NumberParts {
    bool number = true;
    int signAt = -1;
    int pointAt = -1;
    int integerDigits = 0;
    int decimalDigits = 0;
};

// For "-12.5" this gives signAt 0, pointAt 2, two integer digits and one decimal. A sign after the
// first character or a second point clears `number`; empty text still counts as a number.
NumberParts ParseNumberParts(const uint8_t* text, uint16_t length) {
    NumberParts parts;
    for (uint16_t i = 0; i < length; ++i) {
        const uint8_t c = text[i];
        if (i == 0 && (c == '+' || c == '-')) {
            parts.signAt = 0;
        } else if (c == '.' && parts.pointAt < 0) {
            parts.pointAt = i;
        } else if (IsDigit(c)) {
            if (parts.pointAt < 0) ++parts.integerDigits;
            else ++parts.decimalDigits;
        } else {
            parts.number = false;
        }
    }
    return parts;
}

// Tells whether the typed key would replace the character at `at`. The end is exclusive, and the
// -1 of a missing piece is never held.
bool Holds(uint16_t start, uint16_t end, int at) { return at >= 0 && at >= start && at < end; }

FieldKeyVerdict Refused() {
    FieldKeyVerdict v;
    v.accepted = false;
    return v;
}

FieldKeyVerdict FilterNumber(const unsigned char* record, const uint8_t* text, uint16_t length, uint16_t start,
                             uint16_t end, uint8_t key) {
    const bool signedFormat = record[field_format::kSignFlag] != 0;
    // Only the size of the stored digit counts matters, so -2 and 2 both allow two digits.
    const int integersAllowed = std::abs(Read16(record, field_format::kIntegerDigits));
    const int decimalsAllowed = std::abs(Read16(record, field_format::kFractionDigits));
    if (key == ',') key = '.';
    FieldKeyVerdict v;
    v.key = key;
    const bool wholeSelected = length > 0 && start == 0 && end >= length;
    // Over a wholly selected text a point would be left with no integer digit before it, which is
    // also refused below.
    if (key == '.' && (decimalsAllowed == 0 || wholeSelected)) return Refused();
    const NumberParts parts = ParseNumberParts(text, length);
    const bool empty = start == end;
    if (!parts.number) {
        // Asterisks or other text: only a selection may be typed over.
        if (empty) return Refused();
        if (IsDigit(key)) return v;
        if (key == '.' && !Holds(start, end, parts.pointAt)) return v;
        return Refused();
    }
    if (key == '+' || key == '-') {
        if (!signedFormat) return Refused();
        if (start == 0 && parts.signAt < 0) return v;
        if (Holds(start, end, parts.signAt)) return v;
        return Refused();
    }
    if (parts.pointAt >= 0) {
        if (key == '.') return Holds(start, end, parts.pointAt) ? v : Refused();
        if (!IsDigit(key)) return Refused();
        if (!empty) return v;
        // A caret just before the point counts as integer part: in "12.5" caret 2 adds an integer
        // digit, caret 3 a decimal.
        if (start > parts.pointAt) return parts.decimalDigits < decimalsAllowed ? v : Refused();
        return parts.integerDigits < integersAllowed ? v : Refused();
    }
    if (key == '.') return parts.integerDigits >= 1 ? v : Refused();
    if (!IsDigit(key)) return Refused();
    if (!empty || parts.integerDigits < integersAllowed) return v;
    // The integer part is full but decimals are allowed: with three integer digits, "123" and a
    // typed 4 become "123.4".
    if (decimalsAllowed > 0) {
        v.extra = '.';
        return v;
    }
    return Refused();
}

FieldKeyVerdict FilterText(const unsigned char* record, uint16_t length, uint16_t start, uint16_t end, uint8_t key) {
    const int maximum = Read16(record, field_format::kMaxLength);
    // A maximum of zero or less sets no limit. At the limit a key still goes in over a selection,
    // since that doesn't lengthen the text.
    if (maximum > 0 && length >= maximum && start == end) return Refused();
    FieldKeyVerdict v;
    v.key = key;
    const int16_t caseMode = Read16(record, field_format::kTextCase);
    if (caseMode == 1) v.key = LowerCaseTable[key];
    if (caseMode == 2) v.key = UpperCaseTable[key];
    return v;
}

// The first byte is the count, cut to `limit` so that the search stays inside the suffix's space.
// Case is ignored.
bool InCounted(const unsigned char* counted, uint32_t limit, uint8_t key) {
    const uint32_t n = counted[0] < limit ? counted[0] : limit;
    for (uint32_t i = 1; i <= n; ++i)
        if (UpperCaseTable[counted[i]] == UpperCaseTable[key]) return true;
    return false;
}

FieldKeyVerdict FilterTime(const unsigned char* record, uint8_t key) {
    FieldKeyVerdict v;
    v.key = key;
    if (IsDigit(key) || key == record[field_format::kTimeSeparator]) return v;
    // A clock of 24 hours takes digits only; otherwise the day halves' words.
    const bool digitsOnly = record[field_format::kTwentyFour] != 0;
    if (digitsOnly) return Refused();
    if (key == ' ' || InCounted(record + field_format::kMorningSuffix, field_format::kSeparatorChars, key) ||
        InCounted(record + field_format::kAfternoonSuffix, field_format::kSeparatorChars, key))
        return v;
    return Refused();
}

}  // namespace

FieldKeyVerdict FilterFieldKey(const unsigned char* record, const uint8_t* text, uint16_t length,
                               uint16_t selectionStart, uint16_t selectionEnd, uint8_t key, bool special) {
    FieldKeyVerdict pass;
    pass.key = key;
    // The length byte is tested before the mark is read.
    if (record == nullptr || record[0] < kFieldFormatLength || record[field_format::kMark] != kCompiledMark)
        return pass;
    const uint8_t kind = record[field_format::kKind];
    if (kind == kFormatNone) return pass;
    if (special && key != kReturn && key != kTab) return pass;
    // The end is bounded first, then the start by it: in a text of 4, a selection from 6 to 9
    // becomes an empty one at 4.
    if (selectionEnd > length) selectionEnd = length;
    if (selectionStart > selectionEnd) selectionStart = selectionEnd;
    switch (kind) {
    case kFormatNumber: return FilterNumber(record, text, length, selectionStart, selectionEnd, key);
    case kFormatText: return FilterText(record, length, selectionStart, selectionEnd, key);
    case kFormatDate: return (key == kReturn || key == kTab) ? Refused() : pass;
    case kFormatTime: return FilterTime(record, key);
    default: return pass;
    }
}
