// Device contexts: creation, the screen, selection of objects, saved states,
// the attribute setters and the mapping modes.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <unordered_set>

#include "platform/gfx/internal.h"
#include "platform/gfx/raster.h"

namespace gfx {

namespace {

// Holds the address of each DC that has been registered and not yet unregistered. LiveDC looks
// handles up here before they are dereferenced, and the two screen resizing functions walk it to
// find the DCs that draw on the screen.
std::unordered_set<const DeviceContext*>& DcRegistry() {
    static std::unordered_set<const DeviceContext*> live;
    return live;
}

// The screen is created on the first call, at 640 by 480 and 32 bits. The function hands out the
// owning pointer itself, not the surface, so that SetScreenSize can put another surface in its
// place.
std::unique_ptr<Surface>& ScreenSurface() {
    static std::unique_ptr<Surface> screen = Surface::Create(640, 480, 32);
    return screen;
}

// Halves away from zero, as the old MulDiv rounded.
int64_t DivRound(int64_t num, int64_t den) {
    // A zero divisor answers 0, so a zero extent collapses coordinates instead of trapping. The
    // sign is then moved to the numerator, because the rounding below expects a positive divisor:
    // 5/2 gives (5 + 1) / 2 = 3, and -5/2 gives -((5 + 1) / 2) = -3.
    if (den == 0) return 0;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

// Counts one more DC state that refers to the object; current and saved states count alike. A
// bitmap that is not stock also records its DC, which SelectObject reads to keep it out of a
// second one. Null slots are skipped.
void RetainObject(GdiObject* o, DeviceContext* dc) {
    if (!o) return;
    ++o->selections;
    if (o->kind == ObjectKind::Bitmap && !o->stock) static_cast<BitmapObject*>(o)->selectedIn = dc;
}

// Undoes one RetainObject. A bitmap forgets its DC only when the count reaches zero, since a saved
// state of the same DC may still hold it after the current state has let go.
void ReleaseObject(GdiObject* o) {
    if (!o) return;
    if (o->selections > 0) --o->selections;
    if (o->kind == ObjectKind::Bitmap && o->selections == 0) static_cast<BitmapObject*>(o)->selectedIn = nullptr;
}

// Takes one reference for each object slot of the state. Every copy of a DcState that is kept must
// be paired with this call, and every copy dropped with ReleaseState, or the selection counts
// drift.
void RetainState(DcState& s, DeviceContext* dc) {
    RetainObject(s.pen, dc);
    RetainObject(s.brush, dc);
    RetainObject(reinterpret_cast<GdiObject*>(s.font), dc);
    RetainObject(s.palette, dc);
    RetainObject(s.bitmap, dc);
}

void ReleaseState(DcState& s) {
    ReleaseObject(s.pen);
    ReleaseObject(s.brush);
    ReleaseObject(reinterpret_cast<GdiObject*>(s.font));
    ReleaseObject(s.palette);
    ReleaseObject(s.bitmap);
}

// A memory DC draws into its bitmap: the surface and visible area follow it.
void AttachBitmap(DeviceContext* dc) {
    // Does nothing for surface DCs, whose surface and origin come from their creator. It must run
    // after each change of state.bitmap, because dc->surface is a borrowed pointer into the bitmap
    // selected before.
    if (dc->kind != DcKind::Memory || !dc->state.bitmap) return;
    Surface* s = dc->state.bitmap->surface.get();
    dc->surface = s;
    dc->origin = {0, 0};
    dc->visible = Region(win::RECT{0, 0, s->width(), s->height()});
    dc->invalidateClip();
}

// Fills the object slots with the defaults and takes the references for them. The kind must be set
// before the call, because only a memory DC gets a bitmap. The surface is not touched, so a memory
// DC needs AttachBitmap afterwards.
void InitState(DeviceContext* dc) {
    dc->state.pen = static_cast<PenObject*>(win::GetStockObject(win::BLACK_PEN));
    dc->state.brush = static_cast<BrushObject*>(win::GetStockObject(win::WHITE_BRUSH));
    dc->state.font = reinterpret_cast<win::HFONT>(win::GetStockObject(win::SYSTEM_FONT));
    dc->state.palette = DefaultPalette();
    if (dc->kind == DcKind::Memory) dc->state.bitmap = StockBitmap();
    RetainState(dc->state, dc);
}

// Extents of the fixed mapping modes: logical units per inch.
int UnitsPerInch(int mode) {
    switch (mode) {
        case win::MM_LOMETRIC: return 254;
        case win::MM_HIMETRIC: return 2540;
        case win::MM_LOENGLISH: return 100;
        case win::MM_HIENGLISH: return 1000;
        case win::MM_TWIPS: return 1440;
        default: return 0;
    }
}

// Isotropic mapping keeps one scale: the viewport extent of the axis with the
// larger scale shrinks to the other's.
void FixIsotropic(DcState& s) {
    if (s.mapMode != win::MM_ISOTROPIC) return;
    int64_t wx = std::llabs(s.windowExt.cx), wy = std::llabs(s.windowExt.cy);
    int64_t vx = std::llabs(s.viewportExt.cx), vy = std::llabs(s.viewportExt.cy);
    // A zero extent has no scale to compare, so the state is left as it is.
    if (!wx || !wy || !vx || !vy) return;
    // Compares vx/wx with vy/wy by cross multiplication, which needs no division and loses nothing
    // to rounding. With a window of 100 by 100 and a viewport of 200 by 100, 20000 is not below
    // 10000, so the x extent becomes 100 * 100 / 100 = 100. The sign of the changed extent is
    // kept, and with it the direction of the axis.
    if (vx * wy < vy * wx) {
        int64_t ny = DivRound(vx * wy, wx);
        s.viewportExt.cy = win::LONG(s.viewportExt.cy < 0 ? -ny : ny);
    } else {
        int64_t nx = DivRound(vy * wx, wy);
        s.viewportExt.cx = win::LONG(s.viewportExt.cx < 0 ? -nx : nx);
    }
}

// The DC is registered at once, before its state is filled in, so callers do all checks that can
// fail before they call this. DeleteDC ends its life.
DeviceContext* NewDC(DcKind kind) {
    auto* dc = new DeviceContext();
    dc->kind = kind;
    RegisterDC(dc);
    return dc;
}

// Puts x in the low word and y in the high word, each cut to 16 bits: (-1, 2) packs to 0x0002FFFF.
// The setters that use it admit only values that pass Fits16.
win::DWORD Pack(int x, int y) { return win::MAKELONG(win::WORD(x), win::WORD(y)); }

}  // namespace

// Intersects the visible area with the clip region once and keeps the result until invalidateClip
// is called. Code that changes visible, state.clip or state.hasClip has to invalidate, or drawing
// goes on with the old area. The reference returned is to the cached region, which the next
// recomputation overwrites.
const Region& DeviceContext::effectiveClip() {
    if (!clipValid_) {
        effective_ = state.hasClip ? visible.intersected(state.clip) : visible;
        clipValid_ = true;
    }
    return effective_;
}

// Turns a handle into a DC by looking its address up, without reading through it, so a null or
// deleted handle answers null. The public calls below start with this check.
DeviceContext* LiveDC(win::HDC dc) { return dc && DcRegistry().count(dc) ? dc : nullptr; }
void RegisterDC(DeviceContext* dc) { DcRegistry().insert(dc); }
void UnregisterDC(DeviceContext* dc) { DcRegistry().erase(dc); }

Surface& Screen() { return *ScreenSurface(); }

bool SetScreenSize(int width, int height) {
    // A DC still drawing on the old screen would be left pointing at freed
    // pixels.
    for (const DeviceContext* dc : DcRegistry())
        if (dc->surface == ScreenSurface().get()) return false;
    auto s = Surface::Create(width, height, 32);
    if (!s) return false;
    ScreenSurface() = std::move(s);
    return true;
}

// Resizes the screen surface in place, so unlike SetScreenSize it can run while DCs draw on it:
// their surface pointers stay good and only their areas and reported sizes are brought up to date.
bool ResizeScreen(int width, int height) {
    Surface* screen = ScreenSurface().get();
    if (!screen || !screen->resize(width, height)) return false;
    const Region bounds(win::RECT{0, 0, width, height});
    for (const DeviceContext* held : DcRegistry()) {
        if (held->surface != screen) continue;
        auto* dc = const_cast<DeviceContext*>(held);
        // The visible area is in the DC's own coordinates.
        Region within = bounds;
        within.offset(-dc->origin.x, -dc->origin.y);
        dc->visible = dc->visible.intersected(within);
        dc->invalidateClip();
        dc->horzRes = width;
        dc->vertRes = height;
    }
    return true;
}

win::HDC CreateScreenDC() {
    Surface& s = Screen();
    return CreateSurfaceDC(&s, {0, 0}, Region(win::RECT{0, 0, s.width(), s.height()}));
}

// The DC borrows the surface, which must outlive it or at least its last drawing call. The origin
// places the DC's own (0, 0) on the surface, and visible is given relative to that origin.
win::HDC CreateSurfaceDC(Surface* surface, win::POINT origin, const Region& visible) {
    if (!surface || !CreationAllowed()) return nullptr;
    DeviceContext* dc = NewDC(DcKind::Surface);
    dc->surface = surface;
    dc->origin = origin;
    dc->visible = visible;
    dc->horzRes = surface->width();
    dc->vertRes = surface->height();
    InitState(dc);
    return dc;
}

bool SetDCVisible(win::HDC hdc, win::POINT origin, const Region& visible) {
    DeviceContext* dc = LiveDC(hdc);
    // Memory DCs are refused because AttachBitmap sets their origin and visible area from the
    // selected bitmap and would overwrite these.
    if (!dc || dc->kind != DcKind::Surface) return false;
    dc->origin = origin;
    dc->visible = visible;
    dc->invalidateClip();
    return true;
}

// Makes a DC for one printed page that owns its pixels, starting as white paper. With infoOnly
// there is no surface and no visible area, but sizes and resolution can still be asked for.
win::HDC CreatePrinterPageDC(int width, int height, int dpiX, int dpiY, bool infoOnly) {
    if (dpiX < 1 || dpiY < 1 || width < 1 || height < 1) return nullptr;
    std::unique_ptr<Surface> surface;
    if (!infoOnly) {
        surface = Surface::Create(width, height, 32);
        if (!surface) return nullptr;
        surface->fill(0x00FFFFFF);
    }
    // The page surface is still held by the local pointer here, so a refusal frees it. Ownership
    // passes to the DC only once the DC exists.
    if (!CreationAllowed()) return nullptr;
    DeviceContext* dc = NewDC(DcKind::Surface);
    dc->printer = true;
    if (surface) {
        // The raw pointer is taken before the move, because the local pointer is empty afterwards.
        // Drawing uses surface; ownSurface only keeps the pixels alive until the DC is deleted.
        dc->surface = surface.get();
        dc->ownSurface = std::move(surface);
        dc->visible = Region(win::RECT{0, 0, width, height});
    }
    dc->dpiX = dpiX;
    dc->dpiY = dpiY;
    dc->horzRes = width;
    dc->vertRes = height;
    InitState(dc);
    return dc;
}

namespace {
PrinterDCFactory gPrinterFactory = nullptr;

// Compares the whole name without regard to case. Both strings must end together, so "DISPLAY"
// matches while "disp" and "displays" do not.
bool IsDisplayName(const char* name) {
    if (!name) return false;
    const char* want = "display";
    for (; *name && *want; ++name, ++want)
        if (std::tolower(static_cast<unsigned char>(*name)) != *want) return false;
    return *name == 0 && *want == 0;
}
}  // namespace

// Replaces the factory that CreateDeviceDC calls for names other than the display. Passing null
// turns those requests into failures again.
void SetPrinterDCFactory(PrinterDCFactory factory) { gPrinterFactory = factory; }

// Changes only what GetDeviceCaps answers in RASTERCAPS; a handle that is not live is ignored.
void SetDCBanding(win::HDC hdc, bool banding) {
    if (DeviceContext* dc = LiveDC(hdc)) dc->banding = banding;
}

// An information context of the screen: the screen's capabilities, no surface.
win::HDC CreateScreenIC() {
    if (!CreationAllowed()) return nullptr;
    DeviceContext* dc = NewDC(DcKind::Surface);
    dc->horzRes = Screen().width();
    dc->vertRes = Screen().height();
    InitState(dc);
    return dc;
}

win::HDC CreateDeviceDC(const char* driver, const char* device, const char* output, const void* initData,
                        bool infoOnly) {
    // Either name is enough to select the screen, and the remaining arguments then have no effect.
    // Other names go to the printer factory unchanged.
    if (IsDisplayName(driver) || IsDisplayName(device)) return infoOnly ? CreateScreenIC() : CreateScreenDC();
    if (!gPrinterFactory) return nullptr;
    return gPrinterFactory(driver, device, output, initData, infoOnly);
}

Surface* DCSurface(win::HDC hdc) {
    DeviceContext* dc = LiveDC(hdc);
    return dc ? dc->surface : nullptr;
}

// Maps a logical point by shifting out the window origin, scaling by viewport over window extent,
// and adding the viewport origin. In MM_LOMETRIC at 96 dots per inch with zero origins, x = 508
// gives 508 * 96 / 254 = 192, and y = 254 gives -96 because the y extent is negative. The results
// stay 64 bits wide for the caller to clamp.
void ToDevice(const DeviceContext* dc, int64_t x, int64_t y, int64_t* dx, int64_t* dy) {
    const DcState& s = dc->state;
    if (s.mapMode == win::MM_TEXT) {
        *dx = x - s.windowOrg.x + s.viewportOrg.x;
        *dy = y - s.windowOrg.y + s.viewportOrg.y;
        return;
    }
    *dx = DivRound((x - s.windowOrg.x) * s.viewportExt.cx, s.windowExt.cx) + s.viewportOrg.x;
    *dy = DivRound((y - s.windowOrg.y) * s.viewportExt.cy, s.windowExt.cy) + s.viewportOrg.y;
}

// Scales a length without the origins, which would only shift it. The sign is dropped, so an axis
// that runs backwards still yields a positive size.
int64_t ToDeviceLengthX(const DeviceContext* dc, int64_t length) {
    const DcState& s = dc->state;
    if (s.mapMode == win::MM_TEXT) return std::llabs(length);
    return std::llabs(DivRound(length * s.viewportExt.cx, s.windowExt.cx));
}

int64_t ToDeviceLengthY(const DeviceContext* dc, int64_t length) {
    const DcState& s = dc->state;
    if (s.mapMode == win::MM_TEXT) return std::llabs(length);
    return std::llabs(DivRound(length * s.viewportExt.cy, s.windowExt.cy));
}

win::POINT DevicePoint(const DeviceContext* dc, int x, int y) {
    int64_t dx, dy;
    ToDevice(dc, x, y, &dx, &dy);
    return {ClampDevice(dx), ClampDevice(dy)};
}

win::RECT DeviceRect(const DeviceContext* dc, int left, int top, int right, int bottom) {
    win::POINT a = DevicePoint(dc, left, top), b = DevicePoint(dc, right, bottom);
    // An axis with a negative scale swaps the mapped corners, so they are sorted here and callers
    // can rely on left <= right and top <= bottom.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace gfx

namespace win {

using gfx::DcState;
using gfx::DeviceContext;
using gfx::LiveDC;

HDC CreateCompatibleDC(HDC hdc) {
    DeviceContext* src = nullptr;
    // A null handle asks for a DC like the screen, while a handle that is not null but not live is
    // an error. The two cases must stay apart, since both leave src null.
    if (hdc) {
        src = LiveDC(hdc);
        if (!src) return nullptr;
    }
    if (!gfx::CreationAllowed()) return nullptr;
    DeviceContext* dc = gfx::NewDC(gfx::DcKind::Memory);
    if (src) {
        dc->printer = src->printer;
        dc->dpiX = src->dpiX;
        dc->dpiY = src->dpiY;
        dc->horzRes = src->horzRes;
        dc->vertRes = src->vertRes;
    } else {
        dc->horzRes = gfx::Screen().width();
        dc->vertRes = gfx::Screen().height();
    }
    gfx::InitState(dc);
    // Must follow InitState, which selects the stock bitmap that this call makes the drawing
    // surface.
    gfx::AttachBitmap(dc);
    return dc;
}

HDC CreateDC(const char* driver, const char* device, const char* output, const void* initData) {
    return gfx::CreateDeviceDC(driver, device, output, initData, false);
}

HDC CreateIC(const char* driver, const char* device, const char* output, const void* initData) {
    return gfx::CreateDeviceDC(driver, device, output, initData, true);
}

// Gives back the references of the current state and of each saved one, since SaveDC took its own.
// The handle leaves the registry before the memory is freed, so a later call with it is refused by
// LiveDC.
BOOL DeleteDC(HDC hdc) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc) return FALSE;
    gfx::ReleaseState(dc->state);
    for (DcState& s : dc->saved) gfx::ReleaseState(s);
    gfx::UnregisterDC(dc);
    delete dc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::IsLiveObject(object)) return nullptr;
    DcState& s = dc->state;
    // Exchanges one slot of the state and answers the object that was in it. Selecting the object
    // already there changes no counts. The casts are there because the slots have different
    // pointer types while callers see one handle type.
    auto swap = [&](auto& slot) -> HGDIOBJ {
        using T = std::remove_reference_t<decltype(slot)>;
        HGDIOBJ old = reinterpret_cast<HGDIOBJ>(slot);
        if (old == object) return old;
        gfx::RetainObject(object, dc);
        gfx::ReleaseObject(old);
        slot = reinterpret_cast<T>(object);
        return old;
    };
    switch (object->kind) {
        case gfx::ObjectKind::Pen: return swap(s.pen);
        case gfx::ObjectKind::Brush: return swap(s.brush);
        case gfx::ObjectKind::Font: return swap(s.font);
        case gfx::ObjectKind::Bitmap: {
            if (dc->kind != gfx::DcKind::Memory) return nullptr;
            auto* b = static_cast<gfx::BitmapObject*>(object);
            // A bitmap may be selected in one DC at a time, because selectedIn can name just one.
            // Selecting it again into the same DC is allowed, and the stock bitmap is exempt
            // because memory DCs share it by default.
            if (!b->stock && b->selectedIn && b->selectedIn != dc) return nullptr;
            HGDIOBJ old = swap(s.bitmap);
            // The swap changed only the slot; this moves the surface, origin and visible area over
            // to the new bitmap.
            gfx::AttachBitmap(dc);
            return old;
        }
        case gfx::ObjectKind::Region:
            // For a region the answer is the result code of SelectClipRgn cast to a handle, not a
            // previous object, so it must not be selected back.
            return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(hdc, static_cast<HRGN>(object))));
        default:
            return nullptr;   // palettes go through SelectPalette
    }
}

