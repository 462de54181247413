// Region objects and the clipping of device contexts.
#include <algorithm>

#include "platform/gfx/internal.h"
#include "platform/gfx/raster.h"

namespace gfx {

namespace {

// Yields null when the handle is not a live region object; the callers below test for that and
// report failure.
RegionObject* LiveRegion(win::HRGN h) { return LiveObject<RegionObject>(h, ObjectKind::Region); }

// Puts swapped corners in order, since Region would otherwise treat a reversed rectangle as empty:
// (10, 5, 2, 9) becomes (2, 5, 10, 9).
win::RECT Ordered(int l, int t, int r, int b) { return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }

int ClipKind(DeviceContext* dc) { return dc->effectiveClip().kind(); }

// A logical region as device pixels: each rectangle mapped on its own.
Region ToDeviceRegion(const DeviceContext* dc, const Region& logical) {
    // In this mode the mapping is a plain shift, so moving the copy as a whole is exact and keeps
    // its bands.
    if (dc->state.mapMode == win::MM_TEXT) {
        Region r = logical;
        r.offset(dc->state.viewportOrg.x - dc->state.windowOrg.x, dc->state.viewportOrg.y - dc->state.windowOrg.y);
        return r;
    }
    Region out;
    // Mapped rectangles may overlap after rounding or come out in another order. Collecting them
    // through united() merges them and restores the sorted bands that the searches in Region rely
    // on.
    for (const win::RECT& r : logical.rects()) out = out.united(Region(DeviceRect(dc, r.left, r.top, r.right, r.bottom)));
    return out;
}

// No clip means the whole device plane.
const win::RECT kWholePlane{-int(kDeviceLimit), -int(kDeviceLimit), int(kDeviceLimit), int(kDeviceLimit)};

// Paints a logical region and returns false only for a dead DC or region handle; having nothing to
// draw counts as success. A null brush pointer means that the operation does not need a pattern,
// as in InvertRgn().
bool PaintRegion(win::HDC hdc, win::HRGN hrgn, const BrushObject* brush, uint8_t rop) {
    DeviceContext* dc = LiveDC(hdc);
    RegionObject* rgn = LiveRegion(hrgn);
    if (!dc || !rgn) return false;
    SpanPainter painter(dc);
    painter.setRop(rop);
    if (brush && !painter.setBrush(brush)) return true;
    if (!painter.ready()) return true;
    // The device region's rectangles are disjoint, so an inverting operation applies once per
    // pixel even where mapped rectangles met.
    Region device = ToDeviceRegion(dc, rgn->region);
    for (const win::RECT& r : device.rects()) painter.rect(r);
    return true;
}

}  // namespace

}  // namespace gfx

namespace win {

using gfx::LiveDC;
using gfx::LiveRegion;
using gfx::Region;
using gfx::RegionObject;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    // Out-of-range coordinates fail before an object is created, so nothing has to be released.
    if (!gfx::Fits16(left, top, right, bottom)) return nullptr;
    RegionObject* r = gfx::NewObject<RegionObject>();
    // Equal edges still give a valid object, one that holds an empty region.
    if (r) r->region = Region(gfx::Ordered(left, top, right, bottom));
    return r;
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

void SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    RegionObject* r = LiveRegion(region);
    // On a dead handle or coordinates out of range the region keeps its old shape.
    if (!r || !gfx::Fits16(left, top, right, bottom)) return;
    r->region = Region(gfx::Ordered(left, top, right, bottom));
}

int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode) {
    RegionObject* d = LiveRegion(dest);
    RegionObject* a = LiveRegion(source1);
    if (!d || !a) return ERROR;
    // Copying does not look at source2, so its handle is checked only after this branch.
    if (mode == RGN_COPY) {
        d->region = a->region;
        return d->region.kind();
    }
    RegionObject* b = LiveRegion(source2);
    if (!b) return ERROR;
    // Each operation builds a new region before assigning it, so dest may be the same object as
    // either source. An unknown mode leaves dest unchanged.
    switch (mode) {
        case RGN_AND: d->region = a->region.intersected(b->region); break;
        case RGN_OR: d->region = a->region.united(b->region); break;
        case RGN_XOR: d->region = a->region.xored(b->region); break;
        case RGN_DIFF: d->region = a->region.subtracted(b->region); break;
        default: return ERROR;
    }
    return d->region.kind();
}

int GetRgnBox(HRGN region, RECT* box) {
    RegionObject* r = LiveRegion(region);
    if (!r || !box) return ERROR;
    *box = r->region.box();
    return r->region.kind();
}

