// Device-independent bitmaps: reading and writing bitmaps through DIB rows
// of 1, 4, 8, 24 and 32 bits, and drawing DIBs onto device contexts.
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gfx/internal.h"
#include "platform/gfx/raster.h"

namespace gfx {

namespace {

using win::BITMAPINFO;
using win::BITMAPINFOHEADER;
using win::COLORREF;
using win::PALETTEENTRY;
using win::RGBQUAD;

// The 16 colours of 4-bit DIBs that this layer writes.
constexpr PALETTEENTRY kColors16[16] = {
    {0, 0, 0, 0},          {0x80, 0, 0, 0},    {0, 0x80, 0, 0},    {0x80, 0x80, 0, 0},
    {0, 0, 0x80, 0},       {0x80, 0, 0x80, 0}, {0, 0x80, 0x80, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0xFF, 0, 0, 0},    {0, 0xFF, 0, 0},    {0xFF, 0xFF, 0, 0},
    {0, 0, 0xFF, 0},       {0xFF, 0, 0xFF, 0}, {0, 0xFF, 0xFF, 0}, {0xFF, 0xFF, 0xFF, 0},
};

// A checked view of a DIB header and its colour table.
struct DibFormat {
    int width = 0;
    int height = 0;       // rows, positive
    bool topDown = false;
    int bpp = 0;
    size_t rowBytes = 0;
    int tableSize = 0;    // entries
    // Points into the caller's header memory, so a DibFormat is of use only as long as that memory
    // is.
    const uint8_t* table = nullptr;   // just past the header
};

// Accepts uncompressed DIBs of the listed depths and fills in the derived fields. On failure the
// format may be partly filled and must not be used. The table and the bits behind the header are
// not read; their size is up to the caller.
bool ParseHeader(const BITMAPINFOHEADER* h, DibFormat* f) {
    if (!h || h->biSize < sizeof(BITMAPINFOHEADER)) return false;
    if (h->biCompression != win::BI_RGB) return false;
    int bpp = h->biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
    // The range is tested before the height is negated below, which keeps the negation from
    // overflowing.
    if (h->biWidth <= 0 || h->biWidth > kMaxSurfaceSide || h->biHeight == 0 || h->biHeight < -kMaxSurfaceSide ||
        h->biHeight > kMaxSurfaceSide)
        return false;
    f->width = h->biWidth;
    f->topDown = h->biHeight < 0;
    f->height = f->topDown ? -h->biHeight : h->biHeight;
    if (int64_t(f->width) * f->height > kMaxSurfacePixels) return false;
    f->bpp = bpp;
    // DIB rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, and (120 + 31)
    // / 32 = 4 units make 16 bytes.
    f->rowBytes = ((size_t(f->width) * size_t(bpp) + 31) / 32) * 4;
    int full = bpp <= 8 ? 1 << bpp : 0;
    f->tableSize = full;
    // Zero colours used means a full table, and a count at or above the full size is ignored. An
    // 8-bit DIB that names 16 colours gets 16 entries, and DibPixel then treats higher indexes as
    // black.
    if (full && h->biClrUsed > 0 && h->biClrUsed < unsigned(full)) f->tableSize = int(h->biClrUsed);
    f->table = reinterpret_cast<const uint8_t*>(h) + h->biSize;
    return true;
}

// The colours of a DIB's table, resolved for the DC.
std::vector<COLORREF> TableColors(DeviceContext* dc, const DibFormat& f, win::UINT usage) {
    std::vector<COLORREF> out(size_t(f.tableSize));
    for (int i = 0; i < f.tableSize; ++i) {
        if (usage == win::DIB_PAL_COLORS) {
            uint16_t index;
            std::memcpy(&index, f.table + 2 * i, 2);
            out[size_t(i)] = ResolveColor(dc, win::PALETTEINDEX(index));
        } else {
            RGBQUAD q;
            std::memcpy(&q, f.table + 4 * i, 4);
            out[size_t(i)] = win::RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
        }
    }
    return out;
}

// The colour of pixel x of a DIB row.
COLORREF DibPixel(const DibFormat& f, const uint8_t* row, int x, const std::vector<COLORREF>& table) {
    unsigned index;
    switch (f.bpp) {
        // The leftmost pixel sits in the highest bit: pixel 10 is in byte 1, shifted down by 7 - 2
        // = 5. In 4-bit rows the even pixel takes the high half of the byte.
        case 1: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF; break;
        case 8: index = row[x]; break;
        case 24: return win::RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        default: return win::RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
    return index < table.size() ? table[index] : 0;
}

// The counterpart of DibPixel with the same bit order. Depths up to 8 store the index and ignore
// rgb; 24 and 32 store rgb and ignore the index. The 1-bit and 4-bit cases rewrite only their own
// bits, so neighbours in the same byte survive.
void PutDibPixel(const DibFormat& f, uint8_t* row, int x, unsigned index, COLORREF rgb) {
    switch (f.bpp) {
        case 1: {
            uint8_t mask = uint8_t(0x80 >> (x & 7));
            row[x >> 3] = index ? uint8_t(row[x >> 3] | mask) : uint8_t(row[x >> 3] & ~mask);
            break;
        }
        case 4: {
            int shift = (x & 1) ? 0 : 4;
            row[x >> 1] = uint8_t((row[x >> 1] & ~(0xF << shift)) | ((index & 0xF) << shift));
            break;
        }
        case 8: row[x] = uint8_t(index); break;
        case 24:
            row[3 * x] = win::GetBValue(rgb);
            row[3 * x + 1] = win::GetGValue(rgb);
            row[3 * x + 2] = win::GetRValue(rgb);
            break;
        default:
            row[4 * x] = win::GetBValue(rgb);
            row[4 * x + 1] = win::GetGValue(rgb);
            row[4 * x + 2] = win::GetRValue(rgb);
            row[4 * x + 3] = 0;
            break;
    }
}

// Mono bitmaps take 1 (white) for colours nearer white than black.
bool NearerWhite(COLORREF c) {
    long r = win::GetRValue(c), g = win::GetGValue(c), b = win::GetBValue(c);
    long toBlack = r * r + g * g + b * b;
    long toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
    return toWhite < toBlack;
}

COLORREF SurfaceColor(const Surface& s, int x, int y) {
    uint32_t v = s.pixel(x, y);
    // A mono pixel is an index and has to be turned into a colour; pixels of other surfaces are
    // already in COLORREF layout, and SetDIBits stores them the same way.
    if (s.isMono()) return v ? win::RGB(255, 255, 255) : 0;
    return v;
}

// The surface row that DIB scan s of a picture of `height` rows shows.
int ScanToRow(const DibFormat& f, int scan) { return f.topDown ? scan : f.height - 1 - scan; }

// Decodes a whole DIB into a new 32-bit surface, top row first; rows missing
// from the bits (outside the given scans) stay black and are reported.
std::unique_ptr<Surface> DecodeDib(DeviceContext* dc, const DibFormat& f, const uint8_t* bits, unsigned startScan,
                                   unsigned scanCount, win::UINT usage) {
    auto s = Surface::Create(f.width, f.height, 32);
    if (!s) return nullptr;
    std::vector<COLORREF> table = TableColors(dc, f, usage);
    unsigned end = std::min<unsigned>(startScan + scanCount, unsigned(f.height));
    for (unsigned scan = startScan; scan < end; ++scan) {
        // The bits begin with startScan, not with scan 0, so the offset counts from the first scan
        // given.
        const uint8_t* row = bits + size_t(scan - startScan) * f.rowBytes;
        uint32_t* out = s->row32(ScanToRow(f, int(scan)));
        for (int x = 0; x < f.width; ++x) out[x] = DibPixel(f, row, x, table);
    }
    return s;
}

// A DC over a surface for one call, never registered: the DIB calls use it
// as the source of a copy. Its background is white.
struct ScratchSourceDC {
    DeviceContext dc;
    // Borrows the surface, which must outlive this object. InitState is not run, so no objects are
    // selected and no references need giving back.
    explicit ScratchSourceDC(Surface* s) {
        dc.kind = DcKind::Surface;
        dc.surface = s;
        dc.visible = Region(win::RECT{0, 0, s->width(), s->height()});
    }
};

}  // namespace

}  // namespace gfx

namespace win {

using gfx::BitmapObject;
using gfx::DeviceContext;
using gfx::DibFormat;
using gfx::LiveDC;

// Works in three steps on the caller's info: completes the header, writes the colour table after
// it, then writes the scans. With null bits it stops after the table and answers the height, so a
// caller can learn biSizeImage first and allocate. The info must have room for the full table, 256
// entries at 8 bits.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanCount, void* bits, BITMAPINFO* info, UINT usage) {
    DeviceContext* dc = LiveDC(hdc);
    BitmapObject* bm = gfx::LiveObject<BitmapObject>(bitmap, gfx::ObjectKind::Bitmap);
    if (!dc || !bm || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
    const gfx::Surface& s = *bm->surface;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Missing sizes or depth are those of the bitmap.
    if (h.biWidth <= 0) h.biWidth = s.width();
    if (h.biHeight == 0) h.biHeight = s.height();
    if (h.biBitCount == 0) h.biBitCount = WORD(s.isMono() ? 1 : 24);
    h.biPlanes = 1;
    h.biCompression = BI_RGB;
    DibFormat f;
    if (!gfx::ParseHeader(&h, &f)) return 0;
    // For 100 by 50 pixels at 24 bits this is 300 bytes a row times 50, or 15000. It covers the
    // whole picture even if fewer scans are asked for.
    h.biSizeImage = DWORD(f.rowBytes * size_t(f.height));
    h.biClrUsed = 0;
    // ParseHeader may have shortened the table from the caller's old biClrUsed. Since that field
    // is now 0, which means a full table, the size is set back to full so that each entry gets
    // written.
    f.tableSize = f.bpp <= 8 ? 1 << f.bpp : 0;

    // The table written, and the colours pixels are matched against.
    std::vector<PALETTEENTRY> entries;
    if (f.bpp == 1) entries = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (f.bpp == 4) entries.assign(std::begin(gfx::kColors16), std::end(gfx::kColors16));
    if (f.bpp == 8) {
        // At 8 bits the pixels are matched against the DC's palette, so index i in the bits is
        // palette entry i. With DIB_PAL_COLORS the table is then simply 0, 1, 2 and so on; with
        // RGB usage, entries beyond the palette's end are written black.
        const gfx::PaletteObject* p = gfx::ColorPalette(dc);
        entries.assign(p->entries.begin(), p->entries.begin() + std::min<size_t>(256, p->entries.size()));
    }
    uint8_t* table = reinterpret_cast<uint8_t*>(info) + h.biSize;
    for (int i = 0; i < f.tableSize; ++i) {
        if (usage == DIB_PAL_COLORS && f.bpp == 8) {
            uint16_t index = uint16_t(i);
            std::memcpy(table + 2 * i, &index, 2);
        } else {
            RGBQUAD q{0, 0, 0, 0};
            if (size_t(i) < entries.size()) q = {entries[size_t(i)].peBlue, entries[size_t(i)].peGreen, entries[size_t(i)].peRed, 0};
            if (usage == DIB_PAL_COLORS) {
                uint16_t index = uint16_t(i);
                std::memcpy(table + 2 * i, &index, 2);
            } else {
                std::memcpy(table + 4 * i, &q, 4);
            }
        }
    }
    if (!bits) return f.height;

    auto* out = static_cast<uint8_t*>(bits);
    unsigned end = std::min<unsigned>(startScan + scanCount, unsigned(f.height));
    // Remembers the index found for each colour, so the search through the table runs once per
    // distinct colour and not once per pixel.
    std::unordered_map<COLORREF, unsigned> nearest;
    int done = 0;
    for (unsigned scan = startScan; scan < end; ++scan, ++done) {
        uint8_t* row = out + size_t(scan - startScan) * f.rowBytes;
        // Clears the padding at the end of the row as well, which the pixel loop never reaches.
        std::memset(row, 0, f.rowBytes);
        int y = gfx::ScanToRow(f, int(scan));
        for (int x = 0; x < f.width; ++x) {
            // The DIB may be larger than the bitmap; the excess to the right and below reads as
            // black.
            COLORREF c = (x < s.width() && y < s.height()) ? gfx::SurfaceColor(s, x, y) : 0;
            unsigned index = 0;
            if (f.bpp <= 8) {
                auto it = nearest.find(c);
                if (it == nearest.end()) it = nearest.emplace(c, gfx::NearestEntry(entries, c)).first;
                index = it->second;
            }
            gfx::PutDibPixel(f, row, x, index, c);
        }
    }
    return done;
}

int SetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanCount, const void* bits, const BITMAPINFO* info,
              UINT usage) {
    DeviceContext* dc = LiveDC(hdc);
    BitmapObject* bm = gfx::LiveObject<BitmapObject>(bitmap, gfx::ObjectKind::Bitmap);
    DibFormat f;
    if (!dc || !bm || !bits || !info || !gfx::ParseHeader(&info->bmiHeader, &f)) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
    gfx::Surface& s = *bm->surface;
    std::vector<COLORREF> table = gfx::TableColors(dc, f, usage);
    const auto* in = static_cast<const uint8_t*>(bits);
    unsigned end = std::min<unsigned>(startScan + scanCount, unsigned(f.height));
    int done = 0;
    for (unsigned scan = startScan; scan < end; ++scan, ++done) {
        const uint8_t* row = in + size_t(scan - startScan) * f.rowBytes;
        int y = gfx::ScanToRow(f, int(scan));
        // Rows below the bitmap are skipped but still counted. Writing a bottom-up DIB of 10 rows
        // into a bitmap 8 high skips scans 0 and 1, which are rows 9 and 8, and still answers 10.
        if (y >= s.height()) continue;
        int w = std::min(f.width, s.width());
        for (int x = 0; x < w; ++x) {
            COLORREF c = gfx::DibPixel(f, row, x, table);
            // A mono bitmap stores 0 or 1 according to NearerWhite; the others take the colour
            // itself. Pixels beyond the DIB's width keep what they held.
            s.setPixel(x, y, s.isMono() ? (gfx::NearerWhite(c) ? 1 : 0) : c);
        }
    }
    return done;
}

// The header gives only the size of the bitmap, and its depth follows the DC. The pixels are
// described by info, which may differ from the header. Without CBM_INIT, bits or info, the bitmap
// is returned with no pixels set from a DIB.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !header) return nullptr;
    int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP bm = CreateCompatibleBitmap(hdc, header->biWidth, height);
    if (!bm) return nullptr;
    if ((init & CBM_INIT) && bits && info) {
        // A result of 0 means no scan was taken, and the new bitmap is deleted here because the
        // caller never gets its handle.
        if (!SetDIBits(hdc, bm, 0, UINT(height), bits, info, usage)) {
            DeleteObject(bm);
            return nullptr;
        }
    }
    return bm;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan,
                      UINT scanCount, const void* bits, const BITMAPINFO* info, UINT usage) {
    DeviceContext* dc = LiveDC(hdc);
    DibFormat f;
    if (!dc || !bits || !info || !gfx::ParseHeader(&info->bmiHeader, &f)) return 0;
    // Width and height are unsigned, so a negative number passed by a caller arrives as a huge one
    // and is refused here, before the conversion to int.
    if (width > 32767 || height > 32767 || !gfx::Fits16(xDest, yDest) || !gfx::Fits16(xSrc, ySrc)) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
    if (startScan >= unsigned(f.height) || scanCount == 0) return 0;
    scanCount = std::min<UINT>(scanCount, UINT(f.height) - startScan);
    auto picture = gfx::DecodeDib(dc, f, static_cast<const uint8_t*>(bits), startScan, scanCount, usage);
    if (!picture) return 0;
    // Destination row j shows scan ySrc + (height - 1 - j) of a bottom-up DIB
    // and scan ySrc + j of a top-down one; only the given scans are drawn.
    int w = int(width), h = int(height);
    int jFirst = INT32_MAX, jLast = INT32_MIN;
    for (int j = 0; j < h; ++j) {
        // Finds the destination rows whose scans were supplied. For a bottom-up DIB with ySrc 0,
        // height 10, startScan 4 and 3 scans, 9 - j must lie in 4 to 6, so rows 3 to 5 are drawn.
        // Without this limit, a caller sending a picture in bands would overwrite the earlier
        // bands.
        int64_t scan = f.topDown ? int64_t(ySrc) + j : int64_t(ySrc) + (h - 1 - j);
        if (scan < startScan || scan >= int64_t(startScan) + scanCount) continue;
        jFirst = std::min(jFirst, j);
        jLast = std::max(jLast, j);
    }
    // Nothing to draw is not a failure: the scans were still consumed, so their count is returned.
    if (jFirst > jLast || w == 0) return int(scanCount);
    int64_t firstScan = f.topDown ? int64_t(ySrc) + jFirst : int64_t(ySrc) + (h - 1 - jFirst);
    // Rows j and j + 1 fall on neighbouring surface rows for both orientations, because the
    // decoded picture is top row first. One copy from the first row therefore covers the band.
    int rowTop = gfx::ScanToRow(f, int(firstScan));
    gfx::ScratchSourceDC source(picture.get());
    // Both corners are mapped, so the destination follows the DC's mapping mode and the
    // differences passed on can be negative when an axis is flipped.
    POINT d0 = gfx::DevicePoint(dc, xDest, yDest + jFirst), d1 = gfx::DevicePoint(dc, xDest + w, yDest + jLast + 1);
    gfx::CopyPixels(dc, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, &source.dc, xSrc, rowTop, w, jLast - jFirst + 1,
                    uint8_t(SRCCOPY >> 16));
    return int(scanCount);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
    DeviceContext* dc = LiveDC(hdc);
    DibFormat f;
    if (!dc || !bits || !info || !gfx::ParseHeader(&info->bmiHeader, &f)) return 0;
    if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return 0;
    // The far corner is summed in 64 bits before the test, so the int sums further down cannot
    // overflow. Negative widths and heights pass as long as both corners are in range.
    if (!gfx::Fits16(xDest, yDest) || !gfx::Fits16(int64_t(xDest) + wDest, int64_t(yDest) + hDest)) return 0;
    if (!gfx::Fits16(xSrc, ySrc) || !gfx::Fits16(int64_t(xSrc) + wSrc, int64_t(ySrc) + hSrc)) return 0;
    // Always decodes the whole picture, so bits must hold every scan of the DIB even when only a
    // part is drawn.
    auto picture = gfx::DecodeDib(dc, f, static_cast<const uint8_t*>(bits), 0, UINT(f.height), usage);
    if (!picture) return 0;
    // In a bottom-up DIB ySrc counts from the bottom, while the decoded picture counts from the
    // top. With 100 rows, ySrc 10 and hSrc 30 the source begins at row 60 and runs to 89. A
    // negative hSrc works too: ySrc 40 and hSrc -30 give row 90 with a height of -30, the same
    // rows in reverse.
    int sy = f.topDown ? ySrc : f.height - ySrc - hSrc;
    gfx::ScratchSourceDC source(picture.get());
    POINT d0 = gfx::DevicePoint(dc, xDest, yDest), d1 = gfx::DevicePoint(dc, xDest + wDest, yDest + hDest);
    // CopyPixels takes just the operation byte in bits 16 to 23 of the raster code, which for
    // SRCCOPY is 0xCC.
    if (!gfx::CopyPixels(dc, d0.x, d0.y, d1.x - d0.x, d1.y - d0.y, &source.dc, xSrc, sy, wSrc, hSrc, uint8_t(rop >> 16)))
        return 0;
    return hSrc < 0 ? -hSrc : hSrc;
}

}  // namespace win
