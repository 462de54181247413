// Bit copies between device contexts (BitBlt, StretchBlt) and ScrollDC.
#include <algorithm>
#include <vector>

#include "platform/gfx/internal.h"
#include "platform/gfx/raster.h"

namespace gfx {

namespace {

using win::RECT;

// How source pixels become destination values.
struct SourceReader {
    // Not owned. It may point at the temporary snapshot in CopyPixels, so a reader must not
    // outlive that call.
    const Surface* surface = nullptr;
    int originX = 0;   // surface position of source device (0, 0)
    int originY = 0;
    bool srcMono = false;
    bool dstMono = false;
    uint32_t monoZero = 0;   // destination value of a mono 0 (black) bit
    uint32_t monoOne = 0;    // ... of a 1 bit
    uint32_t srcBack = 0;    // the source's background colour as a raw pixel
    uint32_t outside = 0;    // value of pixels off the source surface

    // The mono source test comes first, so a mono to mono copy also goes through the two table
    // values. From colour to mono, just the pixels equal to the source's background become white;
    // all others become 0.
    uint32_t convert(uint32_t raw) const {
        if (srcMono) return raw ? monoOne : monoZero;
        if (dstMono) return raw == srcBack ? kMonoWhite : 0;
        return raw;
    }
};

SourceReader MakeReader(DeviceContext* dst, DeviceContext* src, const Surface* surface, int ox, int oy) {
    SourceReader r;
    r.surface = surface;
    r.originX = ox;
    r.originY = oy;
    r.srcMono = surface->isMono();
    r.dstMono = dst->surface->isMono();
    // Between two mono surfaces the bits keep their values and the contexts' colours play no part.
    // On a colour destination, 0 bits take its text colour and 1 bits its background colour.
    if (r.srcMono) {
        if (r.dstMono) {
            r.monoZero = 0;
            r.monoOne = kMonoWhite;
        } else {
            r.monoZero = SpanValue(dst, dst->state.textColor);
            r.monoOne = SpanValue(dst, dst->state.bkColor);
        }
    }
    uint32_t back = DevicePixel(src, src->state.bkColor);
    r.srcBack = back;
    // This has to be last, because convert reads the mono flags, both mono values and srcBack, all
    // set above.
    r.outside = r.convert(back);
    return r;
}

// The destination pixel i of n maps to source pixel floor((2i + 1) m / 2n);
// the map covers only i in [from, to), the part that can be drawn.
std::vector<int> NearestMap(int n, int m, bool mirror, int from, int to) {
    std::vector<int> map(static_cast<size_t>(std::max(0, to - from)));
    for (int i = from; i < to; ++i) {
        // Sampling at pixel centres: stretching 2 to 4 gives 0, 0, 1, 1, and shrinking 4 to 2
        // gives 1, 3. Mirrored, the first becomes 1, 1, 0, 0. The 64-bit product keeps large
        // extents from overflowing.
        int64_t k = (2 * int64_t(i) + 1) * m / (2 * int64_t(n));
        map[size_t(i - from)] = int(mirror ? m - 1 - k : k);
    }
    return map;
}

}  // namespace

// The common copy: destination device rectangle (x, y, w, h), source device
// rectangle (sx, sy, sw, sh); negative extents mirror. `src` may be null for
// operations without a source.
bool CopyPixels(DeviceContext* dst, int x, int y, int w, int h, DeviceContext* src, int sx, int sy, int sw, int sh,
                uint8_t rop) {
    // An empty rectangle counts as a finished copy, not a failure.
    if (w == 0 || h == 0) return true;
    bool useSource = RopUsesSource(rop);
    if (useSource && (sw == 0 || sh == 0)) return true;
    // Taken before the extents are made positive below, since their signs are lost there. Two
    // negative extents cancel out, and only differing signs mirror.
    bool mirrorX = useSource && ((w < 0) != (sw < 0));
    bool mirrorY = useSource && ((h < 0) != (sh < 0));
    // A negative extent moves the start back by its length: x 10 with w -5 becomes x 5 with w 5,
    // covering 5 to 9.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    if (sw < 0) {
        sx += sw;
        sw = -sw;
    }
    if (sh < 0) {
        sy += sh;
        sh = -sh;
    }
    SpanPainter painter(dst);
    if (!painter.ready()) return true;
    painter.setRop(rop);
    if (RopUsesPattern(rop)) {
        // If the context's brush cannot be used, the pattern operand is solid 0.
        if (!painter.setBrush(LiveObject<BrushObject>(dst->state.brush, ObjectKind::Brush))) painter.setSolid(0);
    } else {
        painter.setSolid(0);
    }
    const RECT area{x, y, x + w, y + h};
    Surface& out = *dst->surface;
    const RopRowFn fn = painter.rowFunction();
    std::vector<uint32_t> temp, buffer;

