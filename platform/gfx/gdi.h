// The software drawing interface: device contexts, drawing objects, shapes,
// bit copies, DIBs, regions and palettes, with the old call names in
// namespace win. Text and fonts live beside it (font*.h, text*.h).
//
// Conventions (all exact to the pixel):
// - Coordinates given to a call are logical; they pass through the mapping
//   mode to device pixels (rounded to nearest, halves away from zero).
//   Logical coordinates must fit in 16 bits (-32768..32767): a call given one
//   outside draws nothing and answers FALSE (0, or null for creations).
// - Rectangles exclude their right and bottom edges. Reversed rectangles are
//   put in order by the shape calls; FillRect, FrameRect and InvertRect draw
//   nothing for them.
// - Rectangle, Ellipse and RoundRect with a pen: the pen's outline lies inside
//   the rectangle for PS_INSIDEFRAME; a PS_SOLID pen of width w is centred on
//   the outline, so the shape grows by w / 2 at the left and top and by
//   (w - 1) / 2 at the right and bottom. The brush fills the inside of the
//   outline. With the null pen the filled shape is one pixel smaller at the
//   right and bottom (the old rule callers rely on).
// - Ellipses: a pixel belongs to the ellipse inscribed in the rectangle when
//   its centre lies inside or on it (a row with no such pixel keeps its
//   central one or two, so the ellipse touches the top and bottom of its
//   rectangle); the outline is the set of its pixels with a horizontal or
//   vertical neighbour outside, widened inwards for wider pens. Rounded
//   rectangles take their corners from the ellipse of the corner size.
//   Ellipses and rounded corners are symmetric in both axes.
// - Lines of width 1 step along the longer axis from the start, leaving out
//   the end point; the other coordinate is the exact line's value rounded to
//   nearest, halves towards the smaller coordinate, so a line covers the same
//   pixels in both directions. Wider lines stamp a square of the width centred
//   on each point, painted once per pixel. Styled pens (dash 18/6, dot 3/3,
//   dash-dot 9/6/3/6, dash-dot-dot 9/3/3/3/3/3 pixels) restart at each line;
//   wider than 1 they draw solid; the gaps take the background colour when
//   the background mode is OPAQUE.
// - Arcs (Arc) draw the outline pixels whose centres lie in the swept angle.
//   Pie keeps the pixels of the ellipse in the swept angle and Chord those on
//   the arc's side of the line between the arc's ends; their outlines add the
//   two rays (from the centre pixel) or that line, end points included.
// - Polygons: pixels whose centres lie inside (by the fill mode) are filled;
//   then the outline is drawn with the pen as closed lines.
// - Pattern brushes repeat 8 x 8 pixels; pattern pixel (0, 0) lies on the
//   device point given by SetBrushOrg (default 0, 0). For a mono pattern 0
//   bits take the DC text colour and 1 bits the background colour.
// - Raster operations: ROP2 codes apply to pens and to the brush fills of
//   shapes; ternary operations (all 256) apply to PatBlt, BitBlt, StretchBlt,
//   StretchDIBits; FillRect, FrameRect and FillRgn use PATCOPY, InvertRect
//   and InvertRgn DSTINVERT; SetPixel ignores the ROP2. On mono surfaces pen,
//   brush and text colours become black or white by luminance (0.30 R +
//   0.59 G + 0.11 B >= 128 is white).
// - GetDeviceCaps(BITSPIXEL) of a memory DC is the depth of its bitmap (1 or
//   32); every other DC is 32 bits deep and has no hardware palette.
// - Copies from mono to colour give source 0 bits the destination's text
//   colour and 1 bits its background colour; copies from colour to mono make
//   pixels equal to the source DC's background colour 1 and the rest 0.
// - StretchBlt copies nearest pixels: destination pixel i (0-based) takes
//   source pixel floor((2 i + 1) * wSrc / (2 wDst)), the source pixel under
//   its centre. Every stretch mode does the same. A negative width or height
//   on one side mirrors; the rectangle then runs from x + width to x.
#pragma once
#include "platform/gfx/gdi_constants.h"
#include "platform/gfx/gdi_types.h"

