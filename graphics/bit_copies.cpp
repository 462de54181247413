/*
 * Draws bitmaps, one-bit stamps and icons into the current port through GDI raster operations.
 * CopyBitsToPort turns a transfer mode into an operation with TransferModeRop, realizes the port's
 * state, then sends an in-memory pixel map to StretchDIBits and other sources through a borrowed
 * scratch DC; CopyBitsSameRect and CopyMaskInColor build on it. The stamp and icon functions
 * instead wrap raw rows in short-lived memory bitmaps whose destructors undo the selections.
 * File-level variables hold the system icon size and the print settings, so ReadSystemIconSize,
 * SetPrintingImage and SetIconPrintMethod affect the icon calls that come after them.
 * FloodFillMask draws nothing in the port: it reads one bitmap and writes a mask into another.
 */
#include "graphics/bit_copies.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "graphics/color_model.h"
#include "graphics/device_bitmaps.h"
#include "graphics/drawing_port.h"
#include "graphics/handle_slots.h"
#include "graphics/pixel_map.h"
#include "graphics/safe_gdi.h"
#include "graphics/seed_fill.h"
#include "graphics/shapes.h"
#include "platform/util/owned_memory.h"
#include "platform/win/win.h"

namespace {

// Raster operations by transfer mode, for colour and for one-bit destinations.
constexpr win::DWORD kColorRops[18] = {
    0x00CC0020, 0x008800C6, 0x00660046, 0x00BB0226, 0x00330008, 0x00220326, 0x00990066, 0x00EE0086,
    0x00CC0020, 0x008800C6, 0x00660046, 0x00AF0229, 0x00330008, 0x00220326, 0x00990066, 0x00EE0086,
    0x00AC0744, 0x00CC0020,
};
// Differs from the colour table only in that entries 2 and 6, and likewise 10 and 14, change
// places: mode 2 is 0x00660046 (D ^ S) in colour but 0x00990066, its complement, on a one-bit
// port. A change to one table usually needs its partner here.
constexpr win::DWORD kMonoRops[18] = {
    0x00CC0020, 0x008800C6, 0x00990066, 0x00BB0226, 0x00330008, 0x00220326, 0x00660046, 0x00EE0086,
    0x00CC0020, 0x008800C6, 0x00990066, 0x00AF0229, 0x00330008, 0x00220326, 0x00660046, 0x00EE0086,
    0x00AC0744, 0x00CC0020,
};
// Icon plotting's raster operations through a solid brush.
constexpr win::DWORD kRopPaintThroughBrush = 0x00B8074A;   // S 0: the brush; S 1: D
constexpr win::DWORD kRopInvertWhereBlack = 0x00990066;    // S 0: ~D; S 1: D
// The mask half of a two-pass one-bit icon, with P the brush. S 0 gives ~P and S 1 gives ~D, so
// every pixel leaves this pass inverted and the image pass must follow to turn it back.
constexpr win::DWORD kRopMonoMaskFore = 0x0047076A;
// The same pass for a black foreground without a brush: S 0 gives white, which is ~black, and S 1
// gives ~D.
constexpr win::DWORD kRopMonoMaskBlack = 0x007700E6;
// The image half: S 1 gives white, S 0 gives ~D. After the mask pass ~D is the foreground colour
// where the mask was 0, and the untouched background where it was 1.
constexpr win::DWORD kRopMonoImageWhite = 0x00DD0228;
// As above, but S 1 gives the brush, which carries the background colour.
constexpr win::DWORD kRopMonoImageBack = 0x00D1066A;
constexpr int kIconCell = 32;

int g_iconWidth = 32, g_iconHeight = 32;

bool PortIsMono(GraphicsPort* port) { return win::GetDeviceCaps(port->dc, win::BITSPIXEL) == 1; }

// Draws a pixel map in memory (a PixelMapHeader) with StretchDIBits.
bool DrawPixelMapToPort(const BitmapDescriptor* source, const PortRect& sourceRect, const PortRect& destinationRect,
                        win::DWORD rop) {
    Handle header = SlotAs<Handle>(source->base);
    PixelMapView map;
    if (!ReadPixelMapHeader(header, &map)) return false;
    // GDI expects the colour table directly behind the header, so both sit in one structure with
    // room for the largest table, 256 entries.
    struct {
        win::BITMAPINFOHEADER header;
        win::RGBQUAD colors[256];
    } info{};
    info.header.biSize = sizeof(win::BITMAPINFOHEADER);
    info.header.biWidth = RectWidth(map.bounds);
    // The negative height marks the first row in memory as the top one. Row length is not passed
    // at all: GDI derives it from biWidth and the bit count, rounded up to four bytes, so map.rows
    // must be laid out that way.
    info.header.biHeight = -RectHeight(map.bounds);   // rows top-down
    info.header.biPlanes = 1;
    info.header.biBitCount = win::WORD(map.bitsPerPixel);
    auto put = [&](int i, int index) {
        // ColorTable256 is indexed red, green, blue, while RGBQUAD starts with blue, hence the
        // order 2, 1, 0.
        info.colors[i] = win::RGBQUAD{ColorTable256[index][2], ColorTable256[index][1], ColorTable256[index][0], 0};
    };
    // Shallow maps borrow entries of the 256-colour table: one-bit pixels use its first and last
    // entry, four-bit pixels go through ColorMap16B, and deeper ones use their value as the index.
    if (map.bitsPerPixel == 1) put(0, 0), put(1, 255);
    else if (map.bitsPerPixel == 4) for (int i = 0; i < 16; ++i) put(i, ColorMap16B[i]);
    else for (int i = 0; i < 256; ++i) put(i, i);
    info.header.biClrUsed = map.bitsPerPixel == 1 ? 2 : map.bitsPerPixel == 4 ? 16 : 256;
    GraphicsPort* port = CurrentPort();
    win::POINT at = LocalToDevice(destinationRect.left, destinationRect.top);
    // COLORONCOLOR drops surplus rows and columns when shrinking. GDI's default mode would AND
    // them into their neighbours and darken colour pictures.
    int old = win::SetStretchBltMode(port->dc, win::COLORONCOLOR);
    // The source position is counted from the map's own corner: with bounds.left 10 and
    // sourceRect.left 14, reading starts at column 4.
    int done = win::StretchDIBits(port->dc, at.x, at.y, RectWidth(destinationRect), RectHeight(destinationRect),
                                  sourceRect.left - map.bounds.left, sourceRect.top - map.bounds.top,
                                  RectWidth(sourceRect), RectHeight(sourceRect), map.rows,
                                  reinterpret_cast<const win::BITMAPINFO*>(&info), win::DIB_RGB_COLORS, rop);
    win::SetStretchBltMode(port->dc, old);
    return done != 0;
}

// A brush of the colour selected into the port's DC for one operation.
class SelectedBrush {
public:
    SelectedBrush(win::HDC dc, ColorValue color) : dc_(dc) {
        brush_ = SafeCreateSolidBrush(ColorToDevice(color, false));
        // old_ stays null when no brush could be made; the DC then keeps the brush it had, and the
        // destructor has nothing to put back.
        old_ = brush_ ? win::SelectObject(dc, brush_) : nullptr;
    }
    ~SelectedBrush() {
        // The old brush goes back first, because a GDI object must not be deleted while a DC has
        // it selected. The DC must therefore outlive this object.
        if (old_) win::SelectObject(dc_, old_);
        if (brush_) win::DeleteObject(brush_);
    }
    SelectedBrush(const SelectedBrush&) = delete;
    SelectedBrush& operator=(const SelectedBrush&) = delete;

private:
    win::HDC dc_;
    win::HBRUSH brush_;
    win::HGDIOBJ old_;
};

// A mono bitmap of device rows (1 white) in a memory DC, for one copy.
class MonoSource {
public:
    MonoSource(win::HDC like, int width, int height, const uint8_t* deviceRows) {
        // GDI reads each row as whole 16-bit words, so widths that don't fill them must go through
        // PadRows first. If the bitmap or the DC fails, dc() returns null.
        bitmap_ = SafeCreateBitmap(width, height, 1, 1, deviceRows);
        dc_ = bitmap_ ? SafeCreateCompatibleDC(like) : nullptr;
        old_ = dc_ ? win::SelectObject(dc_, bitmap_) : nullptr;
    }
    ~MonoSource() {
        if (dc_) {
            win::SelectObject(dc_, old_);
            win::DeleteDC(dc_);
        }
        if (bitmap_) win::DeleteObject(bitmap_);
    }
    MonoSource(const MonoSource&) = delete;
    MonoSource& operator=(const MonoSource&) = delete;
    win::HDC dc() const { return dc_; }

private:
    win::HBITMAP bitmap_ = nullptr;
    win::HDC dc_ = nullptr;
    win::HGDIOBJ old_ = nullptr;
};

// Rows of width/8 bytes repacked to the 16-bit rows of mono bitmaps.
std::vector<uint8_t> PadRows(const uint8_t* rows, int width, int height, bool invert) {
    // Width 40 takes 5 bytes in and 6 out; width 32 takes 4 in both, so 32-pixel rows need no
    // padding. The input must hold in * height bytes.
    const int in = (width + 7) / 8, out = (width + 15) / 16 * 2;
    // The filler byte matches inverted zero bits, so when inverting the padding reads as white.
    std::vector<uint8_t> padded(size_t(out) * size_t(height), invert ? 0xFF : 0x00);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < in; ++i) padded[size_t(y) * out + i] = invert ? uint8_t(~rows[y * in + i]) : rows[y * in + i];
    return padded;
}

