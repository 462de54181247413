// TBAR: the "Tools" palette object. A tool window whose frame is a strip of
// 24-pixel cells, one for each card-part class that offers a tool and four
// more; it keeps a lock flag. Everything else (its window, showing and
// hiding) is the tool window's, and its own visibility operations do nothing.
#pragma once
#include <cstdint>

#include "shell/tool_window.h"

extern ClassRecord* ToolBarWindowClass;
extern const ClassRegistration kToolBarWindowRegistration;

struct ToolBarWindow {
    ToolWindow tool;
    uint8_t locked;
    uint8_t spare;
};

inline constexpr int16_t kToolCellSize = 24;
// The cells beyond the part classes' tools.
inline constexpr int kFixedToolCells = 4;

inline constexpr Selector kSelGetLock = SelectorOf("GetLock");
inline constexpr Selector kSelSetLock = SelectorOf("SetLock");
inline constexpr Selector kSelToolBarDoCommand = SelectorOf("DoCommand");
// A run-time class was defined: (class, tool flag). This palette ignores it;
// a subclass may add a cell for it.
inline constexpr Selector kSelToolBarNewClass = SelectorOf("NewToolClass");
using ToolBarNewClassMethod = intptr_t(ClassRecord* cls, uint8_t toolFlag);

// The number of registered card-part classes whose tool value is not 0.
int CountToolClasses();
// The palette's frame for that many tool classes at the origin (screen).
PortRect ToolPaletteFrame(int toolClasses, PortPoint origin);
// A new Tools palette object (retained), or null when the class is missing.
ObjectHandle NewToolBarWindow();
