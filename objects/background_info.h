// BackgroundInfo (BGIN): the info record of a background, the InfoRecord
// part followed by the background's back colour.
//
// Stored background part, after the InfoRecord part: u32 back colour
// (ColorValue). Written always, with kInfoStoredPartPresent set in the
// InfoRecord flags word; a part stored without the bit has no colour field.
#pragma once
#include <cstdint>

#include "objects/info_record.h"

extern ClassRecord* BackgroundInfoClass;
extern const ClassRegistration kBackgroundInfoRegistration;

// Entry 0 of the standard palette.
inline constexpr uint32_t kDefaultBackColor = 0x01000000;
// The palette-index flag of a ColorValue.
inline constexpr uint32_t kColorPaletteFlag = 0x01000000;
// The rectangle of a new background: (0, 0, 342, 512).
inline constexpr int16_t kDefaultBackgroundWidth = 512;
inline constexpr int16_t kDefaultBackgroundHeight = 342;

struct BackgroundInfo {
    InfoRecord info;
    uint32_t backColor;
};

// Operations of BackgroundInfo, in method-table order.
inline constexpr Selector kSelSetBackColor = SelectorOf("SetBackColor");
inline constexpr Selector kSelGetBackColor = SelectorOf("GetBackColor");

using SetBackColorMethod = intptr_t(uint32_t color);
using GetBackColorMethod = intptr_t();
