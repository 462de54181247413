// Menus: menu records and their calls, the menu bar in the non-client area,
// pop-up menu windows, system menus, and tracking by mouse and keyboard.
//
// One menu is tracked at a time, in a loop of its own on the queue's calls:
// keys and mouse input go to the tracker, everything else is dispatched.
// A choice is posted to the owner as WM_COMMAND (WM_SYSCOMMAND for the
// system menu) after the menu has closed.
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include "platform/ui/ui_internal.h"
#include "platform/util/resources.h"

namespace win::ui {
namespace {

// An item points at its pop-up while a menu holds its items by value, so Menu has to be named
// before MenuItem.
struct Menu;

// Copying an item copies only the popup pointer. Nothing is freed when an item goes away by
// itself; Destroy and the calls that edit items handle that explicitly.
struct MenuItem {
    UINT flags = 0;
    // Stays 0 for an item that opens a pop-up, since MakeItem reads the caller's id argument as
    // the pop-up's handle in that case.
    UINT_PTR id = 0;
    // The raw label: '&' marks the mnemonic and a tab separates the shortcut text shown at the
    // right of a pop-up.
    std::string text;
    Menu* popup = nullptr;
    uintptr_t data = 0;   // an owner-drawn item's value (the text argument)
    RECT rect{};   // bar: window coordinates; pop-up: client coordinates
};

struct Menu {
    // MakeItem also sets this when a menu is attached under another. GetMenuItemRect relies on it
    // to know which coordinates the item rectangles use.
    bool isPopup = false;
    std::vector<MenuItem> items;
};

// An HMENU is the address of its Menu, and it counts as valid only while that address is in this
// set.
std::set<Menu*>& Menus() {
    static std::set<Menu*> menus;
    return menus;
}
// An entry is made on the first GetSystemMenu call for a window and removed by a revert, by
// DestroyMenu or when the window is destroyed.
std::map<HWND, Menu*>& SystemMenus() {
    static std::map<HWND, Menu*> m;
    return m;
}

// The address is only looked up, not followed, so a null handle or one whose menu has been deleted
// can be tested without reading its memory.
Menu* Live(HMENU h) {
    Menu* m = static_cast<Menu*>(h);
    return Menus().count(m) ? m : nullptr;
}

Menu* NewMenu(bool popup) {
    Menu* m = new Menu;
    m->isPopup = popup;
    Menus().insert(m);
    return m;
}

// The menu leaves the set before its pop-ups are visited. A menu that reaches itself through its
// items, or a pop-up shared by two items, is therefore deleted only once.
void Destroy(Menu* m) {
    if (!m || !Menus().count(m)) return;
    Menus().erase(m);
    for (MenuItem& it : m->items) Destroy(it.popup);
    delete m;
}

// Finds an item by position or by command (searching pop-ups too).
bool Find(Menu* m, UINT item, UINT flags, Menu** owner, size_t* pos, int depth = 0) {
    // The depth limit ends the search when menus have been attached in a circle.
    if (!m || depth > 16) return false;
    // A position refers to this menu alone; pop-ups are not entered.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        *owner = m;
        *pos = item;
        return true;
    }
    // This menu's own commands are tried before any pop-up is entered, so an id used both here and
    // in a pop-up finds the item here. Separators and items with pop-ups do not match by id.
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == item) {
            *owner = m;
            *pos = i;
            return true;
        }
    }
    for (MenuItem& it : m->items)
        if (it.popup && Find(it.popup, item, flags, owner, pos, depth + 1)) return true;
    return false;
}

// The bits an item may keep. Callers pass MF_BYPOSITION in the same argument, and masking keeps
// that lookup flag from being stored with the item.
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK |
                            MF_MENUBARBREAK | MF_HILITE | MF_HELP | MF_BITMAP | MF_OWNERDRAW;

// Builds the item locally and writes it out only on success, so a caller's item is untouched when
// the pop-up handle is not a live menu.
bool MakeItem(UINT flags, UINT_PTR id, LPCSTR text, MenuItem* out) {
    MenuItem it;
    it.flags = flags & kStateBits;
    if (flags & MF_POPUP) {
        it.popup = Live(reinterpret_cast<HMENU>(id));
        if (!it.popup) return false;
        // A menu made by CreateMenu becomes a pop-up once it is attached, because its rectangles
        // will then be laid out in a pop-up window.
        it.popup->isPopup = true;
    } else {
        it.id = id;
    }
    // For an owner-drawn item the text argument is an opaque value handed back to the owner, so it
    // must not be read as a string.
    if (flags & MF_OWNERDRAW) it.data = reinterpret_cast<uintptr_t>(text);
    else if (!(flags & MF_SEPARATOR) && text) it.text = text;
    *out = it;
    return true;
}

// ---- Layout and drawing ----------------------------------------------------------------------

HFONT MenuFont() { return reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)); }
int ItemHeight() { return GetSystemMetrics(SM_CYMENU); }
constexpr int kBarGap = 8;
constexpr int kCheckWidth = 16;
constexpr int kSeparatorHeight = 8;

