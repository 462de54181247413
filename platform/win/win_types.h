// Plain types of the window system: handles, message parameters, window
// procedures and the records passed with messages, in namespace win beside
// the drawing layer's types.
//
// Message parameters are pointer-sized so that handles and record pointers
// travel in them unchanged. Where an old message packed two 16-bit handles
// into one parameter, the window system uses the wide form instead and says
// so at the message's number in win_constants.h.
#pragma once
#include <cstdint>
#include "platform/gfx/gdi_types.h"

namespace win {

struct WindowObject;   // the window system's own record (window_internal.h)
struct CursorObject;   // cursors and icons share one record

using HWND = WindowObject*;
using HCURSOR = CursorObject*;
using HICON = CursorObject*;
using HINSTANCE = void*;
using HMENU = void*;   // a menu of the menu unit, or a child window's id
using HANDLE = void*;
using ATOM = WORD;
using SHORT = int16_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LPCSTR = const char*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;   // GetTickCount when the message was queued
    POINT pt;     // cursor position, screen coordinates, when queued
};

struct WNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;   // a brush, or (COLOR_xxx + 1) cast to HBRUSH
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

struct CREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

// Passed as the creation parameter of an MDICLIENT window.
struct CLIENTCREATESTRUCT {
    HMENU hWindowMenu;
    UINT idFirstChild;
};

// WM_MDICREATE's record; lParam is the child's creation parameter.
struct MDICREATESTRUCT {
    LPCSTR szClass;
    LPCSTR szTitle;
    HINSTANCE hOwner;
    int x;
    int y;
    int cx;
    int cy;
    DWORD style;
    LPARAM lParam;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;   // the background still needs erasing
    RECT rcPaint;  // bounding box of the update region, client coordinates
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

// WM_NCCALCSIZE with wParam TRUE: rgrc[0] holds the proposed window
// rectangle and receives the client rectangle (both in parent coordinates).
struct NCCALCSIZE_PARAMS {
    RECT rgrc[3];
    WINDOWPOS* lppos;
};

constexpr LPARAM MAKELPARAM(int lo, int hi) { return LPARAM(DWORD(WORD(lo)) | (DWORD(WORD(hi)) << 16)); }
constexpr WPARAM MAKEWPARAM(int lo, int hi) { return WPARAM(DWORD(WORD(lo)) | (DWORD(WORD(hi)) << 16)); }
// Signed coordinates out of a packed point parameter.
constexpr int GET_X_LPARAM(LPARAM l) { return int(int16_t(WORD(l))); }
constexpr int GET_Y_LPARAM(LPARAM l) { return int(int16_t(WORD(l >> 16))); }
inline LPCSTR MAKEINTRESOURCE(int id) { return reinterpret_cast<LPCSTR>(uintptr_t(WORD(id))); }
inline bool IS_INTRESOURCE(LPCSTR name) { return (reinterpret_cast<uintptr_t>(name) >> 16) == 0; }

}  // namespace win
