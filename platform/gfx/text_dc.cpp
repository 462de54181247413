// Text targets on DCs.
#include "platform/gfx/text_dc.h"

#include <algorithm>

namespace win {

void DcTextTarget::FillRect(const DeviceRect& rect, uint32_t color, const DeviceRect& limit) {
    if (!dc_ || !dc_->surface) return;
    gfx::Surface& surface = *dc_->surface;
    // Device coordinates count from the DC's origin, so ox and oy are added only when a surface
    // row or column is indexed.
    const int32_t ox = dc_->origin.x, oy = dc_->origin.y;
    DeviceRect r = Intersect(rect, limit);
    // These are the surface's bounds in device coordinates. With an origin of (10, 20) on a 100 by
    // 50 surface they are -10 to 90 and -20 to 30. The pixel writes below check nothing, so they
    // depend on this step.
    r = Intersect(r, {-ox, -oy, surface.width() - ox, surface.height() - oy});
    if (r.Empty()) return;
    const uint32_t value = SurfaceValue(color);
    const bool mono = surface.isMono();
    dc_->effectiveClip().forEachIn(RECT{r.left, r.top, r.right, r.bottom}, [&](const RECT& c) {
        for (int32_t yy = c.top; yy < c.bottom; ++yy) {
            if (!mono) {
                uint32_t* row = surface.row32(yy + oy);
                std::fill(row + c.left + ox, row + c.right + ox, value);
                continue;
            }
            uint8_t* row = surface.row(yy + oy);
            for (int32_t sx = c.left + ox; sx < c.right + ox; ++sx) {
                // The leftmost pixel of a byte is its high bit: column 10 is byte 1, mask 0x20.
                const uint8_t bit = static_cast<uint8_t>(0x80 >> (sx & 7));
                row[sx >> 3] = value ? static_cast<uint8_t>(row[sx >> 3] | bit)
                                     : static_cast<uint8_t>(row[sx >> 3] & ~bit);
            }
        }
    });
}

// A run stamps many glyphs in one colour, so the last conversion is kept. haveValue_ is needed
// because lastColor_ starts at 0, which is also a real colour.
uint32_t DcTextTarget::SurfaceValue(uint32_t color) {
    if (!haveValue_ || color != lastColor_) {
        lastValue_ = gfx::DevicePixel(dc_, color);
        lastColor_ = color;
        haveValue_ = true;
    }
    return lastValue_;
}

void DcTextTarget::DrawMask(int32_t x, int32_t y, const GlyphBitmap& g, uint32_t color,
                            const DeviceRect& limit) {
    if (!dc_ || !dc_->surface) return;
    gfx::Surface& surface = *dc_->surface;
    const int32_t ox = dc_->origin.x, oy = dc_->origin.y;
    DeviceRect r = Intersect({x, y, x + g.width, y + g.rows}, limit);
    r = Intersect(r, {-ox, -oy, surface.width() - ox, surface.height() - oy});
    if (r.Empty()) return;
    const uint32_t value = SurfaceValue(color);
    const bool mono = surface.isMono();
    dc_->effectiveClip().forEachIn(RECT{r.left, r.top, r.right, r.bottom}, [&](const RECT& c) {
        // r lies inside the mask's rectangle, so a clip piece from 105 to 110 with x at 100 gives
        // columns 5 to 10, within the row's bits.
        const int32_t first = c.left - x, last = c.right - x;  // mask columns
        for (int32_t yy = c.top; yy < c.bottom; ++yy) {
            const uint8_t* src = g.bits.data() + static_cast<size_t>(yy - y) * g.pitch;
            uint8_t* monoRow = mono ? surface.row(yy + oy) : nullptr;
            uint32_t* colourRow = mono ? nullptr : surface.row32(yy + oy);
            for (int32_t bx = first; bx < last;) {
                const uint8_t byte = src[bx >> 3];
                if (byte == 0) {  // most of a glyph's bytes are blank
                    // This goes to the next byte boundary, from column 3 to 8, and may pass last,
                    // which ends the row.
                    bx = (bx | 7) + 1;
                    continue;
                }
                if (byte & (0x80 >> (bx & 7))) {
                    if (colourRow) {
                        colourRow[bx + x + ox] = value;
                    } else {
                        const int32_t sx = bx + x + ox;
                        const uint8_t bit = static_cast<uint8_t>(0x80 >> (sx & 7));
                        monoRow[sx >> 3] = value ? static_cast<uint8_t>(monoRow[sx >> 3] | bit)
                                                 : static_cast<uint8_t>(monoRow[sx >> 3] & ~bit);
                    }
                }
                ++bx;
            }
        }
    });
}

DeviceRect DeviceRectOf(const gfx::DeviceContext* dc, const RECT& rect) {
    int64_t l = 0, t = 0, r = 0, b = 0;
    gfx::ToDevice(dc, rect.left, rect.top, &l, &t);
    gfx::ToDevice(dc, rect.right, rect.bottom, &r, &b);
    // A mapping mode can flip an axis, and an unsorted rectangle would count as empty and draw
    // nothing.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
            static_cast<int32_t>(b)};
}

int32_t DeviceCharExtra(const gfx::DeviceContext* dc) {
    int extra = dc->state.charExtra;
    // The length is converted without its sign and the sign is put back afterwards. Widening
    // before the negation keeps the lowest int from overflowing.
    int64_t d = gfx::ToDeviceLengthX(dc, extra < 0 ? -int64_t{extra} : int64_t{extra});
    d = std::min<int64_t>(d, 0x7FFF);
    return static_cast<int32_t>(extra < 0 ? -d : d);
}

}  // namespace win