// Inverting is its own undo. Callers invert the cell, draw, and invert again: the surroundings
// return to what they were and only the drawn pixels end up reversed.
void InvertCell(GraphicsPort* port, int x, int y) {
    win::RECT r{x, y, x + kIconCell, y + kIconCell};
    win::InvertRect(port->dc, &r);
}

}  // namespace

win::DWORD TransferModeRop(int mode, bool monoDestination) {
    // A mode outside the tables falls back to entry 0, the plain copy, rather than reading past
    // them.
    if (mode < 0 || mode > kModeMaskCopy) mode = 0;
    return monoDestination ? kMonoRops[mode] : kColorRops[mode];
}

bool CopyBitsToPort(const BitmapDescriptor* source, const BitmapDescriptor*, const PortRect& sourceRect,
                    const PortRect& destinationRect, int16_t mode) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr || source == nullptr) return false;
    if (source->bitmap == 0 && source->dc == 0 && source->rowBytes >= 0) return false;
    const bool mono = PortIsMono(port);
    const win::DWORD rop = TransferModeRop(mode, mono);
    RealizePortState(kRealizeCopy);
    // Negative rowBytes marks a pixel map in memory, whose base holds a header handle instead of a
    // bitmap. It needs no scratch DC, so it leaves before one is borrowed.
    if (source->rowBytes < 0) return DrawPixelMapToPort(source, sourceRect, destinationRect, rop);

    win::HDC sourceDC = BorrowScratchDC(source);
    if (sourceDC == nullptr) return false;
    win::COLORREF oldText = 0, oldBack = 0;
    // When colour pixels go to a one-bit port, GDI sets those equal to the source DC's background
    // colour to 1 and the rest to 0. With black as that background, black source pixels become 1,
    // the reverse of the usual result.
    const bool swapColors = mode == kModeMaskCopy && mono;
    if (swapColors) {
        oldText = win::SetTextColor(sourceDC, win::RGB(255, 255, 255));
        oldBack = win::SetBkColor(sourceDC, win::RGB(0, 0, 0));
    }
    win::HGDIOBJ oldBrush = nullptr;
    if (mode == kModeThroughPenPattern) {
        // The changed bit is set by hand so that the pattern counts as pending when
        // RealizePortState is asked for it, even if nothing has touched it since the last drawing.
        port->changes |= kChangePenPattern;
        RealizePortState(kChangePenPattern);
        if (port->penPatternBrush) {
            AlignPortBrush(port->penPatternBrush);
            oldBrush = win::SelectObject(port->dc, port->penPatternBrush);
        }
    }
    const int sx = sourceRect.left - source->bounds.left, sy = sourceRect.top - source->bounds.top;
    const win::POINT at = LocalToDevice(destinationRect.left, destinationRect.top);
    const int w = RectWidth(destinationRect), h = RectHeight(destinationRect);
    const int sw = RectWidth(sourceRect), sh = RectHeight(sourceRect);
    bool ok;
    // Equal sizes take the plain copy. Only a stretched copy needs the standard palette in the
    // source DC and a stretch mode in the port, and both are put back straight after.
    if (w == sw && h == sh) {
        ok = win::BitBlt(port->dc, at.x, at.y, w, h, sourceDC, sx, sy, rop);
    } else {
        win::HPALETTE palette = GetStandardPalette(), oldPalette = nullptr;
        if (palette) {
            oldPalette = win::SelectPalette(sourceDC, palette, win::TRUE);
            win::RealizePalette(sourceDC);
        }
        int oldMode = win::SetStretchBltMode(port->dc, win::COLORONCOLOR);
        ok = win::StretchBlt(port->dc, at.x, at.y, w, h, sourceDC, sx, sy, sw, sh, rop);
        win::SetStretchBltMode(port->dc, oldMode);
        if (palette) win::SelectPalette(sourceDC, oldPalette, win::TRUE);
    }
    if (oldBrush) win::SelectObject(port->dc, oldBrush);
    if (swapColors) {
        // The scratch DC is borrowed, so its colours are restored before it is returned; otherwise
        // the next borrower would inherit the swapped pair.
        win::SetTextColor(sourceDC, oldText);
        win::SetBkColor(sourceDC, oldBack);
    }
    ReturnScratchDC(source, sourceDC);
    return ok;
}