int SaveDC(HDC hdc) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->state);
    // The copy holds its own references, so an object stays counted as selected while a saved
    // state names it, even after another has replaced it in the DC. The level returned starts at
    // 1.
    gfx::RetainState(dc->saved.back(), dc);
    return int(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int level) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc) return FALSE;
    int depth = int(dc->saved.size());
    // Negative levels count back from the newest: with three saved states, -1 becomes 3, -3
    // becomes 1, and -4 becomes 0, which the next test refuses.
    if (level < 0) level = depth + level + 1;
    if (level < 1 || level > depth) return FALSE;
    gfx::ReleaseState(dc->state);
    // The references of the saved state pass to the current one with the copy, so nothing is
    // retained here. The loop gives back those of the newer states, and the resize then drops the
    // restored level as well: restoring level 1 of 3 empties the stack.
    dc->state = dc->saved[size_t(level - 1)];
    for (int i = level; i < depth; ++i) gfx::ReleaseState(dc->saved[size_t(i)]);
    dc->saved.resize(size_t(level - 1));
    // The bitmap is checked before AttachBitmap reads its surface; if it is no longer live, the
    // stock bitmap stands in.
    if (dc->state.bitmap && !gfx::IsLiveObject(dc->state.bitmap)) dc->state.bitmap = gfx::StockBitmap();
    gfx::AttachBitmap(dc);
    dc->invalidateClip();
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc) return 0;
    // A DC without a surface, such as an information context, reports the 32 bits with which
    // screen and page surfaces are made.
    int bpp = dc->surface ? dc->surface->bitsPerPixel() : 32;
    switch (index) {
        case DRIVERVERSION: return 0x300;
        case TECHNOLOGY: return dc->printer ? DT_RASPRINTER : DT_RASDISPLAY;
        // Millimetres are pixels * 25.4 / dpi, kept in integers by scaling both sides by 10 and
        // cut down: 640 pixels at 96 dpi give 162560 / 960 = 169.
        case HORZSIZE: return int(int64_t(dc->horzRes) * 254 / (int64_t(dc->dpiX) * 10));
        case VERTSIZE: return int(int64_t(dc->vertRes) * 254 / (int64_t(dc->dpiY) * 10));
        case HORZRES: return dc->horzRes;
        case VERTRES: return dc->vertRes;
        case BITSPIXEL: return bpp;
        case PLANES: return 1;
        case NUMBRUSHES:
        case NUMPENS: return -1;
        case NUMFONTS: return 0;
        case NUMCOLORS: return bpp == 1 ? 2 : -1;
        case RASTERCAPS:
            return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
                   (dc->banding ? RC_BANDING : 0);
        case ASPECTX:
        case ASPECTY: return 36;
        case ASPECTXY: return 51;
        case LOGPIXELSX: return dc->dpiX;
        case LOGPIXELSY: return dc->dpiY;
        case SIZEPALETTE: return 0;
        case NUMRESERVED: return 20;
        case COLORRES: return 24;
        default: return 0;
    }
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->state.textColor;
    dc->state.textColor = color;
    return old;
}
COLORREF GetTextColor(HDC hdc) {
    DeviceContext* dc = LiveDC(hdc);
    return dc ? dc->state.textColor : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF old = dc->state.bkColor;
    dc->state.bkColor = color;
    return old;
}
COLORREF GetBkColor(HDC hdc) {
    DeviceContext* dc = LiveDC(hdc);
    return dc ? dc->state.bkColor : CLR_INVALID;
}