BOOL PtInRegion(HRGN region, int x, int y) {
    RegionObject* r = LiveRegion(region);
    return r && r->region.contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    RegionObject* r = LiveRegion(region);
    if (!r || !rect) return FALSE;
    // The corners are ordered first because intersects() would miss a reversed rectangle.
    return r->region.intersects(gfx::Ordered(rect->left, rect->top, rect->right, rect->bottom)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    RegionObject* ra = LiveRegion(a);
    RegionObject* rb = LiveRegion(b);
    return ra && rb && ra->region == rb->region ? TRUE : FALSE;
}

int OffsetRgn(HRGN region, int dx, int dy) {
    RegionObject* r = LiveRegion(region);
    if (!r) return ERROR;
    RECT box = r->region.box();
    // The sums are made in 64 bits so that a large offset cannot wrap before the range test. A
    // refused move leaves the region where it was. An empty region has no edges to test and
    // accepts whatever offset is given.
    if (!r->region.empty() && !gfx::Fits16(int64_t(box.left) + dx, int64_t(box.top) + dy,
                                           int64_t(box.right) + dx, int64_t(box.bottom) + dy))
        return ERROR;
    r->region.offset(dx, dy);
    return r->region.kind();
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
    gfx::BrushObject* b = gfx::LiveObject<gfx::BrushObject>(brush, gfx::ObjectKind::Brush);
    if (!b) return FALSE;
    return gfx::PaintRegion(dc, region, b, 0xF0) ? TRUE : FALSE;
}

// 0x55 has its bits set at the positions where D is 0, so it inverts the destination and needs no
// brush.
BOOL InvertRgn(HDC dc, HRGN region) { return gfx::PaintRegion(dc, region, nullptr, 0x55) ? TRUE : FALSE; }

// The region is taken as device coordinates, without the mapping FillRgn() applies, and is copied,
// so later changes to the region object do not move the clip. A null handle removes the clip; a
// dead one is an error and changes nothing.
int SelectClipRgn(HDC hdc, HRGN region) {
    gfx::DeviceContext* dc = LiveDC(hdc);
    if (!dc) return ERROR;
    if (!region) {
        dc->state.hasClip = false;
        dc->state.clip = Region();
    } else {
        RegionObject* r = LiveRegion(region);
        if (!r) return ERROR;
        dc->state.hasClip = true;
        dc->state.clip = r->region;
    }
    // The cached clip has to be dropped before ClipKind() asks for the effective one, or the
    // returned kind would describe the old clip.
    dc->invalidateClip();
    return gfx::ClipKind(dc);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    gfx::DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(left, top, right, bottom)) return ERROR;
    Region rect(gfx::DeviceRect(dc, left, top, right, bottom));
    // Without a clip the whole plane is visible, and its intersection with the rectangle is the
    // rectangle itself.
    dc->state.clip = dc->state.hasClip ? dc->state.clip.intersected(rect) : rect;
    dc->state.hasClip = true;
    dc->invalidateClip();
    return gfx::ClipKind(dc);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    gfx::DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(left, top, right, bottom)) return ERROR;
    Region rect(gfx::DeviceRect(dc, left, top, right, bottom));
    // Subtraction needs something to cut from, so a DC without a clip starts from the whole device
    // plane.
    Region base = dc->state.hasClip ? dc->state.clip : Region(gfx::kWholePlane);
    dc->state.clip = base.subtracted(rect);
    dc->state.hasClip = true;
    dc->invalidateClip();
    return gfx::ClipKind(dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy) {
    gfx::DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(dx, dy)) return ERROR;
    if (dc->state.hasClip) {
        // The length functions supply the size and the sign is put back from dx and dy. Where the
        // viewport and window extents have opposite signs the axis runs the other way and the sign
        // flips: a positive dy then moves the clip up on the device.
        int64_t ddx = gfx::ToDeviceLengthX(dc, dx) * (dx < 0 ? -1 : 1);
        int64_t ddy = gfx::ToDeviceLengthY(dc, dy) * (dy < 0 ? -1 : 1);
        if (dc->state.mapMode != MM_TEXT) {
            if (dc->state.viewportExt.cx * int64_t(dc->state.windowExt.cx) < 0) ddx = -ddx;
            if (dc->state.viewportExt.cy * int64_t(dc->state.windowExt.cy) < 0) ddy = -ddy;
        }
        dc->state.clip.offset(int(ddx), int(ddy));
        dc->invalidateClip();
    }
    return gfx::ClipKind(dc);
}

int GetClipBox(HDC hdc, RECT* box) {
    gfx::DeviceContext* dc = LiveDC(hdc);
    if (!dc || !box) return ERROR;
    RECT b = dc->effectiveClip().box();
    POINT corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
    DPtoLP(hdc, corners, 2);
    *box = gfx::Ordered(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    return gfx::ClipKind(dc);
}

BOOL PtVisible(HDC hdc, int x, int y) {
    gfx::DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(x, y)) return FALSE;
    POINT p = gfx::DevicePoint(dc, x, y);
    // The clip is kept in device coordinates, so the point is mapped before the test.
    return dc->effectiveClip().contains(p.x, p.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* rect) {
    gfx::DeviceContext* dc = LiveDC(hdc);
    if (!dc || !rect || !gfx::Fits16(rect->left, rect->top, rect->right, rect->bottom)) return FALSE;
    return dc->effectiveClip().intersects(gfx::DeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom))
               ? TRUE
               : FALSE;
}

}  // namespace win