// Gives the label as it appears on screen, for measuring: "&File" becomes "File" and "A&&B"
// becomes "A&B". A '&' at the very end has nothing to mark and is kept.
std::string Visible(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// Without a tab, find gives npos and substr returns the whole text, so the left part is then the
// full label.
std::string LeftPart(const std::string& t) { return t.substr(0, t.find('\t')); }
std::string RightPart(const std::string& t) {
    size_t tab = t.find('\t');
    return tab == std::string::npos ? "" : t.substr(tab + 1);
}

// Lays the bar's items out in rows across width; answers the height.
int LayoutBar(Menu* m, int left, int top, int width) {
    int x = left, y = top, rowH = ItemHeight();
    for (MenuItem& it : m->items) {
        int w = TextWidth(MenuFont(), Visible(it.text)) + 2 * kBarGap;
        // The x > left test keeps an item wider than the bar on the row it starts; without it such
        // an item would wrap even from an empty row.
        if ((it.flags & (MF_MENUBREAK | MF_MENUBARBREAK)) || (x > left && x + w > left + width)) {
            x = left;
            y += rowH;
        }
        it.rect = RECT{x, y, x + w, y + rowH};
        x += w;
    }
    // With one row of height 18 starting at top 0 this gives 19.
    return y + rowH - top + 1;   // the line under the bar
}

// Owner-drawn items are measured by the owner (WM_MEASUREITEM, ODT_MENU).
SIZE LayoutPopup(Menu* m, HWND owner) {
    int leftW = 0, rightW = 0;
    // Holds the owner's measurements between the two passes: all widths must be known before any
    // rectangle can be set, as every item gets the full width.
    std::vector<SIZE> owned(m->items.size(), SIZE{0, 0});
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!(it.flags & MF_OWNERDRAW) || !owner) continue;
        // The width starts at 0 and the height at a normal item's height, so an owner that leaves
        // the structure alone still gets a usable row.
        MEASUREITEMSTRUCT mi{ODT_MENU, 0, UINT(it.id), 0, UINT(ItemHeight()), it.data};
        SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
        owned[i] = SIZE{LONG(mi.itemWidth), LONG(mi.itemHeight)};
        leftW = std::max(leftW, int(mi.itemWidth));
    }
    for (const MenuItem& it : m->items) {
        leftW = std::max(leftW, TextWidth(MenuFont(), Visible(LeftPart(it.text))));
        rightW = std::max(rightW, TextWidth(MenuFont(), RightPart(it.text)));
    }
    // Check column, labels, shortcut column if any item has one, then a margin. Labels 60 wide and
    // shortcuts 40 wide give 16 + 60 + (40 + 16) + 8 = 140; without shortcuts the width is 84.
    int width = kCheckWidth + leftW + (rightW ? rightW + 2 * kBarGap : 0) + kBarGap;
    int y = 0;
    for (size_t i = 0; i < m->items.size(); ++i) {
        MenuItem& it = m->items[i];
        int h = (it.flags & MF_SEPARATOR) ? kSeparatorHeight : (it.flags & MF_OWNERDRAW) ? int(owned[i].cy) : ItemHeight();
        it.rect = RECT{0, y, width, y + h};
        y += h;
    }
    return SIZE{width, y};
}