namespace {
// Setter of an int attribute accepted in [lo, hi]; answers the old value or 0.
int SetIntAttribute(HDC hdc, int DcState::*field, int value, int lo, int hi) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || value < lo || value > hi) return 0;
    int old = dc->state.*field;
    dc->state.*field = value;
    return old;
}
int GetIntAttribute(HDC hdc, int DcState::*field) {
    DeviceContext* dc = LiveDC(hdc);
    return dc ? dc->state.*field : 0;
}
}  // namespace

int SetBkMode(HDC dc, int mode) { return SetIntAttribute(dc, &DcState::bkMode, mode, TRANSPARENT, OPAQUE); }
int GetBkMode(HDC dc) { return GetIntAttribute(dc, &DcState::bkMode); }
int SetROP2(HDC dc, int rop2) { return SetIntAttribute(dc, &DcState::rop2, rop2, R2_BLACK, R2_WHITE); }
int GetROP2(HDC dc) { return GetIntAttribute(dc, &DcState::rop2); }
int SetStretchBltMode(HDC dc, int mode) { return SetIntAttribute(dc, &DcState::stretchMode, mode, 1, 4); }
int GetStretchBltMode(HDC dc) { return GetIntAttribute(dc, &DcState::stretchMode); }
int SetPolyFillMode(HDC dc, int mode) { return SetIntAttribute(dc, &DcState::polyFillMode, mode, ALTERNATE, WINDING); }
int GetPolyFillMode(HDC dc) { return GetIntAttribute(dc, &DcState::polyFillMode); }
int SetTextCharacterExtra(HDC hdc, int extra) {
    DeviceContext* dc = LiveDC(hdc);
    // Zero and negative spacings are possible values, so failure is told by a number outside the
    // useful range instead of 0.
    if (!dc) return 0x80000000;
    int old = dc->state.charExtra;
    dc->state.charExtra = extra;
    return old;
}
int GetTextCharacterExtra(HDC hdc) {
    DeviceContext* dc = LiveDC(hdc);
    return dc ? dc->state.charExtra : 0x80000000;
}

