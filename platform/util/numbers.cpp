/*
 * Turns real numbers into counted strings and does the rounding and financial arithmetic.
 * FormatReal sorts out special and very large values, rounds the rest through RoundReal, then
 * edits the digits as text: trimming, padding and finally the sign.
 */
#include "platform/util/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/util/pstring.h"

namespace {

constexpr int kMaxFractionDigits = 20;
constexpr long double kExponentFrom = 1.0e20L;

void SetText(unsigned char* destination, const std::string& text) {
    BytesToPString(text.data(), uint32_t(text.size()), destination);
}

// Drops trailing zeros of the fraction in text[begin, end), then a bare point.
void TrimFraction(std::string* text, size_t begin, size_t end) {
    size_t point = text->find('.', begin);
    // A point at or after `end` lies outside the range, so there is no fraction to trim.
    if (point == std::string::npos || point >= end) return;
    size_t last = end;
    while (last > point + 1 && (*text)[last - 1] == '0') --last;
    // Only the point is left of the fraction, so it goes too: "3.000" becomes "3", while "2.500"
    // becomes "2.5".
    if (last == point + 1) --last;
    text->erase(last, end - last);
}

std::string Scientific(long double value, int fractionDigits, bool zeroFill) {
    char buffer[128];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, fractionDigits);
    std::string text(buffer, result.ptr);
    // Trimming stops at the exponent, whose own zeros count: "1.500e+20" becomes "1.5e+20".
    if (!zeroFill) TrimFraction(&text, 0, text.find('e'));
    return text;
}

}  // namespace

void FormatReal(unsigned char* destination, long double value, int integerDigits, int fractionDigits,
                bool zeroFill) {
    if (std::isnan(value)) return SetText(destination, "NAN");
    if (std::isinf(value)) return SetText(destination, value < 0 ? "-INF" : "INF");
    // The limit on fraction digits, together with the exponent form for large values, keeps the
    // fixed text within the 64-byte buffer below.
    fractionDigits = std::clamp(fractionDigits, 0, kMaxFractionDigits);
    integerDigits = std::clamp(integerDigits, 0, int(kMaxCountedLength));
    if (std::fabs(value) >= kExponentFrom) return SetText(destination, Scientific(value, fractionDigits, zeroFill));

    // Rounded first so that halves go away from zero as with RoundReal; the
    // host's formatting alone would round them to even.
    value = RoundReal(value, fractionDigits);
    char buffer[64];
    // Formatted without a sign, so that zeros can be inserted in front of the digits.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed,
                                fractionDigits);
    std::string digits(buffer, result.ptr);
    if (!zeroFill) TrimFraction(&digits, 0, digits.size());
    size_t point = digits.find('.');
    size_t integerLength = point == std::string::npos ? digits.size() : point;
    // Needs a point: a plain "0" keeps its digit, or nothing would be left to show.
    if (integerDigits == 0 && integerLength == 1 && digits[0] == '0' && point != std::string::npos) {
        digits.erase(0, 1);
    } else if (int(integerLength) < integerDigits) {
        // With integerDigits 3, "7.25" becomes "007.25".
        digits.insert(0, size_t(integerDigits) - integerLength, '0');
    }
    // A value that rounds to zero shows no sign.
    bool allZero = digits.find_first_not_of("0.") == std::string::npos;
    std::string text = (value < 0 && !allZero ? "-" : "") + digits;
    // Wide padding plus a fraction can outgrow a counted string; the exponent form is short
    // enough.
    if (text.size() > kMaxCountedLength) text = Scientific(value, fractionDigits, zeroFill);
    SetText(destination, text);
}

long double RoundReal(long double value, int decimals) {
    if (!std::isfinite(value)) return value;
    // Clamped before std::abs, which cannot represent the absolute value of the smallest int.
    decimals = std::clamp(decimals, -4000, 4000);
    long double scale = std::pow(10.0L, static_cast<long double>(std::abs(decimals)));
    // The power is too large for the type: so many decimals leave the value as it is, and so
    // coarse a rounding gives zero.
    if (!std::isfinite(scale) || scale == 0) return decimals > 0 ? value : 0.0L * value;
    // Scales by a whole power of ten both ways, as 0.01 and the like have no exact binary form.
    // 0.125 at 2 decimals goes 12.5, 13, 0.13; 1234 at -2 goes 12.34, 12, 1200.
    long double scaled = decimals >= 0 ? value * scale : value / scale;
    if (!std::isfinite(scaled)) return value;
    long double rounded = std::round(scaled);
    return decimals >= 0 ? rounded / scale : rounded * scale;
}

long double AnnuityFactor(long double rate, long double periods) {
    // The formula would divide 0 by 0 here.
    if (rate == 0) return periods;
    return (1 - std::pow(1 + rate, -periods)) / rate;
}

long double CompoundFactor(long double rate, long double periods) { return std::pow(1 + rate, periods); }
