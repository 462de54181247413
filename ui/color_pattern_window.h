// CPWN: the "Color / Pattern" palette. A tool window that shows the
// foreground, background, text and line colours and the fill pattern of a
// source object (the model of the application's edit target) in a slot
// selector, a colour selector or a pattern list and a sample, and writes the
// user's picks back through the source's colour and pattern setters. It is a
// dependent of the application and of its source, and while a script runs
// it waits for the run's end before it follows their changes.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "shell/tool_window.h"

extern ClassRecord* ColorPatternWindowClass;
extern const ClassRegistration kColorPatternWindowRegistration;

inline constexpr int kColorSlotCount = 4;
inline constexpr int16_t kPatternSlot = 4;
inline constexpr int16_t kNoColorMode = 999;

struct ColorPatternWindow {
    ToolWindow tool;
    ObjectHandle source;                  // retained; the palette is its dependent
    ColorValue slotColors[kColorSlotCount];   // foreground, background, text, line
    int16_t colorMode;                    // the colour selector's; kNoColorMode before the first
    int16_t patternNumber;                // 1-based; 0 none
    uint8_t needsRebuild;                 // the pattern list waits to be rebuilt
    uint8_t batchOpen;                    // the application's change batch is open
    int16_t selectedSlot;                 // 0-3 a colour, 4 the pattern
    int16_t patternCount;                 // items of the pattern list
};

// Class variables after TWND's.
struct ColorPatternClassData {
    ToolWindowClassData base;
    int16_t defaultColorMode;
};

// The children's control ids.
inline constexpr int kSlotSelectorId = 1;
inline constexpr int kPatternListId = 2;
inline constexpr int kColorSelectorId = 3;
inline constexpr int kModeButtonId = 4;
inline constexpr int kColorPatternClientWidth = 168;
inline constexpr int kColorPatternClientHeight = 202;
inline constexpr const char* kColorPatternClassName = "TN_CPWN";

inline constexpr Selector kSelSetColorModeOfPalette = SelectorOf("SetColorMode");
inline constexpr Selector kSelGlobalStackChanged = SelectorOf("GlobalStackChanged");

// A new palette with its window (hidden), or null when the class is missing.
ObjectHandle NewColorPatternWindow();
// The window's child of the id.
win::HWND ColorPatternChild(ObjectHandle palette, int id);
