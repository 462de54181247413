// The paint tools' pickers (line size, brush shape, polygon shape), the
// colour dialog built from the colour and icon selectors, and the font
// dialog for an object's text attributes.
#pragma once
#include <cstdint>

#include "platform/ui/ui.h"
#include "runtime/korvin.h"

// Control ids of the picker templates.
inline constexpr int kPickerIcons = 1022;
inline constexpr int kPickerNumber = 1050;
inline constexpr int kPickerOk = 1000;
inline constexpr int kPickerCancel = 1002;
inline constexpr int kColorSwatches = 1007;
inline constexpr int kColorModeButton = 1008;

// The number of pixels chosen, -1 when cancelled or not a number.
int LineSizeDialog(win::HWND owner, int size);
int AskLineSize(int size);
// The brush chosen (1 to 32), 0 when cancelled.
int BrushShapeDialog(win::HWND owner, int brush);
int AskBrushShape(int brush);
// The number of sides chosen, 0 when cancelled or not a number.
int PolygonShapeDialog(win::HWND owner, int sides);
int AskPolygonSides(int sides);

// The colour chosen as a ColorValue of the standard palette, -1 when
// cancelled. The caption is string `captionId` when it is not 0, else the
// counted text.
int32_t ColorDialog(int32_t color, uint16_t captionId, const unsigned char* caption);

win::LRESULT LineSizeDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT BrushShapeDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT PolygonShapeDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
