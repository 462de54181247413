// Painting: visible regions, update regions, paint messages, window DCs
// and scrolling.
//
// Every window draws straight into the one screen surface, clipped to what
// of it can be seen; nothing is kept behind windows, so whatever a change
// uncovers is invalidated and repainted by its owner, parents first.
#include <algorithm>
#include "platform/win/window_internal.h"

namespace win {
namespace {

gfx::Region Screenwide() { return gfx::Region(State().desktop->rect); }

// The lock is tested for liveness first, so a lock left behind by a destroyed window stops
// counting.
bool Locked(HWND w) {
    HWND l = State().locked;
    return l && Live(l) && IsDescendant(l, w);
}

// The region a DC of the window may draw in, device coordinates.
gfx::Region DeviceVisible(const WindowDC& d, POINT* origin) {
    HWND w = d.hwnd;
    // Without a window the DC covers the whole desktop from origin (0, 0), and neither overlapping
    // windows nor a lock clips it.
    if (!w) {
        *origin = {0, 0};
        return Screenwide();
    }
    bool clipChildren = (w->style & WS_CLIPCHILDREN) != 0;
    gfx::Region r = VisibleRegion(w, !d.whole, clipChildren);
    // The limit is in screen coordinates like the region, so it must be applied before the offset
    // below. Other DCs carry an empty limit that would clip everything away, hence the test.
    if (d.paint) r = r.intersected(d.limit);
    // A locked window keeps a valid DC with nothing to draw on, until RefreshDCs works the region
    // out again.
    if (Locked(w)) r = gfx::Region();
    *origin = d.whole ? POINT{w->rect.left, w->rect.top} : POINT{w->client.left, w->client.top};
    r.offset(-origin->x, -origin->y);
    return r;
}

// Records the DC together with what its clip was computed from, so RefreshDCs can recompute it
// later and ReleaseDC can find it. On failure nothing is recorded.
HDC MakeDC(HWND w, bool whole, bool paint, const gfx::Region& limit) {
    WindowDC d{nullptr, w, whole, paint, limit};
    POINT origin;
    gfx::Region vis = DeviceVisible(d, &origin);
    d.dc = gfx::CreateSurfaceDC(&gfx::Screen(), origin, vis);
    if (!d.dc) return nullptr;
    State().dcs.push_back(std::move(d));
    return State().dcs.back().dc;
}

// Takes screen coordinates but stores client ones: with the client at (100, 50), the area (120,
// 60)-(140, 80) is kept as (20, 10)-(40, 30). The pending area therefore stays right when the
// window moves.
void AddUpdate(HWND w, const gfx::Region& screenArea, bool erase) {
    gfx::Region r = screenArea.intersected(w->client);
    if (r.empty()) return;
    r.offset(-w->client.left, -w->client.top);
    w->update = w->update.united(r);
    // The flag is only ever raised here; a later call without erase does not cancel an earlier
    // request.
    if (erase) w->erase = true;
}

// Works in screen coordinates so that one area serves the whole subtree, cut down to each child's
// rectangle on the way. Overlap by siblings is not considered here, because the clip of the DC
// takes care of it.
void InvalidateTree(HWND w, const gfx::Region& screenArea, bool erase, bool allChildren, bool frame) {
    AddUpdate(w, screenArea, erase);
    if (frame && !gfx::Region(w->rect).subtracted(gfx::Region(w->client)).intersected(screenArea).empty())
        w->ncPending = true;
    if (!allChildren) return;
    for (HWND c : w->children) {
        if (!(c->style & WS_VISIBLE)) continue;
        gfx::Region part = screenArea.intersected(c->rect);
        if (part.empty()) continue;
        // Children get frame as true whatever the caller passed, since the area can cover their
        // borders as well as their client areas.
        InvalidateTree(c, part, erase, allChildren, true);
    }
}

// A null area drops the entire pending update, whereas an empty region removes nothing.
void ValidateTree(HWND w, const gfx::Region* screenArea, bool allChildren) {
    if (screenArea) {
        gfx::Region r = screenArea->intersected(w->client);
        r.offset(-w->client.left, -w->client.top);
        w->update = w->update.subtracted(r);
    } else {
        w->update = gfx::Region();
    }
    // The erase request lasts as long as some part of the update is still pending.
    if (w->update.empty()) w->erase = false;
    if (!allChildren) return;
    for (HWND c : w->children) ValidateTree(c, screenArea, true);
}

// Paints the parent before its children. Each message may run code that destroys the window, so it
// is checked again after every send.
void PaintNow(HWND w, bool children) {
    if (!Live(w) || !IsWindowVisible(w)) return;
    if (w->ncPending) {
        // Cleared before sending, so a handler that asks for another frame paint sets it afresh
        // instead of having its request wiped.
        w->ncPending = false;
        SendMessage(w, WM_NCPAINT, 1, 0);
    }
    if (Live(w) && (!w->update.empty() || w->internalPaint)) SendMessage(w, WM_PAINT, 0, 0);
    if (!children || !Live(w)) return;
    // Walks a copy, because paint handlers may add, remove or reorder children.
    for (HWND c : std::vector<HWND>(w->children))
        if (Live(c)) PaintNow(c, true);
}

gfx::Region ClientScreenRegion(HWND w, const RECT* rect) {
    if (!rect) return gfx::Region(w->client);
    RECT r{rect->left + w->client.left, rect->top + w->client.top, rect->right + w->client.left,
           rect->bottom + w->client.top};
    return gfx::Region(r).intersected(w->client);
}

// A handle that is not a live region counts as an empty region, not as an error.
gfx::Region RegionOf(HRGN h) {
    auto* r = gfx::LiveObject<gfx::RegionObject>(h, gfx::ObjectKind::Region);
    return r ? r->region : gfx::Region();
}

// Searches depth first and tests a window before its children, which gives the parents-first
// order. With sendNc, a window that needs nothing but its frame is dealt with on the spot and the
// search goes on; without it, that window is returned.
HWND FindIn(HWND w, bool sendNc) {
    if (!(w->style & WS_VISIBLE)) return nullptr;
    if (w->ncPending && w->update.empty() && !w->internalPaint && sendNc) {
        w->ncPending = false;
        SendMessage(w, WM_NCPAINT, 1, 0);
        if (!Live(w)) return nullptr;
    }
    // Tested after the frame message, as its handler may have invalidated something. If both frame
    // and client are pending, the frame is left to BeginPaint.
    if (!w->update.empty() || w->internalPaint || (w->ncPending && !sendNc)) return w;
    for (HWND c : std::vector<HWND>(w->children)) {
        if (!Live(c)) continue;
        HWND p = FindIn(c, sendNc);
        if (p) return p;
    }
    return nullptr;
}

// Uses the same conditions as FindIn but sends no messages, so it can walk the live child list
// directly.
bool AnyIn(HWND w) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->update.empty() || w->internalPaint || w->ncPending) return true;
    for (HWND c : w->children)
        if (AnyIn(c)) return true;
    return false;
}