// Draws one bar or pop-up item. Only MF_GRAYED changes the text colour; an item that is merely
// MF_DISABLED looks normal, although Choose refuses both.
void DrawItemText(HDC dc, const MenuItem& it, const RECT& r, bool selected, bool bar) {
    bool grey = (it.flags & MF_GRAYED) != 0;
    if (selected) FillSys(dc, r, COLOR_HIGHLIGHT);
    else FillSys(dc, r, COLOR_MENU);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, grey ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    SelectObject(dc, MenuFont());
    if (bar) {
        RECT tr = r;
        DrawText(dc, it.text.data(), int(it.text.size()), &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    std::string left = LeftPart(it.text), right = RightPart(it.text);
    RECT tr{r.left + kCheckWidth, r.top, r.right - kBarGap, r.bottom};
    DrawText(dc, left.data(), int(left.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // DT_NOPREFIX prints a '&' in the shortcut text literally, which matches LayoutPopup measuring
    // that part without Visible.
    if (!right.empty()) DrawText(dc, right.data(), int(right.size()), &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (it.flags & MF_CHECKED) {
        // A check mark: two strokes.
        COLORREF c = GetTextColor(dc);
        // The mark is 8 pixels wide, three columns going down and five going up, and starts 4
        // pixels in, so it fits the 16-pixel check column that the label leaves free.
        int cx = r.left + 4, cy = (r.top + r.bottom) / 2;
        for (int i = 0; i < 3; ++i) FillColor(dc, Rect(cx + i, cy + i - 1, cx + i + 1, cy + i + 1), c);
        for (int i = 0; i < 5; ++i) FillColor(dc, Rect(cx + 3 + i, cy + 1 - i, cx + 4 + i, cy + 3 - i), c);
    }
    if (it.popup) {
        COLORREF c = GetTextColor(dc);
        int ax = r.right - 8, ay = (r.top + r.bottom) / 2;
        // Four vertical lines spanning 7, 5, 3 and 1 pixels form an arrow that points right.
        for (int i = 0; i < 4; ++i) VLine(dc, ax + i, ay - 3 + i, ay + 4 - i, c);
    }
}

// ---- Tracking state ----------------------------------------------------------------------------

struct Level {
    Menu* menu;
    HWND window;
    // Index of the selected item, or -1 for none.
    int sel;
};

// State of one tracking session. It lives on the stack of the function that starts it, which calls
// Begin, opens or selects something, calls Run and then usually Post.
struct Tracker {
    HWND owner = nullptr;
    Menu* bar = nullptr;      // null for a pop-up tracked alone
    bool barIsSystem = false; // the pop-up tracked alone is the system menu
    // BarPaint reads this to highlight an item, so it has to be set before the bar is redrawn.
    int barSel = -1;
    // Open pop-ups, outermost first. Keys act on the last one, and the vector may move its
    // elements when a pop-up is opened.
    std::vector<Level> levels;
    bool done = false;
    bool chosen = false;
    // Meaningful only when chosen is true, because an item's id may itself be 0.
    UINT_PTR choice = 0;
    bool choiceSystem = false;
    bool buttonDown = false;
    Tracker* outer = nullptr;
};

// Null when no menu is open. The functions that start tracking return at once when it is set.
Tracker* g_track = nullptr;

void PaintPopup(HWND h, HDC dc) {
    RECT rc;
    GetClientRect(h, &rc);
    FillSys(dc, rc, COLOR_MENU);
    Menu* m = reinterpret_cast<Menu*>(GetWindowLongPtr(h, 0));
    // The owner can destroy a menu while its window is still up. Painting then stops at the plain
    // background, as it also does before OpenPopup has stored the pointer.
    if (!Live(m)) return;
    int sel = -1;
    if (g_track)
        for (const Level& l : g_track->levels)
            if (l.window == h) sel = l.sel;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (it.flags & MF_SEPARATOR) {
            int y = (it.rect.top + it.rect.bottom) / 2;
            HLine(dc, it.rect.left, it.rect.right, y, GetSysColor(COLOR_MENUTEXT));
            continue;
        }
        // Drawing is delegated to the tracker's owner, so without a tracker the item falls through
        // to ordinary text drawing.
        if ((it.flags & MF_OWNERDRAW) && g_track) {
            UINT state = (int(i) == sel ? ODS_SELECTED : 0) | ((it.flags & MF_GRAYED) ? ODS_GRAYED : 0) |
                         ((it.flags & MF_DISABLED) ? ODS_DISABLED : 0) | ((it.flags & MF_CHECKED) ? ODS_CHECKED : 0);
            DRAWITEMSTRUCT di{ODT_MENU, 0, UINT(it.id), ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(m), dc, it.rect, it.data};
            SendMessage(g_track->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
            continue;
        }
        DrawItemText(dc, it, it.rect, int(i) == sel, false);
    }
}

LRESULT MenuWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
    // PaintPopup fills the whole client area itself, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    // Clicking a pop-up must not take activation away from the owner window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (dc) PaintPopup(h, dc);
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProc(h, m, w, l);
    }
}

bool IsSystem(Tracker* t, Menu* m) {
    auto it = SystemMenus().find(t->owner);
    return it != SystemMenus().end() && it->second == m;
}

void SendSelect(Tracker* t, Menu* m, int index) {
    if (!IsWindow(t->owner)) return;
    if (!m || index < 0 || index >= int(m->items.size())) return;
    const MenuItem& it = m->items[size_t(index)];
    // WM_MENUSELECT identifies an item that opens a pop-up by its position and a command by its
    // id; the MF_POPUP flag tells the receiver which one it got.
    WORD id = it.popup ? WORD(index) : WORD(it.id);
    WORD flags = WORD((it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR)) | MF_HILITE |
                      (it.popup ? MF_POPUP : 0) | (t->buttonDown ? MF_MOUSESELECT : 0) |
                      ((t->barIsSystem || IsSystem(t, m)) ? MF_SYSMENU : 0));
    SendMessage(t->owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(m));
}

void RedrawBar(Tracker* t) {
    if (t->bar && IsWindow(t->owner)) DrawMenuBar(t->owner);
}

// Closes from the deepest pop-up outwards until only the first `from` levels remain; 0 closes them
// all.
void CloseLevelsFrom(Tracker* t, size_t from) {
    while (t->levels.size() > from) {
        DestroyWindow(t->levels.back().window);
        t->levels.pop_back();
    }
}

// Opens a pop-up at the screen point (its top-left corner).
void OpenPopup(Tracker* t, Menu* m, int indexInParent, POINT at, bool selectFirst) {
    // Sent before the layout, so that items the owner adds, removes or greys in its handler are
    // measured and shown.
    SendMessage(t->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(m), MAKELPARAM(indexInParent, IsSystem(t, m) ? 1 : 0));
    // The handler may have destroyed the menu or ended the tracking, so both are checked again
    // before the menu is used.
    if (!Live(m) || t->done) return;
    SIZE sz = LayoutPopup(m, t->owner);
    // WS_BORDER takes one pixel on each side, while the layout measured only the client area.
    int w = sz.cx + 2, h = sz.cy + 2;
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // Shifts the window back onto the screen: at x 500 with a width of 200 on a 640-pixel screen
    // it moves to 440. The inner max keeps the upper bound from falling below 0 when the pop-up is
    // larger than the screen.
    at.x = std::clamp(int(at.x), 0, std::max(0, sw - w));
    at.y = std::clamp(int(at.y), 0, std::max(0, sh - h));
    HWND win = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "#32768", "", WS_POPUP | WS_BORDER, at.x, at.y, w, h,
                              t->owner, nullptr, nullptr, nullptr);
    if (!win) return;
    // PaintPopup finds the menu through this slot, so it has to be filled before the window is
    // shown.
    SetWindowLongPtr(win, 0, reinterpret_cast<LONG_PTR>(m));
    int sel = -1;
    if (selectFirst)
        for (size_t i = 0; i < m->items.size(); ++i)
            if (!(m->items[i].flags & MF_SEPARATOR)) {
                sel = int(i);
                break;
            }
    // The level is recorded before the window is shown because painting looks up the selected item
    // in the tracker's levels.
    t->levels.push_back({m, win, sel});
    // SWP_NOACTIVATE leaves the owner active while the pop-up appears above it.
    SetWindowPos(win, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    UpdateWindow(win);
    if (sel >= 0) SendSelect(t, m, sel);
}

RECT BarItemScreen(Tracker* t, int i) {
    RECT wr;
    GetWindowRect(t->owner, &wr);
    // Bar rectangles are relative to the window's corner, not its client area, so adding the
    // window's origin gives screen coordinates.
    RECT r = t->bar->items[size_t(i)].rect;
    OffsetRect(&r, wr.left, wr.top);
    return r;
}

// Selects bar item i and, when open, shows its pop-up.
void SelectBar(Tracker* t, int i, bool open, bool selectFirst) {
    if (!t->bar || t->bar->items.empty()) return;
    // Pop-ups of the previously selected bar item go first, as they do not belong to the new
    // selection.
    CloseLevelsFrom(t, 0);
    t->barSel = i;
    RedrawBar(t);
    SendSelect(t, t->bar, i);
    MenuItem& it = t->bar->items[size_t(i)];
    // A greyed or disabled bar item is still selected and reported, but its pop-up stays closed.
    if (open && it.popup && !(it.flags & (MF_GRAYED | MF_DISABLED))) {
        RECT r = BarItemScreen(t, i);
        OpenPopup(t, it.popup, i, POINT{r.left, r.bottom}, selectFirst);
    }
}

void SelectInLevel(Tracker* t, size_t level, int sel) {
    Level& l = t->levels[level];
    // When the selection does not change, any deeper pop-up stays open and the owner gets no
    // second WM_MENUSELECT.
    if (l.sel == sel) return;
    // Only levels beyond this one are removed, so the reference l remains valid.
    CloseLevelsFrom(t, level + 1);
    l.sel = sel;
    InvalidateRect(l.window, nullptr, FALSE);
    UpdateWindow(l.window);
    SendSelect(t, l.menu, sel);
}

void OpenSubmenu(Tracker* t, size_t level, bool selectFirst) {
    Level& l = t->levels[level];
    if (l.sel < 0) return;
    MenuItem& it = l.menu->items[size_t(l.sel)];
    if (!it.popup || (it.flags & (MF_GRAYED | MF_DISABLED))) return;
    RECT wr;
    GetWindowRect(l.window, &wr);
    // The submenu overlaps its parent by 4 pixels and lines up with the item. The arguments are
    // worked out before the call because OpenPopup can grow levels and leave l dangling.
    OpenPopup(t, it.popup, l.sel, POINT{wr.right - 4, wr.top + it.rect.top}, selectFirst);
}

// Only records the choice and ends the loop. The command itself is sent by Post, after Run has
// closed the windows.
void Choose(Tracker* t, Menu* m, const MenuItem& it) {
    if (it.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR)) {
        return;   // greyed and disabled items cannot be chosen
    }
    t->chosen = true;
    t->choice = it.id;
    t->choiceSystem = IsSystem(t, m) || t->barIsSystem;
    t->done = true;
}

// Activates item i of menu m at a level (-1: the bar).
void Activate(Tracker* t, int level, int i, bool selectFirst) {
    // On the bar, an item with a pop-up opens it, and an item without one is chosen directly.
    if (level < 0) {
        MenuItem& it = t->bar->items[size_t(i)];
        if (it.popup) SelectBar(t, i, true, selectFirst);
        else Choose(t, t->bar, it);
        return;
    }
    // Selecting first closes pop-ups left open from another item and tells the owner which item is
    // about to be used.
    SelectInLevel(t, size_t(level), i);
    Level& l = t->levels[size_t(level)];
    MenuItem& it = l.menu->items[size_t(i)];
    if (it.popup) OpenSubmenu(t, size_t(level), selectFirst);
    else Choose(t, l.menu, it);
}

// Finds the next item that is not a separator, wrapping at both ends, or -1 if there is none.
// Greyed items are included, so they can be selected but not chosen.
int NextItem(Menu* m, int from, int delta) {
    int n = int(m->items.size());
    if (n == 0) return -1;
    int i = from;
    for (int k = 0; k < n; ++k) {
        // A start of -1 means nothing is selected. With five items, down from -1 gives (-1 + 1 +
        // 5) % 5 = 0 and up gives (0 - 1 + 5) % 5 = 4; down from 4 wraps to 0.
        i = ((i < 0 ? (delta > 0 ? -1 : 0) : i) + delta + n) % n;
        if (!(m->items[size_t(i)].flags & MF_SEPARATOR)) return i;
    }
    return -1;
}

// Handles the navigation keys that Run picks out. The depth is read once at the start, so it means
// the number of pop-ups open before the key.
void Key(Tracker* t, int vk) {
    bool hasBar = t->bar != nullptr;
    size_t depth = t->levels.size();
    switch (vk) {
    case VK_ESCAPE:
        // Escape goes back one step at a time: a submenu closes to its parent and a bar's pop-up
        // closes to the bar. With only the bar, or a lone pop-up, it ends tracking.
        if (depth > 1 || (depth == 1 && hasBar)) {
            CloseLevelsFrom(t, depth - 1);
            if (depth == 1) SendSelect(t, t->bar, t->barSel);
        } else {
            t->done = true;
        }
        return;
    case VK_MENU:
    case VK_F10: t->done = true; return;
    case VK_UP:
    case VK_DOWN:
        if (depth == 0) {
            // From the bar alone, either arrow opens the selected item's pop-up with its first
            // item selected.
            if (hasBar) SelectBar(t, std::max(0, t->barSel), true, true);
            return;
        }
        {
            Level& l = t->levels.back();
            int n = NextItem(l.menu, l.sel, vk == VK_DOWN ? 1 : -1);
            if (n >= 0) SelectInLevel(t, depth - 1, n);
        }
        return;
    case VK_RIGHT:
        if (depth > 0) {
            Level& l = t->levels.back();
            // An item with a pop-up keeps the Right key to itself; on any other item the key moves
            // along the bar.
            if (l.sel >= 0 && l.menu->items[size_t(l.sel)].popup) {
                OpenSubmenu(t, depth - 1, true);
                return;
            }
        }
        // Passing depth > 0 carries the open state along: if a pop-up was showing, the next item's
        // pop-up opens too, otherwise only the bar selection moves.
        if (hasBar) SelectBar(t, NextItem(t->bar, t->barSel, 1), depth > 0, true);
        return;
    case VK_LEFT:
        if (depth > 1) {
            CloseLevelsFrom(t, depth - 1);
            return;
        }
        if (hasBar) SelectBar(t, NextItem(t->bar, t->barSel, -1), depth > 0, true);
        return;
    case VK_RETURN:
        if (depth == 0) {
            if (hasBar && t->barSel >= 0) Activate(t, -1, t->barSel, true);
            return;
        }
        {
            Level& l = t->levels.back();
            if (l.sel >= 0) Activate(t, int(depth) - 1, l.sel, true);
        }
        return;
    default: return;
    }
}

void Char(Tracker* t, int ch) {
    // Run masks the character to 0..255, which is within the range tolower accepts.
    ch = std::tolower(ch);
    size_t depth = t->levels.size();
    // A letter applies to the deepest open pop-up, or to the bar when none is open.
    Menu* m = depth ? t->levels.back().menu : t->bar;
    if (!m) return;
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (Mnemonic(m->items[i].text) != ch) continue;
        // With no pop-up open, depth - 1 is -1, which Activate takes as the bar.
        Activate(t, int(depth) - 1, int(i), true);
        return;
    }
    // No mnemonic matched, so the owner decides: the high word of its answer is the action and the
    // low word an item position.
    LRESULT r = SendMessage(t->owner, WM_MENUCHAR, MAKEWPARAM(ch, depth ? MF_POPUP : 0), reinterpret_cast<LPARAM>(m));
    WORD what = HIWORD(DWORD(r)), pos = LOWORD(DWORD(r));
    // The position comes from the owner, so it is checked against the item count before use; one
    // out of range ends in a beep.
    if (what == MNC_EXECUTE && pos < m->items.size()) Activate(t, int(depth) - 1, pos, true);
    else if (what == MNC_SELECT && pos < m->items.size()) {
        if (depth) SelectInLevel(t, depth - 1, pos);
        else SelectBar(t, pos, false, false);
    } else if (what == MNC_CLOSE) t->done = true;
    else MessageBeep(0);
}

