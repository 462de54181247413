// Classes, windows and their tree: creation and destruction, relations,
// z-order, visibility, geometry, window longs and properties, activation,
// focus and capture, and the default window procedure.
#include <algorithm>
#include <cstring>
#include "platform/win/window_internal.h"

namespace win {
namespace {

// Compares names without regard to case, for ASCII letters only; other bytes, those above 127
// included, must match exactly. Lengths are compared first, and a null b matches nothing. Class
// lookup, FindWindow's class test and the property functions share this rule.
bool SameName(const std::string& a, const char* b) {
    if (!b) return false;
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

// Looks a class up by atom when name is a small integer disguised as a pointer, otherwise by text.
// The pointer returned is borrowed: each record sits in its own heap block, so it stays valid
// while the list grows and until UnregisterClass removes that record.
ClassRecord* FindClass(LPCSTR name) {
    WinState& s = State();
    for (auto& c : s.classes) {
        if (IS_INTRESOURCE(name)) {
            if (c->atom == ATOM(reinterpret_cast<uintptr_t>(name))) return c.get();
        } else if (SameName(c->name, name)) {
            return c.get();
        }
    }
    return nullptr;
}

// Both rectangles are kept in screen coordinates, so moving a window means shifting its whole
// subtree by the same amount. restoreRect is relative to the parent and stays as it is.
void OffsetTree(HWND w, int dx, int dy) {
    if (!dx && !dy) return;
    w->rect.left += dx; w->rect.right += dx; w->rect.top += dy; w->rect.bottom += dy;
    w->client.left += dx; w->client.right += dx; w->client.top += dy; w->client.bottom += dy;
    for (HWND c : w->children) OffsetTree(c, dx, dy);
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

bool IsTopmost(HWND w) { return (w->exStyle & WS_EX_TOPMOST) != 0; }

// Takes w out of its parent's list but leaves w->parent set. Callers that move the window must
// assign the new parent or insert it again themselves.
void Unlink(HWND w) {
    if (!w->parent) return;
    auto& v = w->parent->children;
    v.erase(std::remove(v.begin(), v.end(), w), v.end());
}

// Top of the window's band: topmost windows lie above all others.
size_t BandTop(HWND parent, HWND w) {
    // The children list is the z-order, with index 0 on top. A topmost window may therefore go to
    // the very front.
    if (IsTopmost(w)) return 0;
    size_t i = 0;
    while (i < parent->children.size() && IsTopmost(parent->children[i])) ++i;
    // For children T, T, n, n, where T is topmost, an ordinary window gets index 2, the first
    // place below the topmost ones.
    return i;
}

// Owned windows stay above their owners.
void KeepOwnedAbove(HWND parent) {
    // Only top-level windows are given an owner, and those are children of the desktop, so other
    // lists need no work.
    if (parent != State().desktop) return;
    auto& v = parent->children;
    // Each pass moves at most one window and then rescans, because the move shifts the indices.
    // The cap also ends the loop when two windows own each other, as they would otherwise swap
    // places forever.
    for (int pass = 0; pass < 64; ++pass) {
        bool changed = false;
        for (size_t i = 0; i < v.size(); ++i) {
            HWND w = v[i];
            if (!w->owner) continue;
            auto it = std::find(v.begin(), v.end(), w->owner);
            if (it == v.end()) continue;
            size_t oi = size_t(it - v.begin());
            // With O, X, W in the list and W owned by O, oi is 0 and i is 2, and the result is W,
            // O, X. Erasing at i first leaves oi valid because oi is smaller. An ordinary window
            // owned by a topmost one stays below it, since the bands take precedence over
            // ownership.
            if (oi < i && !(IsTopmost(w->owner) && !IsTopmost(w))) {
                v.erase(v.begin() + i);
                v.insert(v.begin() + oi, w);
                changed = true;
                break;
            }
        }
        if (!changed) break;
    }
}

void PlaceInZOrder(HWND w, HWND after) {
    HWND p = w->parent;
    if (!p) return;
    // The style bit has to change before the window is inserted, because BandTop reads it to
    // choose the band.
    if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    else if (after == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    // The window leaves the list before any position is worked out, so it doesn't count itself in
    // BandTop or shift the place found for after.
    Unlink(w);
    auto& v = p->children;
    if (after == HWND_BOTTOM) {
        v.push_back(w);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST || !Live(after) ||
               after->parent != p) {
        // A dead handle, or one that has another parent, is treated like HWND_TOP. Live is tested
        // before after->parent is read, so a stale handle isn't dereferenced.
        v.insert(v.begin() + BandTop(p, w), w);
    } else {
        auto it = std::find(v.begin(), v.end(), after);
        v.insert(it + 1, w);
    }
    KeepOwnedAbove(p);
}

void DeleteWindowObject(HWND w) {
    delete w;
}

// Destroyed windows whose procedure was still running. DestroyWindow adds them; CallProc and
// CallWindowProc delete them when the outermost call returns, and FreeDeadWindows sweeps up the
// rest.
std::vector<HWND> g_deadWindows;

// Gives the screen position of the parent's client corner, which is the origin for a child's
// coordinates. Adding it turns parent-relative values into screen values, and subtracting it does
// the reverse. A window without a parent uses 0,0.
POINT ParentOrigin(HWND w) {
    if (!w->parent) return {0, 0};
    return {w->parent->client.left, w->parent->client.top};
}

// Replaces CW_USEDEFAULT in place. It reads w->style, so the style must be set before the call.
void DefaultCreatePosition(HWND w, int* x, int* y, int* cx, int* cy) {
    int& cascade = State().cascade;
    int sw = gfx::Screen().width(), sh = gfx::Screen().height();
    // The default in x decides for y as well, whatever y holds. Top-level windows step diagonally
    // and start over after eight: a cascade count of 9 gives 9 % 8 = 1, one step in from the
    // corner. Children go to 0,0 and don't advance the count.
    if (*x == CW_USEDEFAULT) {
        int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
        if (w->style & WS_CHILD) {
            *x = 0;
            *y = 0;
        } else {
            *x = step * (cascade % 8);
            *y = step * (cascade % 8);
            ++cascade;
        }
    }
    // As with the position, cx alone decides for both sizes. On a 640 by 480 screen a top-level
    // window gets 480 by 360, and a child gets an empty size.
    if (*cx == CW_USEDEFAULT) {
        if (w->style & WS_CHILD) {
            *cx = 0;
            *cy = 0;
        } else {
            *cx = sw * 3 / 4;
            *cy = sh * 3 / 4;
        }
    }
}

}  // namespace

// Looks the handle up in the set of live windows without dereferencing it, so it can be asked
// about a window that has already been deleted.
bool Live(HWND hwnd) {
    if (!hwnd || !Running()) return false;
    return State().live.count(hwnd) != 0;
}

// Calls the window's own procedure directly and counts the nesting in inProc. While the count is
// above zero, DestroyWindow marks the object dead but doesn't delete it. The handler may destroy
// w, so callers have to test Live(w) before they use it again.
LRESULT CallProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = w->proc;
    if (!proc) return DefWindowProc(w, msg, wParam, lParam);
    ++w->inProc;
    LRESULT r = proc(w, msg, wParam, lParam);
    // Reading w is still possible here because deletion waits for this count to reach zero. Only
    // the outermost call deletes, and it takes the entry off the list first so that
    // FreeDeadWindows can't delete the object a second time.
    if (--w->inProc == 0 && w->dead) {
        auto& d = g_deadWindows;
        d.erase(std::remove(d.begin(), d.end(), w), d.end());
        DeleteWindowObject(w);
    }
    return r;
}

// Works on a list it has taken over, and puts back each window that is still inside a procedure
// call. Those are left to the call that is running or to a later sweep.
void FreeDeadWindows() {
    auto dead = std::move(g_deadWindows);
    g_deadWindows.clear();
    for (HWND w : dead) {
        if (w->inProc == 0) DeleteWindowObject(w);
        else g_deadWindows.push_back(w);
    }
}

// Follows parents, not owners, so an owned dialog is its own top-level window. The desktop and
// null both give null.
HWND TopLevelOf(HWND w) {
    WinState& s = State();
    while (w && w->parent && w->parent != s.desktop) w = w->parent;
    return w == s.desktop ? nullptr : w;
}

// A window counts as its own descendant, which the focus and capture tests rely on. A null w gives
// false.
bool IsDescendant(HWND ancestor, HWND w) {
    for (; w; w = w->parent)
        if (w == ancestor) return true;
    return false;
}

bool IsMdiClient(HWND w) { return w && w->mdi != nullptr; }
bool IsMdiChild(HWND w) { return w && (w->exStyle & WS_EX_MDICHILD) && w->parent && IsMdiClient(w->parent); }

// Sets the text without sending WM_SETTEXT, so neither the caption repaint nor the host title
// update of the default procedure takes place.
void StoreText(HWND w, const std::string& text) { w->text = text; }

// Asks the window's procedure for its client area through WM_NCCALCSIZE, then moves the children
// along with the client corner. The rectangle goes out in parent coordinates and comes back in the
// same: with a parent origin of 90, a left edge at 100 is sent as 10.
void RecalcClient(HWND w) {
    RECT oldClient = w->client;
    POINT o = ParentOrigin(w);
    NCCALCSIZE_PARAMS p{};
    p.rgrc[0] = {w->rect.left - o.x, w->rect.top - o.y, w->rect.right - o.x, w->rect.bottom - o.y};
    p.rgrc[1] = p.rgrc[0];
    p.rgrc[2] = p.rgrc[0];
    CallProc(w, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p));
    RECT c = p.rgrc[0];
    c.left += o.x; c.right += o.x; c.top += o.y; c.bottom += o.y;
    // The client area never leaves the window nor turns inside out.
    c.left = std::clamp(c.left, w->rect.left, w->rect.right);
    // The right edge is limited by the left edge just computed, so the width can't be negative and
    // clamp gets ordered bounds. For a window from 100 to 104 with a frame of 4 on each side, left
    // becomes 104, right comes in as 100 and is raised to 104, giving a width of 0.
    c.right = std::clamp(c.right, c.left, w->rect.right);
    c.top = std::clamp(c.top, w->rect.top, w->rect.bottom);
    c.bottom = std::clamp(c.bottom, c.top, w->rect.bottom);
    w->client = c;
    // Only the movement of the client corner since the last stored value is passed on. A caller
    // that has already shifted the whole tree, as SetWindowPos does, thus leaves just the change
    // in frame thickness to apply here.
    int dx = c.left - oldClient.left, dy = c.top - oldClient.top;
    for (HWND child : w->children) OffsetTree(child, dx, dy);
}

// ---- Classes ----------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* wc) {
    // A class must be registered under a text name and have a procedure; an atom in place of the
    // name is refused. Every failure returns 0.
    if (!Running() || !wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc)
        return 0;
    if (wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > 4096 || wc->cbWndExtra > 4096) return 0;
    // Names are compared without case, so "Edit" and "EDIT" can't both be registered.
    if (FindClass(wc->lpszClassName)) return 0;
    WinState& s = State();
    auto c = std::make_unique<ClassRecord>();
    c->name = wc->lpszClassName;
    c->wc = *wc;
    c->wc.lpszClassName = nullptr;   // the record keeps its own copy of the name
    c->wc.lpszMenuName = nullptr;
    c->extra.assign(size_t(wc->cbClsExtra), 0);
    c->atom = s.nextAtom++;
    ATOM a = c->atom;
    s.classes.push_back(std::move(c));
    return a;
}

// Refuses system classes and classes that still have windows, because each window keeps a plain
// pointer to its class record. CreateWindowEx raises the count and DestroyWindow lowers it.
BOOL UnregisterClass(LPCSTR name, HINSTANCE) {
    if (!Running()) return FALSE;
    ClassRecord* c = FindClass(name);
    if (!c || c->system || c->windows > 0) return FALSE;
    auto& v = State().classes;
    v.erase(std::remove_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; }), v.end());
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR name, WNDCLASS* out) {
    if (!Running() || !out) return FALSE;
    ClassRecord* c = FindClass(name);
    if (!c) return FALSE;
    *out = c->wc;
    // This pointer leads into the class record, so it is only good until the class is
    // unregistered. The menu name comes back null because the record doesn't keep it.
    out->lpszClassName = c->name.c_str();
    return TRUE;
}