    // This must stay ahead of the code below, which reads through src; callers pass null for
    // operations without a source.
    if (!useSource) {
        painter.rect(area);
        return true;
    }

    // Overlapping copies on one surface read from a snapshot of the source.
    std::unique_ptr<Surface> snapshot;
    const Surface* from = src->surface;
    int fromX = src->origin.x + sx, fromY = src->origin.y + sy;   // surface position of source pixel (0, 0)
    // The test compares surfaces, not rectangles, so any copy within one surface pays for a
    // snapshot, even without overlap. The snapshot holds just the source rectangle, which is why
    // the start becomes (0, 0) afterwards. Positions off the surface are filled with the source's
    // background.
    if (src->surface == dst->surface) {
        snapshot = Surface::Create(sw, sh, src->surface->bitsPerPixel());
        if (!snapshot) return false;
        for (int j = 0; j < sh; ++j)
            for (int i = 0; i < sw; ++i) {
                int px = fromX + i, py = fromY + j;
                bool inside = px >= 0 && py >= 0 && px < from->width() && py < from->height();
                snapshot->setPixel(i, j, inside ? from->pixel(px, py) : DevicePixel(src, src->state.bkColor));
            }
        from = snapshot.get();
        fromX = fromY = 0;
    }
    SourceReader reader = MakeReader(dst, src, from, fromX, fromY);
    // Equal sizes without mirroring need no maps: offsets are then computed directly, and mapX and
    // mapY stay empty.
    bool same = sw == w && sh == h && !mirrorX && !mirrorY;
    // Stretch maps over the part of the rectangle inside the clip box only.
    const RECT& box = painter.clipBox();
    // The limits count from the rectangle's own edge. With x 10, w 100 and a clip box from 30 to
    // 50 the map covers 20 to 40, so a huge stretch costs memory only for its visible part.
    int mapX0 = std::clamp(int(box.left) - x, 0, w), mapX1 = std::clamp(int(box.right) - x, 0, w);
    int mapY0 = std::clamp(int(box.top) - y, 0, h), mapY1 = std::clamp(int(box.bottom) - y, 0, h);
    std::vector<int> mapX = same ? std::vector<int>() : NearestMap(w, sw, mirrorX, mapX0, mapX1);
    std::vector<int> mapY = same ? std::vector<int>() : NearestMap(h, sh, mirrorY, mapY0, mapY1);
    // Only when neither side is mono can source pixels be handed on without conversion.
    const bool direct = !reader.srcMono && !reader.dstMono;