int ItemAt(Menu* m, POINT client) {
    for (size_t i = 0; i < m->items.size(); ++i)
        if (PtInRect(&m->items[i].rect, client)) return int(i);
    return -1;
}

void Mouse(Tracker* t, UINT msg, POINT screen) {
    bool down = msg == WM_LBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCRBUTTONDOWN ||
                msg == WM_LBUTTONDBLCLK || msg == WM_NCLBUTTONDBLCLK;
    bool up = msg == WM_LBUTTONUP || msg == WM_NCLBUTTONUP || msg == WM_RBUTTONUP || msg == WM_NCRBUTTONUP;
    if (down) t->buttonDown = true;
    // The deepest pop-up under the point.
    for (size_t k = t->levels.size(); k-- > 0;) {
        Level& l = t->levels[k];
        RECT wr;
        GetWindowRect(l.window, &wr);
        // Searching from the deepest level means that where pop-ups overlap, the one opened last
        // gets the mouse.
        if (!PtInRect(&wr, screen)) continue;
        POINT p = screen;
        ScreenToClient(l.window, &p);
        int i = ItemAt(l.menu, p);
        // On the border the point lies in the window but on no item. The input is used up, so it
        // neither closes the menu nor reaches the bar below.
        if (i < 0) return;
        if (l.menu->items[size_t(i)].flags & MF_SEPARATOR) return;
        if (up) Activate(t, int(k), i, false);
        else if (i != l.sel) {
            // Moving onto another item selects it and opens its submenu without a click.
            SelectInLevel(t, k, i);
            if (l.menu->items[size_t(i)].popup) OpenSubmenu(t, k, false);
        }
        if (up) t->buttonDown = false;
        return;
    }
    if (t->bar) {
        RECT wr;
        GetWindowRect(t->owner, &wr);
        POINT p{screen.x - wr.left, screen.y - wr.top};
        int i = ItemAt(t->bar, p);
        if (i >= 0) {
            if (down) {
                // Pressing the bar item whose pop-up is already open closes the menu; pressing any
                // other item opens that one.
                if (i == t->barSel && !t->levels.empty()) t->done = true;
                else SelectBar(t, i, true, false);
            } else if (up) {
                // Releasing on an item with a pop-up leaves the pop-up open, so a plain click on
                // the bar keeps the menu up.
                if (!t->bar->items[size_t(i)].popup) Activate(t, -1, i, false);
                t->buttonDown = false;
            } else if (t->buttonDown || !t->levels.empty()) {
                // The bar follows the mouse only while a button is held or a pop-up is open; plain
                // movement over it changes nothing.
                if (i != t->barSel) SelectBar(t, i, true, false);
            }
            return;
        }
    }
    if (down) t->done = true;   // a press outside every menu closes it
    if (up) t->buttonDown = false;
}

