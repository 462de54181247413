// StackInfo (SINF): the info record of a stack, the InfoRecord part followed
// by the stack-wide settings stored with the stack.
//
// Stored stack part, after the InfoRecord part:
//      0  u16  version (1)
//      2  u16  font-table entry count (also in a portable write)
//      4  u8   user level
//      5  u8   encryption level
//      6  u16  flags: bit 0 cantabort, bit 1 cantpeek
//      8  320  the 40 patterns, only when the InfoRecord flags word has
//              kInfoStoredPartPresent clear (the patterns are not the defaults)
//   8/328      font block, only when there are fonts and the write is not
//              portable: u32 S = 2 x count + N, then per entry charset and
//              pitch-and-family bytes, then N bytes of counted family names;
//              padded to a multiple of 4
//
// The font table in memory: count 4-byte entries {charset, pitch and family,
// i16 run-time font number, -1 until looked up}, then the names block. An
// entry's position is the font index the stack's text styles store.
#pragma once
#include <cstdint>

#include "stackdb/contracts/info_record.h"

extern ClassRecord* StackInfoClass;
extern const ClassRegistration kStackInfoRegistration;

inline constexpr int16_t kPatternCount = 40;
inline constexpr uint32_t kPatternSize = 8;
inline constexpr int16_t kDefaultUserLevel = 5;
inline constexpr uint16_t kStackPartVersion = 1;
inline constexpr uint32_t kStackPartHeaderSize = 8;
inline constexpr uint32_t kStackPatternsSize = kPatternCount * kPatternSize;   // 320
inline constexpr uint16_t kStackFlagCantAbort = 0x01;
inline constexpr uint16_t kStackFlagCantPeek = 0x02;
inline constexpr uint32_t kFontEntrySize = 4;
inline constexpr uint32_t kStoredFontEntrySize = 2;
inline constexpr int16_t kFontNotLookedUp = -1;

// The default fill patterns, pattern 1 first, row 1 first in each.
extern const uint8_t kDefaultPatterns[kPatternCount][kPatternSize];

struct StackInfo {
    InfoRecord info;
    uint8_t patterns[kPatternCount][kPatternSize];
    int16_t userLevel;
    int16_t fontCount;
    Handle fontTable;        // null when there are no fonts
    uint8_t cantAbort;
    uint8_t cantPeek;
    int16_t encryptionLevel;
};

// Operations of StackInfo, in method-table order. The stack object has
// operations of the same names that pass the calls on.
inline constexpr Selector kSelSetUserLevel = SelectorOf("SetUserLevel");
inline constexpr Selector kSelGetUserLevel = SelectorOf("GetUserLevel");
inline constexpr Selector kSelSetEncryptionLevel = SelectorOf("SetEncryptionLevel");
inline constexpr Selector kSelGetEncryptionLevel = SelectorOf("GetEncryptionLevel");
inline constexpr Selector kSelGetPatternCount = SelectorOf("GetPatternCount");
inline constexpr Selector kSelSetPattern = SelectorOf("SetPattern");
inline constexpr Selector kSelGetPattern = SelectorOf("GetPattern");
inline constexpr Selector kSelGetFontIndex = SelectorOf("GetFontIndex");
inline constexpr Selector kSelGetFontNumber = SelectorOf("GetFontNumber");
inline constexpr Selector kSelSetCantAbort = SelectorOf("SetCantAbort");
inline constexpr Selector kSelGetCantAbort = SelectorOf("GetCantAbort");
inline constexpr Selector kSelSetCantPeek = SelectorOf("SetCantPeek");
inline constexpr Selector kSelGetCantPeek = SelectorOf("GetCantPeek");

using SetLevelMethod = intptr_t(int16_t level);            // SetUserLevel, SetEncryptionLevel
using GetLevelMethod = intptr_t();                         // sign-extended
using GetPatternCountMethod = intptr_t();
using SetPatternMethod = intptr_t(const uint8_t* pattern, int16_t number);
using GetPatternMethod = intptr_t(uint8_t* destination, int16_t number);
using GetFontIndexMethod = intptr_t(int16_t fontNumber);   // the index, -1 when none can be had
using GetFontNumberMethod = intptr_t(int16_t index);
using SetStackFlagMethod = intptr_t(uint8_t flag);         // SetCantAbort, SetCantPeek
using GetStackFlagMethod = intptr_t();
