// The convert command: a date or time in any form the date parser reads,
// from a container (which receives the result) or an expression (then it
// does), into seconds, date items, or a date or time text by the settings.
//
//   convert <container or expression> [from <format> [and <format>]]
//           to <format> [and <format>]
#pragma once
#include <cstdint>

// The target formats.
enum ConvertFormat : int16_t {
    kConvertSeconds = 0,
    kConvertDateItems = 1,
    kConvertDate = 2,
    kConvertLongDate = 3,
    kConvertShortDate = 4,
    kConvertAbbreviatedDate = 5,
    kConvertTime = 6,
    kConvertLongTime = 7,
    kConvertShortTime = 8,
    kConvertAbbreviatedTime = 9,
};

// The body, called with the word convert consumed.
void ConvertCommand();
