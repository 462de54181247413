/*
 * Gives bitmap descriptors their GDI bitmaps and moves pixels between those bitmaps and packed
 * memory at 1, 4 or 8 bits. A descriptor holds 16-bit slot numbers for its bitmap, its DC and
 * whatever was selected before. As GDI lets a bitmap be selected into only one DC at a time, the
 * code keeps strict pairs: select and deselect, borrow and return. Copying and reading borrow the
 * descriptor's own DC when its bitmap is selected there, otherwise one from a small shared pool.
 * Non-monochrome bitmaps are 32 bits deep, so the program's colour numbers exist only in memory
 * and are converted on the way in and out.
 */
#include "graphics/device_bitmaps.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/handle_slots.h"
#include "graphics/safe_gdi.h"
#include "platform/util/owned_memory.h"

namespace {

// A DIB header with room for 256 colours.
struct DibInfo {
    // The colours must follow the header directly, since the whole is passed to GDI as a
    // BITMAPINFO.
    win::BITMAPINFOHEADER header;
    win::RGBQUAD colors[256];
};

// Top-down rows of width × height at `bits`, with the colour table of the
// program's numbering: white and black, ColorMap16B, or the standard palette.
void MakeDibInfo(DibInfo* info, int32_t width, int32_t height, int bits) {
    std::memset(info, 0, sizeof(*info));
    info->header.biSize = sizeof(win::BITMAPINFOHEADER);
    info->header.biWidth = width;
    // A negative height makes the rows run from the top down, the order the pixel loops here rely
    // on.
    info->header.biHeight = -height;
    info->header.biPlanes = 1;
    info->header.biBitCount = win::WORD(bits);
    // An RGBQUAD is stored blue, green, red, while ColorTable256 holds red, green, blue, hence the
    // reversed subscripts. At 24 bits no entry is put, as the pixels carry their own colours.
    auto put = [&](int i, int index) {
        info->colors[i] = win::RGBQUAD{ColorTable256[index][2], ColorTable256[index][1], ColorTable256[index][0], 0};
    };
    if (bits == 1) {
        put(0, 0);     // 0 white
        put(1, 255);   // 1 black
        info->header.biClrUsed = 2;
    } else if (bits == 4) {
        for (int i = 0; i < 16; ++i) put(i, ColorMap16B[i]);
        info->header.biClrUsed = 16;
    } else if (bits == 8) {
        for (int i = 0; i < 256; ++i) put(i, i);
        info->header.biClrUsed = 256;
    }
}

constexpr int kDisplayBits = 32;

// DIB rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3 units, so 12
// bytes.
int32_t DibRowBytes(int32_t width, int bits) { return (width * bits + 31) / 32 * 4; }

// While out is set, the DC has a borrowed bitmap selected, and previous is what must be selected
// again before that bitmap can be used elsewhere or deleted.
struct ScratchDC {
    win::HDC dc = nullptr;
    win::HGDIOBJ previous = nullptr;
    bool out = false;
};
// Grows on demand up to kScratchSlots and keeps its DCs for reuse until FreeScratchDCs.
std::vector<ScratchDC> g_scratch;

// The position in ColorMap16B is itself the 4-bit pixel value, the reverse of the table
// MakeDibInfo writes for 4 bits.
int NearestMapPosition(uint8_t r, uint8_t g, uint8_t b) { return NearestColorInList(r, g, b, ColorMap16B, 16); }

}  // namespace

win::HBITMAP DescriptorBitmap(const BitmapDescriptor* d) { return SlotAs<win::HBITMAP>(d->bitmap); }

win::HDC DescriptorDC(const BitmapDescriptor* d) { return SlotAs<win::HDC>(d->dc); }

bool SelectDescriptorBitmap(BitmapDescriptor* d) {
    win::HDC dc = DescriptorDC(d);
    if (dc == nullptr) return false;
    // A non-zero previousBitmap marks the bitmap as already selected. Selecting it again would
    // record the bitmap as its own predecessor, and it could then never be selected out. A
    // descriptor with a DC but no bitmap still answers true.
    if (d->bitmap != 0 && d->previousBitmap == 0) {
        win::HGDIOBJ previous = win::SelectObject(dc, DescriptorBitmap(d));
        d->previousBitmap = uint16_t(HandleSlot(previous));
    }
    return true;
}