UINT SetTextAlign(HDC hdc, UINT flags) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc) return GDI_ERROR;
    UINT old = dc->state.textAlign;
    dc->state.textAlign = flags;
    return old;
}
UINT GetTextAlign(HDC hdc) {
    DeviceContext* dc = LiveDC(hdc);
    return dc ? dc->state.textAlign : GDI_ERROR;
}

BOOL SetBrushOrgEx(HDC hdc, int x, int y, POINT* old) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(x, y)) return FALSE;
    if (old) *old = dc->state.brushOrg;
    dc->state.brushOrg = {x, y};
    return TRUE;
}
// The packed form cannot tell failure from an old origin of (0, 0), as both answer 0;
// SetBrushOrgEx can. The same holds for the other setters here that return a packed DWORD.
DWORD SetBrushOrg(HDC hdc, int x, int y) {
    POINT old{0, 0};
    if (!SetBrushOrgEx(hdc, x, y, &old)) return 0;
    return gfx::Pack(old.x, old.y);
}
BOOL GetBrushOrgEx(HDC hdc, POINT* out) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->state.brushOrg;
    return TRUE;
}

// Only stores the position, in logical units, and draws nothing. A later change of mapping mode or
// origin therefore moves the device point it stands for.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(x, y)) return FALSE;
    if (old) *old = dc->state.position;
    dc->state.position = {x, y};
    return TRUE;
}
DWORD MoveTo(HDC hdc, int x, int y) {
    POINT old{0, 0};
    if (!MoveToEx(hdc, x, y, &old)) return 0;
    return gfx::Pack(old.x, old.y);
}
BOOL GetCurrentPositionEx(HDC hdc, POINT* out) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->state.position;
    return TRUE;
}
DWORD GetCurrentPosition(HDC hdc) {
    POINT p{0, 0};
    if (!GetCurrentPositionEx(hdc, &p)) return 0;
    return gfx::Pack(p.x, p.y);
}

