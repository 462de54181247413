// Conversion between the system's character set (ASCII plus the Macintosh
// set for codes 128 to 255) and UTF-8, for the places where text leaves for
// the host or comes from it: host file names, the terminal, the host clipboard.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point of a system character.
uint32_t MacRomanToUnicode(uint8_t c);
// The system character of a code point; false when the set has none.
bool UnicodeToMacRoman(uint32_t codePoint, uint8_t* out);

std::string MacRomanToUtf8(std::string_view text);
// Characters the set lacks, and malformed UTF-8 bytes, become `replacement`.
std::string Utf8ToMacRoman(std::string_view text, char replacement = '?');
// Counted-string forms; the result of Utf8ToCountedMacRoman is cut to 255
// characters. destination holds 256 bytes.
std::string CountedMacRomanToUtf8(const unsigned char* counted);
void Utf8ToCountedMacRoman(std::string_view text, unsigned char* destination);
