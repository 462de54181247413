// Drawing objects: the registry of live objects, the creation-failure hook,
// pens, brushes, bitmaps, stock objects, and selecting and deleting objects.
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/gfx/gdi_objects.h"
#include "platform/gfx/internal.h"
#include "platform/gfx/raster.h"

namespace gfx {

namespace {

// Every drawing object is tracked by address in one process-wide set, and the calls here look a
// handle up in that set before reading through it, so a null or deleted handle yields a zero
// result. New objects are entered after construction, and DeleteObject takes them out before
// freeing them. Stock objects are made on first request, cached by index and marked so that
// deletion leaves them alone. A separate pair of counters lets a caller make chosen creations
// fail.
std::unordered_set<const GdiObject*>& Registry() {
    static std::unordered_set<const GdiObject*> live;
    return live;
}

// Counts refused attempts as well as granted ones.
long gAttempts = 0;
int gFailSkip = 0;
// A positive value is the number of refusals left, zero means no refusals, and a negative value
// refuses without end.
int gFailCount = 0;

GdiObject* gStock[win::STOCK_LAST + 1] = {};
// Set before the font unit is asked, so an index that produced no font is not tried again.
bool gStockFontAsked[win::STOCK_LAST + 1] = {};

bool IsFontIndex(int i) {
    return i == win::OEM_FIXED_FONT || i == win::ANSI_FIXED_FONT || i == win::ANSI_VAR_FONT ||
           i == win::SYSTEM_FONT || i == win::DEVICE_DEFAULT_FONT || i == win::SYSTEM_FIXED_FONT;
}

// Stock objects do not ask CreationAllowed, so a planned failure cannot hit them and they leave
// the attempt count alone.
template <class T>
T* MakeStock(T* object) {
    object->stock = true;
    RegisterObject(object);
    return object;
}

BrushObject* StockBrush(win::UINT style, win::COLORREF color) {
    auto* b = new BrushObject();
    b->style = style;
    b->color = color;
    return MakeStock(b);
}

// Bytes of one row of a bitmap as GetBitmapBits moves them.
int DeviceRowBytes(const Surface& s) { return s.isMono() ? ((s.width() + 15) / 16) * 2 : s.width() * 4; }

}  // namespace

// Skipped calls are used up first, then refusals. After SetCreationFailure(2, 1), calls one and
// two return true, the third returns false, and the fourth returns true again.
bool CreationAllowed() {
    ++gAttempts;
    if (gFailSkip > 0) {
        --gFailSkip;
        return true;
    }
    if (gFailCount == 0) return true;
    // A negative count is not decremented, so it keeps refusing until SetCreationFailure is called
    // again.
    if (gFailCount > 0) --gFailCount;
    return false;
}

void SetCreationFailure(int skip, int count) {
    gFailSkip = std::max(0, skip);
    gFailCount = count;
}

long CreationAttempts() { return gAttempts; }

void RegisterObject(GdiObject* object) { Registry().insert(object); }
void UnregisterObject(GdiObject* object) { Registry().erase(object); }
// Only the pointer's value is looked up and nothing is read through it, so the handle of a deleted
// object may be passed.
bool IsLiveObject(const GdiObject* object) { return object && Registry().count(object) != 0; }

int GdiObject::getObject(int, void*) const { return 0; }

// A null buffer asks for the size of the full record. A short buffer gets only the leading bytes,
// and a size of zero or less copies nothing and returns 0.
int PenObject::getObject(int size, void* out) const {
    win::LOGPEN lp{style, {width, 0}, color};
    if (!out) return int(sizeof lp);
    int n = std::min(size, int(sizeof lp));
    if (n <= 0) return 0;
    std::memcpy(out, &lp, size_t(n));
    return n;
}

int BrushObject::getObject(int size, void* out) const {
    // The hatch field is 0 even for a pattern brush, because the brush holds its own copy of the
    // pixels and not the bitmap's handle.
    win::LOGBRUSH lb{style, color, 0};
    if (!out) return int(sizeof lb);
    int n = std::min(size, int(sizeof lb));
    if (n <= 0) return 0;
    std::memcpy(out, &lb, size_t(n));
    return n;
}

// bmBits stays null in the record; pixels are fetched with GetBitmapBits, whose row size is the
// one reported in bmWidthBytes.
int BitmapObject::getObject(int size, void* out) const {
    win::BITMAP bm{};
    bm.bmWidth = surface->width();
    bm.bmHeight = surface->height();
    bm.bmWidthBytes = DeviceRowBytes(*surface);
    bm.bmPlanes = 1;
    bm.bmBitsPixel = win::BYTE(surface->bitsPerPixel());
    if (!out) return int(sizeof bm);
    int n = std::min(size, int(sizeof bm));
    if (n <= 0) return 0;
    std::memcpy(out, &bm, size_t(n));
    return n;
}

int PaletteObject::getObject(int size, void* out) const {
    win::WORD count = win::WORD(entries.size());
    if (!out) return int(sizeof count);
    // Unlike the other kinds, the count is copied whole or not at all.
    if (size < int(sizeof count)) return 0;
    std::memcpy(out, &count, sizeof count);
    return int(sizeof count);
}

// The shared 1 x 1 mono bitmap that new memory DCs hold.
BitmapObject* StockBitmap() {
    static BitmapObject* bitmap = [] {
        auto* b = new BitmapObject();
        b->surface = Surface::Create(1, 1, 1);
        // On a mono surface 1 is the light value, so the single pixel starts out light.
        b->surface->fill(1);
        return MakeStock(b);
    }();
    return bitmap;
}

}  // namespace gfx

