// The "SCROLLBAR" class: a scroll-bar control that reports to its parent
// with WM_HSCROLL / WM_VSCROLL (lParam the control).
#include <algorithm>
#include "platform/ui/ui_internal.h"

namespace win::ui {
namespace {

// The position and range live in the window's SB_CTL record, so
// SetScrollPos(ctl, SB_CTL, ...) and the SBM_* messages agree.
struct ScrollState {
    // True from a press on a part until the button is released; trackPart keeps its old value
    // afterwards, so the two are tested together.
    bool tracking = false;
    int trackPart = 0;   // 1 arrow up/left, 2 page up, 3 thumb, 4 page down, 5 arrow down/right
    int thumbGrab = 0;
    // The position under a thumb drag. The drag never writes it to the SB_CTL record; the parent
    // does that if it accepts the move.
    int trackPos = 0;
};

bool Vertical(HWND h) { return (GetWindowLong(h, GWL_STYLE) & SBS_VERT) != 0; }

struct Layout {
    int length;    // along the bar
    int breadth;
    int arrow;
    int thumbStart, thumbSize;
};

// Computes the geometry that painting, hit testing and dragging share. A bar 116 long and 16 broad
// has arrows and thumb of 16 and a track of 116 - 32 - 16 = 68; at position 50 of 0 to 100 the
// thumb starts at 16 + 50 * 68 / 100 = 50.
Layout Measure(HWND h, const ScrollState* s) {
    RECT rc;
    GetClientRect(h, &rc);
    bool v = Vertical(h);
    Layout L{};
    L.length = v ? rc.bottom : rc.right;
    L.breadth = v ? rc.right : rc.bottom;
    // Capped at half the length so that the arrows of a very short bar meet instead of
    // overlapping.
    L.arrow = std::min(L.breadth, L.length / 2);
    L.thumbSize = L.arrow;
    int track = L.length - 2 * L.arrow - L.thumbSize;
    int mn = 0, mx = 0;
    GetScrollRange(h, SB_CTL, &mn, &mx);
    int range = mx - mn;
    int pos = s->tracking && s->trackPart == 3 ? s->trackPos : GetScrollPos(h, SB_CTL);
    // The product is taken in 64 bits because a wide range times the track could overflow an int.
    L.thumbStart = L.arrow + (range > 0 && track > 0 ? int((long long)(pos - mn) * track / range) : 0);
    // Size 0 means there is no thumb: Paint skips it and PartAt answers 0 between the arrows.
    if (range <= 0 || track <= 0) L.thumbSize = 0;
    return L;
}

// Turns a span along the bar into a client rectangle, so callers need not care about the
// orientation.
RECT Along(HWND h, int a, int b, int breadth) {
    return Vertical(h) ? RECT{0, a, breadth, b} : RECT{a, 0, b, breadth};
}

void DrawArrow(HDC dc, const RECT& r, bool vertical, bool forward) {
    DrawButtonFace(dc, r, false, false);
    COLORREF c = GetSysColor(COLOR_BTNTEXT);
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < 4; ++i) {
        // Half-widths run 0, 1, 2, 3 for an arrow pointing up or left, and 3, 2, 1, 0 for one
        // pointing down or right.
        int len = forward ? 3 - i : i;
        if (vertical) HLine(dc, cx - len, cx + len + 1, cy - 2 + i, c);
        else VLine(dc, cx - 2 + i, cy - len, cy + len + 1, c);
    }
}

void Paint(HWND h, HDC dc, ScrollState* s) {
    Layout L = Measure(h, s);
    bool v = Vertical(h);
    HBRUSH bg = ControlBrush(h, dc, WM_CTLCOLORSCROLLBAR);
    (void)bg;
    RECT all = Along(h, 0, L.length, L.breadth);
    FillSys(dc, all, COLOR_SCROLLBAR);
    FrameColor(dc, all, GetSysColor(COLOR_WINDOWFRAME));
    DrawArrow(dc, Along(h, 0, L.arrow, L.breadth), v, false);
    DrawArrow(dc, Along(h, L.length - L.arrow, L.length, L.breadth), v, true);
    if (L.thumbSize > 0 && IsWindowEnabled(h))
        DrawButtonFace(dc, Along(h, L.thumbStart, L.thumbStart + L.thumbSize, L.breadth), false, false);
}

// The arrows are tested first, so they answer even when there is no thumb. In Measure's example 16
// to 49 is page up, 50 to 65 the thumb, 66 to 99 page down.
int PartAt(HWND h, ScrollState* s, int along) {
    Layout L = Measure(h, s);
    if (along < L.arrow) return 1;
    if (along >= L.length - L.arrow) return 5;
    if (L.thumbSize == 0) return 0;
    if (along < L.thumbStart) return 2;
    if (along < L.thumbStart + L.thumbSize) return 3;
    return 4;
}

// Sent, not posted, so the parent can set the new position before this returns. Arrow, page and
// key input moves nothing by itself; without a parent it has no effect.
void Report(HWND h, WORD code, int pos) {
    HWND parent = GetParent(h);
    if (!parent) return;
    SendMessage(parent, Vertical(h) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(h));
}

WORD CodeOf(int part) {
    switch (part) {
    case 1: return SB_LINEUP;
    case 2: return SB_PAGEUP;
    case 4: return SB_PAGEDOWN;
    case 5: return SB_LINEDOWN;
    default: return SB_ENDSCROLL;
    }
}

LRESULT ScrollProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        CreateState<ScrollState>(h);
        return DefWindowProc(h, m, w, l);
    }
    ScrollState* s = StateOf<ScrollState>(h);
    if (!s) return DefWindowProc(h, m, w, l);
    switch (m) {
    case WM_NCDESTROY:
        DeleteState<ScrollState>(h);
        return DefWindowProc(h, m, w, l);
    // Paint fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) Paint(h, dc, s);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_CREATE: SetScrollRange(h, SB_CTL, 0, 100, FALSE); return 0;
    case SBM_SETPOS: return SetScrollPos(h, SB_CTL, int(w), BOOL(l != 0));
    case SBM_GETPOS: return GetScrollPos(h, SB_CTL);
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        // Read before the range changes, so the answer is the position as it stood before the
        // call.
        int old = GetScrollPos(h, SB_CTL);
        if (!SetScrollRange(h, SB_CTL, int(w), int(l), m == SBM_SETRANGEREDRAW)) return FALSE;
        return old;
    }
    case SBM_GETRANGE: GetScrollRange(h, SB_CTL, reinterpret_cast<int*>(w), reinterpret_cast<int*>(l)); return 0;
    // The thumb is drawn only while the control is enabled, so a change needs a repaint.
    case WM_ENABLE: InvalidateRect(h, nullptr, FALSE); return 0;
    case WM_LBUTTONDOWN: {
        int along = Vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l);
        int part = PartAt(h, s, along);
        if (!part) return 0;
        // Capture keeps the moves and the release coming here when the pointer leaves the bar.
        SetCapture(h);
        s->tracking = true;
        s->trackPart = part;
        if (part == 3) {
            s->thumbGrab = along - Measure(h, s).thumbStart;
            s->trackPos = GetScrollPos(h, SB_CTL);
        } else {
            Report(h, CodeOf(part), 0);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking && s->trackPart == 3) {
            int along = Vertical(h) ? GET_Y_LPARAM(l) : GET_X_LPARAM(l);
            Layout L = Measure(h, s);
            int track = L.length - 2 * L.arrow - L.thumbSize;
            int mn = 0, mx = 0;
            GetScrollRange(h, SB_CTL, &mn, &mx);
            // The inverse of Measure's formula: with a grab of 5 and the pointer at 72, (72 - 5 -
            // 16) * 100 / 68 gives 75.
            int p = track > 0 ? mn + int((long long)(along - s->thumbGrab - L.arrow) * (mx - mn) / track) : mn;
            // The pointer may be far outside the bar. The inner max keeps the upper bound from
            // falling below the lower one, which std::clamp requires.
            p = std::clamp(p, mn, std::max(mn, mx));
            // Moves that stay on the same position are not reported again.
            if (p != s->trackPos) {
                s->trackPos = p;
                InvalidateRect(h, nullptr, FALSE);
                Report(h, SB_THUMBTRACK, p);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            int part = s->trackPart;
            // Cleared before the reports, so a repaint during the parent's handler already uses
            // the stored position rather than trackPos.
            s->tracking = false;
            ReleaseCapture();
            if (part == 3) Report(h, SB_THUMBPOSITION, s->trackPos);
            Report(h, SB_ENDSCROLL, 0);
            // The thumb falls back to the SB_CTL position, which differs from the dragged one
            // unless the parent stored it.
            InvalidateRect(h, nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN: {
        WORD code;
        switch (int(w)) {
        // Both arrow pairs work whatever the bar's orientation.
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
        }
        Report(h, code, 0);
        // Each key message is a complete scroll, so its end is reported at once rather than on key
        // up.
        Report(h, SB_ENDSCROLL, 0);
        return 0;
    }
    default: return DefWindowProc(h, m, w, l);
    }
}

}  // namespace

WNDPROC ScrollBarProcedure() { return ScrollProc; }

}  // namespace win::ui
