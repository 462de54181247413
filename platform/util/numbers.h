// Real numbers for scripts: formatting, rounding and the two financial
// functions.
#pragma once
#include <cstdint>

// The real as text by a number format: at least `integerDigits` digits
// before the full stop (0: none when the integer part is 0, so 0.5 reads
// ".5"), `fractionDigits` after it, rounded as RoundReal does; without zero fill, trailing
// zeros of the fraction and then a bare full stop are dropped. Values of
// 10^20 and more (or too long for a counted string) are written with an
// exponent ("1.5e+25"). Infinite and undefined values read "INF", "-INF"
// and "NAN". Destination: a 256-byte counted string.
void FormatReal(unsigned char* destination, long double value, int integerDigits, int fractionDigits,
                bool zeroFill);
// Rounds to `decimals` places (negative: to tens, hundreds, ...); halves are
// rounded away from zero, so 2.5 gives 3 and -2.5 gives -3.
long double RoundReal(long double value, int decimals);
// Present value of an annuity of 1 per period: (1 - (1 + rate)^-periods) / rate;
// the number of periods when the rate is 0.
long double AnnuityFactor(long double rate, long double periods);
// Growth of 1 over the periods: (1 + rate)^periods.
long double CompoundFactor(long double rate, long double periods);
