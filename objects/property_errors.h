// Error numbers of the program's string table that property requests answer
// or raise.
#pragma once
#include <cstdint>

inline constexpr int32_t kErrUnknownChunk = 46;       // "unknown chunk name"
inline constexpr int32_t kErrMayNotHaveScript = 61;   // "object may not have a script"
inline constexpr int32_t kErrBooleanWanted = 63;      // "boolean expected"
inline constexpr int32_t kErrBadModifier = 68;        // "unknown modifier"
inline constexpr int32_t kErrUnknownProperty = 86;    // "unknown property"
inline constexpr int32_t kErrTextAlignExpected = 111; // "'left', 'right', 'center' or 'aligned' expected"
// "specified object does not allow the property to be changed"
inline constexpr int32_t kErrNotChangeable = 144;
