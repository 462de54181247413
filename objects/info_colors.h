// Colours of info records: the colour values and the colour operations that
// several kinds of record have (the background's back colour, a part's three
// colours), with the parts and objects that pass them on.
#pragma once
#include <cstdint>

#include "runtime/call.h"

// A ColorValue: 0x00bbggrr RGB, or this flag with a palette entry in the low byte.
inline constexpr uint32_t kColorPaletteFlag = 0x01000000;
// Palette entry 0, the back colour of new backgrounds and parts.
inline constexpr uint32_t kDefaultBackColor = 0x01000000;

inline constexpr Selector kSelGetBackColor = SelectorOf("GetBackColor");
inline constexpr Selector kSelGetForeColor = SelectorOf("GetForeColor");
inline constexpr Selector kSelGetTextColor = SelectorOf("GetTextColor");
inline constexpr Selector kSelSetBackColor = SelectorOf("SetBackColor");
inline constexpr Selector kSelSetForeColor = SelectorOf("SetForeColor");
inline constexpr Selector kSelSetTextColor = SelectorOf("SetTextColor");

// Getters answer the colour value zero-extended; setters answer 1 when the
// colour changed, 0 when it was the stored one.
using GetBackColorMethod = intptr_t();
using SetBackColorMethod = intptr_t(uint32_t color);
using GetColorMethod = intptr_t();
using SetColorMethod = intptr_t(uint32_t color);