int SetMapMode(HDC hdc, int mode) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    DcState& s = dc->state;
    int old = s.mapMode;
    s.mapMode = mode;
    // In a fixed mode one inch is `units` logical units and dpiX or dpiY pixels, which gives the
    // two extents directly. The negative y extent makes logical y grow upwards. The origins are
    // left alone in every mode.
    if (int units = gfx::UnitsPerInch(mode)) {
        s.windowExt = {units, units};
        s.viewportExt = {dc->dpiX, -dc->dpiY};
    } else if (mode == MM_TEXT) {
        s.windowExt = {1, 1};
        s.viewportExt = {1, 1};
    } else if (old != MM_ISOTROPIC && old != MM_ANISOTROPIC) {
        // Switching from a fixed mode keeps its scale as the starting extents.
        if (old == MM_TEXT) {
            s.windowExt = {1, 1};
            s.viewportExt = {1, 1};
        }
    }
    // Acts only when the new mode is MM_ISOTROPIC, where the extents taken over from the old mode
    // may have unequal scales.
    gfx::FixIsotropic(s);
    return old;
}
int GetMapMode(HDC hdc) {
    DeviceContext* dc = LiveDC(hdc);
    return dc ? dc->state.mapMode : 0;
}

namespace {
BOOL SetPointAttr(HDC hdc, POINT DcState::*field, int x, int y, POINT* old, bool offset) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc) return FALSE;
    POINT& p = dc->state.*field;
    // The sum is formed in 64 bits and the range test applies to the result, not to the offset. A
    // failing call leaves both the attribute and *old untouched.
    int64_t nx = offset ? int64_t(p.x) + x : x, ny = offset ? int64_t(p.y) + y : y;
    if (!gfx::Fits16(nx, ny)) return FALSE;
    if (old) *old = p;
    p = {LONG(nx), LONG(ny)};
    return TRUE;
}
BOOL SetExtAttr(HDC hdc, SIZE DcState::*field, int x, int y, SIZE* old) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(x, y)) return FALSE;
    SIZE& e = dc->state.*field;
    if (old) *old = e;
    // Only the scalable modes take extents; the others keep theirs.
    if (dc->state.mapMode != MM_ISOTROPIC && dc->state.mapMode != MM_ANISOTROPIC) return TRUE;
    // Zero is refused because the extents are used as divisors, the window's in ToDevice and the
    // viewport's in DPtoLP.
    if (x == 0 || y == 0) return FALSE;
    e = {x, y};
    // In isotropic mode this may shrink a viewport extent right after it was set, so reading it
    // back can give a smaller value. It also means the window extent should be set before the
    // viewport extent, as each call adjusts the viewport to the window known so far.
    gfx::FixIsotropic(dc->state);
    return TRUE;
}
template <class T>
BOOL GetAttr(HDC hdc, T DcState::*field, T* out) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !out) return FALSE;
    *out = dc->state.*field;
    return TRUE;
}
}  // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) { return SetPointAttr(dc, &DcState::windowOrg, x, y, old, false); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
    return SetPointAttr(dc, &DcState::viewportOrg, x, y, old, false);
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
    return SetPointAttr(dc, &DcState::windowOrg, dx, dy, old, true);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
    return SetPointAttr(dc, &DcState::viewportOrg, dx, dy, old, true);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) { return SetExtAttr(dc, &DcState::windowExt, x, y, old); }
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) { return SetExtAttr(dc, &DcState::viewportExt, x, y, old); }
BOOL GetWindowOrgEx(HDC dc, POINT* out) { return GetAttr(dc, &DcState::windowOrg, out); }
BOOL GetViewportOrgEx(HDC dc, POINT* out) { return GetAttr(dc, &DcState::viewportOrg, out); }
BOOL GetWindowExtEx(HDC dc, SIZE* out) { return GetAttr(dc, &DcState::windowExt, out); }
BOOL GetViewportExtEx(HDC dc, SIZE* out) { return GetAttr(dc, &DcState::viewportExt, out); }

