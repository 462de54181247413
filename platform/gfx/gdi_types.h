// Plain types of the drawing interface: integers, points, rectangles, logical
// object records, DIB headers and palette records, in namespace win.
//
// The names and layouts follow the old drawing interface so that callers can
// keep the old spelling; the definitions are our own. Handles are typed
// pointers to the layer's objects (see gdi_objects.h); a null handle is 0.
#pragma once
#include <cstdint>

namespace gfx {
struct GdiObject;
struct PenObject;
struct BrushObject;
struct FontObject;     // defined by the font unit (font*.h)
struct BitmapObject;
struct RegionObject;
struct PaletteObject;
struct DeviceContext;
}  // namespace gfx

namespace win {

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using COLORREF = uint32_t;   // 0x00bbggrr, 0x01000iii palette index, 0x02bbggrr palette RGB

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

using HGDIOBJ = gfx::GdiObject*;
using HPEN = gfx::PenObject*;
using HBRUSH = gfx::BrushObject*;
using HFONT = gfx::FontObject*;
using HBITMAP = gfx::BitmapObject*;
using HRGN = gfx::RegionObject*;
using HPALETTE = gfx::PaletteObject*;
using HDC = gfx::DeviceContext*;

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

// Rectangles exclude their right and bottom edges: (0, 0, 10, 10) covers the
// pixels 0..9 in both directions.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;   // x is the width; y is unused
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    intptr_t lbHatch;   // hatch index, or the HBITMAP of a BS_PATTERN brush
};

struct BITMAP {
    int bmType;
    int bmWidth;
    int bmHeight;
    int bmWidthBytes;   // bytes of one row as GetBitmapBits/SetBitmapBits use them
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void* bmBits;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The 40-byte device-independent bitmap header. A positive height means rows
// run bottom-up in memory, a negative one top-down. Rows are padded to 4 bytes.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The header followed by its colour table. Callers allocate room for as many
// entries as the depth needs; with DIB_PAL_COLORS the table holds 16-bit
// palette indices instead. The layer finds the table at biSize bytes past the
// header's start.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];   // palNumEntries entries follow
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr COLORREF PALETTEINDEX(WORD i) { return 0x01000000u | i; }
constexpr COLORREF PALETTERGB(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }

constexpr WORD LOWORD(DWORD v) { return WORD(v); }
constexpr WORD HIWORD(DWORD v) { return WORD(v >> 16); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD(lo) | (DWORD(hi) << 16); }

}  // namespace win