void DeselectDescriptorBitmap(BitmapDescriptor* d) {
    win::HDC dc = DescriptorDC(d);
    if (dc == nullptr || d->previousBitmap == 0) return;
    auto previous = static_cast<win::HGDIOBJ>(SlotHandle(d->previousBitmap));
    win::SelectObject(dc, previous);
    // The number stays given out: what was selected before is mostly the
    // stock bitmap every memory DC starts with, so descriptors of nested
    // ports share its number, and forgetting it here would leave the outer
    // one unable to select its bitmap out (which then could not be deleted).
    d->previousBitmap = 0;
}

bool GetBitmapFormat(win::HBITMAP bitmap, PortRect* rect, int* bitsPerPixel, int* planes) {
    win::BITMAP info{};
    if (bitmap == nullptr || win::GetObject(bitmap, sizeof(info), &info) == 0) return false;
    // The rectangle is top, left, bottom, right, so the height comes before the width.
    if (rect) *rect = PortRect{0, 0, int16_t(info.bmHeight), int16_t(info.bmWidth)};
    if (bitsPerPixel) *bitsPerPixel = info.bmBitsPixel;
    if (planes) *planes = info.bmPlanes;
    return true;
}

// Empty or inverted rectangles still give a bitmap of at least 1 × 1. On failure the descriptor is
// unchanged; on success its bitmap number is overwritten without freeing an earlier one, so
// callers release that first or pass a fresh descriptor.
bool NewDescriptorBitmap(BitmapDescriptor* d, const PortRect& rect, int bitsPerPixel) {
    int width = std::max(1, int(RectWidth(rect))), height = std::max(1, int(RectHeight(rect)));
    win::HBITMAP bitmap = nullptr;
    if (bitsPerPixel == 1) {
        bitmap = SafeCreateBitmap(width, height, 1, 1, nullptr);
    } else {
        // Display bitmaps are 32 bits deep whatever the drawing mode.
        bitmap = SafeCreateBitmap(width, height, 1, kDisplayBits, nullptr);
    }
    if (bitmap == nullptr) return false;
    d->bitmap = uint16_t(HandleSlot(bitmap));
    return true;
}

// This is the row size of the device bitmap, not of packed memory: a bitmap asked for at 8 bits is
// 32 deep and has rows of 4 bytes a pixel.
int16_t DescriptorRowBytes(const BitmapDescriptor* d) {
    win::BITMAP info{};
    if (d->bitmap == 0 || win::GetObject(DescriptorBitmap(d), sizeof(info), &info) == 0) return 0;
    return int16_t(info.bmWidthBytes);
}

void ReleaseDescriptorBitmap(BitmapDescriptor* d) {
    if (d->bitmap == 0) return;
    // The order matters: GDI does not delete a bitmap that is still selected, and the handle has
    // to be looked up before its slot number is given back.
    DeselectDescriptorBitmap(d);
    win::HBITMAP bitmap = DescriptorBitmap(d);
    ReleaseHandleSlot(bitmap);
    win::DeleteObject(bitmap);
    d->bitmap = 0;
}