// The one rectangle is read twice: in the bitmap's coordinates for the source, and in the port's
// local coordinates for the destination.
bool CopyBitsSameRect(const BitmapDescriptor* source, const PortRect& rect, int16_t mode) {
    return CopyBitsToPort(source, nullptr, rect, rect, mode);
}

// Works in two passes over the same mask: the first clears the masked pixels to white, the second
// lays the colour on them. White is finished after the first pass, so the second is skipped.
void CopyMaskInColor(const BitmapDescriptor* mask, const PortRect& rect, int, ColorValue color) {
    const ColorValue fore = GetPortForeColor(), back = GetPortBackColor();
    SetPortColors(kPaletteWhite, kPaletteBlack);
    CopyBitsSameRect(mask, rect, kModeBic);
    if (color != kRgbWhite && color != kPaletteWhite) {
        SetPortColors(kPaletteWhite, color);
        CopyBitsSameRect(mask, rect, kModeOr);
    }
    // The port keeps the colours it had.
    SetPortForeColor(fore);
    SetPortBackColor(back);
}

void StampMonoImage(const uint8_t* image, const PortRect& rect, bool stretch, int16_t mode) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr || image == nullptr) return;
    // The image must hold side * side / 8 bytes: 128 for the 32-pixel form, 32 for the 16-pixel
    // form. Only the 32-pixel form is scaled to the rectangle; the other uses just its top left
    // corner and ignores its size.
    const int side = stretch ? 32 : 16;
    std::vector<uint8_t> rows = PadRows(image, side, side, true);   // device rows: 1 white
    MonoSource source(port->dc, side, side, rows.data());
    if (!source.dc()) return;
    RealizePortState(kRealizeShape);
    const win::DWORD rop = TransferModeRop(mode, PortIsMono(port));
    const win::POINT at = LocalToDevice(rect.left, rect.top);
    if (stretch) win::StretchBlt(port->dc, at.x, at.y, RectWidth(rect), RectHeight(rect), source.dc(), 0, 0, 32, 32, rop);
    else win::BitBlt(port->dc, at.x, at.y, 16, 16, source.dc(), 0, 0, rop);
}

