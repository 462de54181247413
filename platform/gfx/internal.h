// Shared helpers of the layer's own units (not for the font unit or callers).
#pragma once
#include "platform/gfx/gdi_objects.h"

namespace gfx {

// The shared 1 x 1 mono bitmap of new memory DCs, and the stock palette of
// the 20 static colours.
BitmapObject* StockBitmap();
PaletteObject* DefaultPalette();

// Coordinates of the interface are 16-bit.
inline bool Fits16(int64_t v) { return v >= -32768 && v <= 32767; }
inline bool Fits16(int64_t a, int64_t b) { return Fits16(a) && Fits16(b); }
inline bool Fits16(int64_t a, int64_t b, int64_t c, int64_t d) { return Fits16(a, b) && Fits16(c, d); }

// Device coordinates are kept inside this range so that arithmetic on them
// cannot overflow, whatever the mapping.
constexpr int64_t kDeviceLimit = int64_t(1) << 24;
inline int ClampDevice(int64_t v) {
    return int(v < -kDeviceLimit ? -kDeviceLimit : (v > kDeviceLimit ? kDeviceLimit : v));
}

// A logical point to a clamped device point.
win::POINT DevicePoint(const DeviceContext* dc, int x, int y);
// A logical rectangle to a device rectangle, put in order.
win::RECT DeviceRect(const DeviceContext* dc, int left, int top, int right, int bottom);
// The palette PALETTEINDEX and PALETTERGB name on the DC.
const PaletteObject* ColorPalette(const DeviceContext* dc);
// The nearest entry of a palette (squared channel distance, first wins).
unsigned NearestEntry(const std::vector<win::PALETTEENTRY>& entries, win::COLORREF rgb);

}  // namespace gfx

namespace gfx {

// The copy behind BitBlt, StretchBlt and the DIB drawing calls, in device
// units; negative extents mirror; src may be null when the operation reads
// no source.
bool CopyPixels(DeviceContext* dst, int x, int y, int w, int h, DeviceContext* src, int sx, int sy, int sw, int sh,
                uint8_t rop);

}  // namespace gfx