void InvalidateScreenIn(HWND w, const gfx::Region& region) {
    if (!(w->style & WS_VISIBLE)) return;
    // Children are not cut out here, because this region is handed down to them and must still
    // include the parts they cover.
    gfx::Region whole = VisibleRegion(w, false, false).intersected(region);
    if (whole.empty()) return;
    gfx::Region nc = whole.subtracted(gfx::Region(w->client));
    if (!nc.empty()) w->ncPending = true;
    gfx::Region client = whole.intersected(VisibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0));
    if (!client.empty()) AddUpdate(w, client, true);
    for (HWND c : w->children) InvalidateScreenIn(c, whole);
}

}  // namespace

// Climbs from the window to the root, clipping to each parent's client area and removing visible
// siblings that lie in front. The result is in screen coordinates.
gfx::Region VisibleRegion(HWND w, bool clientOnly, bool clipChildren) {
    if (!IsWindowVisible(w)) return gfx::Region();
    gfx::Region r(clientOnly ? w->client : w->rect);
    for (HWND c = w; c->parent; c = c->parent) {
        r = r.intersected(c->parent->client);
        for (HWND sib : c->parent->children) {
            // Child lists run front to back: for children A, B, C, window C loses the areas of A
            // and B, while A loses nothing.
            if (sib == c) break;
            if (sib->style & WS_VISIBLE) r = r.subtracted(gfx::Region(sib->rect));
        }
        if (r.empty()) return r;
    }
    r = r.intersected(State().desktop->rect);
    if (clipChildren)
        for (HWND c : w->children)
            if (c->style & WS_VISIBLE) r = r.subtracted(gfx::Region(c->rect));
    return r;
}