// Cuts the name to fit and always ends it with a zero. With a size of 5, "Button" gives "Butt" and
// a result of 4.
int GetClassName(HWND w, char* buffer, int size) {
    if (!Live(w) || !buffer || size <= 0) return 0;
    int n = std::min<int>(size - 1, int(w->cls->name.size()));
    std::memcpy(buffer, w->cls->name.data(), size_t(n));
    buffer[n] = 0;
    return n;
}

// An index of zero or more is a byte offset into the class's extra bytes, and a negative one names
// a field. A result of 0 can mean a failure or a stored 0.
LONG_PTR GetClassLongPtr(HWND w, int index) {
    if (!Live(w)) return 0;
    ClassRecord* c = w->cls;
    if (index >= 0) {
        // The whole value must fit. With 8 extra bytes and an 8-byte LONG_PTR, offset 0 is
        // accepted and offset 4 is not, as 4 + 8 is more than 8. The copy uses memcpy because the
        // offset need not be aligned.
        if (size_t(index) + sizeof(LONG_PTR) > c->extra.size()) return 0;
        LONG_PTR v;
        std::memcpy(&v, c->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GCL_HBRBACKGROUND: return reinterpret_cast<LONG_PTR>(c->wc.hbrBackground);
    case GCL_HCURSOR: return reinterpret_cast<LONG_PTR>(c->wc.hCursor);
    case GCL_HICON: return reinterpret_cast<LONG_PTR>(c->wc.hIcon);
    case GCL_HMODULE: return reinterpret_cast<LONG_PTR>(c->wc.hInstance);
    case GCL_CBWNDEXTRA: return c->wc.cbWndExtra;
    case GCL_CBCLSEXTRA: return c->wc.cbClsExtra;
    case GCL_WNDPROC: return reinterpret_cast<LONG_PTR>(c->wc.lpfnWndProc);
    case GCL_STYLE: return LONG_PTR(c->wc.style);
    default: return 0;
    }
}

// Returns the previous value, fetched before the write. The fields with no case below, such as the
// instance and the extra sizes, can be read but not changed.
LONG_PTR SetClassLongPtr(HWND w, int index, LONG_PTR value) {
    if (!Live(w)) return 0;
    ClassRecord* c = w->cls;
    LONG_PTR old = GetClassLongPtr(w, index);
    if (index >= 0) {
        if (size_t(index) + sizeof(LONG_PTR) > c->extra.size()) return 0;
        std::memcpy(c->extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GCL_HBRBACKGROUND: c->wc.hbrBackground = reinterpret_cast<HBRUSH>(value); break;
    case GCL_HCURSOR: c->wc.hCursor = reinterpret_cast<HCURSOR>(value); break;
    case GCL_HICON: c->wc.hIcon = reinterpret_cast<HICON>(value); break;
    // A null procedure is ignored, though the old one is still returned. Windows copy the
    // procedure when they are created, so a change here reaches only windows created later.
    case GCL_WNDPROC: if (value) c->wc.lpfnWndProc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c->wc.style = UINT(value); break;
    default: return 0;
    }
    return old;
}

// The 4-byte form. Handles and procedures return 0 here, since a 4-byte value can't hold an 8-byte
// pointer; use GetClassLongPtr for them.
LONG GetClassLong(HWND w, int index) {
    if (!Live(w)) return 0;
    if (index >= 0) {
        if (size_t(index) + 4 > w->cls->extra.size()) return 0;
        LONG v;
        std::memcpy(&v, w->cls->extra.data() + index, 4);
        return v;
    }
    if (index == GCL_STYLE || index == GCL_CBWNDEXTRA || index == GCL_CBCLSEXTRA)
        return LONG(GetClassLongPtr(w, index));
    return 0;
}

LONG SetClassLong(HWND w, int index, LONG value) {
    if (!Live(w)) return 0;
    if (index >= 0) {
        if (size_t(index) + 4 > w->cls->extra.size()) return 0;
        LONG old;
        std::memcpy(&old, w->cls->extra.data() + index, 4);
        std::memcpy(w->cls->extra.data() + index, &value, 4);
        return old;
    }
    if (index == GCL_STYLE) return LONG(SetClassLongPtr(w, index, value));
    return 0;
}

// The 2-byte form reaches only the extra bytes, so negative indices fail with 0.
WORD GetClassWord(HWND w, int index) {
    if (!Live(w) || index < 0 || size_t(index) + 2 > w->cls->extra.size()) return 0;
    WORD v;
    std::memcpy(&v, w->cls->extra.data() + index, 2);
    return v;
}

WORD SetClassWord(HWND w, int index, WORD value) {
    if (!Live(w) || index < 0 || size_t(index) + 2 > w->cls->extra.size()) return 0;
    WORD old = GetClassWord(w, index);
    std::memcpy(w->cls->extra.data() + index, &value, 2);
    return old;
}

// ---- Creation and destruction ----------------------------------------------------------------

HWND CreateWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE instance, void* param) {
    return CreateWindowEx(0, className, title, style, x, y, width, height, parent, menu, instance, param);
}

// Builds the object, puts it in the tree and then sends WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE,
// followed by the notices of size and position. A handler may destroy the window at any of these
// steps, which is why Live(w) is tested again along the way and why the result can be null after a
// good start.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    if (!Running()) return nullptr;
    WinState& s = State();
    ClassRecord* cls = FindClass(className);
    if (!cls) return nullptr;
    if ((style & WS_CHILD) && !Live(parent)) return nullptr;
    // A top-level window may have no parent at all, but a handle that is given must be live,
    // because it becomes the owner.
    if (parent && !Live(parent)) return nullptr;

    auto* w = new WindowObject;
    w->cls = cls;
    w->proc = cls->wc.lpfnWndProc;
    // WS_VISIBLE is held back until the end. ShowWindow then sees a hidden window and goes through
    // the full change, with its messages and repainting.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->instance = instance;
    w->extra.assign(size_t(cls->wc.cbWndExtra), 0);
    if (style & WS_CHILD) {
        w->parent = parent;
        // For a child, the menu argument carries the control id instead of a menu.
        w->id = reinterpret_cast<LONG_PTR>(menu);
    } else {
        w->parent = s.desktop;
        // Owners are top-level windows, so passing a child as parent makes the window that
        // contains it the owner.
        w->owner = parent ? TopLevelOf(parent) : nullptr;
        w->menu = menu;
        if (!(style & WS_POPUP)) w->style |= WS_CAPTION | WS_CLIPSIBLINGS;   // overlapped windows
    }
    DefaultCreatePosition(w, &x, &y, &width, &height);
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    POINT o = ParentOrigin(w);
    w->rect = {o.x + x, o.y + y, o.x + x + width, o.y + y + height};
    // Until RecalcClient has run, the client area equals the whole window, so WM_NCCREATE handlers
    // see it without a frame.
    w->client = w->rect;
    // A new child goes below its existing siblings, while a new top-level window goes to the top
    // of its band.
    if (style & WS_CHILD) w->parent->children.push_back(w);
    else w->parent->children.insert(w->parent->children.begin() + BandTop(w->parent, w), w);
    KeepOwnedAbove(w->parent);
    // The window must count as live before its first message, since DefWindowProc and
    // DestroyWindow turn away handles that aren't in this set.
    s.live.insert(w);
    cls->windows++;

    // Holds the position and size after the defaults were filled in. The title reaches w->text
    // only when WM_NCCREATE gets to DefWindowProc, so a procedure that keeps that message to
    // itself starts with an empty text.
    CREATESTRUCT cs{param, instance, menu, parent, height, width, y, x, LONG(style), title, className, exStyle};
    if (!CallProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(w);
        return nullptr;
    }
    if (!Live(w)) return nullptr;
    RecalcClient(w);
    if (!Live(w)) return nullptr;
    // Only -1 stops creation here, whereas WM_NCCREATE stops it with 0.
    if (CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(w);
        return nullptr;
    }
    if (!Live(w)) return nullptr;
    w->created = true;
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && Live(w->parent))
        SendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, int(w->id)), reinterpret_cast<LPARAM>(w));
    if (!Live(w)) return nullptr;
    // WM_SIZE and WM_MOVE normally follow from WM_WINDOWPOSCHANGED. Creation doesn't pass through
    // SetWindowPos, so they are sent directly.
    SendMessage(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(Width(w->client), Height(w->client)));
    POINT co{w->client.left - ParentOrigin(w).x, w->client.top - ParentOrigin(w).y};
    SendMessage(w, WM_MOVE, 0, MAKELPARAM(co.x, co.y));
    if (!Live(w)) return nullptr;
    if (style & WS_MINIMIZE) {
        // The bit comes off first because MinimizeWindow returns at once for a window that already
        // has it, and SaveRestoreRect would not record the normal rectangle. Maximising below
        // works the same way.
        w->style &= ~WS_MINIMIZE;
        MinimizeWindow(w);
    } else if (style & WS_MAXIMIZE) {
        w->style &= ~WS_MAXIMIZE;
        if (IsMdiChild(w)) MdiMaximize(w->parent, w);
        else MaximizeWindow(w);
    }
    if (Live(w) && (style & WS_VISIBLE)) ShowWindow(w, SW_SHOW);
    return Live(w) ? w : nullptr;
}

