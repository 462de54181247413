// Drawing and small helpers shared by the controls: the fixed flat look.
#include <cctype>
#include "platform/ui/ui_internal.h"

namespace win::ui {

// Supplies the painting, measuring and parent messaging that controls share. Fills, lines and
// frames all come down to FillRect on rectangles whose right and bottom edges are exclusive, and
// the button face is built from them. Text is measured on a temporary memory DC, so no window is
// needed. ControlBrush and NotifyParent reach the parent by SendMessage, so its handler has run by
// the time they return.
RECT Rect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

void FillSys(HDC dc, const RECT& r, int colorIndex) { FillRect(dc, &r, GetSysColorBrush(colorIndex)); }

// The brush lives for this call only. FillSys deletes nothing because system colour brushes belong
// to the system.
void FillColor(HDC dc, const RECT& r, COLORREF color) {
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// x1 is exclusive: from 2 to 5 paints pixels 2, 3 and 4. An empty or reversed span paints nothing.
void HLine(HDC dc, int x0, int x1, int y, COLORREF color) {
    if (x1 > x0) FillColor(dc, Rect(x0, y, x1, y + 1), color);
}
void VLine(HDC dc, int x, int y0, int y1, COLORREF color) {
    if (y1 > y0) FillColor(dc, Rect(x, y0, x + 1, y1), color);
}

void FrameColor(HDC dc, const RECT& r, COLORREF color) {
    HLine(dc, r.left, r.right, r.top, color);
    HLine(dc, r.left, r.right, r.bottom - 1, color);
    VLine(dc, r.left, r.top, r.bottom, color);
    VLine(dc, r.right - 1, r.top, r.bottom, color);
}

void DrawButtonFace(HDC dc, const RECT& r, bool pushed, bool isDefault) {
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT);
    COLORREF sh = GetSysColor(COLOR_BTNSHADOW);
    int l = r.left, t = r.top, rr = r.right, b = r.bottom;
    FillSys(dc, Rect(l + 1, t + 1, rr - 1, b - 1), COLOR_BTNFACE);
    // Outline with the corners left out.
    HLine(dc, l + 1, rr - 1, t, frame);
    HLine(dc, l + 1, rr - 1, b - 1, frame);
    VLine(dc, l, t + 1, b - 1, frame);
    VLine(dc, rr - 1, t + 1, b - 1, frame);
    int in = 1;
    // A default button gets a second frame inside the outline, so its bevel starts two pixels in
    // instead of one.
    if (isDefault) {
        FrameColor(dc, Rect(l + 1, t + 1, rr - 1, b - 1), frame);
        in = 2;
    }
    l += in;
    t += in;
    rr -= in;
    b -= in;
    // A pushed button has only a one-pixel shadow at the top and left, and no highlight.
    if (pushed) {
        HLine(dc, l, rr, t, sh);
        VLine(dc, l, t, b, sh);
        return;
    }
    // The highlight stops one pixel short so that the shadow, two pixels thick, owns the far
    // corners.
    HLine(dc, l, rr - 1, t, hi);
    VLine(dc, l, t, b - 1, hi);
    HLine(dc, l + 1, rr, b - 1, sh);
    HLine(dc, l + 2, rr, b - 2, sh);
    VLine(dc, rr - 1, t + 1, b, sh);
    VLine(dc, rr - 2, t + 2, b, sh);
}

// The parent may set colours on the DC and answer with a brush; without an answer the system
// colours are used. The caller must not delete the brush.
HBRUSH ControlBrush(HWND ctl, HDC dc, UINT msg) {
    HWND parent = GetParent(ctl);
    HBRUSH b = nullptr;
    if (parent) b = reinterpret_cast<HBRUSH>(SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(ctl)));
    if (b) return b;
    SetTextColor(dc, GetSysColor(msg == WM_CTLCOLORBTN ? COLOR_BTNTEXT : COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}

void NotifyParent(HWND ctl, WORD code) {
    HWND parent = GetParent(ctl);
    if (!parent) return;
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(ctl), code), reinterpret_cast<LPARAM>(ctl));
}

namespace {
// The caller deletes the DC.
HDC MeasureDC(HFONT font) {
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font ? font : DialogFont());
    return dc;
}
}  // namespace

int TextWidth(HFONT font, const std::string& text) {
    if (text.empty()) return 0;
    HDC dc = MeasureDC(font);
    SIZE sz{};
    GetTextExtentPoint(dc, text.data(), int(text.size()), &sz);
    DeleteDC(dc);
    return sz.cx;
}

int FontHeight(HFONT font) {
    HDC dc = MeasureDC(font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    DeleteDC(dc);
    return tm.tmHeight;
}

int AverageCharWidth(HFONT font) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    int w = TextWidth(font, kAlphabet);
    // Averages over 52 letters, rounding to nearest: a width of 338 gives 13 per pair, then 14 / 2
    // = 7.
    return (w / 26 + 1) / 2;
}

int Mnemonic(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        // A doubled ampersand is a literal one and is skipped whole, so "Save && &Exit" answers
        // 'e'.
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return std::tolower(static_cast<unsigned char>(text[i + 1]));
    }
    return 0;
}

bool IsClass(HWND h, const char* name) {
    char buf[64];
    if (!GetClassName(h, buf, sizeof buf)) return false;
    for (size_t i = 0;; ++i) {
        // The terminating zeros are compared too, so a name that is merely a prefix of the other
        // does not match.
        if (std::tolower(static_cast<unsigned char>(buf[i])) != std::tolower(static_cast<unsigned char>(name[i]))) return false;
        if (!buf[i]) return true;
    }
}

}  // namespace win::ui

namespace win {
HFONT DialogFont() { return reinterpret_cast<HFONT>(GetStockObject(ANSI_VAR_FONT)); }
}  // namespace win