// Takes a pointer to the image pointer. A null outer pointer is stopped here, a null inner one by
// StampMonoImage.
void StampBrushImage(const uint8_t* const* image, const PortRect& rect, int16_t mode) {
    if (image) StampMonoImage(*image, rect, false, mode);
}

void ScrollPortRect(const PortRect& rect, int32_t distances, win::HRGN region) {
    // Two signed 16-bit distances share one value, horizontal in the low half and vertical in the
    // high half: 0xFFFB000A scrolls 10 to the right and 5 up.
    const int16_t dh = int16_t(distances & 0xFFFF), dv = int16_t(uint32_t(distances) >> 16);
    GraphicsPort* port = CurrentPort();
    if (dh == 0 && dv == 0) {
        // Nothing moves, so the caller's region is emptied rather than left with its earlier
        // contents.
        if (region) win::SetRectRgn(region, 0, 0, 0, 0);
        return;
    }
    if (port == nullptr || port->dc == nullptr) return;
    win::RECT device;
    PortRectToDeviceRect(rect, &device);
    win::HRGN update = SafeCreateRectRgnIndirect(&device);
    win::RECT uncovered{0, 0, 0, 0};
    win::ScrollDC(port->dc, dh, dv, &device, &device, update, &uncovered);
    if (update) win::DeleteObject(update);
    PortRect local;
    DeviceRectToPortRect(uncovered, &local);
    if (region) win::SetRectRgn(region, local.left, local.top, local.right, local.bottom);
    DrawRectErase(local);
}

