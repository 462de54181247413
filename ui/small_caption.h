// Small-caption windows: palettes whose caption is about half the normal
// height, along the top or, written vertically, along the left side. A
// window asks for it with a style bit and passes its non-client messages to
// SmallCaptionFrameProc; the caption's size is a property of each window.
#pragma once
#include <cstdint>

#include "platform/win/win.h"

inline constexpr win::DWORD kSmallCaptionLeft = 0x8000;   // wins over the top one
inline constexpr win::DWORD kSmallCaptionTop = 0x4000;
inline constexpr const char* kCaptionSizeProperty = "ibSize";
inline constexpr const char* kCaptionMenuProperty = "ibFlag";

// The window procedure's answer for the message.
win::LRESULT SmallCaptionFrameProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The caption's size + 1.
int GetCaptionSize(win::HWND window);
// 0 does nothing; otherwise the caption becomes size - 1 and the frame is
// recalculated.
void SetCaptionSize(win::HWND window, int size);
// A wanted client rectangle turned into the window rectangle.
void AdjustSmallCaptionRect(win::HWND window, win::RECT* rectangle);

// The caption's parts in window coordinates (empty rectangles for boxes the
// style has not).
struct SmallCaptionLayout {
    win::RECT band, systemBox, minimizeBox, maximizeBox;
    bool left;
};
bool GetSmallCaptionLayout(win::HWND window, SmallCaptionLayout* layout);
