// The numberformat setting and the engine's own real-number formatting.
#pragma once
#include <cstdint>

// The three settings a numberformat picture stands for.
struct NumberFormat {
    int16_t integerDigits;
    int16_t fractionDigits;
    bool zeroFill;
};

// "0.######": one integer digit, six fraction digits as needed.
inline constexpr NumberFormat kDefaultNumberFormat{1, 6, false};

// The numberformat reals are turned into text with. The application keeps it
// per execution; until then the engine's own setting holds.
NumberFormat GetScriptNumberFormat();
void SetScriptNumberFormat(NumberFormat format);

// Picture text <-> settings. ParseNumberFormat answers false for a picture
// that is not well formed (outputs then unspecified).
bool ParseNumberFormat(const char* picture, int16_t* integerDigits, int16_t* fractionDigits,
                       bool* zeroFill);
void BuildNumberFormat(unsigned char* counted, int16_t integerDigits, int16_t fractionDigits,
                       bool zeroFill);

// The real as text by a number format, at most 31 characters, as a counted
// string (256-byte buffer). The digit and rounding rules are in the source.
void FormatScriptReal(unsigned char* counted, long double value, NumberFormat format);
