// Counted strings: a length byte followed by up to 255 characters of the
// system's character set. Every destination of a counted string here holds
// 256 bytes; text that does not fit is cut at 255 characters.
//
// Copies take the source first, the destination second.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

using CountedString = unsigned char[256];

constexpr uint32_t kMaxCountedLength = 255;

void CopyPString(const unsigned char* source, unsigned char* destination);
// Copies at most maxChars characters (and never more than 255).
void CopyPStringMax(const unsigned char* source, unsigned char* destination, uint32_t maxChars);
// Appends source to destination, cutting the result at 255 characters.
void AppendPString(const unsigned char* source, unsigned char* destination);
void AppendCStringToPString(const char* source, unsigned char* destination);
// Zero-terminated copy; destination holds 256 bytes. A zero byte inside the
// counted string ends the copy early.
void PStringToCString(const unsigned char* source, char* destination);
void CStringToPString(const char* source, unsigned char* destination);
// Counted string of arbitrary bytes, cut at 255.
void BytesToPString(const void* bytes, uint32_t length, unsigned char* destination);
std::string_view PStringView(const unsigned char* counted);

// Comparison modes of EqualPStringsByMode.
enum PStringCompareMode : int {
    // Letter case and diacritics ignored: compared through FoldCompareTable,
    // so "Ecole", "ecole" and the accented forms all match.
    kCompareIgnoreCaseAndMarks = 0,
    // Letter case ignored, diacritics count: compared through the case
    // tables ("Ä" matches "ä" but not "a"). Dictionaries of names use this.
    kCompareIgnoreCase = 1,
    // Any other mode compares the bytes exactly.
    kCompareExact = 2,
};
bool EqualPStringsByMode(const unsigned char* a, const unsigned char* b, int mode);
// The same over plain byte ranges.
bool EqualTextsByMode(const void* a, uint32_t aLength, const void* b, uint32_t bLength, int mode);

// Folds to lower case in place through LowerCaseTable.
void FoldPStringCase(unsigned char* counted);
void FoldTextCase(void* text, uint32_t length);
void UpperPStringCase(unsigned char* counted);

// Ordering of two texts for sorting and the < and > of scripts: first by
// letters with case and diacritics ignored, then by diacritics, then by
// case, then by the bytes; a prefix comes before the longer text.
// Negative, 0 or positive.
int CompareTextsCollated(const void* a, uint32_t aLength, const void* b, uint32_t bLength);

// Whether the text is an integer that fits 32 bits, and its value.
// Flag 0 (reading a value): blanks (space and tab) may come before and after
//   the number, and a sign "+" or "-" may lead it.
// Flag 1, or any other nonzero flag (reading a script literal): the text
//   must be exactly the number, an optional sign and digits, with no blanks.
// Empty text, text without digits, other characters and values outside
// -2147483648..2147483647 give false with *result unchanged.
bool TextToLong(int32_t* result, const void* text, uint32_t length, int flag);
// Whether the text is a decimal real number: an optional sign, digits with
// at most one full stop (digits on at least one side), and an optional
// exponent "e" or "E" with an optional sign and digits. The flag means the
// same as for TextToLong. Infinite results give false.
bool TextToReal(long double* result, const void* text, uint32_t length, int flag);

// Decimal forms; formatting takes the destination first.
void LongToPString(unsigned char* destination, int32_t value);
void UnsignedToPString(unsigned char* destination, uint32_t value);

// The number of blanks (space and tab) at the start of the text.
uint32_t SkipTextBlanks(const void* text, uint32_t length);
// Skips blanks, then copies the word there (the characters up to the next
// blank, return or the end) as a counted string cut at 255 characters.
// Answers the characters consumed: the blanks and the whole word.
uint32_t CopyWordToPString(const void* text, uint32_t length, unsigned char* destination);
// Copies at most bufferSize - 1 bytes and ends them with a zero byte, the end
// mark the scanner stops at. Answers the bytes copied (0 for a zero size).
uint32_t CopyBytesToBuffer(const void* source, uint32_t length, void* buffer, uint32_t bufferSize);
// Order of two equally long texts with letter case ignored (diacritics
// count): negative, 0 or positive.
int CompareTexts(const void* a, const void* b, uint32_t length);
bool EqualBytes(const void* a, const void* b, uint32_t length);
