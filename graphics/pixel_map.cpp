/*
 * Packs the address and shape of pixel rows into a small handle, and reads, frees and describes
 * that handle. An address may not fit the 32-bit field, so a slot number stands in for it; a
 * header therefore has to be freed through FreePixelMapHeader.
 */
#include "graphics/pixel_map.h"

#include <cstring>

#include "graphics/handle_slots.h"

namespace {

// Low byte first, whatever the machine's own order: 0x8040 is stored as 40 80.
void Put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

Handle MakePixelMapHeader(const uint8_t* rows, int32_t rowBytes, const PortRect& bounds, int bitsPerPixel,
                          Handle reuse) {
    Handle header = reuse;
    if (header == nullptr || GetHandleSize(header) < kPixelMapHeaderSize) {
        // A handle too small is freed before the new one is allocated, so after a null result the
        // caller must drop the handle it passed as reuse.
        if (header) FreePixelMapHeader(header);
        header = AllocHandle(kPixelMapHeaderSize);
        if (header == nullptr) return nullptr;
    }
    uint8_t* p = static_cast<uint8_t*>(HandleData(header));
    std::memset(p, 0, kPixelMapHeaderSize);
    Put32(p + kPixelMapRowsAt, HandleSlot(rows));
    // 64 bytes per row become 0x8040; ReadPixelMapHeader masks the flag off again.
    Put16(p + kPixelMapRowBytesAt, uint16_t(rowBytes | kPixelMapRowBytesFlag));
    Put16(p + kPixelMapBoundsAt, uint16_t(bounds.top));
    Put16(p + kPixelMapBoundsAt + 2, uint16_t(bounds.left));
    Put16(p + kPixelMapBoundsAt + 4, uint16_t(bounds.bottom));
    Put16(p + kPixelMapBoundsAt + 6, uint16_t(bounds.right));
    Put16(p + kPixelMapBitsAt, uint16_t(bitsPerPixel));
    return header;
}

bool ReadPixelMapHeader(Handle header, PixelMapView* out) {
    if (header == nullptr || GetHandleSize(header) < kPixelMapHeaderSize) return false;
    const uint8_t* p = static_cast<const uint8_t*>(HandleData(header));
    out->rows = static_cast<const uint8_t*>(SlotHandle(Get32(p + kPixelMapRowsAt)));
    out->rowBytes = Get16(p + kPixelMapRowBytesAt) & ~kPixelMapRowBytesFlag;
    out->bounds = PortRect{int16_t(Get16(p + kPixelMapBoundsAt)), int16_t(Get16(p + kPixelMapBoundsAt + 2)),
                           int16_t(Get16(p + kPixelMapBoundsAt + 4)), int16_t(Get16(p + kPixelMapBoundsAt + 6))};
    out->bitsPerPixel = int16_t(Get16(p + kPixelMapBitsAt));
    // The view is already filled when this test fails, so its fields count only after true.
    return out->rows != nullptr && (out->bitsPerPixel == 1 || out->bitsPerPixel == 4 || out->bitsPerPixel == 8);
}

void FreePixelMapHeader(Handle header) {
    PixelMapView view;
    // Must precede FreeHandle, since the slot number is read from the header itself.
    if (ReadPixelMapHeader(header, &view)) ReleaseHandleSlot(view.rows);
    FreeHandle(header);
}

BitmapDescriptor PixelMapDescriptor(Handle header, const PortRect& bounds, int32_t rowBytes) {
    BitmapDescriptor d{};
    d.base = HandleSlot(header);
    // 64 becomes 0xC040, which is negative as an int16_t.
    d.rowBytes = int16_t(uint16_t(rowBytes) | kPixelMapDescriptorFlags);
    d.bounds = bounds;
    return d;
}