    // The clip rectangles are in device coordinates; adding the context's origin gives surface
    // positions, and rows or columns that fall off the surface are dropped before any pixel is
    // touched.
    dst->effectiveClip().forEachIn(area, [&](const RECT& c) {
        for (int row = c.top; row < c.bottom; ++row) {
            int oy = row + dst->origin.y;
            if (oy < 0 || oy >= out.height()) continue;
            int a = std::max(int(c.left) + dst->origin.x, 0), b = std::min(int(c.right) + dst->origin.x, out.width());
            if (a >= b) continue;
            int n = b - a;
            int dx0 = a - dst->origin.x;   // device x of the first pixel
            // The map starts at mapY0, so that amount is taken off the index. This relies on the
            // clip rectangles lying within the painter's clip box.
            int srow = same ? row - y : mapY[size_t(row - y - mapY0)];
            int fy = reader.originY + srow;
            const uint32_t* pat = painter.patternAt(row, dx0);
            if (same && fy >= 0 && fy < from->height()) {
                int fx = reader.originX + (dx0 - x);
                // The quickest path reads the source row in place, so the whole span must lie on
                // the source surface.
                if (direct && fx >= 0 && fx + n <= from->width()) {
                    ApplySpan(out, a, oy, n, from->row32(fy) + fx, pat, fn, temp);
                    continue;
                }
                // Mono to mono works on the packed bits, without widening each to a 32-bit pixel.
                // It needs the whole span on the source as well.
                if (reader.srcMono && reader.dstMono && fx >= 0 && fx + n <= from->width()) {
                    ApplyMonoPacked(out.row(oy), a, n, from->row(fy), from->stride(), fx, painter.monoPatternByte(row),
                                    fn, temp);
                    continue;
                }
                if (buffer.size() < size_t(n)) buffer.resize(size_t(n));
                ReadSpan(*from, fx, fy, n, buffer.data(), 0);
                if (reader.srcMono) {
                    for (int i = 0; i < n; ++i) buffer[size_t(i)] = buffer[size_t(i)] ? reader.monoOne : reader.monoZero;
                    // Pixels off the source read as its background.
                    for (int i = 0; i < n && fx + i < 0; ++i) buffer[size_t(i)] = reader.outside;
                    // With width 10, fx 7 and n 5, entries 3 and 4 are off the source. Both edge
                    // loops must follow the conversion, which would otherwise treat these already
                    // final values as bits.
                    for (int i = std::max(0, from->width() - fx); i < n; ++i) buffer[size_t(i)] = reader.outside;
                } else {
                    for (int i = 0; i < n; ++i) {
                        bool inside = fx + i >= 0 && fx + i < from->width();
                        // The position decides, not the value read, so pixels off the source do
                        // not depend on what ReadSpan put there.
                        buffer[size_t(i)] = inside ? reader.convert(buffer[size_t(i)]) : reader.outside;
                    }
                }
                ApplySpan(out, a, oy, n, buffer.data(), pat, fn, temp);
                continue;
            }
            if (buffer.size() < size_t(n)) buffer.resize(size_t(n));
            // Stretched and mirrored rows come here, and so do unscaled rows wholly above or below
            // the source, whose pixels all read as outside.
            for (int i = 0; i < n; ++i) {
                int scol = same ? dx0 + i - x : mapX[size_t(dx0 + i - x - mapX0)];
                int fx = reader.originX + scol;
                bool inside = fx >= 0 && fy >= 0 && fx < from->width() && fy < from->height();
                buffer[size_t(i)] = inside ? reader.convert(from->pixel(fx, fy)) : reader.outside;
            }
            ApplySpan(out, a, oy, n, buffer.data(), pat, fn, temp);
        }
    });
    return true;
}

namespace {

// A memory context that still has the stock bitmap selected counts as having no source, and
// StretchBlt then fails.
bool HasSourceBitmap(DeviceContext* src) {
    if (!src || !src->surface) return false;
    return !(src->kind == DcKind::Memory && src->state.bitmap == StockBitmap());
}

}  // namespace

}  // namespace gfx

namespace win {

using gfx::DeviceContext;
using gfx::LiveDC;

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int wSrc, int hSrc,
                DWORD rop) {
    DeviceContext* dst = LiveDC(dest);
    // The far corner is checked in 64 bits, so the plain int sums used for the device points below
    // cannot overflow.
    if (!dst || !gfx::Fits16(x, y) || !gfx::Fits16(int64_t(x) + width, int64_t(y) + height)) return FALSE;
    // The operation's index is in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
    uint8_t index = uint8_t(rop >> 16);
    // Both corners are mapped and then subtracted, so the extents carry the mapping's scale and
    // sign. An axis that runs the other way gives a negative extent, which CopyPixels handles as
    // mirroring.
    POINT d0 = gfx::DevicePoint(dst, x, y), d1 = gfx::DevicePoint(dst, x + width, y + height);
    if (!gfx::RopUsesSource(index))
        return gfx::CopyPixels(dst, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, nullptr, 0, 0, 0, 0, index) ? TRUE : FALSE;
    DeviceContext* src = LiveDC(source);
    if (!gfx::HasSourceBitmap(src)) return FALSE;
    if (!gfx::Fits16(xSrc, ySrc) || !gfx::Fits16(int64_t(xSrc) + wSrc, int64_t(ySrc) + hSrc)) return FALSE;
    POINT s0 = gfx::DevicePoint(src, xSrc, ySrc), s1 = gfx::DevicePoint(src, xSrc + wSrc, ySrc + hSrc);
    // A destination without a surface succeeds with nothing drawn, but only after the source has
    // passed its checks.
    if (!dst->surface) return TRUE;
    return gfx::CopyPixels(dst, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, src, s0.x, s0.y, s1.x - s0.x, s1.y - s0.y, index)
               ? TRUE
               : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop) {
    // Equal logical sizes can still differ in device pixels when the two contexts have different
    // mappings; the copy then stretches.
    return StretchBlt(dest, x, y, width, height, source, xSrc, ySrc, width, height, rop);
}

BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(dx, dy)) return FALSE;
    gfx::RegionObject* updateRgn = nullptr;
    // An update handle that is no live region fails here, before any pixel has moved.
    if (update && !(updateRgn = gfx::LiveObject<gfx::RegionObject>(update, gfx::ObjectKind::Region))) return FALSE;
    // A missing rectangle stands for the box of the visible region, already in device coordinates;
    // a given one is range-checked and converted.
    auto deviceRect = [&](const RECT* r, RECT* out) {
        if (!r) {
            *out = dc->visible.box();
            return true;
        }
        if (!gfx::Fits16(r->left, r->top, r->right, r->bottom)) return false;
        *out = gfx::DeviceRect(dc, r->left, r->top, r->right, r->bottom);
        return true;
    };
    RECT sc, cl;
    if (!deviceRect(scroll, &sc) || !deviceRect(clip, &cl)) return FALSE;
    // The distance in device pixels, with the sign the mapping gives it.
    POINT o = gfx::DevicePoint(dc, 0, 0), m = gfx::DevicePoint(dc, dx, dy);
    // Subtracting the mapped origin leaves the pure distance, free of any offset in the mapping.
    int ddx = m.x - o.x, ddy = m.y - o.y;

    const gfx::Region& visible = dc->effectiveClip();
    // With the visible area, scroll and clip all running from 0 to 100 and a shift of 10, the
    // source moves to 10 to 110, is cut to 10 to 100, and leaves 0 to 10 uncovered.
    gfx::Region source = visible.intersected(sc);
    gfx::Region moved = source;
    moved.offset(ddx, ddy);
    gfx::Region target = visible.intersected(cl);
    moved = moved.intersected(target);
    gfx::Region uncovered = target.intersected(sc).subtracted(moved);

    if (dc->surface && !moved.empty()) {
        gfx::Surface& s = *dc->surface;
        RECT box = moved.box();
        int bw = box.right - box.left, bh = box.bottom - box.top;
        auto snapshot = gfx::Surface::Create(bw, bh, s.bitsPerPixel());
        if (!snapshot) return FALSE;
        // Each snapshot pixel is fetched from its place before the shift, so overlapping source
        // and target cannot disturb each other. The snapshot spans the whole bounding box, but
        // only the rectangles of the moved region are written back.
        for (int j = 0; j < bh; ++j)
            for (int i = 0; i < bw; ++i)
                snapshot->setPixel(i, j, s.pixel(box.left + i - ddx + dc->origin.x, box.top + j - ddy + dc->origin.y));
        for (const RECT& r : moved.rects())
            for (int yy = r.top; yy < r.bottom; ++yy)
                for (int xx = r.left; xx < r.right; ++xx)
                    s.setPixel(xx + dc->origin.x, yy + dc->origin.y, snapshot->pixel(xx - box.left, yy - box.top));
    }

    // The update area back in logical units.
    gfx::Region logical;
    for (const RECT& r : uncovered.rects()) {
        POINT c[2] = {{r.left, r.top}, {r.right, r.bottom}};
        DPtoLP(hdc, c, 2);
        // The corners are sorted because a mapping with a reversed axis can swap them in logical
        // units.
        logical = logical.united(gfx::Region(
            RECT{std::min(c[0].x, c[1].x), std::min(c[0].y, c[1].y), std::max(c[0].x, c[1].x), std::max(c[0].y, c[1].y)}));
    }
    // Both outputs are written even when nothing was uncovered, so the caller's old region is
    // replaced and not added to.
    if (updateRgn) updateRgn->region = logical;
    if (updateRect) *updateRect = logical.box();
    return TRUE;
}

}  // namespace win
