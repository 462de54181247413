// Icon and cursor files, Windows icon images (a DIB followed by its AND
// mask) and the masks of one-bit icons.
#pragma once
#include <cstdint>
#include "graphics/byte_source.h"
#include "graphics/graphics_errors.h"
#include "platform/util/handles.h"
#include "platform/util/rect.h"

// The largest image an icon or cursor file may hand over.
inline constexpr uint32_t kMaxIconImageSize = 32768;
// File types of the header.
inline constexpr uint16_t kIconFileType = 1;
inline constexpr uint16_t kCursorFileType = 2;
// A one-bit 32 × 32 icon.
inline constexpr uint32_t kMonoIconBytes = 128;

// The bytes of image `index` of an icon or cursor file in a new handle, or
// null. A damaged header or an image of more than kMaxIconImageSize bytes
// sets error 340 (SetUtilityError); a short read answers null without one.
// A cursor file's hot spot goes to hotSpot when given (vertical first).
Handle ReadIconImage(ByteSource& source, int index, PortPoint* hotSpot);
// The same for a file named by a counted path; null when it cannot be opened.
Handle ReadIcoFile(const unsigned char* path, int index, PortPoint* hotSpot);

// The geometry of a Windows icon image, read from its header and checked
// against the image's size: the colour part (header, colour table, colour
// rows) and the mask rows that follow it.
struct IconImageLayout {
    int32_t width = 0;
    int32_t height = 0;          // the icon's, half the header's
    int bitCount = 0;
    uint32_t colorCount = 0;
    uint32_t colorRowBytes = 0;
    uint32_t colorPartSize = 0;  // header + table + colour rows
    uint32_t maskRowBytes = 0;
    uint32_t maskSize = 0;
};
bool ReadIconImageLayout(const uint8_t* image, uint32_t size, IconImageLayout* layout);

// The colour entries a DIB header promises: colours used, else 2, 16 or
// 256 for 1, 4 or 8 bits and none above; a 12-byte header has 2^bits.
uint32_t DibColorCount(const uint8_t* header);
uint32_t DibColorTableSize(const uint8_t* header);

// Splits an image into its colour part (a new handle whose header has the
// icon's height) and its mask (a new handle, rows flipped top-down). False,
// with nothing made, when the image is shorter than its header says.
bool SplitIconImage(Handle image, Handle* colorPart, Handle* mask);

// The AND mask of a one-bit icon (kept inverted: 1 white): 1 for the pixels
// outside the icon's outline. A new 128-byte handle, or null.
Handle MakeMonoIconMask(Handle data);