// The size comes from bounds, the coordinates from newBounds. The new bitmap is made and borrowed
// before the old one is touched, so a failure up to there leaves the descriptor as it was.
bool ResizeDescriptorBitmap(BitmapDescriptor* d, const PortRect& bounds, const PortRect& newBounds, bool keep,
                            int bitsPerPixel) {
    BitmapDescriptor fresh{};
    if (!NewDescriptorBitmap(&fresh, bounds, bitsPerPixel)) return false;
    win::HDC dc = BorrowScratchDC(&fresh);
    if (dc == nullptr) {
        ReleaseDescriptorBitmap(&fresh);
        return false;
    }
    win::PatBlt(dc, 0, 0, RectWidth(bounds), RectHeight(bounds), win::WHITENESS);
    if (d->bitmap != 0) {
        // Once deselected, the old bitmap can go into a scratch DC for the copy, which takes a
        // second pool slot beside the one holding the new bitmap.
        DeselectDescriptorBitmap(d);
        if (keep) {
            win::HDC old = BorrowScratchDC(d);
            if (old) {
                // Only the area shared by both bounds is copied, each side measured from its own
                // origin. If left moves from 0 to 10, column 10 of the old bitmap lands in column
                // 0 of the new one; the rest stays white.
                PortRect common;
                if (SectPortRect(d->bounds, newBounds, &common))
                    win::BitBlt(dc, common.left - newBounds.left, common.top - newBounds.top, RectWidth(common),
                                RectHeight(common), old, common.left - d->bounds.left, common.top - d->bounds.top,
                                win::SRCCOPY);
                ReturnScratchDC(d, old);
            }
        }
        ReleaseDescriptorBitmap(d);
    }
    // The new bitmap must leave the scratch DC before SelectDescriptorBitmap can put it into the
    // descriptor's own.
    ReturnScratchDC(&fresh, dc);
    d->bounds = newBounds;
    d->bitmap = fresh.bitmap;
    SelectDescriptorBitmap(d);
    return true;
}

// The target's old bitmap is released first, so after a failure the target has none. The target
// keeps its own DC, and the copy is selected into it at the end.
bool DuplicateBitmap(const BitmapDescriptor* source, BitmapDescriptor* target) {
    ReleaseDescriptorBitmap(target);
    PortRect rect;
    int bits = 1, planes = 1;
    if (!GetBitmapFormat(DescriptorBitmap(source), &rect, &bits, &planes)) return false;
    BitmapDescriptor copy{};
    if (!NewDescriptorBitmap(&copy, rect, bits * planes)) return false;
    win::HDC from = BorrowScratchDC(source), to = BorrowScratchDC(&copy);
    if (from && to) win::BitBlt(to, 0, 0, RectWidth(rect), RectHeight(rect), from, 0, 0, win::SRCCOPY);
    if (from) ReturnScratchDC(source, from);
    if (to) ReturnScratchDC(&copy, to);
    target->base = source->base;
    target->bounds = source->bounds;
    target->rowBytes = source->rowBytes;
    target->bitmap = copy.bitmap;
    SelectDescriptorBitmap(target);
    return true;
}

// The descriptor takes over the port's DC, and the port's record then becomes a copy of the
// descriptor. Copying comes last so that both hold the same previousBitmap, which
// DetachDescriptorFromPort needs to select the bitmap out.
void AttachDescriptorToPort(BitmapDescriptor* d) {
    BitmapDescriptor* bits = GetPortBits();
    if (bits == nullptr) return;
    DeselectDescriptorBitmap(d);
    d->dc = bits->dc;
    SelectDescriptorBitmap(d);
    *bits = *d;
}

void DetachDescriptorFromPort() {
    BitmapDescriptor* bits = GetPortBits();
    if (bits == nullptr) return;
    DeselectDescriptorBitmap(bits);
    // Only the port's reference is cleared; the bitmap is not deleted and can still be reached by
    // its number in the descriptor it came from.
    bits->bitmap = 0;
}

// Answers null when there is no bitmap, the pool is used up, or the bitmap cannot be selected.
// Each DC obtained must go back through ReturnScratchDC with the same descriptor, before its
// bitmap is released.
win::HDC BorrowScratchDC(const BitmapDescriptor* d) {
    // A bitmap already selected in its own DC cannot be selected into a second one, so that DC is
    // lent instead.
    if (d->dc != 0 && d->previousBitmap != 0) return DescriptorDC(d);
    if (d->bitmap == 0) return nullptr;
    ScratchDC* slot = nullptr;
    for (ScratchDC& s : g_scratch)
        if (!s.out) {
            slot = &s;
            break;
        }
    if (slot == nullptr) {
        if (g_scratch.size() >= size_t(kScratchSlots)) return nullptr;
        win::HDC dc = SafeCreateCompatibleDC(nullptr);
        if (dc == nullptr) return nullptr;
        g_scratch.push_back(ScratchDC{dc, nullptr, false});
        slot = &g_scratch.back();
    }
    win::HGDIOBJ previous = win::SelectObject(slot->dc, DescriptorBitmap(d));
    // The slot is not yet marked as out, so it stays available to the next borrower.
    if (previous == nullptr) return nullptr;   // selected elsewhere
    slot->previous = previous;
    slot->out = true;
    return slot->dc;
}

