// The "LISTBOX" class: single, multiple and extended selection, sorting,
// owner drawing, and the window's own vertical scroll bar.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include "platform/ui/ui_internal.h"
#include "platform/util/paths.h"

namespace win::ui {
namespace {

// One row. In a list with strings, text holds the caption and data is a free value for the owner.
// Without strings, text stays empty and data is the value passed when the row was added. A height
// of 0 means the common row height.
struct Item {
    std::string text;
    uintptr_t data = 0;
    bool selected = false;
    int height = 0;
};

// The state of one list box, made in WM_NCCREATE and freed in WM_NCDESTROY. The indexes cur,
// anchor and top point into items, so code that adds or removes rows has to correct them. The
// value -1 means none for cur and anchor.
struct ListState {
    std::vector<Item> items;
    int cur = -1;      // single selection: the selected item; else the caret item
    int anchor = -1;   // extended selection's anchor
    // The first row shown. Positions in the window are counted from it, in rows and not in pixels.
    int top = 0;
    // Stays 0 until the owner gives a height; RowHeight then falls back to the height of the font.
    int itemHeight = 0;
    bool focus = false;
    // True from the press of the left button to its release, so that plain mouse moves don't
    // select.
    bool tracking = false;
    HFONT font = nullptr;
    // Tab positions in pixels, already converted by LB_SETTABSTOPS.
    std::vector<int> tabs;
    bool hasBar = false;   // made with WS_VSCROLL; the bar hides while all items fit
};

DWORD Style(HWND h) { return DWORD(GetWindowLong(h, GWL_STYLE)); }
bool OwnerDraw(HWND h) { return (Style(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list has strings only if it asks for them. Without them, sorting, searching and
// LB_DIR are not available.
bool HasStrings(HWND h) { return !OwnerDraw(h) || (Style(h) & LBS_HASSTRINGS); }
bool MultiSel(HWND h) { return (Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
int Count(ListState* s) { return int(s->items.size()); }
HFONT FontOf(ListState* s) { return s->font ? s->font : DialogFont(); }

// The index may be out of range: callers pass -1 to get the common height, for instance when the
// list is empty.
int RowHeight(HWND h, ListState* s, int i) {
    if ((Style(h) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < Count(s) && s->items[size_t(i)].height > 0)
        return s->items[size_t(i)].height;
    return s->itemHeight > 0 ? s->itemHeight : FontHeight(FontOf(s));
}

int ClientHeight(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    return rc.bottom;
}

// Counts the rows that fit whole, starting at top. With a client height of 100 and rows of 16, six
// rows end at 96 and the seventh would end at 112, so the answer is 6. If none fits or the list is
// empty, it is estimated from the common height and is at least 1, so paging still moves.
int VisibleCount(HWND h, ListState* s) {
    int y = 0, n = 0;
    for (int i = s->top; i < Count(s); ++i) {
        y += RowHeight(h, s, i);
        if (y > ClientHeight(h)) break;
        ++n;
    }
    if (n == 0) n = std::max(1, ClientHeight(h) / std::max(1, RowHeight(h, s, -1)));
    return n;
}

// Works out a row's place by adding up heights from top. Rows above the window get negative
// positions: with rows of 16 and top at 3, row 1 starts at -32. Returns false without touching r
// if there is no such row.
bool ItemRect(HWND h, ListState* s, int i, RECT* r) {
    RECT rc;
    GetClientRect(h, &rc);
    if (i < 0 || i >= Count(s)) return false;
    int y = 0;
    if (i >= s->top)
        for (int k = s->top; k < i; ++k) y += RowHeight(h, s, k);
    else
        for (int k = i; k < s->top; ++k) y -= RowHeight(h, s, k);
    *r = RECT{0, y, rc.right, y + RowHeight(h, s, i)};
    return true;
}

void UpdateScroll(HWND h, ListState* s) {
    if (!s->hasBar) return;
    int vis = VisibleCount(h, s);
    // The scroll range is the range of valid top rows, so the thumb position is itself a row
    // index: 20 rows with 6 visible give 0 to 14.
    int maxTop = std::max(0, Count(s) - vis);
    SetScrollRange(h, SB_VERT, 0, maxTop, FALSE);
    SetScrollPos(h, SB_VERT, std::min(s->top, maxTop), TRUE);
}

void SetTop(HWND h, ListState* s, int top) {
    int maxTop = std::max(0, Count(s) - VisibleCount(h, s));
    // Callers may pass values out of range, such as top - vis or the number of rows. They are
    // limited here, so the scroll commands need no checks of their own.
    top = std::clamp(top, 0, maxTop);
    if (top == s->top) return;
    s->top = top;
    InvalidateRect(h, nullptr, TRUE);
    UpdateScroll(h, s);
}

// Scrolls no further than needed. A row above becomes the first one shown. A row below becomes the
// last: with six visible, row 10 sets top to 5 and rows 5 to 10 show when heights are equal.
void MakeVisible(HWND h, ListState* s, int i) {
    if (i < 0) return;
    if (i < s->top) SetTop(h, s, i);
    else if (i >= s->top + VisibleCount(h, s)) SetTop(h, s, i - VisibleCount(h, s) + 1);
}

void DrawItem(HWND h, HDC dc, ListState* s, int i, const RECT& r) {
    const Item& it = s->items[size_t(i)];
    bool sel = it.selected;
    bool caretHere = s->focus && i == s->cur;
    // For an owner-drawn list the parent paints the whole row, so no background, text or focus
    // frame is drawn here. The selection, focus and disabled states are passed along for it to
    // use.
    if (OwnerDraw(h)) {
        DRAWITEMSTRUCT di{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), UINT(i), ODA_DRAWENTIRE,
                          UINT((sel ? ODS_SELECTED : 0) | (caretHere ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED)),
                          h, dc, r, it.data};
        SendMessage(GetParent(h), WM_DRAWITEM, WPARAM(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&di));
        return;
    }
    if (sel) {
        FillSys(dc, r, COLOR_HIGHLIGHT);
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    }
    SetBkMode(dc, TRANSPARENT);
    // Tab stops are measured from the same point as the text, two pixels in, so columns line up
    // from row to row.
    if (Style(h) & LBS_USETABSTOPS)
        TabbedTextOut(dc, r.left + 2, r.top, it.text.data(), int(it.text.size()), int(s->tabs.size()),
                      s->tabs.empty() ? nullptr : s->tabs.data(), r.left + 2);
    else
        TextOut(dc, r.left + 2, r.top, it.text.data(), int(it.text.size()));
    if (caretHere) DrawFocusRect(dc, &r);
}

void Paint(HWND h, HDC dc, ListState* s) {
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH bg = ControlBrush(h, dc, WM_CTLCOLORLISTBOX);
    // WM_ERASEBKGND does nothing for this class, so the whole client area has to be filled here,
    // including the space below the last row.
    FillRect(dc, &rc, bg);
    SelectObject(dc, FontOf(s));
    for (int i = s->top; i < Count(s); ++i) {
        RECT r;
        ItemRect(h, s, i, &r);
        // Stops at the first row that begins below the window. A row that is cut off at the bottom
        // is still drawn, though VisibleCount leaves it out.
        if (r.top >= rc.bottom) break;
        DrawItem(h, dc, s, i, r);
    }
}

void Changed(HWND h) { InvalidateRect(h, nullptr, TRUE); }

// Compares without regard to case and returns -1, 0 or 1. When one text begins the other, the
// shorter comes first: "ab" before "ABC".
int CompareText(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower(static_cast<unsigned char>(a[i])), cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool Prefix(const std::string& item, const std::string& prefix) {
    if (prefix.size() > item.size()) return false;
    return CompareText(item.substr(0, prefix.size()), prefix) == 0;
}

// Adds one row and returns its index. The parameter l is a string or a plain value, depending on
// HasStrings. Sorting applies only to lists with strings; otherwise an index out of range, such as
// -1, means the end.
LRESULT Insert(HWND h, ListState* s, int at, LPARAM l, bool sorted) {
    Item it;
    if (HasStrings(h)) it.text = l ? reinterpret_cast<const char*>(l) : "";
    else it.data = uintptr_t(l);
    if (sorted && HasStrings(h)) {
        // The search passes over equal texts, so a new row goes after those that compare the same
        // and keeps the order of arrival.
        at = 0;
        while (at < Count(s) && CompareText(s->items[size_t(at)].text, it.text) <= 0) ++at;
    } else if (at < 0 || at > Count(s)) {
        at = Count(s);
    }
    if (Style(h) & LBS_OWNERDRAWVARIABLE) {
        // The parent is asked for the height before the row exists, under the index it will get.
        // The font height is filled in first, so a parent that doesn't answer leaves a usable
        // value. Rows with strings report 0 as data, since their data can be set only later.
        MEASUREITEMSTRUCT mi{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), UINT(at), 0, UINT(FontHeight(FontOf(s))),
                             HasStrings(h) ? uintptr_t(0) : it.data};
        SendMessage(GetParent(h), WM_MEASUREITEM, WPARAM(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&mi));
        it.height = int(mi.itemHeight);
    }
    s->items.insert(s->items.begin() + at, it);
    // The caret and the anchor move along with their rows. Inserting at 2 while cur is 3 makes it
    // 4; a value of -1 stays, as at is never negative.
    if (s->cur >= at) ++s->cur;
    if (s->anchor >= at) ++s->anchor;
    Changed(h);
    UpdateScroll(h, s);
    return at;
}

// Makes i the current row, or none if it is out of range. In a single selection list it also moves
// the selection; in the others it leaves it alone. It sends no notification, so the set messages
// stay silent and Choose notifies by itself.
void SetCur(HWND h, ListState* s, int i) {
    if (!MultiSel(h)) {
        for (Item& it : s->items) it.selected = false;
        if (i >= 0 && i < Count(s)) s->items[size_t(i)].selected = true;
    }
    s->cur = (i >= 0 && i < Count(s)) ? i : -1;
    MakeVisible(h, s, s->cur);
    Changed(h);
}

void NotifySel(HWND h) {
    if (Style(h) & LBS_NOTIFY) NotifyParent(h, LBN_SELCHANGE);
}

// Turns a height in the window into a row. Above the window it gives the row before top, and below
// it a later row, so a drag outside the window scrolls. Past the last row it gives the last; in an
// empty list the answer is one that Choose rejects.
int IndexAt(HWND h, ListState* s, int y) {
    if (y < 0) return s->top > 0 ? s->top - 1 : 0;
    int acc = 0;
    for (int i = s->top; i < Count(s); ++i) {
        acc += RowHeight(h, s, i);
        if (y < acc) return i;
    }
    return Count(s) - 1;
}

// A click or a drag to item i.
void Choose(HWND h, ListState* s, int i, WPARAM keys, bool first) {
    // IndexAt may give 0 or -1 for an empty list, so the index is checked before any use.
    if (i < 0 || i >= Count(s)) return;
    DWORD style = Style(h);
    if (style & LBS_EXTENDEDSEL) {
        // With Shift or during a drag, the range runs from the anchor to i. The anchor doesn't
        // move, so the range can shrink again: with the anchor at 2, dragging to 5 selects 2 to 5,
        // and back to 3 leaves 2 to 3.
        if ((keys & MK_SHIFT) || !first) {
            if (s->anchor < 0) s->anchor = i;
            int a = std::min(s->anchor, i), b = std::max(s->anchor, i);
            // Without Ctrl the old selection is cleared before the new range is set. With Ctrl the
            // range is added to it.
            if (!(keys & MK_CONTROL))
                for (Item& it : s->items) it.selected = false;
            for (int k = a; k <= b; ++k) s->items[size_t(k)].selected = true;
        } else if (keys & MK_CONTROL) {
            s->items[size_t(i)].selected = !s->items[size_t(i)].selected;
            s->anchor = i;
        } else {
            for (Item& it : s->items) it.selected = false;
            s->items[size_t(i)].selected = true;
            s->anchor = i;
        }
        s->cur = i;
        MakeVisible(h, s, i);
        Changed(h);
    } else if (style & LBS_MULTIPLESEL) {
        // Toggling happens for the first press only. A later move would otherwise switch the same
        // row on and off.
        if (first) s->items[size_t(i)].selected = !s->items[size_t(i)].selected;
        s->cur = i;
        Changed(h);
    } else {
        // Choosing the row that is already selected changes nothing, so the parent gets no
        // LBN_SELCHANGE for it.
        if (s->cur == i && s->items[size_t(i)].selected) return;
        SetCur(h, s, i);
    }
    NotifySel(h);
}

// The names of a folder that match a pattern, folders as "[name]" and drives
// as "[-x-]", added as LB_ADDSTRING would.
LRESULT ListDirectory(HWND h, ListState* s, WPARAM kinds, const char* spec) {
    // Without a spec, the pattern "*.*" lists the current folder. The kinds flags decide whether
    // folders and drives are added to the files.
    std::string path = TranslatePath(spec && *spec ? spec : "*.*");
    std::string folder = FolderOfPath(path), pattern = FileNameOfPath(path);
    if (folder.empty()) folder = ".";
    if (pattern.empty()) pattern = "*.*";
    bool files = !(kinds & DDL_EXCLUSIVE);
    std::vector<std::string> names;
    std::error_code ec;
    namespace fs = std::filesystem;
    if (!IsDirectory(folder)) return LB_ERR;
    if ((kinds & DDL_DIRECTORY) && fs::path(folder).has_parent_path() && folder != "/") names.push_back("[..]");
    // The names are collected first and inserted afterwards. A read error ends the loop, and the
    // names found up to then are still added.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code e2;
        if (it->is_directory(e2)) {
            if (kinds & DDL_DIRECTORY) names.push_back("[" + name + "]");
        } else if (files && MatchPattern(pattern.c_str(), name.c_str())) {
            names.push_back(name);
        }
    }
    // The letter is made small by adding 32, so 'C' becomes "[-c-]". C: is listed in any case;
    // other drives only if their folder differs from the home folder.
    if (kinds & DDL_DRIVES)
        for (char c = 'A'; c <= 'Z'; ++c)
            if (c == 'C' || GetDriveFolder(c) != GetHomeFolder()) names.push_back(std::string("[-") + char(c + 32) + "-]");
    LRESULT last = LB_ERR;
    // The result is the index of the row added last, which in a sorted list need not be the last
    // row. It stays LB_ERR when there was nothing to add.
    for (const std::string& n : names) last = Insert(h, s, -1, reinterpret_cast<LPARAM>(n.c_str()), (GetWindowLong(h, GWL_STYLE) & LBS_SORT) != 0);
    return last;
}

LRESULT ListProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_NCCREATE) {
        // The state must exist before WM_CREATE, which uses it. Messages that come while there is
        // no state go to the default handling below.
        CreateState<ListState>(h);
        return DefWindowProc(h, m, w, l);
    }
    ListState* s = StateOf<ListState>(h);
    if (!s) return DefWindowProc(h, m, w, l);
    DWORD style = Style(h);
    switch (m) {
    case WM_CREATE:
        s->hasBar = (style & WS_VSCROLL) != 0;
        // With rows of a fixed height the parent is asked once, while the list is being created.
        // With variable heights Insert asks for each row.
        if (style & LBS_OWNERDRAWFIXED) {
            MEASUREITEMSTRUCT mi{ODT_LISTBOX, UINT(GetDlgCtrlID(h)), 0, 0, UINT(FontHeight(FontOf(s))), 0};
            SendMessage(GetParent(h), WM_MEASUREITEM, WPARAM(GetDlgCtrlID(h)), reinterpret_cast<LPARAM>(&mi));
            s->itemHeight = int(mi.itemHeight);
        }
        UpdateScroll(h, s);
        return 0;
    case WM_NCDESTROY:
        // The pointer s is dead after this, so nothing below may use it.
        DeleteState<ListState>(h);
        return DefWindowProc(h, m, w, l);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) Paint(h, dc, s);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SIZE: UpdateScroll(h, s); return 0;
    // Without this answer the dialog would use the arrow keys to move between controls instead of
    // between rows.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(w);
        if (l) Changed(h);
        // Rows without a height of their own follow the font, so the number that fits, and with it
        // the scroll range, may change.
        UpdateScroll(h, s);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s->font);
    case WM_SETFOCUS:
        s->focus = true;
        // Gives the keyboard a row to start from in a multiple selection list, without selecting
        // it.
        if (s->cur < 0 && Count(s) > 0 && MultiSel(h)) s->cur = 0;
        Changed(h);
        if (style & LBS_NOTIFY) NotifyParent(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        s->focus = false;
        Changed(h);
        if (style & LBS_NOTIFY) NotifyParent(h, LBN_KILLFOCUS);
        return 0;
    case WM_VSCROLL: {
        int vis = VisibleCount(h, s);
        switch (LOWORD(DWORD(w))) {
        case SB_LINEUP: SetTop(h, s, s->top - 1); break;
        case SB_LINEDOWN: SetTop(h, s, s->top + 1); break;
        case SB_PAGEUP: SetTop(h, s, s->top - vis); break;
        case SB_PAGEDOWN: SetTop(h, s, s->top + vis); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(h, s, int(HIWORD(DWORD(w)))); break;
        case SB_TOP: SetTop(h, s, 0); break;
        case SB_BOTTOM: SetTop(h, s, Count(s)); break;
        default: break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        SetFocus(h);
        // The capture keeps mouse moves coming when the pointer leaves the window, which is what
        // lets a drag scroll the list.
        SetCapture(h);
        s->tracking = true;
        Choose(h, s, IndexAt(h, s, GET_Y_LPARAM(l)), w, true);
        return 0;
    case WM_MOUSEMOVE:
        if (s->tracking && !(style & LBS_MULTIPLESEL)) {
            int i = IndexAt(h, s, GET_Y_LPARAM(l));
            // Skipping the current row avoids repeated notifications while the pointer stays on
            // it. In an extended list the move selects from the anchor to i; in a single one it
            // moves the selection.
            if (i != s->cur) Choose(h, s, i, w | ((style & LBS_EXTENDEDSEL) ? MK_SHIFT : 0), false);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking) {
            s->tracking = false;
            ReleaseCapture();
        }
        return 0;
    // The first click of the pair has already chosen the row, so the parent only needs to be told.
    case WM_LBUTTONDBLCLK:
        if (style & LBS_NOTIFY) NotifyParent(h, LBN_DBLCLK);
        return 0;
    case WM_KEYDOWN: {
        int vk = int(w);
        int i = s->cur;
        int vis = VisibleCount(h, s);
        switch (vk) {
        case VK_UP: i = std::max(0, i - 1); break;
        case VK_DOWN: i = std::min(Count(s) - 1, i + 1); break;
        // A page moves by one row less than fits, so one row stays in common: from row 10 with six
        // visible, Page Up goes to 5 and Page Down to 15, within the ends of the list.
        case VK_PRIOR: i = std::max(0, i - vis + 1); break;
        case VK_NEXT: i = std::min(Count(s) - 1, std::max(0, i) + vis - 1); break;
        case VK_HOME: i = 0; break;
        case VK_END: i = Count(s) - 1; break;
        case VK_SPACE:
            if ((style & LBS_MULTIPLESEL) && s->cur >= 0) {
                s->items[size_t(s->cur)].selected = !s->items[size_t(s->cur)].selected;
                Changed(h);
                NotifySel(h);
            }
            return 0;
        default:
            // Other keys are offered to the parent, which may answer with the row to choose. A
            // negative answer, or one past the end, does nothing.
            if (style & LBS_WANTKEYBOARDINPUT) {
                LRESULT r = SendMessage(GetParent(h), WM_VKEYTOITEM, MAKEWPARAM(vk, std::max(0, s->cur)), reinterpret_cast<LPARAM>(h));
                if (r >= 0 && r < Count(s)) Choose(h, s, int(r), 0, true);
            }
            return 0;
        }
        // In an empty list End and Down give -1, while Up and Home give 0, so both tests are
        // needed to keep out a bad index.
        if (Count(s) == 0 || i < 0) return 0;
        // Here the arrows move the caret alone, and Space toggles the row under it. In the other
        // kinds moving also selects, and Shift extends the range in an extended list.
        if (style & LBS_MULTIPLESEL) {
            s->cur = i;
            MakeVisible(h, s, i);
            Changed(h);
        } else {
            WPARAM keys = GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0;
            Choose(h, s, i, keys, true);
        }
        return 0;
    }
    case WM_CHAR: {
        if (!HasStrings(h) || Count(s) == 0) return 0;
        char c = char(w);
        if (static_cast<unsigned char>(c) < 32) return 0;
        int start = s->cur;
        // Looks for the next row that starts with the typed letter, from the one after the current
        // row around to the current row itself. With five rows and the caret on 3 the order is 4,
        // 0, 1, 2, 3, so repeated typing steps through the matches.
        for (int k = 1; k <= Count(s); ++k) {
            int i = (start + k + Count(s)) % Count(s);
            if (!s->items[size_t(i)].text.empty() &&
                std::tolower(static_cast<unsigned char>(s->items[size_t(i)].text[0])) == std::tolower(static_cast<unsigned char>(c))) {
                if (style & LBS_MULTIPLESEL) {
                    s->cur = i;
                    MakeVisible(h, s, i);
                    Changed(h);
                } else {
                    Choose(h, s, i, 0, true);
                }
                break;
            }
        }
        return 0;
    }
    case LB_ADDSTRING: return Insert(h, s, -1, l, (style & LBS_SORT) != 0);
    case LB_DIR: return HasStrings(h) ? ListDirectory(h, s, w, reinterpret_cast<const char*>(l)) : LB_ERR;
    // The row goes where the caller says, even in a list with LBS_SORT; -1 puts it at the end.
    case LB_INSERTSTRING: return Insert(h, s, int(intptr_t(w)), l, false);
    case LB_DELETESTRING: {
        int i = int(w);
        if (i < 0 || i >= Count(s)) return LB_ERR;
        s->items.erase(s->items.begin() + i);
        // Deleting the current row leaves no current row; deleting one above it moves the index
        // down by one, so it stays with its row.
        if (s->cur == i) s->cur = -1;
        else if (s->cur > i) --s->cur;
        if (s->anchor >= Count(s)) s->anchor = -1;
        // Keeps top on an existing row, or at 0 when the list has become empty.
        s->top = std::min(s->top, std::max(0, Count(s) - 1));
        Changed(h);
        UpdateScroll(h, s);
        return Count(s);
    }
    case LB_RESETCONTENT:
        s->items.clear();
        s->cur = s->anchor = -1;
        s->top = 0;
        Changed(h);
        UpdateScroll(h, s);
        return 0;
    case LB_GETCOUNT: return Count(s);
    case LB_GETTEXT: {
        int i = int(w);
        if (i < 0 || i >= Count(s)) return LB_ERR;
        if (!HasStrings(h)) {
            // Without strings the caller gets the stored value, not text, and its buffer must have
            // room for a pointer-sized integer.
            if (l) std::memcpy(reinterpret_cast<void*>(l), &s->items[size_t(i)].data, sizeof(uintptr_t));
            return sizeof(uintptr_t);
        }
        const std::string& t = s->items[size_t(i)].text;
        // The buffer must hold one byte more than LB_GETTEXTLEN reports, since the length returned
        // leaves out the zero.
        if (l) {
            std::memcpy(reinterpret_cast<char*>(l), t.data(), t.size());
            reinterpret_cast<char*>(l)[t.size()] = 0;
        }
        return LRESULT(t.size());
    }
    case LB_GETTEXTLEN: {
        int i = int(w);
        if (i < 0 || i >= Count(s)) return LB_ERR;
        return HasStrings(h) ? LRESULT(s->items[size_t(i)].text.size()) : LRESULT(sizeof(uintptr_t));
    }
    case LB_SETCURSEL: {
        if (MultiSel(h)) return LB_ERR;
        int i = int(intptr_t(w));
        SetCur(h, s, i);
        // An index of -1 clears the selection, and LB_ERR is then the normal answer, not a sign
        // that it failed.
        return (i < 0 || i >= Count(s)) ? LB_ERR : i;
    }
    case LB_GETCURSEL:
        if (MultiSel(h)) return s->cur;
        // The flag is tested as well as cur, because LB_SETCARETINDEX can move cur to a row
        // without selecting it.
        return (s->cur >= 0 && s->items[size_t(s->cur)].selected) ? s->cur : LB_ERR;
    case LB_SETSEL: {
        if (!MultiSel(h)) return LB_ERR;
        int i = int(intptr_t(l));
        // An index of -1 sets or clears every row and leaves the caret where it was.
        if (i == -1) {
            for (Item& it : s->items) it.selected = w != 0;
        } else {
            if (i < 0 || i >= Count(s)) return LB_ERR;
            s->items[size_t(i)].selected = w != 0;
            s->cur = i;
        }
        Changed(h);
        return 0;
    }
    case LB_GETSEL: {
        int i = int(w);
        if (i < 0 || i >= Count(s)) return LB_ERR;
        return s->items[size_t(i)].selected ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
        if (!MultiSel(h)) return LB_ERR;
        return std::count_if(s->items.begin(), s->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(h)) return LB_ERR;
        int* out = reinterpret_cast<int*>(l);
        int n = 0;
        // Writes at most w indexes, in rising order. With a null buffer it only counts, up to the
        // same limit.
        for (int i = 0; i < Count(s) && n < int(w); ++i)
            if (s->items[size_t(i)].selected) {
                if (out) out[n] = i;
                ++n;
            }
        return n;
    }
    case LB_SELITEMRANGE: {
        if (!MultiSel(h)) return LB_ERR;
        int a = LOWORD(DWORD(l)), b = HIWORD(DWORD(l));
        // Both ends are included, and the end is cut to the last row: 3 to 9 in a list of six rows
        // changes 3, 4 and 5.
        for (int i = std::max(0, a); i <= std::min(b, Count(s) - 1); ++i) s->items[size_t(i)].selected = w != 0;
        Changed(h);
        return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
        if (!HasStrings(h)) return LB_ERR;
        std::string want = l ? reinterpret_cast<const char*>(l) : "";
        int start = int(intptr_t(w));
        for (int k = 1; k <= Count(s); ++k) {
            // The search begins after the given row and wraps, trying that row last: with four
            // rows and a start of 2 the order is 3, 0, 1, 2. A start of -1 begins at row 0. The
            // division is guarded by at least 1.
            int i = ((start < 0 ? -1 : start) + k) % std::max(1, Count(s));
            const std::string& t = s->items[size_t(i)].text;
            // Only LB_FINDSTRINGEXACT compares the whole text; the other two accept a row that
            // begins with the wanted text. Case doesn't matter in either.
            bool match = m == LB_FINDSTRINGEXACT ? CompareText(t, want) == 0 : Prefix(t, want);
            if (!match) continue;
            if (m == LB_SELECTSTRING) {
                if (MultiSel(h)) return LB_ERR;
                SetCur(h, s, i);
            }
            return i;
        }
        return LB_ERR;
    }
    case LB_GETITEMDATA: {
        int i = int(w);
        if (i < 0 || i >= Count(s)) return LB_ERR;
        return LRESULT(s->items[size_t(i)].data);
    }
    case LB_SETITEMDATA: {
        int i = int(w);
        if (i < 0 || i >= Count(s)) return LB_ERR;
        s->items[size_t(i)].data = uintptr_t(l);
        return 0;
    }
    case LB_GETTOPINDEX: return s->top;
    case LB_SETTOPINDEX: SetTop(h, s, int(w)); return 0;
    case LB_GETCARETINDEX: return s->cur;
    case LB_SETCARETINDEX:
        if (int(w) < 0 || int(w) >= Count(s)) return LB_ERR;
        // Moves the caret and scrolls to it, but changes no selection and tells the parent
        // nothing.
        s->cur = int(w);
        MakeVisible(h, s, s->cur);
        Changed(h);
        return 0;
    case LB_GETITEMRECT: {
        RECT* r = reinterpret_cast<RECT*>(l);
        if (!r || !ItemRect(h, s, int(w), r)) return LB_ERR;
        return 1;
    }
    case LB_SETITEMHEIGHT:
        // In a list with variable heights this sets one row if the index is valid. Otherwise it
        // sets the common height.
        if ((style & LBS_OWNERDRAWVARIABLE) && int(w) >= 0 && int(w) < Count(s)) s->items[size_t(w)].height = int(l);
        else s->itemHeight = int(l);
        Changed(h);
        UpdateScroll(h, s);
        return 0;
    case LB_GETITEMHEIGHT: return RowHeight(h, s, int(w));
    case LB_SETTABSTOPS: {
        s->tabs.clear();
        const int* t = reinterpret_cast<const int*>(l);
        int unit = AverageCharWidth(FontOf(s));
        // Tab stops come in quarters of the average character width: 32 with a width of 6 gives 48
        // pixels. They are converted once, with the font in use at this moment.
        for (int i = 0; t && i < int(w); ++i) s->tabs.push_back(t[i] * unit / 4);
        Changed(h);
        return TRUE;
    }
    default: return DefWindowProc(h, m, w, l);
    }
}

}  // namespace

WNDPROC ListBoxProcedure() { return ListProc; }

}  // namespace win::ui
