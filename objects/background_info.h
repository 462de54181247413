// BackgroundInfo (BGIN): the info record of a background, the InfoRecord
// part followed by the background's back colour.
//
// Stored background part, after the InfoRecord part: u32 back colour
// (ColorValue). Written always, with kInfoStoredPartPresent set in the
// InfoRecord flags word; a part stored without the bit has no colour field.
#pragma once
#include <cstdint>

#include "objects/info_colors.h"
#include "stackdb/contracts/info_record.h"

extern ClassRecord* BackgroundInfoClass;
extern const ClassRegistration kBackgroundInfoRegistration;

// The rectangle of a new background: (0, 0, 342, 512).
inline constexpr int16_t kDefaultBackgroundWidth = 512;
inline constexpr int16_t kDefaultBackgroundHeight = 342;

struct BackgroundInfo {
    InfoRecord info;
    uint32_t backColor;
};

// Operations of BackgroundInfo, in method-table order: SetBackColor and
// GetBackColor (objects/info_colors.h).
