#include "script/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/util/pstring.h"
#include "script/script_value.h"

namespace {

NumberFormat CurrentFormat = kDefaultNumberFormat;

// Significant decimal digits taken from an 80-bit real before any rounding
// to the format: 18 digits survive every decimal -> binary -> decimal trip,
// so 1.005 typed by a script is rounded as the 1.005 the author wrote, not
// as the 1.00499999999999999997 the binary holds.
constexpr int kSignificantDigits = 18;
// Digit counts a format may ask for; the text is cut to 31 characters anyway.
constexpr int kMaxFormatDigits = 31;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SetText(unsigned char* counted, const std::string& text) {
    BytesToPString(text.data(), uint32_t(text.size()), counted);
}

// Adds one unit at the last digit of the string; answers the carry out.
bool Increment(std::string* digits) {
    for (size_t i = digits->size(); i > 0; --i) {
        char& d = (*digits)[i - 1];
        if (d == '9') {
            d = '0';
        } else {
            ++d;
            return false;
        }
    }
    return true;
}

// The value's 18 significant digits and the decimal power of the first one.
void SignificantDigits(long double magnitude, std::string* digits, int* power) {
    if (magnitude == 0) {
        *digits = "0";
        *power = 0;
        return;
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                                kSignificantDigits - 1);
    std::string text(buffer, result.ptr);
    size_t e = text.find('e');
    digits->clear();
    for (size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits->push_back(text[i]);
    *power = std::stoi(text.substr(e + 1));
}

// Rounds the fraction to `places` digits, halves away from zero, carrying
// into the integer part.
void RoundFraction(std::string* integer, std::string* fraction, int places) {
    if (int(fraction->size()) <= places) return;
    bool up = (*fraction)[size_t(places)] >= '5';
    fraction->resize(size_t(places));
    if (up && Increment(fraction) && Increment(integer)) integer->insert(0, 1, '1');
}

void TrimFractionZeros(std::string* fraction) {
    while (!fraction->empty() && fraction->back() == '0') fraction->pop_back();
}

// d.ddd e+NN: the fraction digits of the format after the mantissa's point
// (at most 17), zero fill as for the fixed form.
std::string ExponentForm(bool negative, const std::string& digits, int power, NumberFormat format) {
    int places = std::clamp<int>(format.fractionDigits, 0, kSignificantDigits - 1);
    std::string integer = digits.substr(0, 1);
    std::string fraction = digits.substr(1);
    RoundFraction(&integer, &fraction, places);
    if (integer.size() > 1) {   // 9.99.. rounded up to 10
        fraction.insert(0, 1, integer[1]);
        fraction.pop_back();
        integer.resize(1);
        ++power;
    }
    if (!format.zeroFill) TrimFractionZeros(&fraction);
    std::string text = negative ? "-" : "";
    text += integer;
    if (!fraction.empty()) {
        text += '.';
        text += fraction;
    }
    char exponent[16];
    auto r = std::to_chars(exponent, exponent + sizeof exponent, std::abs(power));
    std::string e(exponent, r.ptr);
    if (e.size() < 2) e.insert(0, 1, '0');
    text += power < 0 ? "e-" : "e+";
    text += e;
    return text;
}

}  // namespace

NumberFormat GetScriptNumberFormat() { return CurrentFormat; }
void SetScriptNumberFormat(NumberFormat format) { CurrentFormat = format; }

bool ParseNumberFormat(const char* picture, int16_t* integerDigits, int16_t* fractionDigits,
                       bool* zeroFill) {
    int integers = 0;
    const char* p = picture;
    for (;; ++p) {
        if (*p == '0') {
            ++integers;
        } else if (*p == '#') {
            continue;
        } else if (*p == 0 || IsBlank(*p) || *p == '.') {
            break;
        } else {
            return false;
        }
    }
    int fractions = 0;
    bool fill = false;
    if (*p == '.') {
        ++p;
        if (*p == '0' || *p == '#') {
            char run = *p;
            fill = run == '0';
            while (*p == run) ++p, ++fractions;
        } else if (*p != 0) {
            return false;
        }
    }
    while (IsBlank(*p)) ++p;
    if (*p != 0) return false;
    if (integers > 32767 || fractions > 32767) return false;
    *integerDigits = int16_t(integers);
    *fractionDigits = int16_t(fractions);
    *zeroFill = fill;
    return true;
}

void BuildNumberFormat(unsigned char* counted, int16_t integerDigits, int16_t fractionDigits,
                       bool zeroFill) {
    std::string text(size_t(std::max<int16_t>(integerDigits, 0)), '0');
    if (fractionDigits > 0) {
        text += '.';
        text.append(size_t(fractionDigits), zeroFill ? '0' : '#');
    }
    SetText(counted, text);   // cut at 255 characters
}

// The rules, in order:
// 1. Undefined and infinite values read "NAN", "INF" and "-INF".
// 2. The value is taken at 18 significant digits (correctly rounded from the
//    binary value); everything after that is decimal arithmetic.
// 3. The fraction is rounded to the format's fraction digits, halves away
//    from zero (0.125 -> 0.13, -2.5 -> -3 with no fraction digits).
// 4. Without zero fill, trailing zeros of the fraction and then a bare full
//    stop are dropped; with it the fraction has exactly that many digits.
// 5. The integer part gets leading zeros up to the integer digits; with 0
//    integer digits a zero integer part is left out (.5), but a value that
//    shows no digit at all reads "0".
// 6. A minus sign leads unless every digit shown is 0 (so -0.001 with two
//    digits reads 0.00 or 0).
// 7. At most 31 characters: fraction digits are given up from the right
//    until the text fits; when even the integer part does not fit, the
//    exponent form d.ddde+NN is used (fraction digits as in the format, at
//    most 17).
void FormatScriptReal(unsigned char* counted, long double value, NumberFormat format) {
    if (std::isnan(value)) return SetText(counted, "NAN");
    if (std::isinf(value)) return SetText(counted, value < 0 ? "-INF" : "INF");
    int integerDigits = std::clamp<int>(format.integerDigits, 0, kMaxFormatDigits);
    int places = std::clamp<int>(format.fractionDigits, 0, kMaxFormatDigits);
    bool negative = std::signbit(value);
    std::string digits;
    int power = 0;
    SignificantDigits(std::fabs(value), &digits, &power);

    std::string integer;
    std::string fraction;
    if (power >= 0) {
        if (power + 1 > int(kMaxRealTextLength)) {
            SetText(counted, ExponentForm(negative, digits, power, format));
            return;
        }
        std::string all = digits;
        if (int(all.size()) < power + 1) all.append(size_t(power + 1) - all.size(), '0');
        integer = all.substr(0, size_t(power + 1));
        fraction = all.substr(size_t(power + 1));
    } else {
        // Digits beyond the furthest place a format can show are dropped
        // after a look at the first of them, which decides the rounding.
        int zeros = -power - 1;
        if (zeros > kMaxFormatDigits + 1) zeros = kMaxFormatDigits + 1;
        fraction.assign(size_t(zeros), '0');
        fraction += digits;
    }

    for (;; --places) {
        std::string i = integer;
        std::string f = fraction;
        RoundFraction(&i, &f, places);
        if (!format.zeroFill) TrimFractionZeros(&f);
        else if (int(f.size()) < places) f.append(size_t(places) - f.size(), '0');
        size_t lead = i.find_first_not_of('0');
        i.erase(0, lead == std::string::npos ? i.size() : lead);
        if (int(i.size()) < integerDigits) i.insert(0, size_t(integerDigits) - i.size(), '0');
        if (i.empty() && f.empty()) i.assign(1, '0');
        bool allZero = (i + f).find_first_not_of('0') == std::string::npos;
        std::string text = negative && !allZero ? "-" : "";
        text += i;
        if (!f.empty()) {
            text += '.';
            text += f;
        }
        if (text.size() <= kMaxRealTextLength || places == 0) {
            if (text.size() > kMaxRealTextLength) text = ExponentForm(negative, digits, power, format);
            SetText(counted, text);
            return;
        }
    }
}
