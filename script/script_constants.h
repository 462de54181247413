// Numbers of the script engine that scripts and extension libraries see:
// script error ids (texts of the program's string table) and the limits of
// the language.
#pragma once
#include <cstdint>

// Script error ids.
inline constexpr int32_t kErrUnknownChunkName = 46;
inline constexpr int32_t kErrCloseBracketExpected = 48;
inline constexpr int32_t kErrNumberExpected = 49;
inline constexpr int32_t kErrIntegerExpected = 50;
inline constexpr int32_t kErrRealExpected = 51;
inline constexpr int32_t kErrOperandExpected = 62;
inline constexpr int32_t kErrBooleanExpected = 63;
inline constexpr int32_t kErrPointExpected = 66;
inline constexpr int32_t kErrRectangleExpected = 67;
inline constexpr int32_t kErrTextStyleExpected = 112;
inline constexpr int32_t kErrColorNameExpected = 113;
inline constexpr int32_t kErrIntegerTooLarge = 143;