BOOL IsWindow(HWND w) { return Live(w) ? TRUE : FALSE; }

// Hooks run at the start of DestroyWindow, before any message and while the window is still live.
// A hook added twice runs twice, and RemoveDestroyHook takes out every copy.
void AddDestroyHook(void (*hook)(HWND)) {
    if (Running() && hook) State().destroyHooks.push_back(hook);
}

void RemoveDestroyHook(void (*hook)(HWND)) {
    if (!Running()) return;
    auto& v = State().destroyHooks;
    v.erase(std::remove(v.begin(), v.end(), hook), v.end());
}

// Tears a window down in a fixed order: hooks, hiding, owned windows, WM_DESTROY, children,
// WM_NCDESTROY, then the shared state. The object itself may outlive the call if its procedure is
// still running. The desktop can't be destroyed.
BOOL DestroyWindow(HWND w) {
    WinState& s = State();
    if (!Live(w) || w == s.desktop || w->destroying) return FALSE;
    // A handler that calls DestroyWindow on the same window again gets FALSE instead of starting
    // over.
    w->destroying = true;
    // The loop runs over a copy, so a hook may add or remove hooks.
    for (auto hook : std::vector<void (*)(HWND)>(s.destroyHooks)) hook(w);
    if (w->style & WS_VISIBLE)
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Owned windows go first.
    if (!(w->style & WS_CHILD)) {
        // The owned windows are gathered first because destroying one changes the desktop's list.
        // One that has gone by the time its turn comes is turned away by the Live test.
        std::vector<HWND> owned;
        for (HWND t : s.desktop->children)
            if (t->owner == w) owned.push_back(t);
        for (HWND t : owned) DestroyWindow(t);
    }
    // A parent that is being destroyed itself isn't told about each child that goes with it.
    if ((w->style & WS_CHILD) && !(w->exStyle & WS_EX_NOPARENTNOTIFY) && Live(w->parent) &&
        !w->parent->destroying)
        SendMessage(w->parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, int(w->id)), reinterpret_cast<LPARAM>(w));
    // WM_DESTROY arrives while the children still exist, and WM_NCDESTROY after they are gone. The
    // list is copied because every child unlinks itself from it.
    CallProc(w, WM_DESTROY, 0, 0);
    for (HWND c : std::vector<HWND>(w->children)) DestroyWindow(c);
    CallProc(w, WM_NCDESTROY, 0, 0);

    // This comes after the last message, since the procedure may still set timers or post messages
    // while it handles WM_NCDESTROY.
    RemoveWindowTimers(w);
    RemoveWindowMessages(w);
    CaretWindowGone(w);
    ReleaseWindowDCs(w);
    if (s.capture && IsDescendant(w, s.capture)) s.capture = nullptr;
    // Focus is simply cleared, without WM_KILLFOCUS, as the window has already had its last
    // message.
    if (s.focus && IsDescendant(w, s.focus)) s.focus = nullptr;
    if (s.lastClick.hwnd == w) s.lastClick.valid = false;
    bool wasActive = s.active == w;
    bool mdiChild = IsMdiChild(w);
    HWND mdiClient = mdiChild ? w->parent : nullptr;
    // A window can still name w as its owner here, for example one created by a handler during the
    // steps above. Clearing the field keeps it from pointing at a deleted object.
    for (HWND t : s.desktop->children)
        if (t->owner == w) t->owner = nullptr;
    Unlink(w);
    s.live.erase(w);
    w->cls->windows--;
    w->dead = true;
    w->mdi.reset();
    if (mdiChild && Live(mdiClient)) MdiChildDestroyed(w);
    // The active window is cleared first, so if ActivateNextTopLevel finds no successor, nothing
    // is left pointing at w.
    if (wasActive) {
        s.active = nullptr;
        ActivateNextTopLevel(w);
    }
    // Deletion has to be the last use of w: ActivateNextTopLevel above still reads its owner. With
    // calls still open, the outermost one deletes it on return.
    if (w->inProc == 0) DeleteWindowObject(w);
    else g_deadWindows.push_back(w);
    RefreshDCs();
    return TRUE;
}

