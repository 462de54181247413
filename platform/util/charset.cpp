/*
 * Converts text between single-byte system characters and UTF-8, with Unicode code points as the
 * middle step. Codes below 128 pass through unchanged, and the upper half goes through one table
 * that is indexed in one direction and searched in the other. Going out cannot fail; coming in
 * puts a replacement where a sequence is malformed or a character has no code. The counted-string
 * forms wrap the same two conversions.
 */
#include "platform/util/charset.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Code points of the system characters 128 to 255.
constexpr uint16_t kHighHalf[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1,
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8,
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC,
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF,
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211,
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8,
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153,
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4,
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Older texts used 0xDB for the general currency sign; reading it back from
// the host maps to the same code.
constexpr uint32_t kCurrencySign = 0x00A4;
// The table gives this code as 0x20AC, so 0x00A4 and 0x20AC both come in as 0xDB, and going out
// again always yields 0x20AC.
constexpr uint8_t kCurrencyCode = 0xDB;

// The first byte tells the length and each later byte carries six bits. Code 0xA5 is 0x2022, which
// becomes E2 80 A2.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[pos]; answers its length, or 0 when
// the bytes there are not a well-formed sequence.
size_t DecodeUtf8(std::string_view text, size_t pos, uint32_t* cp) {
    // The cast matters where char is signed: a byte of 0x80 or more would otherwise become
    // negative and spoil the mask tests and shifts.
    auto byte = [&](size_t i) { return uint8_t(text[i]); };
    uint8_t b0 = byte(pos);
    size_t length;
    uint32_t value;
    if (b0 < 0x80) { *cp = b0; return 1; }
    if ((b0 & 0xE0) == 0xC0) { length = 2; value = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { length = 3; value = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { length = 4; value = b0 & 0x07; }
    else return 0;
    // Checked before the later bytes are read, so a sequence cut off by the end of the text is
    // refused without reading past it.
    if (pos + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0;
        value = (value << 6) | (b & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. C0 80 decodes to 0, below the
    // 0x80 for two bytes, and is refused as an overlong form; surrogates and values above 0x10FFFF
    // are refused as well.
    static constexpr uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *cp = value;
    return length;
}

}  // namespace

uint32_t MacRomanToUnicode(uint8_t c) { return c < 0x80 ? c : kHighHalf[c - 0x80]; }

bool UnicodeToMacRoman(uint32_t codePoint, uint8_t* out) {
    if (codePoint < 0x80) {
        *out = uint8_t(codePoint);
        return true;
    }
    for (int i = 0; i < 128; ++i) {
        if (kHighHalf[i] == codePoint) {
            *out = uint8_t(0x80 + i);
            return true;
        }
    }
    // Tried after the table, which has no entry for this code point.
    if (codePoint == kCurrencySign) {
        *out = kCurrencyCode;
        return true;
    }
    return false;
}

std::string MacRomanToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, MacRomanToUnicode(uint8_t(c)));
    return out;
}

std::string Utf8ToMacRoman(std::string_view text, char replacement) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t cp = 0;
        size_t length = DecodeUtf8(text, pos, &cp);
        uint8_t c;
        if (length == 0) {
            out += replacement;
            // Steps over one byte only, so that decoding can resume at the next valid start. E2 80
            // at the end of the text gives two replacements.
            ++pos;
            continue;
        }
        out += UnicodeToMacRoman(cp, &c) ? char(c) : replacement;
        pos += length;
    }
    return out;
}

std::string CountedMacRomanToUtf8(const unsigned char* counted) {
    if (counted == nullptr) return {};
    return MacRomanToUtf8(std::string_view(reinterpret_cast<const char*>(counted + 1), counted[0]));
}

void Utf8ToCountedMacRoman(std::string_view text, unsigned char* destination) {
    std::string converted = Utf8ToMacRoman(text);
    // Cut after conversion, when each character is one byte, so no character is split. No closing
    // zero is written; the length byte alone marks the end.
    size_t length = std::min<size_t>(converted.size(), 255);
    destination[0] = uint8_t(length);
    if (length > 0) std::memcpy(destination + 1, converted.data(), length);
}
