// The bridge from text runs to a DC: a text target that fills and stamps
// through the DC's clip onto its surface, and logical-to-device helpers.
#pragma once
#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/text_render.h"

namespace win {

// Glyph masks and the background and bar fills go straight onto the surface
// through the DC's clip rectangles: text takes no raster operation.
class DcTextTarget : public TextTarget {
public:
    explicit DcTextTarget(HDC dc) : hdc_(dc), dc_(gfx::LiveDC(dc)) {}
    void FillRect(const DeviceRect& rect, uint32_t color, const DeviceRect& limit) override;
    void DrawMask(int32_t x, int32_t y, const GlyphBitmap& glyph, uint32_t color,
                  const DeviceRect& limit) override;

private:
    uint32_t SurfaceValue(uint32_t color);

    HDC hdc_;
    gfx::DeviceContext* dc_;
    bool haveValue_ = false;
    uint32_t lastColor_ = 0;
    uint32_t lastValue_ = 0;
};

// A logical rectangle in device coordinates, corners in order.
DeviceRect DeviceRectOf(const gfx::DeviceContext* dc, const RECT& rect);

// The DC's character extra in device pixels (keeping its sign).
int32_t DeviceCharExtra(const gfx::DeviceContext* dc);

}  // namespace win