namespace win {

// ---- Objects ----------------------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
// An 8 x 8 pattern taken from the bitmap's top-left corner (a smaller bitmap
// is repeated to fill it); the brush keeps its own copy.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HGDIOBJ GetStockObject(int index);
// FALSE for an unknown handle and for an object selected into a DC (or held
// by a saved DC state); stock objects are never deleted (TRUE).
BOOL DeleteObject(HGDIOBJ object);
// Answers the previously selected object of that kind, null on failure. For a
// region it copies the region as the clip and answers the region kind. A
// bitmap can be selected into one memory DC at a time.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
int GetObject(HGDIOBJ object, int size, void* out);
int GetObjectType(HGDIOBJ object);
BOOL UnrealizeObject(HGDIOBJ object);

// ---- Bitmaps ----------------------------------------------------------------
// planes x bits per pixel of 1 gives a mono bitmap (bits: rows padded to 16
// bits, 1 white), 24 or 32 a colour one (bits: rows of blue, green, red bytes
// padded to 16 bits for 24; 0x00bbggrr words for 32); any other depth answers
// null. Bits may be null (the bitmap starts black).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// The depth of the DC's surface: a memory DC holding its initial 1 x 1 bitmap
// gives mono bitmaps.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Device rows: mono rows padded to 16 bits, colour rows 4 bytes a pixel.
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);

// ---- DIBs (1, 4, 8, 24 and 32 bits, BI_RGB) -----------------------------------
// Reading: mono bitmaps give the table {black, white}; colour bitmaps read at
// 1, 4 or 8 bits give each pixel the nearest entry of the table (black and
// white; the 16 standard colours; the DC's palette, or for DIB_PAL_COLORS its
// indices). With bits null the header's image size and table are filled in.
// Answers the number of rows read, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanCount, void* bits, BITMAPINFO* info, UINT usage);
// Writing: mono bitmaps take 1 for colours nearer white than black.
int SetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT scanCount, const void* bits, const BITMAPINFO* info, UINT usage);
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info, UINT usage);
// The bits hold scans startScan .. startScan + scanCount - 1 of the DIB (scan 0
// is the bottom row of a bottom-up DIB); ySrc counts from the DIB's first row
// in memory order, as the old call did.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanCount, const void* bits, const BITMAPINFO* info, UINT usage);
// The source rectangle is in DIB coordinates counted, like ySrc above, from
// the first row in memory (the bottom row of a bottom-up DIB); negative
// extents mirror. Answers the number of source rows used, 0 on failure.
int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

// ---- Device contexts ------------------------------------------------------------
// A memory DC with a 1 x 1 mono bitmap selected; dc may be null (the screen).
HDC CreateCompatibleDC(HDC dc);
// "DISPLAY" (as driver or device, any case) gives a DC over the whole screen;
// other devices are printers, made by the print device installed with
// gfx::SetPrinterDCFactory (null without one). CreateIC gives an information
// context: it answers GetDeviceCaps and keeps attributes but draws nothing.
HDC CreateDC(const char* driver, const char* device, const char* output, const void* initData);
HDC CreateIC(const char* driver, const char* device, const char* output, const void* initData);
// Deletes a DC made by this layer (memory, surface, printer page); its
// selected bitmap becomes free.
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);                    // answers the new level (1, 2, ...), 0 on failure
BOOL RestoreDC(HDC dc, int level);     // level > 0: that level; < 0: relative to the top
int GetDeviceCaps(HDC dc, int index);

