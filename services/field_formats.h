// Field value formats: a short picture text ("##.00", "X20", "0D.0M.YY",
// "HH:MM AM") compiled into a 28-character record that says how a field
// shows and checks its value, turned back into its picture for scripts,
// and used to read a date typed in the picture's own form.
//
// A compiled record is a counted string of length 28 whose second character
// is "@"; it is compiled in place in the picture's own 256-byte buffer.
#pragma once
#include <cstdint>

struct ScriptValue;

inline constexpr uint8_t kFieldFormatLength = 28;
inline constexpr unsigned char kCompiledMark = '@';

// Offsets in a compiled record (from the length byte).
namespace field_format {
inline constexpr uint32_t kMark = 2;
inline constexpr uint32_t kKind = 3;
// Number.
inline constexpr uint32_t kSignFlag = 4;
inline constexpr uint32_t kIntegerDigits = 6;      // signed 16-bit; negative: zero fill
inline constexpr uint32_t kFractionDigits = 8;     // signed 16-bit; negative: trailing zeros kept
// Text.
inline constexpr uint32_t kTextCase = 4;           // 16-bit: 0 as typed, 1 lower, 2 upper
inline constexpr uint32_t kMaxLength = 6;          // 16-bit
// Date.
inline constexpr uint32_t kDayPrefix = 4;
inline constexpr uint32_t kMonthPrefix = 5;
inline constexpr uint32_t kFourDigitYear = 6;
inline constexpr uint32_t kLetters = 7;            // 3 letters D, M, Y or blank
inline constexpr uint32_t kFirstSeparator = 10;    // counted, up to 5 characters
inline constexpr uint32_t kSecondSeparator = 16;
inline constexpr uint32_t kWeekdaySeparator = 22;
inline constexpr uint32_t kSeparatorChars = 5;
// Time.
inline constexpr uint32_t kTwentyFour = 4;
inline constexpr uint32_t kHourLeadingZero = 5;
inline constexpr uint32_t kTimeSeparator = 6;
inline constexpr uint32_t kSecondsShown = 7;
inline constexpr uint32_t kMorningSuffix = 8;      // counted, up to 5 characters
inline constexpr uint32_t kAfternoonSuffix = 14;
}  // namespace field_format

enum FieldFormatKind : uint8_t {
    kFormatNumber = 0,
    kFormatText = 1,
    kFormatDate = 2,
    kFormatNone = 3,
    kFormatTime = 4,
};

// Name marks of the date prefixes ("$" abbreviated names, "&" and 164 full).
inline constexpr unsigned char kAbbreviatedNameMark = '$';
inline constexpr unsigned char kFullNameMark = '&';
inline constexpr unsigned char kFullNameMarkAlt = 164;

bool IsCompiledFieldFormat(const unsigned char* record);
// Compiles the picture in place (256-byte buffer); false, the picture left as
// it was, when it fits no kind. A compiled record is accepted unchanged.
bool CompileFieldFormat(unsigned char* picture);
// Writes the record's picture back into its buffer and answers its length;
// a buffer that is not compiled is left alone.
uint32_t FieldFormatText(unsigned char* record);
// Rewrites the value's text in the format; false when it does not fit, the
// text then replaced by asterisks when markInvalid.
bool ApplyFieldFormat(ScriptValue* value, const unsigned char* record, bool markInvalid);
// A date typed in a date picture's own form, as seconds since 1904.
bool ParseDateWithFormat(const unsigned char* text, const unsigned char* record, long double* seconds);
bool IsBlankText(const unsigned char* counted);

// Whether texts write their maximum length as X characters (the
// application's tarn25compatibility); the application installs its reader.
using CompatibilityQuery = bool (*)();
void SetTarn25CompatibilityQuery(CompatibilityQuery query);
