// The command layer's error numbers: texts of the program's string table that
// the commands above the engine core raise (the engine's own are in
// script/script_constants.h). No other header of commands/ defines one.
#pragma once
#include <cstdint>

inline constexpr int32_t kErrReplyExpected = 105;
inline constexpr int32_t kErrWithExpected = 153;
inline constexpr int32_t kErrDefaultExpected = 154;
inline constexpr int32_t kErrChoiceExpected = 155;
inline constexpr int32_t kErrHyperCardItemNotSupported = 197;