bool IsMouse(UINT m) {
    // Client and non-client mouse messages have separate number ranges, and the menu bar lies in
    // the non-client area.
    return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

// Runs the loop; answers the choice (0 none) and whether it came from the
// system menu.
void Run(Tracker* t) {
    HWND prevCapture = GetCapture();
    // With the capture, a press outside the menus also arrives in this loop, where Mouse can close
    // them.
    SetCapture(t->owner);
    while (!t->done && IsWindow(t->owner)) {
        MSG m;
        BOOL got = GetMessage(&m, nullptr, 0, 0);
        if (got == 0) {
            // WM_QUIT was meant for the program's main loop, so it is posted again with the same
            // exit code after ending this one.
            PostQuitMessage(int(m.wParam));
            break;
        }
        if (got < 0) break;
        if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
            int vk = int(m.wParam);
            if (vk == VK_ESCAPE || vk == VK_MENU || vk == VK_F10 || vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT ||
                vk == VK_RIGHT || vk == VK_RETURN) {
                Key(t, vk);
            } else {
                // Turns other keys into WM_CHAR or WM_SYSCHAR, which come back through this loop
                // and go to Char as mnemonics.
                TranslateMessage(&m);
            }
            continue;
        }
        if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
            Char(t, int(m.wParam & 0xFF));
            continue;
        }
        // Key releases are dropped so that the focused window does not see the end of keys whose
        // presses went to the menu.
        if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) continue;
        if (IsMouse(m.message)) {
            Mouse(t, m.message, m.pt);
            continue;
        }
        DispatchMessage(&m);
    }
    CloseLevelsFrom(t, 0);
    // The capture is released only if the owner still has it, as a dispatched message may have
    // given it to another window.
    if (GetCapture() == t->owner) ReleaseCapture();
    if (prevCapture && IsWindow(prevCapture)) SetCapture(prevCapture);
    t->barSel = -1;
    // The tracker has to be gone before the bar is redrawn, otherwise BarPaint would still take
    // its state from it.
    g_track = t->outer;
    RedrawBar(t);
    if (IsWindow(t->owner)) {
        // Flags of 0xFFFF with a null menu tell the owner that the menu has closed, so it can
        // clear any help text it showed.
        SendMessage(t->owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessage(t->owner, WM_EXITMENULOOP, t->bar ? FALSE : TRUE, 0);
    }
}

// Called after Run, when g_track no longer points at this tracker, so a command handler can open a
// menu of its own.
void Post(Tracker* t) {
    if (!t->chosen || !IsWindow(t->owner)) return;
    if (t->choiceSystem) PostMessage(t->owner, WM_SYSCOMMAND, t->choice, 0);
    else PostMessage(t->owner, WM_COMMAND, MAKEWPARAM(int(t->choice), 0), 0);
}

