// The "BUTTON" class: push buttons, check boxes, radio buttons, group boxes
// and owner-drawn buttons.
#include "platform/ui/ui_internal.h"

namespace win::ui {
namespace {

// One per button window, made at WM_NCCREATE and deleted at WM_NCDESTROY.
struct ButtonState {
    WPARAM check = BST_UNCHECKED;
    // Drawn as pressed. Both the mouse and the Space key set it, through BM_SETSTATE.
    bool pushed = false;
    bool focus = false;
    // True from mouse down to mouse up, while the button holds the capture; pushed can go off and
    // on again in that time as the pointer leaves and returns.
    bool tracking = false;
    HFONT font = nullptr;
};

// Read from the style each time, because BM_SETSTYLE can change the kind of a living button.
DWORD Kind(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK; }
bool IsPush(DWORD k) { return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || k == BS_USERBUTTON; }
bool IsRadio(DWORD k) { return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD k) { return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE; }

constexpr int kBox = 12;

std::string TextOf(HWND h) {
    int n = GetWindowTextLength(h);
    // One character more than the text, for the terminator that GetWindowText writes; it is cut
    // off again below.
    std::string s(size_t(n) + 1, '\0');
    GetWindowText(h, s.data(), n + 1);
    s.resize(size_t(n));
    return s;
}

void Paint(HWND h, HDC dc, ButtonState* s) {
    RECT rc;
    GetClientRect(h, &rc);
    DWORD k = Kind(h);
    bool enabled = IsWindowEnabled(h);
    HFONT font = s->font ? s->font : DialogFont();
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::string text = TextOf(h);
    // The parent draws the whole button; this only passes on the pushed, focus and disabled
    // states.
    if (k == BS_OWNERDRAW) {
        DRAWITEMSTRUCT di{ODT_BUTTON, UINT(GetDlgCtrlID(h)), 0, ODA_DRAWENTIRE,
                          UINT((s->pushed ? ODS_SELECTED : 0) | (s->focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED)),
                          h, dc, rc, 0};
        SendMessage(GetParent(h), WM_DRAWITEM, WPARAM(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&di));
        return;
    }
    if (IsPush(k)) {
        DrawButtonFace(dc, rc, s->pushed, k == BS_DEFPUSHBUTTON);
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        RECT tr = rc;
        if (s->pushed) OffsetRect(&tr, 1, 1);
        DrawText(dc, text.data(), int(text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (s->focus) {
            RECT calc = tr;
            DrawText(dc, text.data(), int(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
            int w = calc.right - calc.left, hh = calc.bottom - calc.top;
            int cx = (tr.left + tr.right) / 2, cy = (tr.top + tr.bottom) / 2;
            // The text's centre less half its width gives the left edge, and the full width is
            // added back so that an odd width loses nothing. With a centre of 40 and a width of 31
            // the sides are 40 - 15 - 2 = 23 and 40 - 15 + 31 + 2 = 58.
            RECT f{cx - w / 2 - 2, cy - hh / 2 - 1, cx - w / 2 + w + 2, cy - hh / 2 + hh + 1};
            DrawFocusRect(dc, &f);
        }
        return;
    }
    HBRUSH bg = ControlBrush(h, dc, WM_CTLCOLORBTN);
    FillRect(dc, &rc, bg);
    SetBkMode(dc, TRANSPARENT);
    // Read after ControlBrush has had the DC, so a text colour set there is kept. A disabled
    // button is grey regardless.
    COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    int fh = FontHeight(font);
    if (k == BS_GROUPBOX) {
        // The frame's top edge runs through the middle of the caption: a font 16 high puts it 8
        // below the top.
        int y = fh / 2;
        FrameColor(dc, Rect(rc.left, rc.top + y, rc.right, rc.bottom), GetSysColor(COLOR_WINDOWFRAME));
        if (!text.empty()) {
            RECT tr{rc.left + 8, rc.top, rc.right - 8, rc.top + fh};
            RECT calc = tr;
            DrawText(dc, text.data(), int(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
            // Wipes the piece of frame behind the caption, so the line does not cross the letters.
            RECT clear{calc.left - 1, calc.top, calc.right + 1, calc.bottom};
            FillRect(dc, &clear, bg);
            SetTextColor(dc, textColor);
            DrawText(dc, text.data(), int(text.size()), &tr, DT_LEFT | DT_SINGLELINE);
        }
        return;
    }
    // Check boxes and radio buttons: the box, then the text beside it.
    bool leftText = (GetWindowLong(h, GWL_STYLE) & BS_LEFTTEXT) != 0;
    // Centres the box vertically: in a button 20 high it starts at (20 - 12) / 2 = 4.
    int by = (rc.top + rc.bottom - kBox) / 2;
    int bx = leftText ? rc.right - kBox : rc.left;
    RECT box{bx, by, bx + kBox, by + kBox};
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    if (IsRadio(k)) {
        HPEN pen = CreatePen(0, 1, frame);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (s->check) {
            SelectObject(dc, GetStockObject(BLACK_BRUSH));
            Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
        }
        // The old objects go back first, because a pen must not be deleted while it is selected in
        // a DC.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    } else {
        FillSys(dc, box, COLOR_WINDOW);
        FrameColor(dc, box, frame);
        if (s->check == BST_CHECKED) {
            // Draws an X one pixel at a time. For i from 2 to 9, one pixel falls in column i and
            // one in column 11 - i, which leaves a margin of two inside the box.
            for (int i = 2; i < kBox - 2; ++i) {
                FillColor(dc, Rect(box.left + i, box.top + i, box.left + i + 1, box.top + i + 1), frame);
                FillColor(dc, Rect(box.right - 1 - i, box.top + i, box.right - i, box.top + i + 1), frame);
            }
        } else if (s->check == BST_INDETERMINATE) {
            FillSys(dc, Rect(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2), COLOR_BTNSHADOW);
        }
    }
    if (s->pushed) FrameColor(dc, Rect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), frame);
    RECT tr = leftText ? RECT{rc.left, rc.top, bx - 4, rc.bottom} : RECT{bx + kBox + 4, rc.top, rc.right, rc.bottom};
    SetTextColor(dc, textColor);
    DrawText(dc, text.data(), int(text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (s->focus && !text.empty()) {
        RECT calc = tr;
        DrawText(dc, text.data(), int(text.size()), &calc, DT_CALCRECT | DT_SINGLELINE);
        int hh = calc.bottom - calc.top;
        int top = (tr.top + tr.bottom - hh) / 2;
        RECT f{calc.left - 1, top - 1, calc.right + 1, top + hh + 1};
        DrawFocusRect(dc, &f);
    }
}

// Repaints at once instead of waiting for the queue. No erase is asked for, since WM_ERASEBKGND
// does nothing here and Paint covers the background.
void Redraw(HWND h) {
    InvalidateRect(h, nullptr, FALSE);
    UpdateWindow(h);
}

// The click: auto styles change their state, then the parent hears of it.
void Click(HWND h, ButtonState* s) {
    DWORD k = Kind(h);
    if (k == BS_AUTOCHECKBOX) SendMessage(h, BM_SETCHECK, s->check ? BST_UNCHECKED : BST_CHECKED, 0);
    else if (k == BS_AUTO3STATE) SendMessage(h, BM_SETCHECK, (s->check + 1) % 3, 0);
    else if (k == BS_AUTORADIOBUTTON) {
        // Every other auto radio button of the group loses its check.
        HWND parent = GetParent(h);
        // Walks back to the sibling that carries WS_GROUP, which may be this button itself;
        // without one, the group starts at the first sibling.
        HWND first = h;
        while (!(GetWindowLong(first, GWL_STYLE) & WS_GROUP)) {
            HWND prev = GetWindow(first, GW_HWNDPREV);
            if (!prev) break;
            first = prev;
        }
        // The group runs up to the next WS_GROUP sibling. The first one is exempt from that test
        // because it normally carries the style itself.
        for (HWND c = first; c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (c != first && (GetWindowLong(c, GWL_STYLE) & WS_GROUP)) break;
            if (c != h && IsClass(c, "BUTTON") && Kind(c) == BS_AUTORADIOBUTTON) SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        (void)parent;
        SendMessage(h, BM_SETCHECK, BST_CHECKED, 0);
    }
    // The messages above can run program code that destroys the button, so the window is checked
    // again before the parent is told.
    if (IsWindow(h)) NotifyParent(h, BN_CLICKED);
}

LRESULT ButtonProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        CreateState<ButtonState>(h);
        return DefWindowProc(h, m, w, l);
    }
    ButtonState* s = StateOf<ButtonState>(h);
    // Messages that arrive before WM_NCCREATE or after WM_NCDESTROY find no state and get the
    // default handling.
    if (!s) return DefWindowProc(h, m, w, l);
    DWORD k = Kind(h);
    switch (m) {
    case WM_NCDESTROY:
        DeleteState<ButtonState>(h);
        return DefWindowProc(h, m, w, l);
    case WM_NCHITTEST:
        // Lets the mouse through to the controls that lie inside the group box.
        if (k == BS_GROUPBOX) return HTTRANSPARENT;
        return DefWindowProc(h, m, w, l);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) Paint(h, dc, s);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_GETDLGCODE:
        if (k == BS_GROUPBOX) return DLGC_STATIC;
        if (IsRadio(k)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        // Must come before the IsPush test, which is true for the default push button too.
        if (k == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPush(k)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;
    case BM_GETCHECK: return LRESULT(s->check);
    case BM_SETCHECK: {
        WPARAM v = w;
        if (!IsRadio(k) && !IsCheck(k)) return 0;
        // Two-state kinds turn anything above checked into checked, so 2 becomes 1; the
        // three-state kinds keep 2 and turn larger values into 1.
        if (k != BS_3STATE && k != BS_AUTO3STATE && v > BST_CHECKED) v = BST_CHECKED;
        if (v > BST_INDETERMINATE) v = BST_CHECKED;
        if (s->check != v) {
            s->check = v;
            Redraw(h);
        }
        // A checked radio button becomes the tab stop of its group.
        if (IsRadio(k)) {
            // Together with the clearing in Click, this makes Tab enter the group at its checked
            // button.
            LONG st = GetWindowLong(h, GWL_STYLE);
            SetWindowLong(h, GWL_STYLE, v ? (st | WS_TABSTOP) : (st & ~LONG(WS_TABSTOP)));
        }
        return 0;
    }
    case BM_GETSTATE:
        return LRESULT(s->check) | (s->pushed ? BST_PUSHED : 0) | (s->focus ? BST_FOCUS : 0);
    case BM_SETSTATE:
        if (s->pushed != (w != 0)) {
            s->pushed = w != 0;
            Redraw(h);
        }
        return 0;
    case BM_SETSTYLE: {
        LONG st = GetWindowLong(h, GWL_STYLE);
        // Only the type bits are replaced; BS_LEFTTEXT and the window styles stay.
        SetWindowLong(h, GWL_STYLE, (st & ~LONG(BS_TYPEMASK)) | LONG(w & BS_TYPEMASK));
        if (l) Redraw(h);
        return 0;
    }
    case BM_CLICK:
        if (!IsWindowEnabled(h)) return 0;
        Click(h, s);
        return 0;
    case WM_SETFONT:
        // The font stays the sender's: it is kept here but not deleted, and null brings back the
        // dialog font.
        s->font = reinterpret_cast<HFONT>(w);
        if (l) Redraw(h);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        // The default procedure stores the text first, so that the redraw shows the new one.
        LRESULT r = DefWindowProc(h, m, w, l);
        Redraw(h);
        return r;
    }
    case WM_ENABLE: Redraw(h); return 0;
    case WM_SETFOCUS:
        s->focus = true;
        Redraw(h);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        // Losing the focus cancels a press made with Space. A mouse press is kept, since the
        // mouse-up still settles it.
        if (s->pushed && !s->tracking) s->pushed = false;
        Redraw(h);
        return 0;
    case WM_LBUTTONDOWN:
    // The second press of a double click counts as an ordinary press, so quick clicking loses
    // none.
    case WM_LBUTTONDBLCLK:
        if (k == BS_GROUPBOX) return 0;
        SetFocus(h);
        SetCapture(h);
        s->tracking = true;
        SendMessage(h, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking) {
            RECT rc;
            GetClientRect(h, &rc);
            POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            // The button pops up when the pointer leaves and goes down again when it returns,
            // which lets the user back out of a click.
            SendMessage(h, BM_SETSTATE, PtInRect(&rc, p), 0);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            ReleaseCapture();
            // Must be read before the next line clears it; it tells whether the pointer was over
            // the button at the last move.
            bool inside = s->pushed;
            SendMessage(h, BM_SETSTATE, FALSE, 0);
            if (inside) Click(h, s);
        }
        return 0;
    case WM_KEYDOWN:
        // Bit 30 is set when the key was already down, so auto-repeat does not press again.
        if (w == WPARAM(VK_SPACE) && !(l & (LPARAM(1) << 30))) SendMessage(h, BM_SETSTATE, TRUE, 0);
        return 0;
    case WM_KEYUP:
        // Releasing Space clicks only if the button is still pushed, not when the key went down in
        // another window or the focus was lost in between.
        if (w == WPARAM(VK_SPACE) && s->pushed) {
            SendMessage(h, BM_SETSTATE, FALSE, 0);
            Click(h, s);
        }
        return 0;
    case WM_CHAR:
        return 0;
    default: return DefWindowProc(h, m, w, l);
    }
}

}  // namespace

WNDPROC ButtonProcedure() { return ButtonProc; }

}  // namespace win::ui
