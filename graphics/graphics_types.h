// The records the drawing layer shares with its callers and with extension
// libraries. Their layouts are fixed: extension code reads them by offset,
// so each is pinned by size and field offsets below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/util/rect.h"

// 0x00bbggrr is an RGB colour; 0x010000ii is entry ii of the standard palette
// (any value from 0x01000000 to 0x01FFFFFF counts as a palette entry).
using ColorValue = uint32_t;
inline constexpr ColorValue kPaletteColorFlag = 0x01000000;
inline constexpr ColorValue kPaletteWhite = 0x01000000;
inline constexpr ColorValue kPaletteBlack = 0x010000FF;
inline constexpr ColorValue kRgbBlack = 0x00000000;
inline constexpr ColorValue kRgbWhite = 0x00FFFFFF;
constexpr bool IsPaletteColor(ColorValue c) { return (c & 0xFF000000) == kPaletteColorFlag; }
constexpr uint8_t PaletteIndexOf(ColorValue c) { return uint8_t(c & 0xFF); }
constexpr ColorValue PaletteColor(int index) { return kPaletteColorFlag | uint32_t(index & 0xFF); }

// Three 16-bit channels; readers use the high byte of each.
struct RgbColor {
    uint16_t red;
    uint16_t green;
    uint16_t blue;
};
static_assert(sizeof(RgbColor) == 6);

// 0 one bit, 1 256 colours, 2 16 greys, 3 16 colours.
enum ColorMode : int16_t {
    kColorModeMono = 0,
    kColorMode256 = 1,
    kColorModeGrey16 = 2,
    kColorModeColor16 = 3,
};

// 8 rows from the top; the most significant bit is the leftmost pixel; a set
// bit draws in the fore colour.
struct Pattern {
    uint8_t rows[8];
};
static_assert(sizeof(Pattern) == 8);
inline bool EqualPatterns(const Pattern& a, const Pattern& b) {
    for (int i = 0; i < 8; ++i)
        if (a.rows[i] != b.rows[i]) return false;
    return true;
}

// Transfer modes of pens, text and bit copies (0 to 17).
enum TransferMode : int16_t {
    kModeCopy = 0,
    kModeOr = 1,
    kModeXor = 2,
    kModeBic = 3,
    kModeNotCopy = 4,
    kModeNotOr = 5,
    kModeNotXor = 6,
    kModeNotBic = 7,
    kModePatCopy = 8,
    kModePatOr = 9,
    kModePatXor = 10,
    kModePatBic = 11,
};

#pragma pack(push, 2)
// The target of a port or of a pixel copy. The handle fields hold the
// numbers of graphics/handle_slots.h; `base` is a pixel address slot, or a
// pixel-map handle slot when rowBytes is negative.
struct BitmapDescriptor {
    uint32_t base;
    int16_t rowBytes;
    PortRect bounds;
    uint16_t reserved;
    uint16_t bitmap;
    uint16_t previousBitmap;   // selected in the DC before `bitmap`, put back on deselection
    uint16_t dc;
};
#pragma pack(pop)
static_assert(sizeof(BitmapDescriptor) == 22);
static_assert(offsetof(BitmapDescriptor, rowBytes) == 4);
static_assert(offsetof(BitmapDescriptor, bounds) == 6);
static_assert(offsetof(BitmapDescriptor, reserved) == 14);
static_assert(offsetof(BitmapDescriptor, bitmap) == 16);
static_assert(offsetof(BitmapDescriptor, previousBitmap) == 18);
static_assert(offsetof(BitmapDescriptor, dc) == 20);

// The pen as callers save and restore it.
struct PenState {
    PortPoint location;
    PortPoint size;   // v: height, h: width
    int16_t mode;
    Pattern pattern;
};
static_assert(sizeof(PenState) == 18);
static_assert(offsetof(PenState, size) == 4);
static_assert(offsetof(PenState, mode) == 8);
static_assert(offsetof(PenState, pattern) == 10);

struct TextStyleRecord {
    int16_t font;
    int16_t face;
    int16_t size;
};
static_assert(sizeof(TextStyleRecord) == 6);

struct TextMetricsRecord {
    int16_t ascent;
    int16_t descent;
    int16_t maxWidth;
    int16_t leading;
};
static_assert(sizeof(TextMetricsRecord) == 8);

// Style bits of the text face.
inline constexpr int16_t kFaceBold = 1;
inline constexpr int16_t kFaceItalic = 2;
inline constexpr int16_t kFaceUnderline = 4;