bool FloodFillMask(const BitmapDescriptor* source, BitmapDescriptor* destination, PortPoint, int, uint32_t seed) {
    PortRect rect;
    int bits = 1, planes = 1;
    if (!GetBitmapFormat(DescriptorBitmap(source), &rect, &bits, &planes)) return false;
    // One-bit bitmaps are filled at one bit; everything else is read as 8 bits per pixel, so a
    // 4-bit or 24-bit source both give depth 8.
    const int depth = std::min(bits * planes, 8) == 1 ? 1 : 8;
    const int32_t width = RectWidth(rect), height = RectHeight(rect);
    const int32_t rowBytes = MemoryRowBytes(width, depth), maskRowBytes = MemoryRowBytes(width, 1);
    OwnedBlock pixels(uint32_t(rowBytes * height)), mask(uint32_t(maskRowBytes * height));
    if (!pixels || !mask) return false;
    win::HDC dc = BorrowScratchDC(source);
    if (dc == nullptr) return false;
    bool read = ReadBitmapPixels(dc, DescriptorBitmap(source), pixels.get(), 0, rect, depth);
    // The DC goes back before the result is tested, so a failed read does not keep it borrowed.
    ReturnScratchDC(source, dc);
    if (!read) return false;
    SeedFillRows rows{pixels.get(), rowBytes, width, height, depth};
    // The high half of the seed is the point's first member and the low half its second:
    // 0x00050003 gives {5, 3}.
    const PortPoint at{int16_t(seed >> 16), int16_t(seed & 0xFFFF)};
    bool filled = FillFromSeed(rows, at, mask.get(), maskRowBytes);
    // The mask is written even when the fill reports failure, because the write stands left of the
    // &&. It uses the source's rectangle, so the destination must cover the same bounds.
    return WriteBitmapPixels(mask.get(), 0, DescriptorBitmap(destination), rect, 1) && filled;
}

