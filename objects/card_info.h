// CardInfo (CDIN): the info record of a card, the InfoRecord part followed
// by the card's help-text target.
//
// Stored card part, after the InfoRecord part: the help-text target as a
// padded counted string, only when the InfoRecord flags word has
// kInfoStoredPartPresent set (GetRecordSize sets it when there is a target).
#pragma once
#include <cstdint>

#include "stackdb/contracts/info_record.h"

extern ClassRecord* CardInfoClass;
extern const ClassRegistration kCardInfoRegistration;

struct CardInfo {
    InfoRecord info;
    Handle helpTextTarget;   // string handle, or null for none
};

// Operations of CardInfo, in method-table order; the card has operations of
// the same names that pass the calls on.
inline constexpr Selector kSelSetHelpTextTarget = SelectorOf("SetHelpTextTarget");
inline constexpr Selector kSelGetHelpTextTarget = SelectorOf("GetHelpTextTarget");

using SetHelpTextTargetMethod = intptr_t(const unsigned char* text);
using GetHelpTextTargetMethod = intptr_t(unsigned char* destination);   // 256-byte buffer