DWORD SetWindowOrg(HDC dc, int x, int y) {
    POINT old{0, 0};
    return SetWindowOrgEx(dc, x, y, &old) ? gfx::Pack(old.x, old.y) : 0;
}
DWORD SetViewportOrg(HDC dc, int x, int y) {
    POINT old{0, 0};
    return SetViewportOrgEx(dc, x, y, &old) ? gfx::Pack(old.x, old.y) : 0;
}
DWORD SetWindowExt(HDC dc, int x, int y) {
    SIZE old{0, 0};
    return SetWindowExtEx(dc, x, y, &old) ? gfx::Pack(old.cx, old.cy) : 0;
}
DWORD SetViewportExt(HDC dc, int x, int y) {
    SIZE old{0, 0};
    return SetViewportExtEx(dc, x, y, &old) ? gfx::Pack(old.cx, old.cy) : 0;
}

BOOL LPtoDP(HDC hdc, POINT* points, int count) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !points || count < 0) return FALSE;
    // Points are converted in place, so the logical values are gone afterwards. A count of zero
    // succeeds.
    for (int i = 0; i < count; ++i) points[i] = gfx::DevicePoint(dc, points[i].x, points[i].y);
    return TRUE;
}

// Inverts ToDevice by swapping the roles of window and viewport. Because both directions round, a
// round trip need not return the same point: in MM_LOMETRIC at 96 dpi, logical 1 maps to pixel 0
// and comes back as 0.
BOOL DPtoLP(HDC hdc, POINT* points, int count) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !points || count < 0) return FALSE;
    const DcState& s = dc->state;
    for (int i = 0; i < count; ++i) {
        int64_t x = points[i].x, y = points[i].y;
        if (s.mapMode == MM_TEXT) {
            x = x - s.viewportOrg.x + s.windowOrg.x;
            y = y - s.viewportOrg.y + s.windowOrg.y;
        } else {
            x = gfx::DivRound((x - s.viewportOrg.x) * s.windowExt.cx, s.viewportExt.cx) + s.windowOrg.x;
            y = gfx::DivRound((y - s.viewportOrg.y) * s.windowExt.cy, s.viewportExt.cy) + s.windowOrg.y;
        }
        points[i] = {gfx::ClampDevice(x), gfx::ClampDevice(y)};
    }
    return TRUE;
}

}  // namespace win
