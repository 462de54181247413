/*
 * Builds, compares, folds and parses counted strings. Copies and formatted numbers are stored
 * through SetCounted and appended text through AppendBytes; these two hold the 255-character
 * limit, so their callers may pass longer lengths. The comparisons share CompareThrough and differ
 * in the case table they hand it. The number readers trim the text, check its form by hand and
 * write the result only on success. No state is kept between calls.
 */
#include "platform/util/pstring.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/util/case_tables.h"

namespace {

void SetCounted(unsigned char* destination, const void* bytes, uint32_t length) {
    if (length > kMaxCountedLength) length = kMaxCountedLength;
    // memmove: the source may lie inside the destination.
    if (length > 0) std::memmove(destination + 1, bytes, length);
    // Written after the move: when the source starts at the destination itself, as in turning a C
    // string into a counted one in place, the length byte would otherwise overwrite the first
    // character.
    destination[0] = uint8_t(length);
}

void AppendBytes(unsigned char* destination, const void* bytes, uint32_t length) {
    // With 250 characters present the room is 5, so appending 10 keeps the first 5 and the sum
    // below stays within one byte.
    uint32_t room = kMaxCountedLength - destination[0];
    if (length > room) length = room;
    if (length > 0) std::memmove(destination + 1 + destination[0], bytes, length);
    destination[0] = uint8_t(destination[0] + length);
}

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The number's characters with the blanks the flag allows removed; false
// when blanks are not allowed and present, or nothing is left.
bool TrimForFlag(const uint8_t*& begin, const uint8_t*& end, int flag) {
    // A nonzero flag trims nothing; a blank then fails the callers' digit checks, which is how it
    // is refused.
    if (flag == 0) {
        while (begin < end && IsBlank(*begin)) ++begin;
        while (end > begin && IsBlank(end[-1])) --end;
    }
    // True means at least one character is left, so callers may read *begin without a check of
    // their own.
    return begin < end;
}

// Roughly the power of ten of a well-formed decimal number: positive for
// numbers of 1 and more, 0 or negative for smaller ones. Enough to tell an
// overflow from an underflow.
long DecimalMagnitude(const uint8_t* p, const uint8_t* end) {
    long integerDigits = 0;
    long leadingFractionZeros = 0;
    bool seenNonZero = false;
    while (p < end && IsDigit(*p)) {
        // Leading zeros do not count, so "0001" has one integer digit.
        if (*p != '0') seenNonZero = true;
        if (seenNonZero) ++integerDigits;
        ++p;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) {
            if (!seenNonZero && *p == '0') ++leadingFractionZeros;
            else seenNonZero = true;
            ++p;
        }
    }
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        while (p < end && IsDigit(*p)) {
            // Digits past this bound are read but dropped: the exponent stays below 1000000000,
            // which fits even a 32-bit long.
            if (exponent < 100000000) exponent = exponent * 10 + (*p - '0');
            ++p;
        }
        if (negative) exponent = -exponent;
    }
    return (integerDigits > 0 ? integerDigits : -leadingFractionZeros) + exponent;
}

// Compares byte by byte, each mapped through the table, or as it stands when the table is null.
// Length decides only when the common part is equal, so 0 means equal lengths too. Bytes are
// unsigned, which puts characters above 127 after the ASCII ones.
int CompareThrough(const CaseTable* table, const uint8_t* a, uint32_t aLength, const uint8_t* b,
                   uint32_t bLength) {
    uint32_t n = aLength < bLength ? aLength : bLength;
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t x = table ? (*table)[a[i]] : a[i];
        uint8_t y = table ? (*table)[b[i]] : b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    if (aLength == bLength) return 0;
    return aLength < bLength ? -1 : 1;
}

}  // namespace

