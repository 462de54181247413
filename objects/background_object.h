// Background (Bkgd): one background of an open stack, shared by the cards
// that use it. It gives them their size, its components appear on each of
// them (a component can hold data per card, so its sub-object operations
// take the card it is seen through), and it stands between card and stack
// on the message path.
#pragma once
#include <cstdint>

#include "objects/persistent_operations.h"

extern ClassRecord* BackgroundClass;
extern const ClassRegistration kBackgroundRegistration;

struct Background {
    PersistentObject base;
    int16_t openCount;
    uint8_t opened;
    uint8_t stackClosed;   // guards against closing the stack twice
};

inline constexpr int32_t kBackgroundClassCode = 1005;

// Operations of Background added to those of Card's names, in method-table
// order: Close, GetBackColor, GetCardCount, GetColorMode, GetDontSearch,
// GetPict, GetShowPict, HasPict, Open, SetBackColor, SetColorMode,
// SetDontSearch, SetShowPict.
inline constexpr Selector kSelGetCardCount = SelectorOf("GetCardCount");