namespace win {

using gfx::BitmapObject;
using gfx::BrushObject;
using gfx::GdiObject;
using gfx::ObjectKind;
using gfx::PenObject;

HPEN CreatePen(int style, int width, COLORREF color) {
    // The sign is tested first because a negative style would turn into a large unsigned number in
    // the cast.
    if (style < 0 || UINT(style) > PS_INSIDEFRAME) return nullptr;
    return gfx::NewObject<PenObject>(UINT(style), std::max(0, width), color);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    return CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    BrushObject* b = gfx::NewObject<BrushObject>();
    if (b) b->color = color;
    return b;
}

// Copies the bitmap into an 8 x 8 tile, so the brush does not depend on the bitmap afterwards.
// Coordinates wrap: a bitmap 2 pixels wide repeats four times across, while one larger than 8 x 8
// contributes only its top left corner.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    BitmapObject* bm = gfx::LiveObject<BitmapObject>(bitmap, ObjectKind::Bitmap);
    if (!bm) return nullptr;
    auto pattern = gfx::Surface::Create(8, 8, bm->surface->bitsPerPixel());
    if (!pattern) return nullptr;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern->setPixel(x, y, bm->surface->pixel(x % bm->surface->width(), y % bm->surface->height()));
    BrushObject* b = gfx::NewObject<BrushObject>();
    if (!b) return nullptr;
    b->style = BS_PATTERN;
    b->pattern = std::move(pattern);
    return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
        case BS_SOLID:
            return CreateSolidBrush(brush->lbColor);
        case BS_NULL: {
            BrushObject* b = gfx::NewObject<BrushObject>();
            if (b) b->style = BS_NULL;
            return b;
        }
        case BS_PATTERN:
            return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
        default:
            return nullptr;
    }
}

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > STOCK_LAST) return nullptr;
    // A reference into the cache, so each case below both stores the object and sets the return
    // value.
    GdiObject*& slot = gfx::gStock[index];
    if (slot) return slot;
    switch (index) {
        case WHITE_BRUSH: slot = gfx::StockBrush(BS_SOLID, RGB(255, 255, 255)); break;
        case LTGRAY_BRUSH: slot = gfx::StockBrush(BS_SOLID, RGB(192, 192, 192)); break;
        case GRAY_BRUSH: slot = gfx::StockBrush(BS_SOLID, RGB(128, 128, 128)); break;
        case DKGRAY_BRUSH: slot = gfx::StockBrush(BS_SOLID, RGB(64, 64, 64)); break;
        case BLACK_BRUSH: slot = gfx::StockBrush(BS_SOLID, RGB(0, 0, 0)); break;
        case NULL_BRUSH: slot = gfx::StockBrush(BS_NULL, 0); break;
        case WHITE_PEN: slot = gfx::MakeStock(new PenObject(PS_SOLID, 0, RGB(255, 255, 255))); break;
        case BLACK_PEN: slot = gfx::MakeStock(new PenObject(PS_SOLID, 0, RGB(0, 0, 0))); break;
        case NULL_PEN: slot = gfx::MakeStock(new PenObject(PS_NULL, 0, 0)); break;
        // DefaultPalette registers and marks its object itself, so MakeStock is not needed.
        case DEFAULT_PALETTE: slot = gfx::DefaultPalette(); break;
        default:
            if (gfx::IsFontIndex(index) && !gfx::gStockFontAsked[index]) {
                // Setting the flag before the call also means that a nested request for the same
                // index returns null instead of recursing.
                gfx::gStockFontAsked[index] = true;
                HFONT font = gfx::MakeStockFont(index);
                // The cast does not adjust the address, so the GdiObject part must lie at the
                // start of the font object. The registry check below runs before anything is
                // written through the pointer.
                GdiObject* object = reinterpret_cast<GdiObject*>(font);
                if (gfx::IsLiveObject(object)) {
                    object->stock = true;
                    slot = object;
                }
            }
            break;
    }
    return slot;
}