// The tracker is current from here to the end of Run, so drawing sees it.
void Begin(Tracker* t, HMENU init) {
    t->outer = g_track;
    g_track = t;
    // TRUE tells the owner that a pop-up is being tracked alone; Run sends WM_EXITMENULOOP with
    // the same value.
    SendMessage(t->owner, WM_ENTERMENULOOP, t->bar ? FALSE : TRUE, 0);
    SendMessage(t->owner, WM_INITMENU, reinterpret_cast<WPARAM>(init), 0);
}

// The system menu of a window with its items enabled for its state.
Menu* PrepareSystemMenu(HWND hwnd) {
    Menu* m = static_cast<Menu*>(GetSystemMenu(hwnd, FALSE));
    if (!m) return nullptr;
    LONG style = GetWindowLong(hwnd, GWL_STYLE);
    bool iconic = IsIconic(hwnd), zoomed = IsZoomed(hwnd);
    // For a maximized window this enables Restore and greys Move, Size and Maximize. Close is not
    // touched. An item the program has removed is not found, and that result is ignored.
    auto set = [&](UINT id, bool enabled) { EnableMenuItem(m, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)); };
    set(UINT(SC_RESTORE), iconic || zoomed);
    set(UINT(SC_MOVE), !zoomed);
    set(UINT(SC_SIZE), !iconic && !zoomed && (style & WS_THICKFRAME));
    set(UINT(SC_MINIMIZE), !iconic && (style & WS_MINIMIZEBOX));
    set(UINT(SC_MAXIMIZE), !zoomed && (style & WS_MAXIMIZEBOX));
    return m;
}

void TrackSystemMenu(HWND hwnd, POINT at) {
    if (g_track) return;
    Menu* m = PrepareSystemMenu(hwnd);
    if (!m) return;
    Tracker t;
    t.owner = hwnd;
    // There is no bar here, and this flag makes the choice go out as WM_SYSCOMMAND.
    t.barIsSystem = true;
    Begin(&t, m);
    OpenPopup(&t, m, 0, at, true);
    Run(&t);
    Post(&t);
}

POINT SystemMenuPoint(HWND hwnd) {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int f = GetSystemMetrics((GetWindowLong(hwnd, GWL_STYLE) & WS_THICKFRAME) ? SM_CXFRAME : SM_CXBORDER);
    // With a frame of 4 and a caption of 19 the menu opens 22 pixels below the window's top, over
    // the caption's last row.
    return POINT{wr.left + f, wr.top + f + GetSystemMetrics(SM_CYCAPTION) - 1};
}

// ---- The window system's menu bar hooks -----------------------------------------------------

int BarHeight(HWND, HMENU menu, int width) {
    Menu* m = Live(menu);
    if (!m) return 0;
    // Measured on a copy: the items keep the rectangles of the last paint.
    Menu copy = *m;
    return LayoutBar(&copy, 0, 0, std::max(1, width));
}

void BarPaint(HWND hwnd, HMENU menu, HDC dc, const RECT& bar) {
    Menu* m = Live(menu);
    if (!m) return;
    // Stores the rectangles that mouse hits, pop-up positions and GetMenuItemRect use later, so
    // these follow the last paint.
    LayoutBar(m, bar.left, bar.top, bar.right - bar.left);
    FillSys(dc, RECT{bar.left, bar.top, bar.right, bar.bottom - 1}, COLOR_MENU);
    HLine(dc, bar.left, bar.right, bar.bottom - 1, GetSysColor(COLOR_WINDOWFRAME));
    int sel = (g_track && g_track->owner == hwnd && g_track->bar == m) ? g_track->barSel : -1;
    for (size_t i = 0; i < m->items.size(); ++i)
        DrawItemText(dc, m->items[i], m->items[i].rect, int(i) == sel || (m->items[i].flags & MF_HILITE), true);
}

void BarClick(HWND hwnd, HMENU menu, POINT screen) {
    Menu* m = Live(menu);
    if (!m || g_track) return;
    Tracker t;
    t.owner = hwnd;
    t.bar = m;
    // The press that started this has already been taken from the queue, so the tracker is told
    // that the button is down.
    t.buttonDown = true;
    Begin(&t, m);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    int i = ItemAt(m, POINT{screen.x - wr.left, screen.y - wr.top});
    if (i >= 0) SelectBar(&t, i, true, false);
    else t.done = true;
    Run(&t);
    Post(&t);
}

void KeyMenu(HWND hwnd, int ch) {
    if (g_track) return;
    // A space asks for the system menu; 0 selects the first bar item without opening it; any other
    // character is looked up as a mnemonic.
    if (ch == ' ') {
        if (GetWindowLong(hwnd, GWL_STYLE) & WS_SYSMENU) TrackSystemMenu(hwnd, SystemMenuPoint(hwnd));
        return;
    }
    Menu* m = Live(GetMenu(hwnd));
    if (!m || m->items.empty()) {
        if (ch) MessageBeep(0);
        return;
    }
    Tracker t;
    t.owner = hwnd;
    t.bar = m;
    Begin(&t, m);
    // The owner may have destroyed the menu in its WM_INITMENU handler. Run is not reached on this
    // path, so the tracker is unlinked here, before it goes out of scope.
    if (!Live(m)) {
        g_track = t.outer;
        return;
    }
    if (ch == 0) {
        SelectBar(&t, 0, false, false);
    } else {
        int found = -1;
        for (size_t i = 0; i < m->items.size(); ++i)
            if (Mnemonic(m->items[i].text) == std::tolower(ch)) found = int(i);
        if (found < 0) {
            // No bar item has this mnemonic, so the owner is asked, and an MNC_EXECUTE answer with
            // a valid position is accepted.
            LRESULT r = SendMessage(hwnd, WM_MENUCHAR, MAKEWPARAM(ch, 0), reinterpret_cast<LPARAM>(m));
            if (HIWORD(DWORD(r)) == MNC_EXECUTE && LOWORD(DWORD(r)) < m->items.size()) found = LOWORD(DWORD(r));
        }
        if (found < 0) {
            MessageBeep(0);
            t.done = true;
        } else {
            t.barSel = found;
            Activate(&t, -1, found, true);
        }
        Run(&t);
        Post(&t);
        return;
    }
    Run(&t);
    Post(&t);
}