// The view borrows the caller's bytes and must not outlive them; null gives an empty view.
std::string_view PStringView(const unsigned char* counted) {
    if (counted == nullptr) return {};
    return std::string_view(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

void CopyPString(const unsigned char* source, unsigned char* destination) {
    SetCounted(destination, source + 1, source[0]);
}

void CopyPStringMax(const unsigned char* source, unsigned char* destination, uint32_t maxChars) {
    uint32_t length = source[0];
    if (length > maxChars) length = maxChars;
    SetCounted(destination, source + 1, length);
}

void AppendPString(const unsigned char* source, unsigned char* destination) {
    // Appending a string to itself must read the characters before the length changes.
    unsigned char copy[256];
    // At most 255 characters and the length byte, which is exactly the size of the copy.
    std::memcpy(copy, source, size_t(source[0]) + 1);
    AppendBytes(destination, copy + 1, copy[0]);
}

void AppendCStringToPString(const char* source, unsigned char* destination) {
    if (source == nullptr) return;
    AppendBytes(destination, source, uint32_t(std::strlen(source)));
}

void PStringToCString(const unsigned char* source, char* destination) {
    uint32_t length = source[0];
    // A zero byte would end the C string anyway, so the length is cut there; at most 255
    // characters and the end mark are written.
    const void* zero = std::memchr(source + 1, 0, length);
    if (zero != nullptr) length = uint32_t(static_cast<const unsigned char*>(zero) - (source + 1));
    // The length was read before this, so source and destination may be the same buffer.
    std::memmove(destination, source + 1, length);
    destination[length] = '\0';
}

void CStringToPString(const char* source, unsigned char* destination) {
    if (source == nullptr) {
        destination[0] = 0;
        return;
    }
    // strnlen looks at no more than 255 characters, so a longer source needs no zero byte within
    // that reach.
    SetCounted(destination, source, uint32_t(strnlen(source, kMaxCountedLength)));
}

void BytesToPString(const void* bytes, uint32_t length, unsigned char* destination) {
    SetCounted(destination, bytes, length);
}

bool EqualTextsByMode(const void* a, uint32_t aLength, const void* b, uint32_t bLength, int mode) {
    // The tables map one byte to one byte, so texts of different lengths can't match in any mode.
    if (aLength != bLength) return false;
    // Stays null for every mode other than the two below, which gives the exact comparison.
    const CaseTable* table = nullptr;
    if (mode == kCompareIgnoreCaseAndMarks) table = &FoldCompareTable;
    if (mode == kCompareIgnoreCase) table = &LowerCaseTable;
    return CompareThrough(table, static_cast<const uint8_t*>(a), aLength, static_cast<const uint8_t*>(b),
                          bLength) == 0;
}

bool EqualPStringsByMode(const unsigned char* a, const unsigned char* b, int mode) {
    return EqualTextsByMode(a + 1, a[0], b + 1, b[0], mode);
}

void FoldTextCase(void* text, uint32_t length) {
    auto* p = static_cast<uint8_t*>(text);
    for (uint32_t i = 0; i < length; ++i) p[i] = LowerCaseTable[p[i]];
}

void FoldPStringCase(unsigned char* counted) { FoldTextCase(counted + 1, counted[0]); }

void UpperPStringCase(unsigned char* counted) {
    for (uint32_t i = 1; i <= counted[0]; ++i) counted[i] = UpperCaseTable[counted[i]];
}

// Each pass runs only when the one before found a tie. "Ecole" and "ecole" tie in the first two
// and are settled by the bytes, "E" (69) before "e" (101). The last pass makes the order total: 0
// comes back only for identical texts.
int CompareTextsCollated(const void* a, uint32_t aLength, const void* b, uint32_t bLength) {
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    if (int c = CompareThrough(&FoldCompareTable, x, aLength, y, bLength)) return c;
    if (int c = CompareThrough(&LowerCaseTable, x, aLength, y, bLength)) return c;
    return CompareThrough(nullptr, x, aLength, y, bLength);
}

bool TextToLong(int32_t* result, const void* text, uint32_t length, int flag) {
    const auto* begin = static_cast<const uint8_t*>(text);
    const uint8_t* end = begin + length;
    if (!TrimForFlag(begin, end, flag)) return false;
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    // A sign alone is not a number.
    if (begin == end) return false;
    int64_t value = 0;
    for (const uint8_t* p = begin; p < end; ++p) {
        if (!IsDigit(*p)) return false;
        value = value * 10 + (*p - '0');
        // Checked after each digit, so the 64-bit value can't overflow however long the text is.
        // One more than INT32_MAX is let through because -2147483648 needs it.
        if (value > int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) value = -value;
    // Catches 2147483648 without a minus sign, the one value the check in the loop lets through
    // too far.
    if (value > INT32_MAX) return false;
    *result = int32_t(value);
    return true;
}

bool TextToReal(long double* result, const void* text, uint32_t length, int flag) {
    const auto* begin = static_cast<const uint8_t*>(text);
    const uint8_t* end = begin + length;
    if (!TrimForFlag(begin, end, flag)) return false;
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    // Check the form ourselves: the host's parser also takes forms
    // ("inf", hexadecimal) that are not numbers to a script.
    const uint8_t* p = begin;
    // Counts digits on both sides of the full stop, so "5." and ".5" pass while "." alone does
    // not.
    size_t digits = 0;
    while (p < end && IsDigit(*p)) ++p, ++digits;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && IsDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        size_t exponentDigits = 0;
        while (p < end && IsDigit(*p)) ++p, ++exponentDigits;
        // An "e" needs digits after it: "1e" and "1e+" are refused.
        if (exponentDigits == 0) return false;
    }
    if (p != end) return false;
    long double value = 0;
    // from_chars does not depend on the locale, so the full stop is the decimal point everywhere.
    // It refuses a leading "+", which is why begin already stands past the sign.
    auto [ptr, ec] = std::from_chars(reinterpret_cast<const char*>(begin), reinterpret_cast<const char*>(end),
                                     value, std::chars_format::general);
    // This error covers both too large and too small. "1e99999" has magnitude 100000 and fails;
    // "1e-99999" has -99998 and becomes zero.
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a number we can hold.
        if (DecimalMagnitude(begin, end) > 0) return false;
        value = 0;
    } else if (ec != std::errc() || ptr != reinterpret_cast<const char*>(end)) {
        return false;
    }
    if (std::isinf(value)) return false;
    *result = negative ? -value : value;
    return true;
}

void LongToPString(unsigned char* destination, int32_t value) {
    // The longest result, "-2147483648", has 11 characters, so the conversion can't run out of
    // room and its error code may be ignored.
    char buffer[16];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    SetCounted(destination, buffer, uint32_t(ptr - buffer));
}

void UnsignedToPString(unsigned char* destination, uint32_t value) {
    char buffer[16];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    SetCounted(destination, buffer, uint32_t(ptr - buffer));
}

uint32_t SkipTextBlanks(const void* text, uint32_t length) {
    const auto* p = static_cast<const uint8_t*>(text);
    uint32_t n = 0;
    while (n < length && IsBlank(p[n])) ++n;
    return n;
}

// The answer counts the whole word even when the copy is cut: a word of 300 characters stores 255
// and answers 300. A return is neither skipped nor consumed, so at a return the word is empty and
// a caller going from word to word must step over it itself.
uint32_t CopyWordToPString(const void* text, uint32_t length, unsigned char* destination) {
    const auto* p = static_cast<const uint8_t*>(text);
    uint32_t start = SkipTextBlanks(text, length);
    uint32_t end = start;
    while (end < length && !IsBlank(p[end]) && p[end] != '\r') ++end;
    SetCounted(destination, p + start, end - start);
    return end;
}

uint32_t CopyBytesToBuffer(const void* source, uint32_t length, void* buffer, uint32_t bufferSize) {
    // Must come first: bufferSize - 1 would wrap round to the largest value for a zero size, and
    // there is no room for the end mark.
    if (bufferSize == 0) return 0;
    uint32_t n = length < bufferSize - 1 ? length : bufferSize - 1;
    if (n > 0) std::memmove(buffer, source, n);
    static_cast<uint8_t*>(buffer)[n] = 0;
    return n;
}

int CompareTexts(const void* a, const void* b, uint32_t length) {
    return CompareThrough(&UpperCaseTable, static_cast<const uint8_t*>(a), length, static_cast<const uint8_t*>(b),
                          length);
}

// The length test comes first because memcmp must not be given null pointers, even for zero bytes.
bool EqualBytes(const void* a, const void* b, uint32_t length) { return length == 0 || std::memcmp(a, b, length) == 0; }