void InvalidateScreen(const gfx::Region& region) {
    if (!Running() || region.empty()) return;
    InvalidateScreenIn(State().desktop, region);
}

// Must run when visibility changes while DCs are held. The handles stay the same; their origin and
// clip are replaced.
void RefreshDCs() {
    for (WindowDC& d : State().dcs) {
        POINT origin;
        gfx::Region vis = DeviceVisible(d, &origin);
        gfx::SetDCVisible(d.dc, origin, vis);
    }
}

void ReleaseWindowDCs(HWND w) {
    auto& v = State().dcs;
    for (auto it = v.begin(); it != v.end();) {
        if (it->hwnd == w) {
            DeleteDC(it->dc);
            it = v.erase(it);
        } else {
            ++it;
        }
    }
}

HWND FindPaintWindow(HWND filter, bool sendNc) {
    HWND root = filter && Live(filter) ? filter : State().desktop;
    if (!IsWindowVisible(root)) return nullptr;
    return FindIn(root, sendNc);
}

bool AnyPaintPending() { return Running() && AnyIn(State().desktop); }

void DrawDesktop(HDC dc) {
    RECT r = State().desktop->rect;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BACKGROUND));
}

BOOL InvalidateRect(HWND w, const RECT* rect, BOOL erase) {
    if (!Running()) return FALSE;
    if (!w) {
        InvalidateScreen(Screenwide());
        return TRUE;
    }
    if (!Live(w)) return FALSE;
    gfx::Region r = ClientScreenRegion(w, rect);
    // Without WS_CLIPCHILDREN the parent draws over its children, so they have to be repainted
    // too.
    InvalidateTree(w, r, erase != 0, !(w->style & WS_CLIPCHILDREN), false);
    return TRUE;
}

BOOL InvalidateRgn(HWND w, HRGN region, BOOL erase) {
    if (!Live(w)) return FALSE;
    gfx::Region r = region ? RegionOf(region) : gfx::Region(RECT{0, 0, w->client.right - w->client.left,
                                                                   w->client.bottom - w->client.top});
    r.offset(w->client.left, w->client.top);
    InvalidateTree(w, r.intersected(w->client), erase != 0, !(w->style & WS_CLIPCHILDREN), false);
    return TRUE;
}

BOOL ValidateRect(HWND w, const RECT* rect) {
    if (!Live(w)) return FALSE;
    if (!rect) {
        ValidateTree(w, nullptr, false);
        // Full validation also withdraws an internal paint request; validating a rectangle leaves
        // it standing.
        w->internalPaint = false;
        return TRUE;
    }
    gfx::Region r = ClientScreenRegion(w, rect);
    ValidateTree(w, &r, false);
    return TRUE;
}

BOOL ValidateRgn(HWND w, HRGN region) {
    if (!Live(w)) return FALSE;
    if (!region) return ValidateRect(w, nullptr);
    gfx::Region r = RegionOf(region);
    r.offset(w->client.left, w->client.top);
    ValidateTree(w, &r, false);
    return TRUE;
}

BOOL GdiFlush() {
    if (!Running()) return FALSE;
    WinState& s = State();
    s.backend->present();
    s.screenDirty = false;
    return TRUE;
}

BOOL UpdateWindow(HWND w) {
    if (!Live(w)) return FALSE;
    PaintNow(w, false);
    return TRUE;
}