void ReturnScratchDC(const BitmapDescriptor* d, win::HDC dc) {
    // The descriptor's own DC was lent without a pool slot, so its bitmap stays selected there.
    if (dc == nullptr || (d->dc != 0 && dc == DescriptorDC(d))) return;
    for (ScratchDC& s : g_scratch)
        if (s.dc == dc && s.out) {
            win::SelectObject(s.dc, s.previous);
            s.out = false;
            return;
        }
}

void FreeScratchDCs() {
    for (ScratchDC& s : g_scratch) {
        // Bitmaps still on loan are selected out first, so that they can be deleted afterwards.
        if (s.out) win::SelectObject(s.dc, s.previous);
        win::DeleteDC(s.dc);
    }
    g_scratch.clear();
}

// The rectangle may reach beyond the bitmap: its pixels outside are written as 0. The caller
// provides room for rect's height in rows of outRowBytes from offset on.
bool ReadBitmapPixels(win::HDC dc, win::HBITMAP bitmap, uint8_t* address, uint32_t offset, const PortRect& rect,
                      int bitsPerPixel) {
    PortRect whole;
    if (!GetBitmapFormat(bitmap, &whole, nullptr, nullptr)) return false;
    const int32_t width = RectWidth(whole), height = RectHeight(whole);
    const int32_t outRowBytes = MemoryRowBytes(RectWidth(rect), bitsPerPixel);
    uint8_t* out = address + offset;
    // Every depth is read as 24-bit rows and numbered here: the display is
    // true colour, and colours map to the program's numbering by exact
    // entry or the nearest one.
    DibInfo info;
    MakeDibInfo(&info, width, height, 24);
    const int32_t dibRowBytes = DibRowBytes(width, 24);
    OwnedBlock rows(uint32_t(dibRowBytes * height));
    if (!rows) {
        std::memset(out, 0, size_t(outRowBytes) * size_t(std::max(0, int(RectHeight(rect)))));
        return false;
    }
    if (win::GetDIBits(dc, bitmap, 0, win::UINT(height), rows.get(), reinterpret_cast<win::BITMAPINFO*>(&info),
                       win::DIB_RGB_COLORS) == 0)
        return false;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* o = out + int64_t(y - rect.top) * outRowBytes;
        // Clearing comes first because the 1-bit and 4-bit cases below only OR their bits in, and
        // skipped pixels must read as 0.
        std::memset(o, 0, size_t(outRowBytes));
        if (y < 0 || y >= height) continue;
        const uint8_t* row = rows.get() + int64_t(y) * dibRowBytes;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            if (x < 0 || x >= width) continue;
            const uint8_t* p = row + 3 * x;   // blue, green, red
            // Output positions count from rect.left. At 1 bit the leftmost pixel is the highest
            // bit: i = 10 sets 0x80 >> 2 = 0x20 in byte 1. At 4 bits an even i takes the high half
            // of its byte.
            int32_t i = x - rect.left;
            if (bitsPerPixel == 1) {
                // Anything but white is set, whatever the device calls black.
                if (!(p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF)) o[i >> 3] |= uint8_t(0x80 >> (i & 7));
            } else if (bitsPerPixel == 4) {
                int v = NearestMapPosition(p[2], p[1], p[0]);
                o[i >> 1] |= uint8_t((i & 1) ? v : v << 4);
            } else {
                o[i] = PaletteIndexOf(RgbBytesToColorValue(p[2], p[1], p[0]));
            }
        }
    }
    return true;
}

