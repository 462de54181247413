/*
 * Loads BMP files, checks them and paints them in a window with their own colours; realising the
 * standard palette and copying bitmap resources to the port sit beside this. DrawDibFile gets a
 * checked DibFile from ReadDibFile, borrows the window's DC, selects the palette, stretches the
 * rows, then puts the old palette back before the DC and the file's memory go. The window comes
 * from PictureWindow, which asks the installed source at the time of the call, so the pointer set
 * by SetPictureWindowSource is state the window drawing shares.
 */
#include "graphics/dib_files.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/bit_copies.h"
#include "graphics/byte_source.h"
#include "graphics/color_model.h"
#include "graphics/cursors.h"
#include "graphics/device_bitmaps.h"
#include "graphics/drawing_port.h"
#include "graphics/handle_slots.h"
#include "graphics/icon_files.h"
#include "platform/util/owned_memory.h"
#include "platform/win/win.h"

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kMaxColors = 256;

win::HWND (*g_pictureWindow)() = nullptr;

// Whether the information header's rows and table lie inside the block; the
// rows start right after the table.
bool RowsFit(const uint8_t* header, uint32_t size, uint32_t* bitsAt) {
    // The size test has to come first: Le32(header) and the field reads below need the 40 bytes to
    // be there.
    if (size < kInfoHeaderSize || Le32(header) != kInfoHeaderSize) return false;
    const int32_t width = int32_t(Le32(header + 4)), height = int32_t(Le32(header + 8));
    const uint16_t planes = Le16(header + 12), bits = Le16(header + 14);
    const uint32_t compression = Le32(header + 16);
    if (planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24) || compression != 0) return false;
    // A negative height marks rows stored top-down, so it is let through; the lower bound also
    // keeps std::abs below well defined.
    if (width <= 0 || height == 0 || width > 32767 || height < -32767 || height > 32767) return false;
    const uint32_t colors = DibColorCount(header);
    if (colors > kMaxColors) return false;
    // Rows are padded to whole 4-byte units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32
    // gives 8 units, so 32 bytes. The 64-bit sums cannot wrap before they are compared with size.
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    const uint64_t at = kInfoHeaderSize + 4ull * colors;
    if (at + rowBytes * uint64_t(std::abs(height)) > size) return false;
    *bitsAt = uint32_t(at);
    return true;
}

}  // namespace

bool ReadDibFile(const unsigned char* path, DibFile* out) {
    *out = DibFile{};
    if (path == nullptr) return false;
    auto file = FileSource::Open(path);
    if (!file) return false;
    uint8_t fileHeader[kFileHeaderSize];
    const uint32_t length = file->Length();
    if (length <= kFileHeaderSize || !file->ReadExactly(fileHeader, kFileHeaderSize) || fileHeader[0] != 'B' ||
        fileHeader[1] != 'M')
        return false;
    // The owner frees the block on the early returns below, and release() waits until nothing more
    // can fail. `header` and `bits` point into this block, so they are good only until
    // FreeDibFile.
    OwnedHandle block(AllocHandle(length - kFileHeaderSize));
    if (!block || !file->ReadExactly(HandleData(block.get()), length - kFileHeaderSize)) return false;
    const auto* header = static_cast<const uint8_t*>(HandleData(block.get()));
    uint32_t bitsAt = 0;
    if (!RowsFit(header, GetHandleSize(block.get()), &bitsAt)) return false;
    uint32_t count = 0;
    out->palette = PaletteFromDib(header, &count);
    out->header = header;
    out->bits = header + bitsAt;
    out->block = block.release();
    return true;
}

void FreeDibFile(DibFile* dib) {
    if (dib->palette != nullptr) win::DeleteObject(dib->palette);
    FreeHandle(dib->block);
    *dib = DibFile{};
}