// The point passed in is ignored; the menu opens under the caption.
void SystemMenuHook(HWND hwnd, POINT) { TrackSystemMenu(hwnd, SystemMenuPoint(hwnd)); }

const MenuBarProvider kProvider{BarHeight, BarPaint, BarClick, KeyMenu, SystemMenuHook};

// A window's menu bar and system menu end with it.
void ForgetSystemMenu(HWND hwnd) {
    // For a child window the menu value is its control id rather than a menu, so it must not be
    // destroyed as one.
    if (!(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) Destroy(Live(GetMenu(hwnd)));
    auto it = SystemMenus().find(hwnd);
    if (it == SystemMenus().end()) return;
    Destroy(it->second);
    SystemMenus().erase(it);
}

}  // namespace

WNDPROC MenuWindowProcedure() { return MenuWindowProc; }

}  // namespace win::ui

namespace win {
using namespace ui;

void InstallMenuBar() {
    SetMenuBarProvider(&kProvider);
    // Removing the hook before adding it keeps repeated calls from registering it twice.
    RemoveDestroyHook(ForgetSystemMenu);
    AddDestroyHook(ForgetSystemMenu);
}

// Making a menu installs the bar and the pop-up class when they are not yet.
HMENU CreateMenu() {
    RegisterControlClasses();
    return NewMenu(false);
}
HMENU CreatePopupMenu() {
    RegisterControlClasses();
    return NewMenu(true);
}
BOOL IsMenu(HMENU menu) { return Live(menu) != nullptr; }

BOOL DestroyMenu(HMENU menu) {
    Menu* m = Live(menu);
    if (!m) return FALSE;
    // A system menu destroyed through its handle is dropped from the map first, or GetSystemMenu
    // would later hand out a freed pointer.
    for (auto it = SystemMenus().begin(); it != SystemMenus().end(); ++it)
        if (it->second == m) {
            SystemMenus().erase(it);
            break;
        }
    Destroy(m);
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    Menu* m = Live(menu);
    MenuItem it;
    if (!m || !MakeItem(flags, id, text, &it)) return FALSE;
    m->items.push_back(it);
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    Menu* m = Live(menu);
    MenuItem it;
    if (!m || !MakeItem(flags, id, text, &it)) return FALSE;
    // A position of -1 appends, whether the flags ask for a position or a command.
    if (position == UINT(-1)) {
        m->items.push_back(it);
        return TRUE;
    }
    Menu* owner = nullptr;
    size_t pos = 0;
    if (!Find(m, position, flags, &owner, &pos)) {
        // A position past the end appends, so position 7 in a menu of three items adds a fourth;
        // an unknown command id fails instead.
        if (!(flags & MF_BYPOSITION)) return FALSE;
        m->items.push_back(it);
        return TRUE;
    }
    // When the id was found in a nested pop-up, the new item goes into that pop-up rather than
    // into the menu passed in.
    owner->items.insert(owner->items.begin() + long(pos), it);
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    Menu* owner = nullptr;
    size_t pos = 0;
    if (!Find(Live(menu), position, flags, &owner, &pos)) return FALSE;
    MenuItem it;
    // The new item is built before the old one is touched, so a failure leaves the menu as it was.
    if (!MakeItem(flags, id, text, &it)) return FALSE;
    MenuItem& old = owner->items[pos];
    // The replaced pop-up is destroyed unless the caller passed the same one again, for instance
    // to change only the label.
    if (old.popup && old.popup != it.popup) Destroy(old.popup);
    old = it;
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    size_t pos = 0;
    if (!Find(Live(menu), position, flags, &owner, &pos)) return FALSE;
    // The item goes but its pop-up stays alive, so the caller can attach it elsewhere or destroy
    // it; DeleteMenu destroys it as well.
    owner->items.erase(owner->items.begin() + long(pos));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    Menu* owner = nullptr;
    size_t pos = 0;
    if (!Find(Live(menu), position, flags, &owner, &pos)) return FALSE;
    // Read before the erase, after which the item no longer exists.
    Menu* popup = owner->items[pos].popup;
    owner->items.erase(owner->items.begin() + long(pos));
    Destroy(popup);
    return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t pos = 0;
    // -1 means the item was not found; otherwise the answer is the previous check state, 0 or
    // MF_CHECKED.
    if (!Find(Live(menu), item, flags, &owner, &pos)) return DWORD(-1);
    MenuItem& it = owner->items[pos];
    DWORD old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t pos = 0;
    if (!Find(Live(menu), item, flags, &owner, &pos)) return -1;
    MenuItem& it = owner->items[pos];
    BOOL old = BOOL(it.flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so MF_ENABLED, which is 0, clears them.
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t pos = 0;
    if (!Find(Live(menu), item, flags, &owner, &pos)) return FALSE;
    MenuItem& it = owner->items[pos];
    it.flags = (it.flags & ~MF_HILITE) | (flags & MF_HILITE);
    // BarPaint reads MF_HILITE from the item, so only the window showing this menu as its bar
    // needs a redraw.
    if (hwnd && GetMenu(hwnd) == menu) DrawMenuBar(hwnd);
    return TRUE;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t pos = 0;
    if (!Find(Live(menu), item, flags, &owner, &pos)) return UINT(-1);
    const MenuItem& it = owner->items[pos];
    UINT s = it.flags & kStateBits;
    // For a pop-up the high byte holds its item count, capped at 255, and the low byte the flags:
    // five items with only MF_POPUP set give 0x510.
    if (it.popup) s = (s & 0xFF) | MF_POPUP | (UINT(std::min<size_t>(it.popup->items.size(), 255)) << 8);
    return s;
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags) {
    Menu* owner = nullptr;
    size_t pos = 0;
    if (!Find(Live(menu), item, flags, &owner, &pos)) return 0;
    const std::string& t = owner->items[pos].text;
    // Without a buffer the full length is returned, so a caller can size one. With a buffer of 3,
    // "Open" is cut to "Op" plus the terminator and 2 is returned.
    if (!buffer || size <= 0) return int(t.size());
    int n = std::min<int>(size - 1, int(t.size()));
    std::copy(t.begin(), t.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = Live(menu);
    return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    Menu* m = Live(menu);
    // An item that opens a pop-up has no command id, so it gives -1 just as a bad position does.
    if (!m || position < 0 || position >= int(m->items.size()) || m->items[size_t(position)].popup) return UINT(-1);
    return UINT(m->items[size_t(position)].id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    Menu* m = Live(menu);
    if (!m || position < 0 || position >= int(m->items.size())) return nullptr;
    return m->items[size_t(position)].popup;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) return nullptr;
    auto it = SystemMenus().find(hwnd);
    // Reverting throws the window's own copy away and returns null; the next call without revert
    // builds a fresh menu with the standard items.
    if (revert) {
        if (it != SystemMenus().end()) {
            Destroy(it->second);
            SystemMenus().erase(it);
        }
        return nullptr;
    }
    if (it != SystemMenus().end()) return it->second;
    Menu* m = NewMenu(true);
    struct Entry {
        UINT_PTR id;
        const char* text;
    };
    static const Entry kItems[] = {
        {SC_RESTORE, "&Restore"}, {SC_MOVE, "&Move"}, {SC_SIZE, "&Size"}, {SC_MINIMIZE, "Mi&nimize"},
        {SC_MAXIMIZE, "Ma&ximize"}, {0, nullptr}, {SC_CLOSE, "&Close\tAlt+F4"},
    };
    // An entry without text becomes a separator. The items are filled in directly, without
    // MakeItem, as they hold plain text and no pop-ups.
    for (const Entry& e : kItems) {
        MenuItem item;
        if (e.text) {
            item.id = e.id;
            item.text = e.text;
        } else {
            item.flags = MF_SEPARATOR;
        }
        m->items.push_back(item);
    }
    SystemMenus()[hwnd] = m;
    return m;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    Menu* m = Live(menu);
    if (!m || !IsWindow(owner) || g_track) return FALSE;
    Tracker t;
    t.owner = owner;
    // A negative key state means the button is still held from the click that led here.
    t.buttonDown = GetKeyState((flags & TPM_RIGHTBUTTON) ? VK_RBUTTON : VK_LBUTTON) < 0;
    Begin(&t, m);
    // Measured after Begin, so changes made on WM_INITMENU count. For x 300 and a width of 120,
    // centring gives 240 and right alignment 180.
    if (flags & (TPM_CENTERALIGN | TPM_RIGHTALIGN)) {
        SIZE sz = LayoutPopup(m, owner);
        x -= (flags & TPM_CENTERALIGN) ? sz.cx / 2 : sz.cx;
    }
    OpenPopup(&t, m, 0, POINT{x, y}, false);
    Run(&t);
    // The id is returned instead of posted, with 0 when nothing was chosen. Otherwise the answer
    // is TRUE even if the menu was dismissed.
    if (flags & TPM_RETURNCMD) return t.chosen ? BOOL(t.choice) : 0;
    Post(&t);
    return TRUE;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* rect) {
    Menu* m = Live(menu);
    if (!m || !rect || position >= m->items.size()) return FALSE;
    if (!m->isPopup) {
        RECT wr;
        if (!GetWindowRect(hwnd, &wr)) return FALSE;
        *rect = m->items[position].rect;
        OffsetRect(rect, wr.left, wr.top);
        return TRUE;
    }
    // A pop-up's rectangles are relative to its window, so a screen position exists only while the
    // menu is open in the current tracker.
    if (g_track)
        for (const Level& l : g_track->levels)
            if (l.menu == m) {
                *rect = m->items[position].rect;
                POINT o{0, 0};
                ClientToScreen(l.window, &o);
                OffsetRect(rect, o.x, o.y);
                return TRUE;
            }
    return FALSE;
}

std::vector<HWND> OpenMenuWindows() {
    std::vector<HWND> out;
    if (g_track)
        for (const Level& l : g_track->levels) out.push_back(l.window);
    return out;
}

HMENU LoadMenu(HINSTANCE instance, LPCSTR name) {
    if (!name) return nullptr;
    auto module = reinterpret_cast<ModuleHandle>(instance);
    Handle h = IS_INTRESOURCE(name) ? LoadModuleResourceById(module, uint16_t(reinterpret_cast<uintptr_t>(name)), RT_MENU)
                                    : LoadModuleResource(module, name, RT_MENU);
    if (!h) return nullptr;
    const auto* p = static_cast<const uint8_t*>(HandleData(h));
    const uint32_t size = GetHandleSize(h);
    // Reads a little-endian word byte by byte, since entries follow strings of any length and may
    // start at odd offsets. It checks no bounds; callers do that first.
    auto u16 = [&](uint32_t at) { return uint16_t(p[at] | (p[at + 1] << 8)); };
    HMENU menu = nullptr;
    uint32_t at = 4;
    bool ok = size >= 4 && u16(0) == 0 && u16(2) == 0;
    if (ok) menu = CreateMenu();
    while (ok && at < size) {
        if (at + 4 > size) {
            ok = false;
            break;
        }
        // Each entry is a flags word, an id word and a zero-terminated text, so "Open" takes 4 + 5
        // = 9 bytes.
        const uint16_t flags = u16(at), id = u16(at + 2);
        at += 4;
        const uint32_t start = at;
        while (at < size && p[at] != 0) ++at;
        if (at >= size) {
            ok = false;
            break;
        }
        const std::string text(reinterpret_cast<const char*>(p + start), at - start);
        // Steps over the terminator to the next entry.
        ++at;
        // Templates here hold no pop-ups: those are made by their builders.
        if (flags & MF_POPUP) {
            ok = false;
            break;
        }
        const UINT kept = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        // An entry with id 0 and no text stands for a separator.
        if (id == 0 && text.empty()) AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        else AppendMenu(menu, MF_STRING | kept, id, text.c_str());
        // This bit marks the last entry; without it, reading goes on to the end of the data.
        if (flags & 0x80) break;
    }
    // The items hold their own copies of the texts, so the resource can be freed before the menu
    // is used.
    FreeHandle(h);
    // A malformed template gives no menu at all, so the items already added are destroyed with it.
    if (!ok && menu) {
        DestroyMenu(menu);
        menu = nullptr;
    }
    return menu;
}

}  // namespace win
