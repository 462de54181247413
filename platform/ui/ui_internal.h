// Pieces shared by the controls, dialogs and menus of the layer.
#pragma once
#include <string>
#include "platform/gfx/font.h"
#include "platform/gfx/text_out.h"
#include "platform/ui/rect_calls.h"
#include "platform/ui/ui.h"

namespace win::ui {

// Per-window state of a control lives behind the pointer in window long 0.
template <class T>
T* StateOf(HWND h) {
    return reinterpret_cast<T*>(GetWindowLongPtr(h, 0));
}
template <class T>
T* CreateState(HWND h) {
    T* s = new T;
    SetWindowLongPtr(h, 0, reinterpret_cast<LONG_PTR>(s));
    return s;
}
template <class T>
void DeleteState(HWND h) {
    delete StateOf<T>(h);
    SetWindowLongPtr(h, 0, 0);
}

RECT Rect(int l, int t, int r, int b);
void FillSys(HDC dc, const RECT& r, int colorIndex);
void FillColor(HDC dc, const RECT& r, COLORREF color);
void HLine(HDC dc, int x0, int x1, int y, COLORREF color);
void VLine(HDC dc, int x, int y0, int y1, COLORREF color);
void FrameColor(HDC dc, const RECT& r, COLORREF color);
// A raised 3.1 button face in r (black outline with cut corners, white
// highlight, two-pixel shadow); pushed draws it sunk.
void DrawButtonFace(HDC dc, const RECT& r, bool pushed, bool isDefault);
// Asks the parent for the brush of a control (WM_CTLCOLOR*); without an
// answer sets the window colours and gives the window brush.
HBRUSH ControlBrush(HWND ctl, HDC dc, UINT msg);
// WM_COMMAND(id, code) to the parent.
void NotifyParent(HWND ctl, WORD code);
// Text measuring with a font.
int TextWidth(HFONT font, const std::string& text);
int FontHeight(HFONT font);
int AverageCharWidth(HFONT font);
// The character after '&' (lower case), 0 when none.
int Mnemonic(const std::string& text);
bool IsClass(HWND h, const char* name);

// Dialog-manager notes shared with the message box and the common dialogs.
void RunDialogTestHook(HWND dlg, const std::string& name);
extern DWORD g_commonDialogError;
// File-name patterns of the old kind (* and ?), without regard to case;
// "*.*" matches every name.
bool MatchPattern(const char* pattern, const char* name);

}  // namespace win::ui
