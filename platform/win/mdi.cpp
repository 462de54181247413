// The multiple-document interface: the MDICLIENT class inside a frame
// window, its child windows, their activation, maximising (the child's
// title merged into the frame's caption as "Frame - [Child]", the child's own
// frame and caption pushed outside the client area), minimised children as
// icons along the bottom, cascading, tiling, and the default frame and child
// procedures.
#include <algorithm>
#include <cmath>
#include "platform/win/window_internal.h"

namespace win {
namespace {

// A frame titled "Editor" with a maximised child "Doc1" shows "Editor - [Doc1]".
constexpr const char* kMergeOpen = " - [";
constexpr const char* kMergeClose = "]";

// Null for a dead window and for one that is not an MDI client, so callers use it as their
// validity check. The pointer belongs to the window and must not be used once the client is
// destroyed.
MdiClientData* Data(HWND client) { return Live(client) ? client->mdi.get() : nullptr; }

// Returns a copy in z-order, topmost first, so callers can reorder or activate children while
// looping. The handles in it can still die during such calls.
std::vector<HWND> Children(HWND client, bool visibleOnly) {
    std::vector<HWND> out;
    for (HWND c : client->children)
        if ((c->exStyle & WS_EX_MDICHILD) && (!visibleOnly || (c->style & WS_VISIBLE))) out.push_back(c);
    return out;
}

// Moves the client rectangle to its own origin: 10, 40, 410, 340 becomes 0, 0, 400, 300.
RECT ClientArea(HWND client) {
    return {0, 0, client->client.right - client->client.left, client->client.bottom - client->client.top};
}

// Builds from the stored frameTitle and not from the frame's current text, or each call would
// append another child name. Unchanged text returns early, so it can be called after any change of
// state.
void UpdateFrameTitle(HWND client) {
    MdiClientData* d = Data(client);
    if (!d || !Live(d->frame)) return;
    std::string title = d->frameTitle;
    if (d->maximized && Live(d->active) && !d->active->text.empty())
        title += kMergeOpen + d->active->text + kMergeClose;
    if (d->frame->text == title) return;
    // While this is set, a WM_SETTEXT that reaches DefFrameProc gets default handling, so the
    // merged text is not taken for the frame's own title.
    d->merging = true;
    DefWindowProc(d->frame, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title.c_str()));
    d->merging = false;
}

// Switches the active child, or leaves none active when child is null. The old child is told
// first, then the new one. Each message can run program code that destroys a window, hence the
// repeated Live checks.
void ActivateChild(HWND client, HWND child) {
    MdiClientData* d = Data(client);
    if (!d) return;
    if (child && (!Live(child) || child->parent != client)) return;
    HWND old = Live(d->active) ? d->active : nullptr;
    if (old == child) {
        // The child is already active, so nothing is announced. The focus is brought back only if
        // the frame is active and the focus lies outside the child.
        if (child && GetActiveWindow() == TopLevelOf(client) && !IsDescendant(child, GetFocus())) SetFocus(child);
        return;
    }
    bool wasMax = d->maximized && old;
    // Set before any message goes out. A nested call for the same child, such as the one from
    // WM_SETFOCUS in DefMDIChildProc, then takes the early return above and does not start over.
    d->active = child;
    if (old) {
        if (wasMax && child) {
            // The maximised state passes to the child that takes over.
            d->maximized = false;
            RestoreWindow(old);
        }
        if (Live(old)) SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        if (Live(old))
            SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    }
    if (child && Live(child)) {
        // The child is already recorded as active, so MdiMaximize does not call back into this
        // function.
        if (wasMax && !(child->style & WS_MAXIMIZE)) MdiMaximize(client, child);
        SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        bool frameActive = GetActiveWindow() == TopLevelOf(client);
        SendMessage(child, WM_NCACTIVATE, frameActive ? TRUE : FALSE, 0);
        if (Live(child))
            SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
        // With another top-level window active, the child is activated without taking the focus
        // away from it.
        if (Live(child) && frameActive) SetFocus(child);
    } else if (GetFocus() && IsDescendant(client, GetFocus())) {
        // No child takes over, so the client takes the focus from whichever of its descendants had
        // it.
        SetFocus(client);
    }
    UpdateFrameTitle(client);
}

// Forward means the next visible, enabled child below in z-order, wrapping at the end; null if
// there is no other. Backward means the bottom child, because WM_MDINEXT sends the one it leaves
// to the bottom. From A, B, C, next gives B, C, A, and previous from B finds A again.
HWND NextChild(HWND client, HWND from, bool previous) {
    std::vector<HWND> v;
    for (HWND c : Children(client, true))
        if (!(c->style & WS_DISABLED)) v.push_back(c);
    if (v.empty()) return nullptr;
    // If the starting child is itself at the bottom, the one above it is taken. A lone child is
    // returned as it is, and WM_MDINEXT ignores that answer.
    if (previous) return v.back() == from && v.size() > 1 ? v[v.size() - 2] : v.back();
    auto it = std::find(v.begin(), v.end(), from);
    if (it == v.end()) return v.front();
    ++it;
    if (it == v.end()) it = v.begin();
    return *it == from ? nullptr : *it;
}

HWND CreateChild(HWND client, const MDICREATESTRUCT* mcs) {
    MdiClientData* d = Data(client);
    if (!d || !mcs) return nullptr;
    DWORD style = mcs->style;
    // The standard caption, border and buttons are added unless the client allows all styles and
    // the caller asked for something beyond the state and scroll bar bits. A style of 0 therefore
    // gives a full document window.
    if (!(client->style & MDIS_ALLCHILDSTYLES) || !(style & ~(WS_MINIMIZE | WS_MAXIMIZE | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL)))
        style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    // A new child also starts maximised when the current one is, so opening a document does not
    // end the maximised view.
    bool maximize = (style & WS_MAXIMIZE) || d->maximized;
    bool minimize = (style & WS_MINIMIZE) != 0;
    // The window is created hidden and in normal state. Minimising, showing and maximising follow
    // once it exists and has a normal rectangle to return to.
    style &= ~(WS_MAXIMIZE | WS_MINIMIZE | WS_VISIBLE);
    int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
    RECT area = ClientArea(client);
    int n = int(Children(client, false).size());
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
    // Each new child is shifted by one caption and frame, and after eight the offsets start again,
    // so n = 8 lands at 0 like n = 0. A default x also overrides the given y.
    if (x == CW_USEDEFAULT) {
        x = step * (n % 8);
        y = step * (n % 8);
    }
    if (cx == CW_USEDEFAULT) {
        // Three quarters of the area, but not below the smallest track size: 800 by 600 gives 600
        // by 450. A default width also replaces the given height.
        cx = std::max(GetSystemMetrics(SM_CXMINTRACK), int(area.right) * 3 / 4);
        cy = std::max(GetSystemMetrics(SM_CYMINTRACK), int(area.bottom) * 3 / 4);
    }
    UINT id = d->idFirstChild + UINT(n);
    // The MDICREATESTRUCT travels as the creation parameter, so the child's procedure can reach it
    // while handling its creation messages.
    HWND child = CreateWindowEx(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style, x, y, cx, cy, client,
                                reinterpret_cast<HMENU>(uintptr_t(id)), mcs->hOwner,
                                const_cast<MDICREATESTRUCT*>(mcs));
    if (!child) return nullptr;
    if (minimize) MinimizeWindow(child);
    ShowWindow(child, SW_SHOWNOACTIVATE);
    // Creation and showing run the program's own procedure, which may already have destroyed the
    // window.
    if (!Live(child)) return nullptr;
    ActivateChild(client, child);
    // Skipped if ActivateChild has already passed on the maximised state.
    if (maximize && Live(child) && !(child->style & WS_MAXIMIZE)) MdiMaximize(client, child);
    return Live(child) ? child : nullptr;
}

void DestroyChild(HWND client, HWND child) {
    MdiClientData* d = Data(client);
    if (!d || !Live(child) || child->parent != client) return;
    // Choosing a successor is not done here; MdiChildDestroyed handles that.
    DestroyWindow(child);
}

void Cascade(HWND client) {
    std::vector<HWND> v;
    for (HWND c : Children(client, true))
        if (!(c->style & WS_MINIMIZE)) v.push_back(c);
    if (v.empty()) return;
    MdiClientData* d = Data(client);
    // A maximised child goes back to normal first, so that its style and the merged title do not
    // outlast the new size.
    if (d->maximized && Live(d->active)) MdiRestore(client, d->active);
    RECT area = ClientArea(client);
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME) - 1;
    int n = int(v.size());
    // Leaves room for all the offsets: with a width of 800, a step of 25 and four windows, each is
    // 725 wide and the last ends at 75 + 725 = 800. The smallest track size wins when the area is
    // too small.
    int cx = std::max(GetSystemMetrics(SM_CXMINTRACK), int(area.right) - step * (n - 1));
    int cy = std::max(GetSystemMetrics(SM_CYMINTRACK), int(area.bottom) - step * (n - 1));
    // The bottom of the z-order goes first so that the active child ends on top.
    int i = 0;
    for (auto it = v.rbegin(); it != v.rend(); ++it, ++i)
        SetWindowPos(*it, nullptr, step * i, step * i, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Tile(HWND client, UINT how) {
    std::vector<HWND> v;
    for (HWND c : Children(client, true))
        if (!(c->style & WS_MINIMIZE) && !((how & MDITILE_SKIPDISABLED) && (c->style & WS_DISABLED))) v.push_back(c);
    if (v.empty()) return;
    MdiClientData* d = Data(client);
    if (d->maximized && Live(d->active)) MdiRestore(client, d->active);
    RECT area = ClientArea(client);
    bool iconRow = false;
    for (HWND c : Children(client, true))
        if (c->style & WS_MINIMIZE) iconRow = true;
    // Keeps one row of icon height free at the bottom when a child is minimised, but leaves at
    // least one pixel for tiling.
    if (iconRow) area.bottom = std::max<LONG>(area.top + 1, area.bottom - GetSystemMetrics(SM_CYICONSPACING));
    int n = int(v.size());
    // The square root is rounded down, so 7 windows give 2 columns, or 2 rows when tiling
    // horizontally.
    int cols = std::max(1, int(std::sqrt(double(n))));
    if (how & MDITILE_HORIZONTAL) {
        // Rows across the whole width first.
        int rows = cols;
        int idx = 0;
        for (int r = 0; r < rows; ++r) {
            // The remainder goes to the first rows, one window each: 7 windows in 2 rows make 4
            // and 3.
            int inRow = n / rows + (r < n % rows ? 1 : 0);
            // Both edges come from the same formula, so each row starts where the one before ended
            // and rounding leaves no gap. A height of 601 in two rows gives 0 to 300 and 300 to
            // 601.
            int top = area.top + int(area.bottom - area.top) * r / rows;
            int bottom = area.top + int(area.bottom - area.top) * (r + 1) / rows;
            for (int c = 0; c < inRow; ++c, ++idx) {
                int left = int(area.right) * c / inRow, right = int(area.right) * (c + 1) / inRow;
                SetWindowPos(v[size_t(idx)], nullptr, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        return;
    }
    int idx = 0;
    for (int c = 0; c < cols; ++c) {
        // The same split by column: 5 windows in 2 columns make 3 and 2, and each column divides
        // its full height among its own windows.
        int inCol = n / cols + (c < n % cols ? 1 : 0);
        int left = int(area.right) * c / cols, right = int(area.right) * (c + 1) / cols;
        for (int r = 0; r < inCol; ++r, ++idx) {
            int top = area.top + int(area.bottom - area.top) * r / inCol;
            int bottom = area.top + int(area.bottom - area.top) * (r + 1) / inCol;
            SetWindowPos(v[size_t(idx)], nullptr, left, top, right - left, bottom - top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
}

void ArrangeIcons(HWND client) {
    RECT area = ClientArea(client);
    int sx = GetSystemMetrics(SM_CXICONSPACING), sy = GetSystemMetrics(SM_CYICONSPACING);
    int icon = GetSystemMetrics(SM_CXICON);
    // At least one per row, because the slot arithmetic below divides by this number.
    int perRow = std::max(1, int(area.right) / sx);
    int slot = 0;
    std::vector<HWND> v = Children(client, true);
    // Fills slots from the bottom of the z-order, counting only minimised children, so the others
    // leave no holes.
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
        if (!((*it)->style & WS_MINIMIZE)) continue;
        // Centres the icon in its cell: a spacing of 75 and an icon of 32 add 43 / 2 = 21.
        int x = (slot % perRow) * sx + (sx - icon) / 2;
        // Rows grow upwards from the bottom edge. With a height of 600 and the same sizes, the
        // first row is at 600 - 75 + 21 = 546 and the second at 471.
        int y = int(area.bottom) - (slot / perRow + 1) * sy + (sy - icon) / 2;
        SetWindowPos(*it, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ++slot;
    }
}

// Scrolling the document area moves the children; the range follows.
void ScrollArea(HWND client, int bar, WORD code, int thumb) {
    MdiClientData* d = Data(client);
    int minPos = 0, maxPos = 0;
    GetScrollRange(client, bar, &minPos, &maxPos);
    // An empty range means no child reaches past the area in this direction.
    if (minPos == maxPos) return;
    RECT area = ClientArea(client);
    int page = bar == SB_VERT ? area.bottom : area.right;
    constexpr int kLine = 16;
    int delta = 0;
    switch (code) {
    case SB_LINEUP: delta = -kLine; break;
    case SB_LINEDOWN: delta = kLine; break;
    case SB_PAGEUP: delta = -page; break;
    case SB_PAGEDOWN: delta = page; break;
    case SB_THUMBTRACK:
    // MdiRecalcScroll resets the position to 0 after each move, so the thumb value is itself the
    // distance to travel. The top and bottom commands use the range ends the same way.
    case SB_THUMBPOSITION: delta = thumb; break;
    case SB_TOP: delta = minPos; break;
    case SB_BOTTOM: delta = maxPos; break;
    default: return;
    }
    // Stops at the outermost child: in a range of -50 to 120, a page of 400 moves just 120.
    delta = std::clamp(delta, minPos, maxPos);
    if (!delta) return;
    // Holds off the recalculation that a moved child would trigger through WM_WINDOWPOSCHANGED.
    // One recalculation follows when the children are in their new places.
    d->recalculating = true;
    // Moving the view down means moving the children up, hence the minus sign.
    if (bar == SB_VERT) ScrollWindowEx(client, 0, -delta, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    else ScrollWindowEx(client, -delta, 0, nullptr, nullptr, nullptr, nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
    d->recalculating = false;
    MdiRecalcScroll(client);
}

LRESULT MdiClientProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    MdiClientData* d = Data(w);
    switch (msg) {
    case WM_NCCREATE: {
        // The data read at the top is still null for this message, so this case works through
        // w->mdi. Messages that arrive earlier find no data, which is why the other cases test for
        // it.
        w->mdi = std::make_unique<MdiClientData>();
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        auto* ccs = cs ? static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams) : nullptr;
        if (ccs) {
            w->mdi->windowMenu = ccs->hWindowMenu;
            w->mdi->idFirstChild = ccs->idFirstChild;
        }
        w->mdi->frame = TopLevelOf(w->parent) ? w->parent : nullptr;
        if (Live(w->mdi->frame)) w->mdi->frameTitle = w->mdi->frame->text;
        // The bars appear when children reach past the area.
        w->mdi->wantH = (w->style & WS_HSCROLL) != 0;
        w->mdi->wantV = (w->style & WS_VSCROLL) != 0;
        w->style &= ~(WS_HSCROLL | WS_VSCROLL);
        return DefWindowProc(w, msg, wParam, lParam);
    }
    case WM_MDICREATE: return reinterpret_cast<LRESULT>(CreateChild(w, reinterpret_cast<MDICREATESTRUCT*>(lParam)));
    case WM_MDIDESTROY: DestroyChild(w, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_MDIACTIVATE: ActivateChild(w, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_MDIGETACTIVE:
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = d && d->maximized && Live(d->active);
        return d && Live(d->active) ? reinterpret_cast<LRESULT>(d->active) : 0;
    case WM_MDIMAXIMIZE: MdiMaximize(w, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_MDIRESTORE: MdiRestore(w, reinterpret_cast<HWND>(wParam)); return 0;
    case WM_MDINEXT: {
        if (!d) return 0;
        // A null wParam starts from the active child.
        HWND from = wParam ? reinterpret_cast<HWND>(wParam) : d->active;
        bool prev = lParam != 0;
        HWND next = NextChild(w, from, prev);
        if (!next || next == from) return 0;
        ActivateChild(w, next);
        // Going forward, the child just left goes to the bottom, so repeated steps visit each one
        // in turn instead of swapping the top two. Going backward must not do this, as it takes
        // its next child from the bottom.
        if (!prev && Live(from)) SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return 0;
    }
    case WM_MDICASCADE: Cascade(w); return TRUE;
    case WM_MDITILE: Tile(w, UINT(wParam)); return TRUE;
    case WM_MDIICONARRANGE: ArrangeIcons(w); return 0;
    case WM_MDISETMENU:
        if (d && wParam) d->windowMenu = reinterpret_cast<HMENU>(wParam);
        return 0;
    case WM_SETFOCUS:
        // The client passes the focus on to the active child, but keeps it when that child is
        // minimised.
        if (d && Live(d->active) && !(d->active->style & WS_MINIMIZE)) SetFocus(d->active);
        return 0;
    case WM_SIZE:
        if (d && d->maximized && Live(d->active)) {
            // Keeps a maximised child fitted to the new size. The rectangle is enlarged by the
            // child's frame and caption, so those fall outside the client and the child's own
            // client area fills it exactly.
            RECT r = ClientArea(w);
            AdjustWindowRectEx(&r, d->active->style & ~WS_MAXIMIZE, FALSE, d->active->exStyle);
            SetWindowPos(d->active, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        }
        MdiRecalcScroll(w);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // A zero lParam means the client's own bars, not a scroll bar control. The thumb is read
        // as a signed 16-bit value because the range can begin below zero.
        if (d && lParam == 0) ScrollArea(w, msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(DWORD(wParam)),
                                         int16_t(HIWORD(DWORD(wParam))));
        return 0;
    case WM_ERASEBKGND: {
        RECT r = ClientArea(w);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_APPWORKSPACE));
        return 1;
    }
    default: return DefWindowProc(w, msg, wParam, lParam);
    }
}

}  // namespace

void RegisterMdiClientClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = MdiClientProc;
    wc.lpszClassName = "MDICLIENT";
    // A class brush may be given as a system colour number plus one in place of a real brush
    // handle.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_APPWORKSPACE + 1));
    RegisterClass(&wc);
}

// The ranges come from how far the visible children reach past the area. For a width of 400 and a
// child from -30 to 450, the range is -30 to 50 with the position at 0. If all children fit, it is
// 0 to 0.
void MdiRecalcScroll(HWND client) {
    MdiClientData* d = Data(client);
    // Changing a range can resize the client and so lead back here through WM_SIZE; the flag ends
    // that recursion.
    if (!d || d->recalculating || (!d->wantH && !d->wantV)) return;
    d->recalculating = true;
    // Twice: a bar that appears narrows the area the other one measures.
    for (int pass = 0; pass < 2 && Live(client); ++pass) {
        RECT area = ClientArea(client);
        RECT u = area;
        // A maximised child reaches past the edges by its own frame, which must not bring up
        // scroll bars, so the range stays empty.
        bool maximized = d->maximized;
        for (HWND c : Children(client, true))
            if (c->style & WS_MAXIMIZE) maximized = true;
        if (!maximized) {
            for (HWND c : Children(client, true)) {
                RECT r{c->rect.left - client->client.left, c->rect.top - client->client.top,
                       c->rect.right - client->client.left, c->rect.bottom - client->client.top};
                u.left = std::min(u.left, r.left);
                u.top = std::min(u.top, r.top);
                u.right = std::max(u.right, r.right);
                u.bottom = std::max(u.bottom, r.bottom);
            }
        }
        if (d->wantH) {
            SetScrollRange(client, SB_HORZ, u.left, u.right - area.right, FALSE);
            SetScrollPos(client, SB_HORZ, 0, TRUE);
        }
        if (d->wantV && Live(client)) {
            SetScrollRange(client, SB_VERT, u.top, u.bottom - area.bottom, FALSE);
            SetScrollPos(client, SB_VERT, 0, TRUE);
        }
    }
    // The data goes away with the client, so the flag may be written only while the window lives.
    if (Live(client)) d->recalculating = false;
}

void MdiMaximize(HWND client, HWND child) {
    MdiClientData* d = Data(client);
    if (!d || !Live(child) || child->parent != client) return;
    // One child at a time is maximised, so another one that holds the state is restored first.
    if (d->maximized && Live(d->active) && d->active != child) {
        d->maximized = false;
        RestoreWindow(d->active);
    }
    if (!(child->style & WS_MAXIMIZE)) {
        // A minimised child's present rectangle is that of its icon, so the restore rectangle
        // saved earlier is kept. The saved coordinates are relative to the client area.
        if (!(child->style & WS_MINIMIZE)) {
            child->restoreRect = {child->rect.left - client->client.left, child->rect.top - client->client.top,
                                  child->rect.right - client->client.left, child->rect.bottom - client->client.top};
            child->hasRestoreRect = true;
        }
        RECT r = ClientArea(client);
        AdjustWindowRectEx(&r, child->style & ~(WS_MAXIMIZE | WS_MINIMIZE), FALSE, child->exStyle);
        // The style changes before the window is placed, so that the frame recalculation asked for
        // by SWP_FRAMECHANGED works with the new state.
        child->style = (child->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
        SetWindowPos(child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    if (!Live(child)) return;
    d->maximized = true;
    if (d->active != child) ActivateChild(client, child);
    UpdateFrameTitle(client);
}

void MdiRestore(HWND client, HWND child) {
    MdiClientData* d = Data(client);
    if (!d || !Live(child) || child->parent != client) return;
    // The flag describes the active child alone, so restoring some other child leaves it set.
    if (d->active == child && (child->style & WS_MAXIMIZE)) d->maximized = false;
    if (child->style & (WS_MAXIMIZE | WS_MINIMIZE)) {
        // Makes a child that was maximised before it was minimised return to its normal size.
        child->restoreToMaximized = false;
        RestoreWindow(child);
    }
    UpdateFrameTitle(client);
}

// Keeps an active child available: hiding the active one hands over to the topmost visible,
// enabled child, and showing one when none is active activates it. Other changes of visibility are
// ignored.
void MdiChildShownOrHidden(HWND child, bool shown) {
    HWND client = child->parent;
    MdiClientData* d = Data(client);
    if (!d) return;
    if (!shown && d->active == child) {
        HWND next = nullptr;
        for (HWND c : Children(client, true))
            if (c != child && !(c->style & WS_DISABLED)) {
                next = c;
                break;
            }
        bool wasMax = d->maximized;
        ActivateChild(client, next);
        if (!next) {
            d->active = nullptr;
            d->maximized = false;
        } else if (wasMax && !(next->style & WS_MAXIMIZE)) {
            MdiMaximize(client, next);
        }
        // The hidden child gives up its maximised state, so it does not come back as a second
        // maximised window.
        if (wasMax && (child->style & WS_MAXIMIZE)) RestoreWindow(child);
        UpdateFrameTitle(client);
    } else if (shown && !d->active) {
        ActivateChild(client, child);
    }
}

void MdiChildDestroyed(HWND child) {
    HWND client = child->parent;
    MdiClientData* d = Data(client);
    if (!d) return;
    // Done even when the child was not active, since its going can shrink the scroll range.
    MdiRecalcScroll(client);
    if (d->active != child) return;
    bool wasMax = d->maximized;
    // Cleared before a successor is activated, so no deactivation messages go to the dying child.
    // This also hides the maximised state from ActivateChild, so it is passed on by hand below.
    d->active = nullptr;
    d->maximized = false;
    HWND next = nullptr;
    for (HWND c : Children(client, true))
        if (!(c->style & WS_DISABLED)) {
            next = c;
            break;
        }
    if (next) {
        ActivateChild(client, next);
        if (wasMax && Live(next)) MdiMaximize(client, next);
    }
    UpdateFrameTitle(client);
}

// Handles what ties the frame to its client and gives the rest to DefWindowProc. A null or dead
// client is allowed and leaves an ordinary window.
LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Live(frame)) return 0;
    MdiClientData* d = Live(client) ? Data(client) : nullptr;
    switch (msg) {
    case WM_SIZE:
        // A minimised frame has no useful size, so the client keeps its last one.
        if (d && (client->style & WS_VISIBLE) && wParam != SIZE_MINIMIZED) {
            RECT r;
            GetClientRect(frame, &r);
            MoveWindow(client, 0, 0, r.right, r.bottom, TRUE);
        }
        return 0;
    case WM_SETFOCUS:
        if (d && (client->style & WS_VISIBLE)) {
            // The client's own WM_SETFOCUS then passes the focus to the active child.
            SetFocus(client);
            return 0;
        }
        break;
    case WM_SETTEXT:
        if (d && !d->merging) {
            // The text is stored as the frame's own title and merged afresh, so a child name in
            // the caption survives a title change. A null text counts as empty.
            d->frameTitle = lParam ? reinterpret_cast<const char*>(lParam) : "";
            UpdateFrameTitle(client);
            return TRUE;
        }
        break;
    case WM_NCACTIVATE: {
        LRESULT r = DefWindowProc(frame, msg, wParam, lParam);
        // The active child's caption follows the frame's, so both look active or inactive
        // together.
        if (d && Live(d->active)) SendMessage(d->active, WM_NCACTIVATE, wParam, lParam);
        return r;
    }
    case WM_COMMAND:
        // A zero lParam marks a menu or accelerator command, not one from a control. If the number
        // belongs to a child, that child is activated; otherwise the command goes on to default
        // handling.
        if (d && lParam == 0) {
            UINT id = LOWORD(DWORD(wParam));
            for (HWND c : Children(client, false))
                if (UINT(c->id) == id && id >= d->idFirstChild) {
                    if (c->style & WS_MINIMIZE) ShowWindow(c, SW_RESTORE);
                    ActivateChild(client, c);
                    return 0;
                }
        }
        break;
    case WM_SYSCOMMAND:
        // With a maximised child, the keyboard-menu commands of the merged
        // boxes act on the child.
        if (d && d->maximized && Live(d->active) && LOWORD(DWORD(lParam)) == 0 && HIWORD(DWORD(lParam)) == 0xFFFF) {
            return SendMessage(d->active, WM_SYSCOMMAND, wParam, 0);
        }
        break;
    default: break;
    }
    return DefWindowProc(frame, msg, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Live(w)) return 0;
    HWND client = w->parent;
    MdiClientData* d = IsMdiChild(w) ? Data(client) : nullptr;
    if (!d) return DefWindowProc(w, msg, wParam, lParam);
    switch (msg) {
    case WM_SYSCOMMAND:
        // The system uses the low four bits of these commands itself, so they are masked off:
        // 0xF012 compares as 0xF010.
        switch (wParam & 0xFFF0) {
        case SC_MAXIMIZE: SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(w), 0); return 0;
        case SC_RESTORE:
            if (w->style & WS_MINIMIZE) {
                ShowWindow(w, SW_RESTORE);
                if (Live(w)) ActivateChild(client, w);
            } else {
                SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(w), 0);
            }
            return 0;
        case SC_MINIMIZE:
            // Cleared before minimising, so that the title update afterwards drops the child's
            // name from the frame.
            if (w->style & WS_MAXIMIZE) d->maximized = false;
            MinimizeWindow(w);
            UpdateFrameTitle(client);
            return 0;
        case SC_CLOSE: SendMessage(w, WM_CLOSE, 0, 0); return 0;
        case SC_NEXTWINDOW: SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(w), 0); return 0;
        case SC_PREVWINDOW: SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(w), 1); return 0;
        case SC_KEYMENU:
            // Alt and '-' opens the document window's own system menu; Alt
            // alone and Alt with any other character go to the frame's bar.
            if (lParam == '-') return DefWindowProc(w, msg, SC_KEYMENU, ' ');
            if (client != nullptr && Live(client->parent)) {
                SendMessage(client->parent, WM_SYSCOMMAND, SC_KEYMENU, lParam);
                return 0;
            }
            break;
        default: break;
        }
        break;
    // The client does the destroying, so closing a child and sending WM_MDIDESTROY take the same
    // path.
    case WM_CLOSE: SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(w), 0); return 0;
    case WM_CHILDACTIVATE: ActivateChild(client, w); return 0;
    case WM_SETFOCUS:
        // ActivateChild itself sets the focus, which leads back here; by then the child is
        // recorded as active and the chain ends.
        if (d->active != w) ActivateChild(client, w);
        return 0;
    case WM_GETMINMAXINFO: {
        auto* mm = reinterpret_cast<MINMAXINFO*>(lParam);
        RECT r = ClientArea(client);
        // The maximised window is larger than the area by its frame. With an area of 400 by 300,
        // borders of 4 and a caption of 20, it is 408 by 328 at -4, -24.
        AdjustWindowRectEx(&r, w->style & ~(WS_MAXIMIZE | WS_MINIMIZE), FALSE, w->exStyle);
        mm->ptMaxSize = {r.right - r.left, r.bottom - r.top};
        mm->ptMaxPosition = {r.left, r.top};
        return 0;
    }
    case WM_SETTEXT: {
        // The new text must be stored first, because the title update reads it from the window.
        LRESULT r = DefWindowProc(w, msg, wParam, lParam);
        if (d->maximized && d->active == w) UpdateFrameTitle(client);
        return r;
    }
    case WM_WINDOWPOSCHANGED: {
        LRESULT r = DefWindowProc(w, msg, wParam, lParam);
        // A moved or resized child may now reach past the area, or no longer do so.
        if (Live(client)) MdiRecalcScroll(client);
        return r;
    }
    case WM_NCACTIVATE:
        // A child's caption shows active only while the frame is active.
        if (wParam && GetActiveWindow() != TopLevelOf(w)) wParam = FALSE;
        break;
    default: break;
    }
    return DefWindowProc(w, msg, wParam, lParam);
}

// Turns Ctrl with F4, F6 or Tab into system commands for the active child. TRUE means the key has
// been used and the message loop should not translate or dispatch it.
BOOL TranslateMDISysAccel(HWND client, const MSG* m) {
    MdiClientData* d = Data(client);
    if (!d || !m || !Live(d->active)) return FALSE;
    if (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) return FALSE;
    // A negative key state means the key is down, so Ctrl must be held and Alt must not.
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return FALSE;
    if (d->active->style & WS_DISABLED) return FALSE;
    WPARAM cmd;
    switch (int(m->wParam)) {
    case VK_F4: cmd = SC_CLOSE; break;
    case VK_F6:
    // Shift reverses the direction, for F6 as well as for Tab.
    case VK_TAB: cmd = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
    default: return FALSE;
    }
    SendMessage(d->active, WM_SYSCOMMAND, cmd, 0);
    return TRUE;
}

HWND CreateMDIWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND client,
                     HINSTANCE instance, LPARAM lParam) {
    if (!IsMdiClient(client)) return nullptr;
    // The structure lives on the stack, which is enough because SendMessage returns only after the
    // client has handled the creation.
    MDICREATESTRUCT mcs{className, title, instance, x, y, width, height, style, lParam};
    return reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

}  // namespace win