// Only the size of rect counts; its position is not used. An empty one is a success with nothing
// written.
bool WriteBitmapPixels(const uint8_t* address, uint32_t offset, win::HBITMAP bitmap, const PortRect& rect,
                       int bitsPerPixel) {
    const int32_t width = RectWidth(rect), height = RectHeight(rect);
    if (width <= 0 || height <= 0) return true;
    const int32_t rowBytes = MemoryRowBytes(width, bitsPerPixel), dibRowBytes = DibRowBytes(width, bitsPerPixel);
    const uint8_t* rows = address + offset;
    OwnedBlock padded;
    // Packed rows may be shorter than the 4-byte multiples SetDIBits expects. They are then copied
    // one by one into a padded block, which must live until the call is done.
    if (dibRowBytes != rowBytes) {
        padded = OwnedBlock(uint32_t(dibRowBytes * height));
        if (!padded) return false;
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(padded.get() + int64_t(y) * dibRowBytes, rows + int64_t(y) * rowBytes, size_t(rowBytes));
        rows = padded.get();
    }
    DibInfo info;
    MakeDibInfo(&info, width, height, bitsPerPixel);
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    if (dc == nullptr) return false;
    int done = win::SetDIBits(dc, bitmap, 0, win::UINT(height), rows, reinterpret_cast<const win::BITMAPINFO*>(&info),
                              win::DIB_RGB_COLORS);
    win::DeleteDC(dc);
    return done != 0;
}

bool BitmapFromPixels(Handle pixels, BitmapDescriptor* d, const PortRect& bounds, const PortRect& newBounds,
                      int bitsPerPixel, uint32_t rowOffset) {
    // The old contents are not kept. Null pixels therefore leave a blank white bitmap and count as
    // success.
    if (!ResizeDescriptorBitmap(d, bounds, newBounds, false, bitsPerPixel)) return false;
    if (pixels == nullptr) return true;
    PortRect rect{0, 0, int16_t(RectHeight(bounds)), int16_t(RectWidth(bounds))};
    // Added up in 64 bits so that a large offset cannot wrap round and pass the size test. If the
    // handle is too small the answer is false, but the descriptor already has its new white
    // bitmap.
    uint64_t needed = uint64_t(rowOffset) + uint64_t(MemoryRowBytes(RectWidth(bounds), bitsPerPixel)) *
                                                uint64_t(std::max(0, int(RectHeight(bounds))));
    if (needed > GetHandleSize(pixels)) return false;
    HandleLock lock(pixels);
    return WriteBitmapPixels(lock.data(), rowOffset, DescriptorBitmap(d), rect, bitsPerPixel);
}

// Answers the number of bytes written, or 0 when there was nothing to read or a step failed. The
// handle grows to offset + bytes if needed, and this happens before it is locked, so the address
// used is that of the resized block.
uint32_t ReadDescriptorPixels(BitmapDescriptor* d, Handle pixels, int bitsPerPixel, const PortRect& rect,
                              uint32_t offset) {
    if (d->bitmap == 0 || EmptyPortRect(rect) || pixels == nullptr) return 0;
    uint32_t bytes = uint32_t(MemoryRowBytes(RectWidth(rect), bitsPerPixel) * RectHeight(rect));
    if (GetHandleSize(pixels) < offset + bytes && !ResizeHandle(pixels, offset + bytes)) return 0;
    win::HDC dc = BorrowScratchDC(d);
    if (dc == nullptr) return 0;
    bool ok;
    {
        HandleLock lock(pixels);
        ok = ReadBitmapPixels(dc, DescriptorBitmap(d), lock.data(), offset, rect, bitsPerPixel);
    }
    ReturnScratchDC(d, dc);
    return ok ? bytes : 0;
}

// Swaps the meaning of 1-bit pixels between set for black and set for white; a second call
// restores the bytes.
void InvertBytes(uint8_t* address, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) address[i] = uint8_t(~address[i]);
}