COLORREF SetTextColor(HDC dc, COLORREF color);   // answer the old value, CLR_INVALID on failure
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);                 // answer the old mode, 0 on failure
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT flags);           // answers the old flags, GDI_ERROR on failure
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
int GetTextCharacterExtra(HDC dc);
// The brush origin is in device units; the old call answers the previous
// origin packed (x low word, y high word).
DWORD SetBrushOrg(HDC dc, int x, int y);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old);
BOOL GetBrushOrgEx(HDC dc, POINT* out);

// ---- Current position and lines ------------------------------------------------
DWORD MoveTo(HDC dc, int x, int y);              // previous position, x low word, y high word
BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
BOOL GetCurrentPositionEx(HDC dc, POINT* out);
DWORD GetCurrentPosition(HDC dc);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);

// ---- Mapping ------------------------------------------------------------------
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old);
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old);
BOOL GetWindowOrgEx(HDC dc, POINT* out);
BOOL GetWindowExtEx(HDC dc, SIZE* out);
BOOL GetViewportOrgEx(HDC dc, POINT* out);
BOOL GetViewportExtEx(HDC dc, SIZE* out);
// The old forms answer the previous value packed (x low word, y high word).
DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD SetViewportOrg(HDC dc, int x, int y);
DWORD SetViewportExt(HDC dc, int x, int y);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// ---- Shapes -------------------------------------------------------------------
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// The part of the ellipse's outline from the ray through (xStart, yStart) to
// the ray through (xEnd, yEnd), counter-clockwise on the screen; equal rays
// draw the whole outline.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// The wedge and the segment of the ellipse cut by the same rays as Arc.
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Polygon(HDC dc, const POINT* points, int count);
// FillRect, FrameRect and InvertRect answer non-zero on success (the old
// calls answered nothing useful).
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC dc, const RECT* rect);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);   // the colour set, CLR_INVALID outside the clip
COLORREF GetPixel(HDC dc, int x, int y);                   // CLR_INVALID outside the clip

// ---- Bit copies -----------------------------------------------------------------
// BitBlt answers FALSE when the operation needs a source and the source DC
// has none (null, or a memory DC still holding only its initial 1 x 1
// bitmap). Source pixels outside the source surface read as the source's
// background colour. Source and destination may overlap.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop);
// Scrolls the pixels of the scroll rectangle (the whole DC when null) by
// (dx, dy), changing only pixels inside the clip rectangle (the whole DC when
// null) and the DC clip. The update area (the part of the scroll rectangle
// inside the clip that received no pixels from visible parts of the scroll
// rectangle) goes into the region and its bounding box into the rectangle;
// either may be null. Logical units.
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect);

// ---- Regions --------------------------------------------------------------------
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
void SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// Writes the result into dest (which may be one of the sources); answers the
// region kind, ERROR for a bad handle or mode.
int CombineRgn(HRGN dest, HRGN source1, HRGN source2, int mode);
int GetRgnBox(HRGN region, RECT* box);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL InvertRgn(HDC dc, HRGN region);
// The region is in device units and copied; null removes the clip.
int SelectClipRgn(HDC dc, HRGN region);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// The bounding box of what can be drawn (visible area and clip), logical.
int GetClipBox(HDC dc, RECT* box);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// ---- Palettes -------------------------------------------------------------------
// The surfaces are true colour: a palette only chooses which colours
// PALETTEINDEX and PALETTERGB values name. PALETTEINDEX(i) is entry i of the
// DC's selected palette (when that is the default palette, of the standard
// palette installed by gfx::SetStandardPalette, if any); an index past the end
// names entry 0. PALETTERGB colours are shown as the RGB they hold, as on
// every device without a hardware palette.
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// Answers the number of entries of the selected palette.
UINT RealizePalette(HDC dc);
// The nearest entry by the sum of squared channel differences, the first of
// equal ones; CLR_INVALID for a bad handle.
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* out);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
// The 20 static colours at 0..9 and 246..255, and the standard palette (or
// black) between them.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT count, PALETTEENTRY* out);
COLORREF GetNearestColor(HDC dc, COLORREF color);

}  // namespace win
