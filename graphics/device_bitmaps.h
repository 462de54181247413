// Device bitmaps held by bitmap descriptors, and the moves of pixels between
// them and rows in memory. Rows in memory run top-down; one-bit pixels are
// 1 for black; 4-bit pixels are positions in ColorMap16B; 8-bit pixels are
// standard palette indices.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "platform/gfx/gdi.h"
#include "platform/util/handles.h"

// The native handles a descriptor names by number.
win::HBITMAP DescriptorBitmap(const BitmapDescriptor* descriptor);
win::HDC DescriptorDC(const BitmapDescriptor* descriptor);

// Selects the descriptor's bitmap into its DC (keeping what was selected);
// false when it has no DC.
bool SelectDescriptorBitmap(BitmapDescriptor* descriptor);
void DeselectDescriptorBitmap(BitmapDescriptor* descriptor);

// The bitmap's rectangle (0, 0, height, width), bits per pixel and planes.
bool GetBitmapFormat(win::HBITMAP bitmap, PortRect* rect, int* bitsPerPixel, int* planes);
// A new bitmap of the rectangle's size for the descriptor (one bit: a mono
// bitmap; more: one compatible with the display).
bool NewDescriptorBitmap(BitmapDescriptor* descriptor, const PortRect& rect, int bitsPerPixel);
int16_t DescriptorRowBytes(const BitmapDescriptor* descriptor);
void ReleaseDescriptorBitmap(BitmapDescriptor* descriptor);
// A new white bitmap of the bounds' size; with `keep` the part it shares with
// the old one is copied over. The descriptor takes newBounds as its bounds.
bool ResizeDescriptorBitmap(BitmapDescriptor* descriptor, const PortRect& bounds, const PortRect& newBounds,
                            bool keep, int bitsPerPixel);
bool DuplicateBitmap(const BitmapDescriptor* source, BitmapDescriptor* target);
// Hands the descriptor's bitmap to the current port's DC and bits.
void AttachDescriptorToPort(BitmapDescriptor* descriptor);
void DetachDescriptorFromPort();

// A DC holding the descriptor's bitmap: its own, or one of the scratch DCs
// (at most kScratchSlots out at once; null when none is left).
inline constexpr int kScratchSlots = 16;
win::HDC BorrowScratchDC(const BitmapDescriptor* descriptor);
void ReturnScratchDC(const BitmapDescriptor* descriptor, win::HDC dc);
// Frees the scratch DCs (shutdown).
void FreeScratchDCs();

// Rows of rect (relative to the bitmap) at 1, 4 or 8 bits in the program's
// numbering, from the bitmap in the DC into address + offset, top-down.
bool ReadBitmapPixels(win::HDC dc, win::HBITMAP bitmap, uint8_t* address, uint32_t offset, const PortRect& rect,
                      int bitsPerPixel);
// Rows at 1, 4 or 8 bits into the bitmap's rect; the rows are left as they were.
bool WriteBitmapPixels(const uint8_t* address, uint32_t offset, win::HBITMAP bitmap, const PortRect& rect,
                       int bitsPerPixel);
// A new bitmap of `bounds` for the descriptor, made from the rows at the
// handle's row offset.
bool BitmapFromPixels(Handle pixels, BitmapDescriptor* descriptor, const PortRect& bounds,
                      const PortRect& newBounds, int bitsPerPixel, uint32_t rowOffset);
// The descriptor's pixels of rect into the handle at offset (the handle
// grows when short); the bytes read, 0 for a descriptor without a bitmap
// or an empty rectangle.
uint32_t ReadDescriptorPixels(BitmapDescriptor* descriptor, Handle pixels, int bitsPerPixel, const PortRect& rect,
                              uint32_t offset);

// Bytes of a row of `width` pixels at bits per pixel in memory (whole bytes, no more).
inline int32_t MemoryRowBytes(int32_t width, int bitsPerPixel) { return (width * bitsPerPixel + 7) / 8; }

void InvertBytes(uint8_t* address, uint32_t count);