win::HPALETTE PaletteFromDib(const uint8_t* header, uint32_t* count) {
    const uint32_t n = header != nullptr ? DibColorCount(header) : 0;
    if (count) *count = n;
    if (n == 0 || n > kMaxColors) return nullptr;
    // LOGPALETTE already includes one entry, so the buffer holds the n entries and one spare.
    std::vector<uint8_t> bytes(sizeof(win::LOGPALETTE) + n * sizeof(win::PALETTEENTRY), 0);
    auto* palette = reinterpret_cast<win::LOGPALETTE*>(bytes.data());
    palette->palVersion = 0x300;
    palette->palNumEntries = win::WORD(n);
    const uint8_t* table = header + Le32(header);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = table + 4 * i;
        // Swaps the file's order for the palette's: bytes 10, 20, 30 become red 30, green 20, blue
        // 10.
        palette->palPalEntry[i] = win::PALETTEENTRY{e[2], e[1], e[0], 0};
    }
    return win::CreatePalette(palette);
}

void SetPictureWindowSource(win::HWND (*source)()) { g_pictureWindow = source; }

win::HWND PictureWindow() {
    win::HWND window = g_pictureWindow != nullptr ? g_pictureWindow() : nullptr;
    return window != nullptr ? window : GraphicsDocumentArea();
}

bool DrawDibFile(const unsigned char* path, int16_t x, int16_t y, int16_t width, int16_t height) {
    DibFile dib;
    if (!ReadDibFile(path, &dib)) return false;
    const int dibWidth = int32_t(Le32(dib.header + 4)), dibHeight = std::abs(int32_t(Le32(dib.header + 8)));
    win::HWND window = PictureWindow();
    win::HDC dc = window != nullptr ? win::GetDC(window) : nullptr;
    if (dc == nullptr) {
        FreeDibFile(&dib);
        return false;
    }
    win::HPALETTE previous = nullptr;
    if (dib.palette != nullptr) {
        previous = win::SelectPalette(dc, dib.palette, false);
        win::RealizePalette(dc);
    }
    win::SetStretchBltMode(dc, win::COLORONCOLOR);
    win::StretchDIBits(dc, x, y, width != 0 ? width : dibWidth, height != 0 ? height : dibHeight, 0, 0, dibWidth,
                       dibHeight, dib.bits, reinterpret_cast<const win::BITMAPINFO*>(dib.header), win::DIB_RGB_COLORS,
                       win::SRCCOPY);
    // The old palette goes back before FreeDibFile deletes the file's own, because GDI does not
    // delete a palette still selected into a DC.
    if (dib.palette != nullptr) win::SelectPalette(dc, previous, false);
    win::ReleaseDC(window, dc);
    FreeDibFile(&dib);
    return true;
}

void RealizeCurrentPalette() {
    win::HPALETTE palette = GetStandardPalette();
    win::HWND window = PictureWindow();
    if (palette == nullptr || window == nullptr) return;
    win::HDC dc = win::GetDC(window);
    if (dc == nullptr) return;
    win::SelectPalette(dc, palette, false);
    win::RealizePalette(dc);
    win::ReleaseDC(window, dc);
}

void DrawBitmapResource(ModuleHandle module, uint16_t id, const PortRect& destination, int16_t mode) {
    win::HBITMAP bitmap = LoadBitmapResource(id, module, kBitmapResourceKind);
    if (bitmap == nullptr) return;
    PortRect rect{};
    int bits = 0, planes = 0;
    if (GetBitmapFormat(bitmap, &rect, &bits, &planes)) {
        BitmapDescriptor source{};
        // The descriptor names the bitmap by slot number, so the slot must last through
        // CopyBitsToPort; it is given up, and the bitmap deleted, after that.
        source.bitmap = uint16_t(HandleSlot(bitmap));
        source.bounds = rect;
        CopyBitsToPort(&source, nullptr, rect, destination, mode);
    }
    ReleaseHandleSlot(bitmap);
    win::DeleteObject(bitmap);
}
