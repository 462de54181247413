// Creation of drawing and window objects under memory pressure. Every
// creation of the program goes through one of these wrappers: a failed
// creation is retried after the memory releasers give memory back and after
// compaction; when nothing helps, the program records fatal message 183 and
// closes its frame window, and the wrapper answers null (callers do not test
// again: the program winds down through the frame's close handling).
#pragma once
#include <cstdint>

#include "platform/gfx/font.h"
#include "platform/gfx/gdi.h"
#include "platform/win/win.h"
#include "resources/program_strings.h"

// The name of the wrapper that ran last, zero-terminated (for the failure
// report).
extern const char* SafeGdiCallName;

win::HDC SafeGetDC(win::HWND window);
win::HBITMAP SafeCreateBitmap(int width, int height, win::UINT planes, win::UINT bitsPerPixel, const void* bits);
// bitsPerPixel only sizes the request to the releasers.
win::HBITMAP SafeCreateCompatibleBitmap(win::HDC dc, int width, int height, int bitsPerPixel);
win::HDC SafeCreateCompatibleDC(win::HDC dc);
win::HCURSOR SafeCreateCursor(win::HINSTANCE instance, int hotX, int hotY, int width, int height,
                              const void* andMask, const void* xorMask);
win::HFONT SafeCreateFontIndirect(const win::LOGFONT* logFont);
win::HDC SafeCreateIC(const char* driver, const char* device, const char* output, const void* initData);
win::HDC SafeCreateDC(const char* driver, const char* device, const char* output, const void* initData);
win::HPALETTE SafeCreatePalette(const win::LOGPALETTE* palette);
win::HBRUSH SafeCreatePatternBrush(win::HBITMAP bitmap);
win::HPEN SafeCreatePen(int style, int width, win::COLORREF color);
win::HMENU SafeCreatePopupMenu();
win::HBRUSH SafeCreateSolidBrush(win::COLORREF color);
win::HWND SafeCreateWindow(const char* className, const char* title, win::DWORD style, int x, int y, int width,
                           int height, win::HWND parent, win::HMENU menu, win::HINSTANCE instance, void* param);
win::HRGN SafeCreateRectRgnIndirect(const win::RECT* rect);

// The retry ladder: from state 0 (before the first retry) to the next state,
// negative to give up. `bytesWanted` is what the releasers are asked for;
// `compactionSuffices` lets a successful compaction alone allow a last try.
int SafeGdiRetryStep(int state, uint32_t bytesWanted, bool compactionSuffices);
// Asks the level-2 memory releasers, in registration order, for the bytes
// still wanted; answers whether any memory was freed.
bool RunGdiReleaserPass(uint32_t bytesWanted);
// The final failure report: fatal message 183 and WM_CLOSE sent to the frame.
void GdiResourceFailure();

// The frame window the failure report closes (null: none).
void SetGdiFailureFrame(win::HWND frame);
win::HWND GdiFailureFrame();