// A stock object reports success but stays alive. An object still selected somewhere is refused,
// since a device context would be left holding a freed pointer.
BOOL DeleteObject(HGDIOBJ object) {
    if (!gfx::IsLiveObject(object)) return FALSE;
    if (object->stock) return TRUE;
    if (object->selections > 0) return FALSE;
    gfx::UnregisterObject(object);
    delete object;
    return TRUE;
}

int GetObject(HGDIOBJ object, int size, void* out) {
    if (!gfx::IsLiveObject(object)) return 0;
    return object->getObject(size, out);
}

int GetObjectType(HGDIOBJ object) {
    if (!gfx::IsLiveObject(object)) return 0;
    return int(object->kind);
}

BOOL UnrealizeObject(HGDIOBJ object) {
    // Brushes are aligned at every use, so there is nothing to forget.
    return gfx::IsLiveObject(object) ? TRUE : FALSE;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    // Only the product of planes and bits is tested; 24-bit input is accepted but stored on a
    // 32-bit surface.
    UINT depth = planes * bitsPerPixel;
    if (depth != 1 && depth != 24 && depth != 32) return nullptr;
    if (!gfx::CreationAllowed()) return nullptr;
    auto surface = gfx::Surface::Create(width, height, depth == 1 ? 1 : 32);
    if (!surface) return nullptr;
    auto* b = new BitmapObject();
    b->surface = std::move(surface);
    // Must come before SetBitmapBits below, which accepts only registered bitmaps.
    gfx::RegisterObject(b);
    if (bits && depth == 24) {
        // Rows of blue, green, red bytes, padded to 16 bits.
        const auto* in = static_cast<const uint8_t*>(bits);
        // A width of 3 needs 9 bytes and is rounded up to 10.
        size_t rowBytes = ((size_t(width) * 3 + 1) / 2) * 2;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = in + size_t(y) * rowBytes;
            for (int x = 0; x < width; ++x)
                b->surface->setPixel(x, y, RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        }
    } else if (bits) {
        LONG bytes = LONG(gfx::DeviceRowBytes(*b->surface)) * height;
        SetBitmapBits(b, DWORD(bytes), bits);
    }
    return b;
}

// bmWidthBytes is not consulted, so the bits must use the row padding that CreateBitmap expects.
HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
    if (!bm) return nullptr;
    return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    gfx::DeviceContext* d = gfx::LiveDC(dc);
    if (!d) return nullptr;
    // A memory DC still holding the stock bitmap is mono, so it yields a mono bitmap; a DC without
    // a surface yields 32 bits.
    bool mono = d->surface && d->surface->isMono();
    return CreateBitmap(width, height, 1, mono ? 1 : 32, nullptr);
}

LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits) {
    BitmapObject* b = gfx::LiveObject<BitmapObject>(bitmap, ObjectKind::Bitmap);
    if (!b || !bits || count <= 0) return 0;
    const gfx::Surface& s = *b->surface;
    int rowBytes = gfx::DeviceRowBytes(s);
    auto* out = static_cast<uint8_t*>(bits);
    LONG done = 0;
    for (int y = 0; y < s.height() && done < count; ++y) {
        // The last row may be cut short: with 8-byte rows and a count of 10, the second row
        // supplies 2 bytes.
        int n = int(std::min<LONG>(rowBytes, count - done));
        if (s.isMono()) {
            // Mono rows are padded to 16 bits, but only the bytes that hold pixels are copied. A
            // width of 5 gives one data byte and one zero byte.
            std::memset(out + done, 0, size_t(n));
            std::memcpy(out + done, s.row(y), size_t(std::min(n, (s.width() + 7) / 8)));
        } else {
            std::memcpy(out + done, s.row(y), size_t(n));
        }
        done += n;
    }
    return done;
}

LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits) {
    BitmapObject* b = gfx::LiveObject<BitmapObject>(bitmap, ObjectKind::Bitmap);
    if (!b || !bits) return 0;
    gfx::Surface& s = *b->surface;
    int rowBytes = gfx::DeviceRowBytes(s);
    const auto* in = static_cast<const uint8_t*>(bits);
    DWORD done = 0;
    // Only whole rows are taken: with 8-byte rows and a count of 10, one row is stored and 8 is
    // returned.
    for (int y = 0; y < s.height() && done + DWORD(rowBytes) <= count; ++y) {
        if (s.isMono()) {
            std::memcpy(s.row(y), in + done, size_t((s.width() + 7) / 8));
        } else {
            uint32_t* row = s.row32(y);
            std::memcpy(row, in + done, size_t(rowBytes));
            // Pixels are kept as 0x00bbggrr, so whatever the caller had in the fourth byte is
            // dropped to keep comparisons with resolved colours exact.
            for (int x = 0; x < s.width(); ++x) row[x] &= 0x00FFFFFF;
        }
        done += DWORD(rowBytes);
    }
    return LONG(done);
}

}  // namespace win