// Lets a procedure that replaced another pass messages on to the earlier one. It counts the call
// as CallProc does, so the window object lasts until the call returns.
LRESULT CallWindowProc(WNDPROC proc, HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!proc || !Live(w)) return 0;
    ++w->inProc;
    LRESULT r = proc(w, msg, wParam, lParam);
    if (--w->inProc == 0 && w->dead) {
        auto& d = g_deadWindows;
        d.erase(std::remove(d.begin(), d.end(), w), d.end());
        DeleteWindowObject(w);
    }
    return r;
}

// ---- Relations ------------------------------------------------------------------------------

HWND GetDesktopWindow() { return Running() ? State().desktop : nullptr; }

// Gives the owner for a window without WS_CHILD, not the desktop that is its parent in the tree.
HWND GetParent(HWND w) {
    if (!Live(w)) return nullptr;
    if (w->style & WS_CHILD) return w->parent;
    return w->owner;
}

// Moves a window to another parent while keeping its position relative to that parent. Null stands
// for the desktop, and a former parent that was the desktop is likewise reported as null.
HWND SetParent(HWND child, HWND newParent) {
    WinState& s = State();
    if (!Live(child) || child == s.desktop) return nullptr;
    if (!newParent) newParent = s.desktop;
    // A window can't go below itself or one of its descendants, as that would close the tree into
    // a ring and the walks up the parents would not end.
    if (!Live(newParent) || IsDescendant(child, newParent)) return nullptr;
    HWND old = child->parent;
    // The visible area has to be taken before the move, so that the place left behind can be
    // repainted along with the new one.
    gfx::Region before = VisibleRegion(child, false, false);
    POINT oo = ParentOrigin(child);
    int rx = child->rect.left - oo.x, ry = child->rect.top - oo.y;
    Unlink(child);
    child->parent = newParent;
    newParent->children.insert(newParent->children.begin() + BandTop(newParent, child), child);
    if (newParent == s.desktop) child->style &= ~WS_CHILD;
    else child->style |= WS_CHILD;
    POINT no = ParentOrigin(child);
    // For example, a child at 130 under an origin of 100 has rx = 30. Under a new origin of 400 it
    // belongs at 430, so the tree shifts by 400 + 30 - 130 = 300.
    OffsetTree(child, no.x + rx - child->rect.left, no.y + ry - child->rect.top);
    InvalidateScreen(before.united(VisibleRegion(child, false, false)));
    RefreshDCs();
    return old == s.desktop ? nullptr : old;
}

