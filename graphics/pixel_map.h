// The pixel-map header that hands rows in memory to a bit copy while
// printing: 50 bytes, offset 0 u32 address of the first row (here the
// number of the address, graphics/handle_slots.h), 4 u16 row bytes with bit
// 15 set, 6 the bounds (top, left, bottom, right), 32 i16 bits per pixel;
// all other bytes 0. A descriptor that hands one over holds the header's
// handle number as base and row bytes with bits 15 and 14 set.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "platform/util/handles.h"

inline constexpr uint32_t kPixelMapHeaderSize = 50;
inline constexpr uint32_t kPixelMapRowsAt = 0;
inline constexpr uint32_t kPixelMapRowBytesAt = 4;
inline constexpr uint32_t kPixelMapBoundsAt = 6;
inline constexpr uint32_t kPixelMapBitsAt = 32;
inline constexpr uint16_t kPixelMapRowBytesFlag = 0x8000;
inline constexpr uint16_t kPixelMapDescriptorFlags = 0xC000;

struct PixelMapView {
    const uint8_t* rows = nullptr;
    int32_t rowBytes = 0;
    PortRect bounds{};
    int bitsPerPixel = 0;
};

// Writes the header into `reuse` (or a new handle); null when memory is short.
Handle MakePixelMapHeader(const uint8_t* rows, int32_t rowBytes, const PortRect& bounds, int bitsPerPixel,
                          Handle reuse);
// Reads a header; false for one that is not whole or names no rows.
bool ReadPixelMapHeader(Handle header, PixelMapView* out);
// Forgets the rows' number and frees the header.
void FreePixelMapHeader(Handle header);
// A descriptor that hands the header to CopyBitsToPort.
BitmapDescriptor PixelMapDescriptor(Handle header, const PortRect& bounds, int32_t rowBytes);
