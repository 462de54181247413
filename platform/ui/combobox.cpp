// The "COMBOBOX" class: a real "EDIT" child (simple and drop-down styles,
// so it can be subclassed) or a drawn selection field (drop-down list), and
// a "LISTBOX" that is always shown (simple) or drops down as a pop-up.
#include <algorithm>
#include <cstring>
#include "platform/ui/ui_internal.h"

namespace win::ui {
namespace {

// These ids go to the child windows as their HMENU value. WM_COMMAND below tells the children
// apart by window handle, and the pop-up list is created without an id.
constexpr int kEditId = 1001;
constexpr int kListId = 1000;

// One per combo window, from WM_NCCREATE to WM_NCDESTROY. A null edit marks the drop-down list
// style after creation, and many cases branch on that rather than on the style bits.
struct ComboState {
    HWND edit = nullptr;
    HWND list = nullptr;
    bool dropped = false;
    bool focus = false;
    int fieldHeight = 0;
    // Creation height less the field height; stays 0 for the simple style, whose list is always
    // visible.
    int dropHeight = 0;
    int beforeDrop = -1;   // selection when the list dropped, for Escape
    // Kept as passed to WM_SETFONT and not deleted here; null makes Paint use DialogFont().
    HFONT font = nullptr;
};

WNDPROC g_editProc = nullptr;   // the "EDIT" procedure our edit children pass on to

DWORD Kind(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)) & CBS_TYPEMASK; }
ComboState* Of(HWND h) { return StateOf<ComboState>(h); }
int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// LB_GETTEXT writes a terminating null, so the buffer is one longer than the text and is trimmed
// afterwards. An invalid index gives a negative length and so an empty string.
std::string ItemText(ComboState* s, int i) {
    LRESULT n = SendMessage(s->list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0) return "";
    std::string t(size_t(n) + 1, '\0');
    SendMessage(s->list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
    t.resize(size_t(n));
    return t;
}

int CurSel(ComboState* s) { return int(SendMessage(s->list, LB_GETCURSEL, 0, 0)); }

// The edit (or the drawn field) shows the selected item.
void ShowSelection(HWND h, ComboState* s) {
    int i = CurSel(s);
    if (s->edit) {
        std::string t = i >= 0 ? ItemText(s, i) : "";
        SetWindowText(s->edit, t.c_str());
        SendMessage(s->edit, EM_SETSEL, 0, -1);
    }
    InvalidateRect(h, nullptr, FALSE);
}

void Notify(HWND h, WORD code) { NotifyParent(h, code); }

// The dropped flag is cleared first, because releasing the capture, hiding the list and notifying
// the parent can all lead back here; a nested call then returns at once.
void CloseUp(HWND h, ComboState* s, bool accept) {
    if (!s->dropped) return;
    s->dropped = false;
    if (GetCapture() == h) ReleaseCapture();
    ShowWindow(s->list, SW_HIDE);
    // Cancelling undoes what arrows or dragging selected. With beforeDrop 2 and a current
    // selection of 5, item 2 comes back; a beforeDrop of -1 clears the selection.
    if (!accept && s->beforeDrop != CurSel(s)) {
        SendMessage(s->list, LB_SETCURSEL, WPARAM(s->beforeDrop), 0);
        ShowSelection(h, s);
    }
    Notify(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    // The parent's handler for the previous notification may have destroyed the combo, so the
    // window is checked before the second one.
    if (IsWindow(h)) Notify(h, CBN_CLOSEUP);
    InvalidateRect(h, nullptr, FALSE);
}

void DropDown(HWND h, ComboState* s) {
    if (s->dropped || Kind(h) == CBS_SIMPLE) return;
    // Sent before anything is shown or recorded, so a parent can fill the list in its handler and
    // beforeDrop still matches the final contents.
    Notify(h, CBN_DROPDOWN);
    if (!IsWindow(h)) return;
    RECT wr;
    GetWindowRect(h, &wr);
    // The list is a pop-up, so it is placed in screen coordinates right under the combo. With a
    // field of 22 and a dropHeight of 0 it still gets 44 pixels. SWP_NOACTIVATE leaves the
    // activation where it was.
    SetWindowPos(s->list, HWND_TOP, wr.left, wr.bottom, wr.right - wr.left, std::max(s->dropHeight, s->fieldHeight * 2),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    s->dropped = true;
    s->beforeDrop = CurSel(s);
    // With the capture, mouse messages come to the combo even over the list, which is why the
    // mouse cases in ComboProc hit-test the list themselves.
    SetCapture(h);
    InvalidateRect(h, nullptr, FALSE);
}

// Moves the selection by delta (arrows) and tells the parent.
void Step(HWND h, ComboState* s, int delta) {
    int n = int(SendMessage(s->list, LB_GETCOUNT, 0, 0));
    if (n == 0) return;
    int i = CurSel(s);
    // With 5 items and item 3 selected, a delta of 8 gives 11 and is clamped to 4. With no
    // selection, any delta lands on item 0.
    int next = std::clamp(i < 0 ? 0 : i + delta, 0, n - 1);
    // At either end of the list nothing moves, so the parent gets no CBN_SELCHANGE.
    if (next == i) return;
    SendMessage(s->list, LB_SETCURSEL, WPARAM(next), 0);
    ShowSelection(h, s);
    Notify(h, CBN_SELCHANGE);
}

// Keys shared by the combo (drop-down list) and its edit child; answers
// whether it took the key.
bool ComboKey(HWND h, ComboState* s, UINT m, int vk, LPARAM l) {
    // Bit 29 of the key data is set while Alt is held. WM_SYSKEYDOWN can also arrive without Alt
    // when no window has the focus, so the message alone is not enough.
    bool alt = (l & (LPARAM(1) << 29)) != 0;
    if (m == WM_SYSKEYDOWN && (vk == VK_DOWN || vk == VK_UP) && alt) {
        if (s->dropped) CloseUp(h, s, true);
        else DropDown(h, s);
        return true;
    }
    if (m != WM_KEYDOWN) return false;
    switch (vk) {
    case VK_F4:
        if (s->dropped) CloseUp(h, s, true);
        else DropDown(h, s);
        return true;
    case VK_UP: Step(h, s, -1); return true;
    case VK_DOWN: Step(h, s, 1); return true;
    case VK_PRIOR: Step(h, s, -8); return true;
    case VK_NEXT: Step(h, s, 8); return true;
    // Return and Escape are taken only while the list is down; otherwise the false answer lets the
    // caller go on with its normal handling.
    case VK_RETURN:
        if (s->dropped) {
            CloseUp(h, s, true);
            return true;
        }
        return false;
    case VK_ESCAPE:
        if (s->dropped) {
            CloseUp(h, s, false);
            return true;
        }
        return false;
    default: return false;
    }
}

// Our edit children pass through here first for the list keys; a subclass
// that the caller installs on the edit sits in front of this.
LRESULT ComboEditProc(HWND e, UINT m, WPARAM w, LPARAM l) {
    HWND h = GetParent(e);
    // The state is looked up through the parent on each message; if there is none, the message
    // goes straight to the "EDIT" procedure.
    ComboState* s = h ? Of(h) : nullptr;
    if (s) {
        if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && ComboKey(h, s, m, int(w), l)) return 0;
        if (m == WM_CHAR && (w == '\r' || w == 27) && s->dropped) return 0;
        if (m == WM_GETDLGCODE) {
            LRESULT r = CallWindowProc(g_editProc, e, m, w, l);
            // A dialog would otherwise use Return and Escape for its default and cancel buttons;
            // asking for all keys while the list is down brings them here to ComboKey.
            return s->dropped ? (r | DLGC_WANTALLKEYS) : r;
        }
    }
    return CallWindowProc(g_editProc, e, m, w, l);
}

void Paint(HWND h, HDC dc, ComboState* s) {
    RECT rc;
    GetClientRect(h, &rc);
    DWORD kind = Kind(h);
    // The edit and list children draw themselves in the simple style, so only the background is
    // filled.
    if (kind == CBS_SIMPLE) {
        HBRUSH bg = ControlBrush(h, dc, WM_CTLCOLORLISTBOX);
        FillRect(dc, &rc, bg);
        return;
    }
    int bw = ButtonWidth();
    RECT button{rc.right - bw, 0, rc.right, s->fieldHeight};
    DrawButtonFace(dc, button, s->dropped, false);
    COLORREF c = GetSysColor(COLOR_BTNTEXT);
    int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
    // Draws a downward triangle in four rows, each one pixel narrower on both sides: the first
    // runs from cx - 3 to cx + 4, the last from cx to cx + 1.
    for (int i = 0; i < 4; ++i) HLine(dc, cx - 3 + i, cx + 4 - i, cy - 1 + i, c);
    if (kind == CBS_DROPDOWNLIST) {
        RECT field{0, 0, rc.right - bw - 1, s->fieldHeight};
        HBRUSH bg = ControlBrush(h, dc, WM_CTLCOLOREDIT);
        FillRect(dc, &field, bg);
        FrameColor(dc, field, GetSysColor(COLOR_WINDOWFRAME));
        int i = CurSel(s);
        std::string t = i >= 0 ? ItemText(s, i) : "";
        SelectObject(dc, s->font ? s->font : DialogFont());
        SetBkMode(dc, TRANSPARENT);
        RECT inner{2, 2, field.right - 2, field.bottom - 2};
        // The highlight is drawn only while the list is closed; once dropped, the list itself
        // shows the selection.
        if (s->focus && !s->dropped) {
            FillSys(dc, inner, COLOR_HIGHLIGHT);
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        RECT tr{inner.left + 1, inner.top, inner.right, inner.bottom};
        DrawText(dc, t.data(), int(t.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (s->focus && !s->dropped) DrawFocusRect(dc, &inner);
    }
}

// Answers -2 for a point outside the list window, -1 for one that maps to no item, and otherwise
// the item index. The button-down case relies on -2 to know when to close.
int ListIndexAtScreen(ComboState* s, POINT screen) {
    RECT lr;
    GetWindowRect(s->list, &lr);
    if (!PtInRect(&lr, screen)) return -2;
    POINT p = screen;
    ScreenToClient(s->list, &p);
    int top = int(SendMessage(s->list, LB_GETTOPINDEX, 0, 0));
    // The minimum of 1 keeps the division below from dividing by zero.
    int ih = std::max(1, int(SendMessage(s->list, LB_GETITEMHEIGHT, 0, 0)));
    int n = int(SendMessage(s->list, LB_GETCOUNT, 0, 0));
    // With top index 3, item height 16 and y 40 this gives 3 + 2 = 5. Negative y is handled apart
    // because -1 / 16 truncates to 0 and would count as the top row.
    int i = top + (p.y < 0 ? -1 : p.y / ih);
    return (i >= 0 && i < n) ? i : -1;
}

LRESULT Forward(ComboState* s, UINT lbMsg, WPARAM w, LPARAM l) { return SendMessage(s->list, lbMsg, w, l); }

LRESULT ComboProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        CreateState<ComboState>(h);
        return DefWindowProc(h, m, w, l);
    }
    ComboState* s = Of(h);
    // Some messages arrive before WM_NCCREATE, when there is no state yet; they get default
    // handling.
    if (!s) return DefWindowProc(h, m, w, l);
    DWORD style = DWORD(GetWindowLong(h, GWL_STYLE));
    DWORD kind = style & CBS_TYPEMASK;
    switch (m) {
    case WM_CREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
        HINSTANCE inst = cs->hInstance;
        s->fieldHeight = FontHeight(DialogFont()) + 6;
        int width = cs->cx;
        // The creation height covers field and list together. With cy 120 and a field of 22, a
        // drop-down style keeps 98 as dropHeight and the window itself shrinks to 22 below.
        int total = std::max(cs->cy, s->fieldHeight);
        DWORD lbStyle = WS_VSCROLL | WS_BORDER | LBS_NOTIFY | ((style & CBS_SORT) ? LBS_SORT : 0) |
                        ((style & CBS_OWNERDRAWFIXED) ? LBS_OWNERDRAWFIXED : 0) |
                        ((style & CBS_OWNERDRAWVARIABLE) ? LBS_OWNERDRAWVARIABLE : 0) |
                        ((style & CBS_HASSTRINGS) ? LBS_HASSTRINGS : 0);
        if (kind != CBS_DROPDOWNLIST) {
            int ew = kind == CBS_SIMPLE ? width : width - ButtonWidth() - 1;
            s->edit = CreateWindow("EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, ew, s->fieldHeight, h,
                                   reinterpret_cast<HMENU>(uintptr_t(kEditId)), inst, nullptr);
            if (!s->edit) return -1;
            // Must be read before the next line replaces it, and only from the first edit; if it
            // ever held ComboEditProc, that procedure would call itself without end.
            if (!g_editProc) g_editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(s->edit, GWL_WNDPROC));
            SetWindowLongPtr(s->edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc));
        }
        if (kind == CBS_SIMPLE) {
            // Starts one pixel above the field's bottom so that the two borders overlap; the extra
            // pixel in the height makes the list still end at the total height.
            s->list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | lbStyle, 0, s->fieldHeight - 1, width,
                                   std::max(total - s->fieldHeight + 1, s->fieldHeight), h,
                                   reinterpret_cast<HMENU>(uintptr_t(kListId)), inst, nullptr);
        } else {
            s->dropHeight = total - s->fieldHeight;
            // A pop-up is not clipped to the combo or its parent, so it can extend past them. The
            // tool window style keeps it off the taskbar.
            s->list = CreateWindowEx(WS_EX_TOOLWINDOW, "LISTBOX", "", WS_POPUP | lbStyle, 0, 0, width,
                                     std::max(s->dropHeight, s->fieldHeight), h, nullptr, inst, nullptr);
            SetWindowPos(h, nullptr, 0, 0, width, s->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // Returning -1 from WM_CREATE makes the creation of the combo fail.
        if (!s->list) return -1;
        return 0;
    }
    case WM_DESTROY:
        // The simple style's list is a child and goes with its parent; the pop-up is destroyed
        // explicitly.
        if (s->list && kind != CBS_SIMPLE) DestroyWindow(s->list);
        s->list = nullptr;
        return 0;
    case WM_NCDESTROY:
        DeleteState<ComboState>(h);
        return DefWindowProc(h, m, w, l);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) Paint(h, dc, s);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        if (s->edit) SendMessage(s->edit, WM_SETFONT, w, l);
        if (s->list) SendMessage(s->list, WM_SETFONT, w, l);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETFOCUS:
        // The focus belongs to the edit when there is one. CBN_SETFOCUS then comes from its
        // EN_SETFOCUS in WM_COMMAND, and the focus flag stays false.
        if (s->edit) {
            SetFocus(s->edit);
            SendMessage(s->edit, EM_SETSEL, 0, -1);
            return 0;
        }
        s->focus = true;
        InvalidateRect(h, nullptr, FALSE);
        Notify(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (s->dropped) CloseUp(h, s, true);
        s->focus = false;
        InvalidateRect(h, nullptr, FALSE);
        if (!s->edit) Notify(h, CBN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        if (s->edit) EnableWindow(s->edit, BOOL(w));
        if (s->list) EnableWindow(s->list, BOOL(w));
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_COMMAND: {
        HWND from = reinterpret_cast<HWND>(l);
        WORD code = HIWORD(DWORD(w));
        // The null test matters for the drop-down list style: a command without a control has a
        // null handle, which would otherwise equal the null edit.
        if (from && from == s->edit) {
            if (code == EN_CHANGE) Notify(h, CBN_EDITCHANGE);
            else if (code == EN_UPDATE) Notify(h, CBN_EDITUPDATE);
            else if (code == EN_SETFOCUS) Notify(h, CBN_SETFOCUS);
            else if (code == EN_KILLFOCUS) Notify(h, CBN_KILLFOCUS);
        } else if (from && from == s->list) {
            if (code == LBN_SELCHANGE) {
                ShowSelection(h, s);
                Notify(h, CBN_SELCHANGE);
            } else if (code == LBN_DBLCLK) {
                Notify(h, CBN_DBLCLK);
            }
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT screen{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        ClientToScreen(h, &screen);
        if (s->dropped) {
            int i = ListIndexAtScreen(s, screen);
            // A press inside the list waits for the button to come up. Outside it, a press on the
            // combo closes and keeps the selection, while a press elsewhere cancels.
            if (i == -2) {
                RECT wr;
                GetWindowRect(h, &wr);
                CloseUp(h, s, PtInRect(&wr, screen));
            }
            return 0;
        }
        if (kind == CBS_SIMPLE) return 0;
        RECT rc;
        GetClientRect(h, &rc);
        // A drop-down list opens from a click anywhere on it; with an edit child, only the button
        // area opens it.
        if (kind == CBS_DROPDOWNLIST || GET_X_LPARAM(l) >= rc.right - ButtonWidth()) {
            // Focus moves before the list opens, because WM_KILLFOCUS closes an open list.
            SetFocus(s->edit ? s->edit : h);
            DropDown(h, s);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->dropped && (w & MK_LBUTTON)) {
            POINT screen{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            ClientToScreen(h, &screen);
            int i = ListIndexAtScreen(s, screen);
            // Dragging moves only the list's selection; the field and the parent are updated on
            // release.
            if (i >= 0 && i != CurSel(s)) SendMessage(s->list, LB_SETCURSEL, WPARAM(i), 0);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->dropped) {
            POINT screen{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
            ClientToScreen(h, &screen);
            int i = ListIndexAtScreen(s, screen);
            if (i >= 0) {
                // Compared with beforeDrop because dragging has already moved the current
                // selection. Going from 2 to 5 leaves CurSel at 5 before this point, yet it must
                // count as a change.
                bool changed = i != s->beforeDrop;
                SendMessage(s->list, LB_SETCURSEL, WPARAM(i), 0);
                ShowSelection(h, s);
                CloseUp(h, s, true);
                if (changed && IsWindow(h)) Notify(h, CBN_SELCHANGE);
            }
        }
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (ComboKey(h, s, m, int(w), l)) return 0;
        // Unused system keys go on to default handling, which is what makes Alt+F4 and menu keys
        // work.
        return m == WM_SYSKEYDOWN ? DefWindowProc(h, m, w, l) : 0;
    case WM_CHAR:
        if (!s->edit && w >= 32) {
            int before = CurSel(s);
            // The list does its own search by typed character; comparing the selection before and
            // after shows whether it found another item.
            SendMessage(s->list, WM_CHAR, w, l);
            if (CurSel(s) != before) {
                ShowSelection(h, s);
                Notify(h, CBN_SELCHANGE);
            }
        }
        return 0;
    case WM_SETTEXT: {
        DefWindowProc(h, m, w, l);
        const char* t = l ? reinterpret_cast<const char*>(l) : "";
        if (s->edit) return SetWindowText(s->edit, t);
        // Without an edit, setting the text means selecting the item that matches it in full,
        // searching from the start of the list. No match leaves the selection alone.
        LRESULT i = SendMessage(s->list, LB_FINDSTRINGEXACT, WPARAM(-1), l);
        if (i < 0) return CB_ERR;
        SendMessage(s->list, LB_SETCURSEL, WPARAM(i), 0);
        ShowSelection(h, s);
        return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        std::string t;
        if (s->edit) {
            int n = GetWindowTextLength(s->edit);
            t.resize(size_t(n) + 1);
            GetWindowText(s->edit, t.data(), n + 1);
            t.resize(size_t(n));
        } else if (CurSel(s) >= 0) {
            t = ItemText(s, CurSel(s));
        }
        if (m == WM_GETTEXTLENGTH) return LRESULT(t.size());
        char* buf = reinterpret_cast<char*>(l);
        if (!buf || w == 0) return 0;
        // The buffer size w includes the terminating null. With w 4 and "Hello", "Hel" is copied
        // and 3 is returned.
        size_t n = std::min(t.size(), size_t(w) - 1);
        std::memcpy(buf, t.data(), n);
        buf[n] = 0;
        return LRESULT(n);
    }
    // The combo messages from here on mostly take the same parameters as their list box
    // counterparts, and both use -1 for an error, so results pass back unchanged.
    case CB_ADDSTRING: return Forward(s, LB_ADDSTRING, w, l);
    case CB_INSERTSTRING: return Forward(s, LB_INSERTSTRING, w, l);
    case CB_DELETESTRING: return Forward(s, LB_DELETESTRING, w, l);
    case CB_DIR: return Forward(s, LB_DIR, w, l);
    case CB_RESETCONTENT:
        Forward(s, LB_RESETCONTENT, 0, 0);
        if (s->edit) SetWindowText(s->edit, "");
        InvalidateRect(h, nullptr, FALSE);
        return CB_OKAY;
    case CB_GETCOUNT: return Forward(s, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL: return CurSel(s);
    case CB_SETCURSEL: {
        LRESULT r = Forward(s, LB_SETCURSEL, w, 0);
        // Refreshes the field even if the call failed or cleared the selection; an edit is then
        // emptied. The parent is not sent CBN_SELCHANGE from here.
        ShowSelection(h, s);
        return r;
    }
    case CB_GETLBTEXT: return Forward(s, LB_GETTEXT, w, l);
    case CB_GETLBTEXTLEN: return Forward(s, LB_GETTEXTLEN, w, l);
    case CB_FINDSTRING: return Forward(s, LB_FINDSTRING, w, l);
    case CB_FINDSTRINGEXACT: return Forward(s, LB_FINDSTRINGEXACT, w, l);
    case CB_SELECTSTRING: {
        LRESULT r = Forward(s, LB_SELECTSTRING, w, l);
        if (r >= 0) ShowSelection(h, s);
        return r;
    }
    case CB_GETITEMDATA: return Forward(s, LB_GETITEMDATA, w, l);
    case CB_SETITEMDATA: return Forward(s, LB_SETITEMDATA, w, l);
    case CB_SETITEMHEIGHT: return Forward(s, LB_SETITEMHEIGHT, w, l);
    case CB_GETITEMHEIGHT: return Forward(s, LB_GETITEMHEIGHT, w, l);
    case CB_SHOWDROPDOWN:
        if (w) DropDown(h, s);
        else CloseUp(h, s, true);
        return TRUE;
    case CB_GETDROPPEDSTATE: return s->dropped;
    case CB_GETDROPPEDCONTROLRECT: {
        RECT* r = reinterpret_cast<RECT*>(l);
        if (!r) return CB_ERR;
        GetWindowRect(h, r);
        // Reports the field plus the creation-time list height, whether or not the list is down:
        // 22 + 98 gives 120.
        r->bottom = r->top + s->fieldHeight + s->dropHeight;
        return CB_OKAY;
    }
    case CB_LIMITTEXT:
        if (!s->edit) return CB_ERR;
        SendMessage(s->edit, EM_LIMITTEXT, w, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (!s->edit) return CB_ERR;
        return SendMessage(s->edit, EM_GETSEL, w, l);
    case CB_SETEDITSEL:
        if (!s->edit) return CB_ERR;
        // The start is in the low word and the end in the high word. Going through int16_t keeps
        // the sign, so 0xFFFF becomes -1: an l of 0xFFFF0000 gives 0 and -1, which selects
        // everything.
        return SendMessage(s->edit, EM_SETSEL, WPARAM(intptr_t(int16_t(LOWORD(DWORD(l))))), LPARAM(int16_t(HIWORD(DWORD(l)))));
    default: return DefWindowProc(h, m, w, l);
    }
}

}  // namespace

WNDPROC ComboBoxProcedure() { return ComboProc; }

}  // namespace win::ui
