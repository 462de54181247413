// Key codes of the keys that are not characters, as the key messages, the
// message box and text editing read them. No other header defines one.
#pragma once
#include <cstdint>

inline constexpr uint8_t kKeyHome = 1;
inline constexpr uint8_t kKeyEnter = 3;
inline constexpr uint8_t kKeyEnd = 4;
inline constexpr uint8_t kKeyPageUp = 11;
inline constexpr uint8_t kKeyPageDown = 12;
inline constexpr uint8_t kKeyReturn = 13;
inline constexpr uint8_t kKeyEscape = 27;
inline constexpr uint8_t kKeyLeft = 28;
inline constexpr uint8_t kKeyRight = 29;
inline constexpr uint8_t kKeyUp = 30;
inline constexpr uint8_t kKeyDown = 31;