int SystemIconWidth() { return g_iconWidth; }
int SystemIconHeight() { return g_iconHeight; }

void ReadSystemIconSize() {
    int w = win::GetSystemMetrics(win::SM_CXICON), h = win::GetSystemMetrics(win::SM_CYICON);
    // A metric that is zero or negative falls back to 32, so the icon size stays positive.
    g_iconWidth = w > 0 ? w : 32;
    g_iconHeight = h > 0 ? h : 32;
}

namespace {

bool g_printingImage = false;
int16_t g_iconPrintMethod = 0;

// Both settings must agree: method 1 has no effect until an image is being printed. PlotIcon and
// PlotColorIcon ask this on each call.
bool PrintsThroughMemory() { return g_printingImage && g_iconPrintMethod == 1; }

// A white 32 x 32 memory bitmap compatible with the port's device context,
// selected into a memory DC; empty when it cannot be made.
class WhiteIconCell {
public:
    explicit WhiteIconCell(win::HDC compatible) {
        dc_ = SafeCreateCompatibleDC(compatible);
        if (dc_ == nullptr) return;
        // Made from the port's DC, not from dc_: a new memory DC holds a one-bit bitmap, and a
        // bitmap compatible with it would lose the colours.
        bitmap_ = win::CreateCompatibleBitmap(compatible, kIconCell, kIconCell);
        if (bitmap_ == nullptr) {
            win::DeleteDC(dc_);
            // Cleared so that dc() reports failure and the destructor does not delete the DC a
            // second time.
            dc_ = nullptr;
            return;
        }
        old_ = win::SelectObject(dc_, bitmap_);
        const win::RECT all{0, 0, kIconCell, kIconCell};
        win::FillRect(dc_, &all, reinterpret_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
    }
    ~WhiteIconCell() {
        if (dc_ == nullptr) return;
        win::SelectObject(dc_, old_);
        win::DeleteObject(bitmap_);
        win::DeleteDC(dc_);
    }
    WhiteIconCell(const WhiteIconCell&) = delete;
    WhiteIconCell& operator=(const WhiteIconCell&) = delete;
    win::HDC dc() const { return dc_; }

private:
    win::HDC dc_ = nullptr;
    win::HBITMAP bitmap_ = nullptr;
    win::HGDIOBJ old_ = nullptr;
};

}  // namespace

void SetPrintingImage(bool printing) { g_printingImage = printing; }
bool IsPrintingImage() { return g_printingImage; }
// Any non-zero method is stored as 1, the value PrintsThroughMemory compares with; 2 therefore
// acts as 1.
void SetIconPrintMethod(int16_t method) { g_iconPrintMethod = method != 0 ? 1 : 0; }
int16_t IconPrintMethod() { return g_iconPrintMethod; }

void PlotIcon(win::HICON icon, PortPoint point, bool invert) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr) return;
    const win::POINT at = LocalToDevice(point.h, point.v);
    win::RECT cell{at.x, at.y, at.x + g_iconWidth, at.y + g_iconHeight};
    if (invert) win::InvertRect(port->dc, &cell);
    bool drawn = false;
    if (icon != nullptr && PrintsThroughMemory()) {
        WhiteIconCell memory(port->dc);
        drawn = memory.dc() != nullptr && win::DrawIcon(memory.dc(), 0, 0, icon) &&
                win::BitBlt(port->dc, at.x, at.y, kIconCell, kIconCell, memory.dc(), 0, 0, win::SRCCOPY);
    } else {
        drawn = icon != nullptr && win::DrawIcon(port->dc, at.x, at.y, icon);
    }
    if (!drawn) {
        // PortRect lists top, left, bottom, right, so the vertical coordinate comes first.
        PortRect local{point.v, point.h, int16_t(point.v + g_iconHeight), int16_t(point.h + g_iconWidth)};
        DrawRectFill(local, StandardPattern(LightGrayPattern));
    }
    if (invert) win::InvertRect(port->dc, &cell);
}