// Reports the update box without validating it. With erase set, it first sends the pending
// WM_ERASEBKGND, whose handler may destroy the window.
BOOL GetUpdateRect(HWND w, RECT* rect, BOOL erase) {
    if (!Live(w)) return FALSE;
    if (erase && w->erase && !w->update.empty()) {
        gfx::Region limit = w->update;
        limit.offset(w->client.left, w->client.top);
        HDC dc = MakeDC(w, false, true, limit);
        // Cleared so that BeginPaint does not erase the same area a second time.
        w->erase = false;
        if (dc) {
            SendMessage(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            if (Live(w)) ReleaseDC(w, dc);
            else ReleaseDC(nullptr, dc);
        }
        if (!Live(w)) return FALSE;
    }
    RECT box = w->update.box();
    if (rect) *rect = box;
    return w->update.empty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND w, HRGN region, BOOL erase) {
    if (!Live(w)) return ERROR;
    GetUpdateRect(w, nullptr, erase);
    // Looked up after the erase message, since its handler could have deleted the region.
    auto* r = gfx::LiveObject<gfx::RegionObject>(region, gfx::ObjectKind::Region);
    if (!r || !Live(w)) return ERROR;
    r->region = w->update;
    return r->region.kind();
}

BOOL RedrawWindow(HWND w, const RECT* rect, HRGN region, UINT flags) {
    if (!Running()) return FALSE;
    if (!w) w = State().desktop;
    if (!Live(w)) return FALSE;
    gfx::Region area;
    if (region) {
        area = RegionOf(region);
        area.offset(w->client.left, w->client.top);
    } else if (rect) {
        area = gfx::Region(RECT{rect->left + w->client.left, rect->top + w->client.top, rect->right + w->client.left,
                                rect->bottom + w->client.top});
    } else {
        area = gfx::Region(w->rect);
    }
    bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (flags & RDW_INVALIDATE) {
        InvalidateTree(w, area, (flags & RDW_ERASE) != 0, children, (flags & RDW_FRAME) != 0);
        // Requests the frame even when the area does not touch it, which the test in
        // InvalidateTree would skip.
        if (flags & RDW_FRAME) w->ncPending = true;
    }
    if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    if (flags & RDW_VALIDATE) {
        ValidateTree(w, (rect || region) ? &area : nullptr, children);
        if (flags & RDW_NOFRAME) w->ncPending = false;
    }
    if (flags & RDW_NOERASE) w->erase = false;
    if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    // Comes last so that painting sees the result of all the flags above.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) PaintNow(w, children);
    return TRUE;
}

HDC BeginPaint(HWND w, PAINTSTRUCT* ps) {
    if (!Live(w) || !ps) return nullptr;
    CaretHideForPaint(w);
    if (w->ncPending) {
        w->ncPending = false;
        SendMessage(w, WM_NCPAINT, 1, 0);
        if (!Live(w)) return nullptr;
    }
    gfx::Region update = w->update;
    bool erase = w->erase;
    // The update is taken and reset before any drawing, so whatever is invalidated during painting
    // collects for the next WM_PAINT.
    w->update = gfx::Region();
    w->erase = false;
    w->internalPaint = false;
    gfx::Region limit = update;
    limit.offset(w->client.left, w->client.top);
    HDC dc = MakeDC(w, false, true, limit);
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = update.box();
    // fErase tells the caller that the background still needs erasing, which is the case when the
    // handler returned zero.
    if (dc && erase) ps->fErase = SendMessage(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND w, const PAINTSTRUCT* ps) {
    if (!Running() || !ps) return FALSE;
    if (ps->hdc) ReleaseDC(w, ps->hdc);
    if (Live(w)) CaretShowAfterPaint(w);
    return TRUE;
}

HDC GetDC(HWND w) {
    if (!Running()) return nullptr;
    if (w && !Live(w)) return nullptr;
    return MakeDC(w, false, false, gfx::Region());
}

HDC GetWindowDC(HWND w) {
    if (!Running()) return nullptr;
    if (w && !Live(w)) return nullptr;
    return MakeDC(w, w != nullptr, false, gfx::Region());
}

// The window argument is ignored and the DC is found by its handle, so this also works after the
// window has died. Unknown handles return 0.
int ReleaseDC(HWND, HDC dc) {
    if (!Running() || !dc) return 0;
    auto& v = State().dcs;
    auto it = std::find_if(v.begin(), v.end(), [dc](const WindowDC& d) { return d.dc == dc; });
    if (it == v.end()) return 0;
    DeleteDC(dc);
    v.erase(it);
    State().screenDirty = true;
    return 1;
}

int ScrollWindowEx(HWND w, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags) {
    if (!Live(w)) return ERROR;
    RECT cr{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    RECT sr = scroll ? *scroll : cr;
    RECT kr = clip ? *clip : cr;
    gfx::Region client(cr);
    gfx::Region scrollArea = gfx::Region(sr).intersected(client);
    gfx::Region clipArea = gfx::Region(kr).intersected(client);
    gfx::Region visible = VisibleRegion(w, true, (w->style & WS_CLIPCHILDREN) != 0);
    visible.offset(-w->client.left, -w->client.top);
    // The caret must be off the screen before the copy, or its pixels would move along.
    CaretHideForPaint(w);
    // Pixels come only from what can be seen; the rest of the destination repaints.
    gfx::Region moved = scrollArea.intersected(visible);
    moved.offset(dx, dy);
    // Scrolling a fully visible client of height 100 by dy = -10 gives moved rows 0 to 90, copied
    // from 10 to 100, and exposed rows 90 to 100.
    moved = moved.intersected(visible).intersected(clipArea).intersected(scrollArea);
    HDC dc = GetDC(w);
    if (dc) {
        if (!moved.empty()) {
            gfx::Region src = moved;
            src.offset(-dx, -dy);
            SelectClipRgn(dc, nullptr);
            HRGN rg = CreateRectRgn(0, 0, 0, 0);
            auto* ro = gfx::LiveObject<gfx::RegionObject>(rg, gfx::ObjectKind::Region);
            if (ro) {
                // BitBlt copies the bounding box, so the clip protects any gaps in the moved
                // region.
                ro->region = moved;
                SelectClipRgn(dc, rg);
            }
            RECT box = src.box();
            BitBlt(dc, box.left + dx, box.top + dy, box.right - box.left, box.bottom - box.top, dc, box.left, box.top,
                   SRCCOPY);
            DeleteObject(rg);
        }
        ReleaseDC(w, dc);
    }
    gfx::Region exposed = clipArea.intersected(scrollArea).subtracted(moved);
    // The pending update moves with the pixels.
    gfx::Region inside = w->update.intersected(scrollArea);
    gfx::Region shifted = inside;
    shifted.offset(dx, dy);
    // An update at rows 40 to 50 scrolled by -10 becomes 30 to 40; otherwise stale pixels would be
    // left unrepaired at their new place.
    w->update = w->update.subtracted(inside).united(shifted.intersected(clipArea));
    if (flags & SW_SCROLLCHILDREN) {
        for (HWND c : std::vector<HWND>(w->children)) {
            RECT r{c->rect.left - w->client.left, c->rect.top - w->client.top, c->rect.right - w->client.left,
                   c->rect.bottom - w->client.top};
            if (!scroll || gfx::Region(sr).intersects(r))
                SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (flags & SW_INVALIDATE) {
        gfx::Region ex = exposed;
        ex.offset(w->client.left, w->client.top);
        InvalidateTree(w, ex, (flags & SW_ERASE) != 0, false, false);
    }
    if (auto* ro = gfx::LiveObject<gfx::RegionObject>(update, gfx::ObjectKind::Region)) ro->region = exposed;
    if (updateRect) *updateRect = exposed.box();
    CaretShowAfterPaint(w);
    State().screenDirty = true;
    return exposed.kind();
}

BOOL ScrollWindow(HWND w, int dx, int dy, const RECT* scroll, const RECT* clip) {
    // Children move along only when the whole client area scrolls.
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(w, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR;
}

BOOL LockWindowUpdate(HWND w) {
    if (!Running()) return FALSE;
    WinState& s = State();
    if (w) {
        // One lock is held at a time, but a lock whose window has died can be replaced.
        if (!Live(w) || (s.locked && Live(s.locked))) return FALSE;
        s.locked = w;
        RefreshDCs();
        return TRUE;
    }
    HWND old = s.locked;
    s.locked = nullptr;
    RefreshDCs();
    // Drawing done during the lock was clipped away, so the whole subtree is repainted, frames
    // included.
    if (Live(old)) RedrawWindow(old, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

// Inverts every second pixel along the edges, so drawing the same rectangle again removes it. For
// (0, 0)-(5, 4), columns 0, 2 and 4 are inverted in rows 0 and 3.
void DrawFocusRect(HDC dc, const RECT* r) {
    if (!dc || !r || r->right <= r->left || r->bottom <= r->top) return;
    for (int x = r->left; x < r->right; ++x) {
        if (((x - r->left) & 1) == 0) {
            PatBlt(dc, x, r->top, 1, 1, DSTINVERT);
            if (r->bottom - 1 > r->top) PatBlt(dc, x, r->bottom - 1, 1, 1, DSTINVERT);
        }
    }
    // Leaves out the first and last rows, because inverting the corners twice would make them
    // vanish.
    for (int y = r->top + 1; y < r->bottom - 1; ++y) {
        if (((y - r->top) & 1) == 0) {
            PatBlt(dc, r->left, y, 1, 1, DSTINVERT);
            if (r->right - 1 > r->left) PatBlt(dc, r->right - 1, y, 1, 1, DSTINVERT);
        }
    }
}

}  // namespace win
