// Text targets on DCs.
#include "platform/gfx/text_dc.h"

#include <algorithm>

namespace win {

void DcTextTarget::FillRect(const DeviceRect& rect, uint32_t color, const DeviceRect& limit) {
    DeviceRect r = Intersect(rect, limit);
    if (r.Empty()) return;
    gfx::FillDeviceRect(dc_, RECT{r.left, r.top, r.right, r.bottom}, color);
}

void DcTextTarget::DrawMask(int32_t x, int32_t y, const GlyphBitmap& g, uint32_t color,
                            const DeviceRect& limit) {
    DeviceRect r = Intersect({x, y, x + g.width, y + g.rows}, limit);
    if (r.Empty()) return;
    const int32_t skipRows = r.top - y;
    const int32_t skipBits = r.left - x;
    const int32_t width = r.right - r.left;
    const int32_t rows = r.bottom - r.top;
    const uint8_t* bits = g.bits.data() + static_cast<size_t>(skipRows) * g.pitch;
    if (skipBits == 0) {
        gfx::DrawMonoMask(dc_, r.left, r.top, bits, g.pitch, width, rows, color);
        return;
    }
    // Cut on the left: shift the remaining columns to bit 0 of a scratch mask.
    const int32_t pitch = (width + 7) / 8;
    scratch_.assign(static_cast<size_t>(pitch) * rows, 0);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t col = 0; col < width; ++col)
            if (g.Pixel(skipBits + col, skipRows + row))
                scratch_[static_cast<size_t>(row) * pitch + (col >> 3)] |=
                    static_cast<uint8_t>(0x80 >> (col & 7));
    gfx::DrawMonoMask(dc_, r.left, r.top, scratch_.data(), pitch, width, rows, color);
}

DeviceRect DeviceRectOf(const gfx::DeviceContext* dc, const RECT& rect) {
    int64_t l = 0, t = 0, r = 0, b = 0;
    gfx::ToDevice(dc, rect.left, rect.top, &l, &t);
    gfx::ToDevice(dc, rect.right, rect.bottom, &r, &b);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return {static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
            static_cast<int32_t>(b)};
}

int32_t DeviceCharExtra(const gfx::DeviceContext* dc) {
    int extra = dc->state.charExtra;
    int64_t d = gfx::ToDeviceLengthX(dc, extra < 0 ? -int64_t{extra} : int64_t{extra});
    d = std::min<int64_t>(d, 0x7FFF);
    return static_cast<int32_t>(extra < 0 ? -d : d);
}

}  // namespace win