// Image and mask are 32 x 32 at one bit, 128 bytes each. The mask pass paints the background where
// its bits are 0, and the image pass then puts the foreground where its own bits are 0; bits of 1
// leave the port alone in both. Without a mask only the foreground is drawn.
void PlotMonoIcon(const uint8_t* image, const uint8_t* mask, PortPoint point, bool invert) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr || image == nullptr) return;
    RealizePortState(0);
    const win::POINT at = LocalToDevice(point.h, point.v);
    // GDI expands one-bit sources with the destination's text colour for 0 and its background
    // colour for 1. Black and white make these all zeros and all ones, which the raster operations
    // rely on.
    const win::COLORREF oldText = win::SetTextColor(port->dc, win::RGB(0, 0, 0));
    const win::COLORREF oldBack = win::SetBkColor(port->dc, win::RGB(255, 255, 255));
    if (invert) InvertCell(port, at.x, at.y);
    if (mask) {
        MonoSource m(port->dc, kIconCell, kIconCell, mask);
        if (port->backColor == kRgbWhite || port->backColor == kPaletteWhite) {
            win::BitBlt(port->dc, at.x, at.y, kIconCell, kIconCell, m.dc(), 0, 0, win::MERGEPAINT);
        } else {
            SelectedBrush brush(port->dc, port->backColor);
            win::BitBlt(port->dc, at.x, at.y, kIconCell, kIconCell, m.dc(), 0, 0, kRopPaintThroughBrush);
        }
    }
    // The image is kept with 1 for white, as device bits are.
    MonoSource picture(port->dc, kIconCell, kIconCell, image);
    if (port->foreColor == 0) {
        // Black needs no brush on a white ground: inverting the white left by the mask pass gives
        // black.
        win::BitBlt(port->dc, at.x, at.y, kIconCell, kIconCell, picture.dc(), 0, 0, kRopInvertWhereBlack);
    } else {
        SelectedBrush brush(port->dc, port->foreColor);
        win::BitBlt(port->dc, at.x, at.y, kIconCell, kIconCell, picture.dc(), 0, 0, kRopPaintThroughBrush);
    }
    if (invert) InvertCell(port, at.x, at.y);
    win::SetTextColor(port->dc, oldText);
    win::SetBkColor(port->dc, oldBack);
}

