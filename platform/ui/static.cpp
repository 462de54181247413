// The "STATIC" class: text, icons, filled rectangles and frames.
#include "platform/ui/ui_internal.h"

namespace win::ui {
namespace {

// Holds plain handles with no destructor, so deleting the state frees neither the font nor the
// icon.
struct StaticState {
    HFONT font = nullptr;
    HICON icon = nullptr;
};

void Paint(HWND h, HDC dc, StaticState* s) {
    RECT rc;
    GetClientRect(h, &rc);
    DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
    DWORD kind = style & SS_TYPEMASK;
    switch (kind) {
    // Rectangles and frames use system colours and return before the parent is asked for a brush;
    // their text is not drawn.
    case SS_BLACKRECT: FillSys(dc, rc, COLOR_WINDOWFRAME); return;
    case SS_GRAYRECT: FillSys(dc, rc, COLOR_BACKGROUND); return;
    case SS_WHITERECT: FillSys(dc, rc, COLOR_WINDOW); return;
    case SS_BLACKFRAME: FrameColor(dc, rc, GetSysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameColor(dc, rc, GetSysColor(COLOR_BACKGROUND)); return;
    case SS_WHITEFRAME: FrameColor(dc, rc, GetSysColor(COLOR_WINDOW)); return;
    default: break;
    }
    HBRUSH bg = ControlBrush(h, dc, WM_CTLCOLORSTATIC);
    // WM_ERASEBKGND draws nothing, so the background behind icons and text must be filled here.
    FillRect(dc, &rc, bg);
    if (kind == SS_ICON) {
        if (s->icon) DrawIcon(dc, 0, 0, s->icon);
        return;
    }
    int n = GetWindowTextLength(h);
    // One extra byte takes the terminator, and the resize below drops it: a text of 4 characters
    // is read through a buffer of 5.
    std::string text(size_t(n) + 1, '\0');
    GetWindowText(h, text.data(), n + 1);
    text.resize(size_t(n));
    SelectObject(dc, s->font ? s->font : DialogFont());
    SetBkMode(dc, TRANSPARENT);
    // Set after ControlBrush has asked the parent for colours, so grey wins over a text colour
    // chosen there.
    if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    UINT fmt = DT_EXPANDTABS;
    if (kind == SS_CENTER) fmt |= DT_CENTER | DT_WORDBREAK;
    else if (kind == SS_RIGHT) fmt |= DT_RIGHT | DT_WORDBREAK;
    else if (kind == SS_SIMPLE || kind == SS_LEFTNOWORDWRAP) fmt |= DT_LEFT | DT_SINGLELINE;
    else fmt |= DT_LEFT | DT_WORDBREAK;
    if (style & SS_NOPREFIX) fmt |= DT_NOPREFIX;
    DrawText(dc, text.data(), int(text.size()), &rc, fmt);
}

LRESULT StaticProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        StaticState* s = CreateState<StaticState>(h);
        auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
        // With the icon style the window's name is read as an icon resource name. If it is empty
        // the icon stays null, and only the background is painted until STM_SETICON supplies one.
        if ((DWORD(cs->style) & SS_TYPEMASK) == SS_ICON && cs->lpszName && *cs->lpszName) {
            s->icon = LoadIcon(cs->hInstance, cs->lpszName);
            LRESULT r = DefWindowProc(h, m, w, l);
            return r;
        }
        return DefWindowProc(h, m, w, l);
    }
    StaticState* s = StateOf<StaticState>(h);
    // Messages outside the span from WM_NCCREATE to WM_NCDESTROY find no state and get default
    // handling.
    if (!s) return DefWindowProc(h, m, w, l);
    switch (m) {
    case WM_NCDESTROY:
        DeleteState<StaticState>(h);
        return DefWindowProc(h, m, w, l);
    // Lets mouse input fall through to the window beneath.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) Paint(h, dc, s);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SETTEXT: {
        // The default handling stores the new text, so it runs before the repaint is requested.
        LRESULT r = DefWindowProc(h, m, w, l);
        InvalidateRect(h, nullptr, TRUE);
        return r;
    }
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_SETFONT:
        // A null font makes Paint fall back to DialogFont.
        s->font = reinterpret_cast<HFONT>(w);
        if (l) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case STM_SETICON: {
        // The previous icon goes back to the sender and is not destroyed here.
        HICON old = s->icon;
        s->icon = reinterpret_cast<HICON>(w);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETICON: return reinterpret_cast<LRESULT>(s->icon);
    default: return DefWindowProc(h, m, w, l);
    }
}

}  // namespace

WNDPROC StaticProcedure() { return StaticProc; }

}  // namespace win::ui
