// PTBR: the "Painting Tools" palette. A tool window holding one icon
// selector with the sixteen paint tools: a click makes the tool the
// application's paint tool, a double click runs the tool's setting (select
// all, zoom, erase all, the brush, line size, polygon and font dialogs, the
// colour and pattern palette, the filled switch) and leaves the tool as it
// was. The bar follows the application's tool and filled switch, and is
// disabled while the active part's data may not be changed.
#pragma once
#include <cstdint>

#include "shell/tool_window.h"

extern ClassRecord* PaintToolBarWindowClass;
extern const ClassRegistration kPaintToolBarWindowRegistration;

struct PaintToolBarWindow {
    ToolWindow tool;
    win::HWND bar;             // the icon selector, control id 1
    int16_t rememberedTool;    // the paint tool before the last click on the bar
    uint8_t refreshPending;    // the application holds a batch of changes
};

inline constexpr const char* kPaintToolBarClassName = "TN_PTBR";
inline constexpr int kPaintToolBarId = 1;
inline constexpr int kPaintToolBarWidth = 384;
inline constexpr int kPaintToolBarHeight = 24;
inline constexpr uint16_t kPaintToolsTitleString = 31;   // "Painting Tools"
// The beeps: a refused item, a refused zoom.
inline constexpr win::UINT kRefusedItemBeep = 48;
inline constexpr win::UINT kRefusedZoomBeep = 16;

inline constexpr Selector kSelPaintBarDoCommand = SelectorOf("DoCommand");
// DoCommand (window, control id, item in the low word and notification in
// the high word of the second word).
using PaintBarCommandMethod = intptr_t(win::HWND window, win::WPARAM control, win::LPARAM itemAndCode);

// A new palette with its window (hidden), or null when the class is missing.
ObjectHandle NewPaintToolBarWindow();
// The scale the pencil's double click zooms a window of scale `scale` to,
// with Alt held or not; 0 when the zoom is refused.
int16_t PaintBarZoomScale(int16_t scale, bool alt);