void PlotColorIcon(Handle header, const uint8_t* mask, PortPoint point, bool invert) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->dc == nullptr || header == nullptr || mask == nullptr) return;
    // The lock is held to the end of the function, since CreateDIBitmap still reads the header,
    // colours and pixels through this pointer.
    HandleLock lock(header);
    const uint8_t* dib = lock.data();
    const uint32_t size = GetHandleSize(header);
    if (size < 40) return;
    win::BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof(h));
    // Only bottom-up pictures of 1 to 256 pixels a side pass; a negative height, which would mean
    // top-down rows, is refused.
    if (h.biSize < 40 || h.biWidth <= 0 || h.biWidth > 256 || h.biHeight <= 0 || h.biHeight > 256) return;
    // Zero biClrUsed means a full table up to 8 bits, so 4-bit pixels imply 16 colours, and no
    // table for deeper pixels.
    const uint32_t colors = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
    if (colors > 256) return;
    const uint64_t rowBytes = (uint64_t(h.biWidth) * h.biBitCount + 31) / 32 * 4;
    const uint64_t bitsAt = h.biSize + 4ull * colors;
    // The sums are done in 64 bits so that large header values cannot wrap past this test. A 32 x
    // 32 four-bit icon has rows of 16 bytes and pixels at 40 + 64 = 104, so it needs 104 + 512 =
    // 616 bytes.
    if (bitsAt + rowBytes * uint64_t(h.biHeight) > size) return;
    RealizePortState(0);
    const win::POINT at = LocalToDevice(point.h, point.v);
    const int w = h.biWidth, ht = h.biHeight;
    // While printing with method 1 the icon is drawn onto a white cell of
    // its own and combined into the port from there.
    std::optional<WhiteIconCell> memory;
    if (PrintsThroughMemory()) memory.emplace(port->dc);
    // If the cell cannot be made, the icon is drawn straight onto the port instead of being given
    // up.
    const bool throughMemory = memory && memory->dc() != nullptr;
    win::HDC target = throughMemory ? memory->dc() : port->dc;
    const win::POINT to = throughMemory ? win::POINT{0, 0} : at;
    const int savedPort = win::SaveDC(port->dc);
    const int savedTarget = throughMemory ? win::SaveDC(target) : 0;
    win::SetTextColor(target, win::RGB(0, 0, 0));
    win::SetBkColor(target, win::RGB(255, 255, 255));
    if (invert) InvertCell(port, at.x, at.y);
    // The mask must hold (w + 7) / 8 bytes for each of its ht rows; its length is not checked
    // here.
    std::vector<uint8_t> andRows = PadRows(mask, w, ht, false);
    MonoSource andMask(port->dc, w, ht, andRows.data());
    const bool oneBit = h.biBitCount == 1;
    if (!oneBit) {
        // Mask 0 blackens the pixel and mask 1 keeps it; the XOR below then adds the image. An
        // opaque pixel becomes 0 ^ 0x5A = 0x5A, while a kept 0xC0 stays 0xC0 where the image is
        // black, so the image must be black outside its shape.
        win::BitBlt(target, to.x, to.y, w, ht, andMask.dc(), 0, 0, win::SRCAND);
    } else if (port->foreColor != 0) {
        SelectedBrush brush(target, port->foreColor);
        win::BitBlt(target, to.x, to.y, w, ht, andMask.dc(), 0, 0, kRopMonoMaskFore);
    } else {
        win::BitBlt(target, to.x, to.y, w, ht, andMask.dc(), 0, 0, kRopMonoMaskBlack);
    }
    win::HBITMAP image = win::CreateDIBitmap(port->dc, reinterpret_cast<const win::BITMAPINFOHEADER*>(dib),
                                             win::CBM_INIT, dib + bitsAt,
                                             reinterpret_cast<const win::BITMAPINFO*>(dib), win::DIB_RGB_COLORS);
    if (image) {
        win::HDC mem = SafeCreateCompatibleDC(port->dc);
        if (mem) {
            win::HGDIOBJ old = win::SelectObject(mem, image);
            if (!oneBit) {
                win::BitBlt(target, to.x, to.y, w, ht, mem, 0, 0, win::SRCINVERT);
            } else if (port->backColor == kRgbWhite) {
                win::BitBlt(target, to.x, to.y, w, ht, mem, 0, 0, kRopMonoImageWhite);
            } else {
                SelectedBrush brush(target, port->backColor);
                win::BitBlt(target, to.x, to.y, w, ht, mem, 0, 0, kRopMonoImageBack);
            }
            win::SelectObject(mem, old);
            win::DeleteDC(mem);
        }
        win::DeleteObject(image);
    }
    // Without invert, this AND and the OR below give (D & C) | C = C for a cell pixel C, so the
    // port ends with the cell's pixels whatever it held before.
    if (throughMemory) win::BitBlt(port->dc, at.x, at.y, kIconCell, kIconCell, target, 0, 0, win::SRCAND);
    if (invert) InvertCell(port, at.x, at.y);
    if (throughMemory) {
        win::BitBlt(port->dc, at.x, at.y, kIconCell, kIconCell, target, 0, 0, win::SRCPAINT);
        win::RestoreDC(target, savedTarget);
    }
    // Takes back the colours set on the port when it was the target itself. The brushes are
    // already deselected by then, since each SelectedBrush ends with its own block.
    win::RestoreDC(port->dc, savedPort);
}

void NoOpDrawHook() {}