HWND GetWindow(HWND w, UINT rel) {
    if (!Live(w)) return nullptr;
    if (rel == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (rel == GW_OWNER) return w->owner;
    if (!w->parent) return nullptr;
    auto& v = w->parent->children;
    auto it = std::find(v.begin(), v.end(), w);
    // The list runs from top to bottom, so GW_HWNDNEXT is the sibling just below and GW_HWNDPREV
    // the one just above.
    switch (rel) {
    case GW_HWNDFIRST: return v.front();
    case GW_HWNDLAST: return v.back();
    case GW_HWNDNEXT: return (it + 1) == v.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == v.begin() ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetTopWindow(HWND w) {
    if (!w) w = GetDesktopWindow();
    if (!Live(w)) return nullptr;
    return w->children.empty() ? nullptr : w->children.front();
}

HWND GetNextWindow(HWND w, UINT rel) { return GetWindow(w, rel); }

// Climbs only through windows with WS_CHILD, so a popup isn't a child of its owner and nothing
// above it is reached. A window isn't its own child.
BOOL IsChild(HWND parent, HWND w) {
    if (!Live(parent) || !Live(w)) return FALSE;
    for (HWND p = w; p && (p->style & WS_CHILD); p = p->parent)
        if (p->parent == parent) return TRUE;
    return FALSE;
}

BOOL EnumWindows(WNDENUMPROC fn, LPARAM lParam) {
    if (!Running() || !fn) return FALSE;
    // The copy lets the callback create and destroy windows. Those destroyed are skipped, and
    // those created during the walk aren't visited. FALSE also reports that the callback stopped
    // the walk.
    for (HWND w : std::vector<HWND>(State().desktop->children))
        if (Live(w) && !fn(w, lParam)) return FALSE;
    return TRUE;
}

namespace {
// Visits each child before its own children. A false from the callback ends the walk at all
// levels, and the second Live test is needed because the callback may have destroyed c.
bool EnumChildren(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
    for (HWND c : std::vector<HWND>(parent->children)) {
        if (!Live(c)) continue;
        if (!fn(c, lParam)) return false;
        if (Live(c) && !EnumChildren(c, fn, lParam)) return false;
    }
    return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC fn, LPARAM lParam) {
    if (!Live(parent) || !fn) return FALSE;
    return EnumChildren(parent, fn, lParam) ? TRUE : FALSE;
}

// Searches the top-level windows from the top down. The class is compared without case and the
// title exactly, and a null argument matches anything.
HWND FindWindow(LPCSTR className, LPCSTR title) {
    if (!Running()) return nullptr;
    for (HWND w : State().desktop->children) {
        if (className && !SameName(w->cls->name, className)) continue;
        if (title && w->text != title) continue;
        return w;
    }
    return nullptr;
}

namespace {
// The right and bottom edges lie outside: a rectangle from 0 to 10 holds 9 but not 10, so windows
// side by side never share a point.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Goes down through the topmost visible child under the point at each level, and doesn't come back
// to try siblings beneath it. A point on the frame belongs to the window itself.
HWND DeepestChild(HWND w, POINT p) {
    if (!Contains(w->client, p) || (w->style & WS_MINIMIZE)) return w;
    for (HWND c : w->children) {
        if (!(c->style & WS_VISIBLE) || !Contains(c->rect, p)) continue;
        // A disabled child hands the point to its parent, and nothing inside that child is looked
        // at.
        if (c->style & WS_DISABLED) return w;
        return DeepestChild(c, p);
    }
    return w;
}
}  // namespace

HWND WindowFromPoint(POINT p) {
    if (!Running()) return nullptr;
    for (HWND t : State().desktop->children)
        if ((t->style & WS_VISIBLE) && Contains(t->rect, p)) return DeepestChild(t, p);
    return nullptr;
}

// Takes the point in the parent's client coordinates and looks one level down only. Outside the
// client area the result is null; inside it, but over no child, it is the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT p, UINT flags) {
    if (!Live(parent)) return nullptr;
    POINT s{p.x + parent->client.left, p.y + parent->client.top};
    if (!Contains(parent->client, s)) return nullptr;
    for (HWND c : parent->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if (Contains(c->rect, s)) return c;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT p) { return ChildWindowFromPointEx(parent, p, CWP_ALL); }

// ---- State ----------------------------------------------------------------------------------------

namespace {
// Shows a window and activates it only if activate is set. WM_SHOWWINDOW goes out just when the
// window was hidden; one already visible is at most activated.
void ShowNoActivate(HWND w, bool activate) {
    if (!(w->style & WS_VISIBLE)) {
        SendMessage(w, WM_SHOWWINDOW, TRUE, 0);
        if (!Live(w)) return;
        SetWindowPos(w, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | (activate ? 0 : SWP_NOACTIVATE));
    } else if (activate) {
        if (w->style & WS_CHILD) SendMessage(w, WM_CHILDACTIVATE, 0, 0);
        else ActivateWindow(w, WA_ACTIVE);
    }
}
}  // namespace

// Returns whether the window was visible before the call, not whether the call worked.
BOOL ShowWindow(HWND w, int cmd) {
    if (!Live(w) || w == State().desktop) return FALSE;
    BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
    WinState& s = State();
    switch (cmd) {
    case SW_HIDE: {
        if (!was) return FALSE;
        SendMessage(w, WM_SHOWWINDOW, FALSE, 0);
        if (!Live(w)) return was;
        if (IsMdiChild(w)) MdiChildShownOrHidden(w, false);
        SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Focus and activation must not stay with a window that can't be seen, so both are passed
        // on after hiding.
        if (s.focus && IsDescendant(w, s.focus)) SetFocus(nullptr);
        if (s.active == w) ActivateNextTopLevel(w);
        return was;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        MinimizeWindow(w);
        if (!Live(w)) return was;
        // The size changes before the window is shown, so a hidden window first appears as an
        // icon. Of the three commands only SW_SHOWMINIMIZED activates, while SW_MINIMIZE hands
        // activation to another window.
        ShowNoActivate(w, cmd == SW_SHOWMINIMIZED);
        if (cmd == SW_MINIMIZE && s.active == w) ActivateNextTopLevel(w);
        return was;
    case SW_MAXIMIZE:
        if (IsMdiChild(w)) MdiMaximize(w->parent, w);
        else MaximizeWindow(w);
        if (Live(w)) ShowNoActivate(w, true);
        return was;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) {
            if (IsMdiChild(w) && (w->style & WS_MAXIMIZE)) MdiRestore(w->parent, w);
            else RestoreWindow(w);
        }
        if (Live(w)) ShowNoActivate(w, true);
        return was;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        ShowNoActivate(w, false);
        return was;
    case SW_SHOW:
    default:
        ShowNoActivate(w, true);
        return was;
    }
}

// Requires the visible style on the window and each ancestor below the desktop. Being covered by
// other windows makes no difference.
BOOL IsWindowVisible(HWND w) {
    if (!Live(w)) return FALSE;
    for (; w && w != State().desktop; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return FALSE;
    return TRUE;
}

BOOL IsIconic(HWND w) { return Live(w) && (w->style & WS_MINIMIZE) ? TRUE : FALSE; }
BOOL IsZoomed(HWND w) { return Live(w) && (w->style & WS_MAXIMIZE) ? TRUE : FALSE; }

// Returns whether the window was disabled before the call. Messages are sent only if the state
// really changes.
BOOL EnableWindow(HWND w, BOOL enable) {
    if (!Live(w)) return FALSE;
    BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(w, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        w->style |= WS_DISABLED;
        WinState& s = State();
        // Focus and capture leave the whole subtree, since a child of a disabled window shouldn't
        // go on receiving input. Both happen before WM_ENABLE, so the handler sees the final
        // state.
        if (s.focus && IsDescendant(w, s.focus)) SetFocus(nullptr);
        if (s.capture && IsDescendant(w, s.capture)) ReleaseCapture();
        SendMessage(w, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND w) { return Live(w) && !(w->style & WS_DISABLED) ? TRUE : FALSE; }
BOOL OpenIcon(HWND w) { return Live(w) ? (ShowWindow(w, SW_SHOWNORMAL), TRUE) : FALSE; }
// Minimises the window; it doesn't destroy it.
BOOL CloseWindow(HWND w) { return Live(w) ? (ShowWindow(w, SW_MINIMIZE), TRUE) : FALSE; }

// ---- Minimise, maximise, restore -------------------------------------------------------------------

namespace {
RECT ParentClient(HWND w) {
    POINT o = ParentOrigin(w);
    return {0, 0, w->parent->client.right - o.x, w->parent->client.bottom - o.y};
}

// Records the rectangle only from the normal state, relative to the parent. Going from minimised
// to maximised or back thus keeps the last normal rectangle.
void SaveRestoreRect(HWND w) {
    if (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) return;
    POINT o = ParentOrigin(w);
    w->restoreRect = {w->rect.left - o.x, w->rect.top - o.y, w->rect.right - o.x, w->rect.bottom - o.y};
    w->hasRestoreRect = true;
}

// Finds the first free icon place, filling rows from left to right and from the bottom up. With a
// 640 by 480 parent, a spacing of 75 and an icon size of 32, a row holds 8. Slot 9 is column 1 of
// the second row: x = 75 + 21 = 96 and y = 480 - 150 + 21 = 351.
POINT IconSlot(HWND w) {
    RECT pc = ParentClient(w);
    int sx = GetSystemMetrics(SM_CXICONSPACING), sy = GetSystemMetrics(SM_CYICONSPACING);
    int cx = GetSystemMetrics(SM_CXICON);
    // At least one per row, or a parent narrower than the spacing would cause a division by zero
    // below.
    int perRow = std::max(1, int(pc.right / sx));
    for (int slot = 0; slot < 1000; ++slot) {
        int x = (slot % perRow) * sx + (sx - cx) / 2;
        int y = pc.bottom - (slot / perRow + 1) * sy + (sy - cx) / 2;
        bool taken = false;
        POINT o = ParentOrigin(w);
        // A place is taken only if another minimised sibling sits exactly on it, so an icon that
        // was moved away frees its slot.
        for (HWND c : w->parent->children)
            if (c != w && (c->style & WS_MINIMIZE) && c->rect.left - o.x == x && c->rect.top - o.y == y) taken = true;
        if (!taken) return {x, y};
    }
    return {0, pc.bottom - sy};
}
}  // namespace

void MinimizeWindow(HWND w) {
    if (!Live(w) || (w->style & WS_MINIMIZE)) return;
    // This must be read before the style changes below, since WS_MAXIMIZE is cleared there.
    // RestoreWindow uses it to go back to the maximised state.
    w->restoreToMaximized = (w->style & WS_MAXIMIZE) != 0;
    SaveRestoreRect(w);
    POINT slot = IconSlot(w);
    // The style is set before SetWindowPos so that the new client area is computed for an icon and
    // WM_SIZE reports SIZE_MINIMIZED.
    w->style = (w->style & ~WS_MAXIMIZE) | WS_MINIMIZE;
    int c = GetSystemMetrics(SM_CXICON);
    SetWindowPos(w, nullptr, slot.x, slot.y, c, c, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void MaximizeWindow(HWND w) {
    if (!Live(w) || (w->style & WS_MAXIMIZE)) return;
    SaveRestoreRect(w);
    RECT pc = ParentClient(w);
    // The frame goes past the parent's edges; the caption stays in view.
    int fx, fy;
    FrameSize(w->style, w->exStyle, &fx, &fy);
    // With a parent area of 640 by 480 and a frame of 4, the window runs from -4,-4 to 644,484, a
    // size of 648 by 488.
    RECT r{pc.left - fx, pc.top - fy, pc.right + fx, pc.bottom + fy};
    MINMAXINFO mm{};
    mm.ptMaxSize = {r.right - r.left, r.bottom - r.top};
    mm.ptMaxPosition = {r.left, r.top};
    mm.ptMinTrackSize = {GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    mm.ptMaxTrackSize = {GetSystemMetrics(SM_CXSCREEN) + 2 * GetSystemMetrics(SM_CXFRAME),
                         GetSystemMetrics(SM_CYSCREEN) + 2 * GetSystemMetrics(SM_CYFRAME)};
    // The window may change these proposals. Only the maximised size and position are read back;
    // the tracking limits are not applied here.
    SendMessage(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    if (!Live(w)) return;
    w->style = (w->style & ~WS_MINIMIZE) | WS_MAXIMIZE;
    SetWindowPos(w, nullptr, mm.ptMaxPosition.x, mm.ptMaxPosition.y, mm.ptMaxSize.x, mm.ptMaxSize.y,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void RestoreWindow(HWND w) {
    if (!Live(w)) return;
    if ((w->style & WS_MINIMIZE) && w->restoreToMaximized) {
        // Still minimised here, so the rectangle to restore to is kept.
        w->restoreToMaximized = false;
        if (IsMdiChild(w)) MdiMaximize(w->parent, w);
        else MaximizeWindow(w);
        return;
    }
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) return;
    w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    // The saved rectangle is relative to the parent, which is the form SetWindowPos takes.
    RECT r = w->hasRestoreRect ? w->restoreRect : RECT{w->rect.left, w->rect.top, w->rect.right, w->rect.bottom};
    SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// ---- Text -----------------------------------------------------------------------------------------

BOOL SetWindowText(HWND w, LPCSTR text) {
    if (!Live(w)) return FALSE;
    // Goes through the window's procedure so that it can handle the text in its own way. Null is
    // passed on as an empty string.
    return SendMessage(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowText(HWND w, char* buffer, int size) {
    if (!Live(w) || !buffer || size <= 0) return 0;
    // The buffer holds an empty string beforehand, in case the procedure doesn't write to it.
    buffer[0] = 0;
    return int(SendMessage(w, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND w) { return Live(w) ? int(SendMessage(w, WM_GETTEXTLENGTH, 0, 0)) : 0; }

// ---- Geometry ---------------------------------------------------------------------------------------

BOOL GetWindowRect(HWND w, RECT* r) {
    if (!Live(w) || !r) return FALSE;
    *r = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND w, RECT* r) {
    if (!Live(w) || !r) return FALSE;
    *r = {0, 0, Width(w->client), Height(w->client)};
    return TRUE;
}

BOOL MoveWindow(HWND w, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(w, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Every change of position, size, order or visibility passes through here. It proposes the new
// rectangle to the window, applies it, repaints what changed on the screen, reports the result and
// finally activates. Coordinates are relative to the parent's client area.
BOOL SetWindowPos(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags) {
    WinState& s = State();
    if (!Live(w) || w == s.desktop) return FALSE;
    POINT o = ParentOrigin(w);
    WINDOWPOS wp{w, after, x, y, cx, cy, flags};
    // Values excluded by the flags are filled with the present ones, so the handler below gets a
    // complete rectangle.
    if (flags & SWP_NOMOVE) { wp.x = w->rect.left - o.x; wp.y = w->rect.top - o.y; }
    if (flags & SWP_NOSIZE) { wp.cx = Width(w->rect); wp.cy = Height(w->rect); }
    if (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE)) {
        // The handler may adjust the position and size. Flags and z-order are taken from the
        // arguments afterwards, so changes to those fields have no effect.
        CallProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!Live(w)) return FALSE;
    }
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);
    if (w == s.host && !s.resizingScreen) {
        // The host window moves and sizes instead; the window fills the screen.
        if (!(flags & SWP_NOMOVE) && (wp.x != 0 || wp.y != 0)) s.backend->setHostPosition(wp.x, wp.y);
        if (!(flags & SWP_NOSIZE) && wp.cx > 0 && wp.cy > 0 &&
            (wp.cx != gfx::Screen().width() || wp.cy != gfx::Screen().height())) {
            s.backend->setHostSize(wp.cx, wp.cy);
            ResizeScreenTo(wp.cx, wp.cy);
            if (!Live(w)) return FALSE;
        }
        wp.x = 0;
        wp.y = 0;
        wp.cx = gfx::Screen().width();
        wp.cy = gfx::Screen().height();
    }
    RECT nr{o.x + wp.x, o.y + wp.y, o.x + wp.x + wp.cx, o.y + wp.y + wp.cy};
    // What counts is the actual difference, not the flags: a call that gives the present position
    // and size moves nothing.
    bool moved = nr.left != w->rect.left || nr.top != w->rect.top;
    bool sized = Width(nr) != Width(w->rect) || Height(nr) != Height(w->rect);
    bool zchange = !(flags & SWP_NOZORDER);
    bool show = (flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE);
    bool hide = (flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE);
    bool frame = (flags & SWP_FRAMECHANGED) != 0;
    if (zchange) {
        auto& v = w->parent->children;
        // The index before and after tells whether the order really changed. If not, zchange is
        // dropped, and with it the notice and the activation it would cause.
        size_t before = size_t(std::find(v.begin(), v.end(), w) - v.begin());
        gfx::Region vis0 = VisibleRegion(w, false, false);
        PlaceInZOrder(w, after);
        size_t now = size_t(std::find(v.begin(), v.end(), w) - v.begin());
        if (before == now) zchange = false;
        else if (!moved && !sized && !show && !hide && !frame && !(flags & SWP_NOREDRAW)) {
            // Only the order changed: what is newly uncovered, or covered, repaints.
            gfx::Region vis1 = VisibleRegion(w, false, false);
            InvalidateScreen(vis0.xored(vis1));
        }
    }
    gfx::Region before;
    bool geometry = moved || sized || show || hide || frame;
    // Must be taken before the rectangle or the style changes, as it describes what was on the
    // screen until now.
    if (geometry) before = VisibleRegion(w, false, false);
    if (moved || sized) {
        int dx = nr.left - w->rect.left, dy = nr.top - w->rect.top;
        // The subtree, client area included, shifts first and the new size is stored after that.
        // RecalcClient then finds only the difference in the frame and doesn't move the children
        // twice.
        OffsetTree(w, dx, dy);
        w->rect = nr;
        RecalcClient(w);
        if (!Live(w)) return FALSE;
    } else if (frame) {
        RecalcClient(w);
        if (!Live(w)) return FALSE;
    }
    if (show) w->style |= WS_VISIBLE;
    if (hide) w->style &= ~WS_VISIBLE;
    if (geometry && !(flags & SWP_NOREDRAW)) {
        gfx::Region after1 = VisibleRegion(w, false, false);
        if (moved || sized || frame) {
            // The window's own pixels are not carried along: all of it repaints.
            InvalidateScreen(before.united(after1));
        } else {
            // When a window is only shown or hidden, the area visible in just one of the two
            // states is what needs repainting.
            InvalidateScreen(before.xored(after1));
        }
    } else if (geometry && hide) {
        // Without redraw the uncovered windows still need their pixels.
        InvalidateScreen(before);
    }
    if (geometry || zchange) RefreshDCs();
    if (moved || sized || show || hide || zchange || frame) {
        WINDOWPOS done{w, after, nr.left - o.x, nr.top - o.y, Width(nr), Height(nr), flags};
        // The flags sent on say what really changed. The default procedure reads them to decide
        // whether to send WM_MOVE and WM_SIZE.
        if (!moved) done.flags |= SWP_NOMOVE;
        if (!sized) done.flags |= SWP_NOSIZE;
        CallProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
        // The change has been made, so the call still succeeds if the handler destroyed the
        // window.
        if (!Live(w)) return TRUE;
    }
    // Moving or sizing alone doesn't activate; a new place in the order or becoming visible does.
    // ActivateWindow calls back with SWP_NOACTIVATE, which keeps the two from calling each other
    // without end.
    if (!(flags & SWP_NOACTIVATE) && (w->style & WS_VISIBLE) && (zchange || show)) {
        if (w->style & WS_CHILD) SendMessage(w, WM_CHILDACTIVATE, 0, 0);
        else if (!(w->style & WS_DISABLED)) ActivateWindow(w, WA_ACTIVE);
    }
    if (show && IsMdiChild(w)) MdiChildShownOrHidden(w, true);
    return TRUE;
}

// Without SWP_NOACTIVATE this also activates a visible window if its place in the order changes.
BOOL BringWindowToTop(HWND w) { return SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

BOOL ClientToScreen(HWND w, POINT* p) {
    if (!Live(w) || !p) return FALSE;
    p->x += w->client.left;
    p->y += w->client.top;
    return TRUE;
}

BOOL ScreenToClient(HWND w, POINT* p) {
    if (!Live(w) || !p) return FALSE;
    p->x -= w->client.left;
    p->y -= w->client.top;
    return TRUE;
}

// Null stands for the screen on either side. With client corners at 100,50 and 30,20 every point
// moves by 70,30, which is also returned as low and high word. A result of 0 may mean a dead
// handle or no shift at all.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    if ((from && !Live(from)) || (to && !Live(to))) return 0;
    int dx = (from ? from->client.left : 0) - (to ? to->client.left : 0);
    int dy = (from ? from->client.top : 0) - (to ? to->client.top : 0);
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return int(MAKELONG(WORD(dx), WORD(dy)));
}

// Works outwards from a wanted client rectangle to the window that holds it. With a frame of 4, a
// caption of 20 and a border of 1, the top moves up by 4 and then by 19.
BOOL AdjustWindowRectEx(RECT* r, DWORD style, BOOL menu, DWORD exStyle) {
    if (!r) return FALSE;
    int fx, fy;
    FrameSize(style, exStyle, &fx, &fy);
    r->left -= fx;
    r->right += fx;
    r->top -= fy;
    r->bottom += fy;
    if (HasCaption(style)) r->top -= GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYBORDER);
    if (menu) r->top -= GetSystemMetrics(SM_CYMENU);
    if (style & WS_VSCROLL) r->right += GetSystemMetrics(SM_CXVSCROLL);
    if (style & WS_HSCROLL) r->bottom += GetSystemMetrics(SM_CYHSCROLL);
    return TRUE;
}

BOOL AdjustWindowRect(RECT* r, DWORD style, BOOL menu) { return AdjustWindowRectEx(r, style, menu, 0); }

// ---- Window longs and properties ------------------------------------------------------------

LONG_PTR GetWindowLongPtr(HWND w, int index) {
    if (!Live(w)) return 0;
    if (index >= 0) {
        if (size_t(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
        LONG_PTR v;
        std::memcpy(&v, w->extra.data() + index, sizeof v);
        return v;
    }
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(GetParent(w));
    case GWL_ID: return w->id;
    case GWL_STYLE: return LONG_PTR(w->style);
    case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
    case GWL_USERDATA: return w->userData;
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND w, int index, LONG_PTR value) {
    if (!Live(w)) return 0;
    LONG_PTR old = GetWindowLongPtr(w, index);
    if (index >= 0) {
        if (size_t(index) + sizeof(LONG_PTR) > w->extra.size()) return 0;
        std::memcpy(w->extra.data() + index, &value, sizeof value);
        return old;
    }
    switch (index) {
    case GWL_WNDPROC:
        // A null procedure is ignored and the present one stays in place.
        if (value) w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWL_HWNDPARENT:
        // Changes the owner, not the parent in the tree, and only for windows without WS_CHILD.
        // The order is then corrected so that the window lies above its new owner.
        if (!(w->style & WS_CHILD)) {
            HWND o = reinterpret_cast<HWND>(value);
            w->owner = Live(o) ? TopLevelOf(o) : nullptr;
            KeepOwnedAbove(w->parent);
        }
        break;
    case GWL_ID: w->id = value; break;
    // Style bits are stored as given, with no message, repaint or new client area. A caller that
    // changes the frame has to follow with SetWindowPos and SWP_FRAMECHANGED.
    case GWL_STYLE: w->style = DWORD(value); break;
    case GWL_EXSTYLE: w->exStyle = DWORD(value); break;
    case GWL_USERDATA: w->userData = value; break;
    default: return 0;
    }
    return old;
}

LONG GetWindowLong(HWND w, int index) {
    if (!Live(w)) return 0;
    if (index >= 0) {
        if (size_t(index) + 4 > w->extra.size()) return 0;
        LONG v;
        std::memcpy(&v, w->extra.data() + index, 4);
        return v;
    }
    // Only fields that make sense in 4 bytes are offered; procedure, instance and parent return 0.
    if (index == GWL_ID || index == GWL_STYLE || index == GWL_EXSTYLE || index == GWL_USERDATA)
        return LONG(GetWindowLongPtr(w, index));
    return 0;
}

LONG SetWindowLong(HWND w, int index, LONG value) {
    if (!Live(w)) return 0;
    if (index >= 0) {
        if (size_t(index) + 4 > w->extra.size()) return 0;
        LONG old;
        std::memcpy(&old, w->extra.data() + index, 4);
        std::memcpy(w->extra.data() + index, &value, 4);
        return old;
    }
    // Styles are widened without a sign, so 0x80000000 stays positive. Ids and user data below
    // keep theirs, so an id of -1 is stored as -1 and GetDlgItem can find it.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) return LONG(SetWindowLongPtr(w, index, LONG_PTR(DWORD(value))));
    if (index == GWL_ID || index == GWL_USERDATA) return LONG(SetWindowLongPtr(w, index, value));
    return 0;
}

WORD GetWindowWord(HWND w, int index) {
    if (!Live(w) || index < 0 || size_t(index) + 2 > w->extra.size()) return 0;
    WORD v;
    std::memcpy(&v, w->extra.data() + index, 2);
    return v;
}

WORD SetWindowWord(HWND w, int index, WORD value) {
    if (!Live(w) || index < 0 || size_t(index) + 2 > w->extra.size()) return 0;
    WORD old = GetWindowWord(w, index);
    std::memcpy(w->extra.data() + index, &value, 2);
    return old;
}

int GetDlgCtrlID(HWND w) { return Live(w) && (w->style & WS_CHILD) ? int(w->id) : 0; }

// Searches direct children only. If several share an id, the one highest in the z-order is
// returned.
HWND GetDlgItem(HWND parent, int id) {
    if (!Live(parent)) return nullptr;
    for (HWND c : parent->children)
        if (c->id == id) return c;
    return nullptr;
}

// Names ignore case, and setting an existing one replaces its value. Integer atoms aren't accepted
// as names.
BOOL SetProp(HWND w, LPCSTR name, HANDLE data) {
    if (!Live(w) || !name || IS_INTRESOURCE(name)) return FALSE;
    for (auto& p : w->props)
        if (SameName(p.first, name)) {
            p.second = data;
            return TRUE;
        }
    w->props.emplace_back(name, data);
    return TRUE;
}

HANDLE GetProp(HWND w, LPCSTR name) {
    if (!Live(w) || !name || IS_INTRESOURCE(name)) return nullptr;
    for (auto& p : w->props)
        if (SameName(p.first, name)) return p.second;
    return nullptr;
}

// Hands the stored value back and forgets it; whatever the handle refers to is not released here.
HANDLE RemoveProp(HWND w, LPCSTR name) {
    if (!Live(w) || !name || IS_INTRESOURCE(name)) return nullptr;
    for (auto it = w->props.begin(); it != w->props.end(); ++it)
        if (SameName(it->first, name)) {
            HANDLE h = it->second;
            w->props.erase(it);
            return h;
        }
    return nullptr;
}

// ---- Activation, focus, capture ---------------------------------------------------------------

void ActivateWindow(HWND w, WORD how) {
    WinState& s = State();
    // Activation belongs to top-level windows, so a child stands for the window that contains it.
    if (w) w = TopLevelOf(w);
    if (w && !Live(w)) return;
    if (w == s.active && (s.appActive || !w)) return;
    HWND old = s.active;
    if (old && Live(old) && old != w) {
        // The old window is told first, while it is still recorded as active. Its handlers may
        // destroy either window, hence the repeated Live tests.
        SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        if (Live(old))
            SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old)), reinterpret_cast<LPARAM>(w));
    }
    if (w && !Live(w)) w = nullptr;
    s.active = w;
    // The first activation tells every top-level window that the application is active, before the
    // new window gets its own messages.
    if (w && !s.appActive) {
        s.appActive = true;
        for (HWND t : std::vector<HWND>(s.desktop->children))
            if (Live(t)) SendMessage(t, WM_ACTIVATEAPP, TRUE, 0);
    }
    // A WM_ACTIVATEAPP handler may have activated another window, in which case the rest is
    // skipped.
    if (w && Live(w) && s.active == w) {
        SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SendMessage(w, WM_NCACTIVATE, TRUE, 0);
        if (Live(w)) SendMessage(w, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(w)), reinterpret_cast<LPARAM>(old));
        // If focus is still in another window after WM_ACTIVATE, it is taken away there, so that
        // keys don't go to an inactive window.
        if (s.active == w && s.focus && !IsDescendant(w, s.focus)) SetFocus(nullptr);
    } else if (!w && s.focus) {
        SetFocus(nullptr);
    }
}

// Picks a successor for a window that is closing, hidden or minimised: its owner if that is
// usable, otherwise the highest visible and enabled top-level window that leaving doesn't own.
void ActivateNextTopLevel(HWND leaving) {
    WinState& s = State();
    auto ok = [&](HWND t) {
        return Live(t) && t != leaving && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED) &&
               !t->destroying;
    };
    HWND next = nullptr;
    if (leaving && ok(leaving->owner)) next = leaving->owner;
    if (!next)
        for (HWND t : s.desktop->children)
            if (ok(t) && !(t->owner && t->owner == leaving)) {
                next = t;
                break;
            }
    // If some other window is active already, it stays active.
    if (s.active == leaving || !s.active) {
        if (next) ActivateWindow(next, WA_ACTIVE);
        else if (s.active) ActivateWindow(nullptr, WA_INACTIVE);
    }
}

HWND SetActiveWindow(HWND w) {
    WinState& s = State();
    HWND old = s.active;
    if (!Live(w)) return nullptr;
    ActivateWindow(w, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return Running() ? State().active : nullptr; }

// Moves the focus, activating the window's top-level window first if needed. The result is the
// focus from before the call; null clears it.
HWND SetFocus(HWND w) {
    if (!Running()) return nullptr;
    WinState& s = State();
    if (w && !Live(w)) return nullptr;
    HWND old = s.focus;
    if (w == s.focus) return old;
    if (w) {
        HWND top = TopLevelOf(w);
        if (top && top != s.active) {
            // The default WM_ACTIVATE handling may set the focus itself, so the state is checked
            // again and prev is read afresh afterwards.
            ActivateWindow(top, WA_ACTIVE);
            if (!Live(w)) return old;
            if (s.focus == w) return old;
        }
    }
    HWND prev = s.focus;
    // Stored before the messages go out, so GetFocus inside a WM_KILLFOCUS handler already gives
    // the new window. That handler may also move the focus on, and then WM_SETFOCUS isn't sent to
    // w.
    s.focus = w;
    if (prev && Live(prev)) SendMessage(prev, WM_KILLFOCUS, reinterpret_cast<WPARAM>(w), 0);
    if (w && s.focus == w && Live(w)) SendMessage(w, WM_SETFOCUS, reinterpret_cast<WPARAM>(prev), 0);
    return old;
}

HWND GetFocus() { return Running() ? State().focus : nullptr; }

// Null clears the capture, and a dead handle leaves it unchanged. No message is sent to the window
// that loses it.
HWND SetCapture(HWND w) {
    if (!Running()) return nullptr;
    WinState& s = State();
    HWND old = s.capture;
    if (w && !Live(w)) return old;
    s.capture = w;
    return old;
}

HWND GetCapture() { return Running() ? State().capture : nullptr; }

BOOL ReleaseCapture() {
    if (!Running()) return FALSE;
    State().capture = nullptr;
    return TRUE;
}

BOOL IsApplicationActive() { return Running() && State().appActive ? TRUE : FALSE; }

// ---- The default window procedure ---------------------------------------------------------------

LRESULT DefWindowProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Live(w)) return 0;
    WinState& s = State();
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        // With a nonzero wParam, lParam points to the larger structure and its first rectangle is
        // used; otherwise it points to a single rectangle. Either is changed in place.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (r) CalcClientRect(w, r);
        return 0;
    }
    case WM_NCHITTEST: return NcHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: NcPaint(w); return 0;
    case WM_NCACTIVATE:
        w->ncActive = wParam != 0;
        // The frame redraws through the window's procedure: it may have its own.
        if (IsWindowVisible(w)) SendMessage(w, WM_NCPAINT, 1, 0);
        return TRUE;
    case WM_ACTIVATE:
        // An activated window takes the focus unless it is minimised or the focus is already
        // somewhere inside it.
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE) && !IsDescendant(w, s.focus)) SetFocus(w);
        return 0;
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && Live(w->parent)) {
            // Parents are asked first, and the first nonzero answer decides.
            LRESULT r = SendMessage(w->parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR: return DefSetCursor(w, wParam, lParam);
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
        return NcMouseDown(w, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, msg == WM_NCLBUTTONDBLCLK);
    case WM_SYSCOMMAND: return SysCommand(w, wParam, lParam);
    case WM_CLOSE: DestroyWindow(w); return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN: return TRUE;
    case WM_ERASEBKGND: {
        HBRUSH b = w->cls->wc.hbrBackground;
        if (!b) return 0;
        uintptr_t v = reinterpret_cast<uintptr_t>(b);
        // A small brush value is a system colour index plus one, because index 0 would look like
        // no brush. A value of 6 means colour 5.
        if (v >= 1 && v <= uintptr_t(COLOR_COUNT)) b = GetSysColorBrush(int(v - 1));
        RECT r;
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        return 1;
    }
    case WM_ICONERASEBKGND: return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint and EndPaint are needed even when nothing is drawn: they mark the area as
        // painted, and without them WM_PAINT would keep coming.
        HDC dc = BeginPaint(w, &ps);
        if (dc && (w->style & WS_MINIMIZE)) DrawIconicWindow(w, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (w == State().host) State().backend->setHostTitle(w->text);
        if (HasCaption(w->style) && IsWindowVisible(w)) SendMessage(w, WM_NCPAINT, 1, 0);
        return TRUE;
    case WM_GETTEXT: {
        char* buf = reinterpret_cast<char*>(lParam);
        int size = int(wParam);
        if (!buf || size <= 0) return 0;
        // Leaves room for the closing zero: a size of 4 and the text "Hello" give "Hel" and a
        // result of 3.
        int n = std::min<int>(size - 1, int(w->text.size()));
        std::memcpy(buf, w->text.data(), size_t(n));
        buf[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        POINT o = ParentOrigin(w);
        // A procedure that handles WM_WINDOWPOSCHANGED without passing it on therefore gets no
        // WM_MOVE or WM_SIZE from a position change.
        if (!(wp->flags & SWP_NOMOVE))
            SendMessage(w, WM_MOVE, 0, MAKELPARAM(w->client.left - o.x, w->client.top - o.y));
        // A frame change can alter the client area while the outer size stays the same, so it
        // sends WM_SIZE as well.
        if (Live(w) && (!(wp->flags & SWP_NOSIZE) || (wp->flags & SWP_FRAMECHANGED))) {
            WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessage(w, WM_SIZE, kind, MAKELPARAM(Width(w->client), Height(w->client)));
        }
        return 0;
    }
    case WM_KEYDOWN:
        s.altAlone = false;
        return 0;
    case WM_SYSKEYDOWN:
        // Alt pressed and released with nothing between opens the menu bar.
        if (wParam == WPARAM(VK_MENU)) {
            // Bit 30 is set when the key was already down, so the repeats of a held Alt don't arm
            // the menu again after another key has cancelled it.
            if (!(lParam & (LPARAM(1) << 30))) s.altAlone = true;
        } else {
            s.altAlone = false;
        }
        if (wParam == WPARAM(VK_F4) && (lParam & (LPARAM(1) << 29))) {
            HWND top = TopLevelOf(w);
            // Bit 29 says that Alt is held. The close command is posted, so the window isn't
            // destroyed in the middle of handling this key.
            if (top) PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSKEYUP:
        if (wParam == WPARAM(VK_MENU) && s.altAlone) {
            s.altAlone = false;
            HWND top = TopLevelOf(w);
            if (top) SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSCHAR:
        // Alt with a character goes to the menu bar; Alt and space to the
        // system menu, as character ' '.
        if (lParam & (LPARAM(1) << 29)) {
            // An MDI child gets the key itself, so its own system menu can answer instead of the
            // one of the surrounding frame.
            HWND top = (w->style & WS_CHILD) && IsMdiChild(w) ? w : TopLevelOf(w);
            if (top) SendMessage(top, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(wParam));
        }
        return 0;
    case WM_CANCELMODE:
        // Only a capture held by this very window is released, not one held by a child.
        if (s.capture == w) ReleaseCapture();
        return 0;
    default: return 0;
    }
}

}  // namespace win
