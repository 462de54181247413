// The layer's drawing objects and device contexts, for the units of the
// layer itself (shapes, copies, text and fonts). Code outside platform/ uses
// gdi.h only.
//
// Every object is registered while it lives, so a stale or foreign handle is
// recognised and refused instead of followed.
#pragma once
#include <memory>
#include <vector>
#include "platform/gfx/gdi.h"
#include "platform/gfx/region.h"
#include "platform/gfx/surface.h"

namespace gfx {

// The numbers are the object types GetObjectType answers.
enum class ObjectKind : uint8_t {
    Pen = 1,
    Brush = 2,
    Palette = 5,
    Font = 6,
    Bitmap = 7,
    Region = 8,
};

struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    // GetObject: copies the object's logical record (at most size bytes) and
    // answers the bytes copied, or with out null the bytes needed; 0 when the
    // kind has no record.
    virtual int getObject(int size, void* out) const;

    ObjectKind kind;
    bool stock = false;
    // DCs and saved DC states that hold the object selected; DeleteObject
    // refuses while it is above 0.
    int selections = 0;
};

// Whether the Nth creation fails (see SetCreationFailure); every creation of
// the layer, and of the font unit, asks once before it allocates.
bool CreationAllowed();
// Test hook for callers' memory-pressure handling: the next `skip` creations
// succeed, then `count` fail (count -1: all fail), then all succeed again.
// SetCreationFailure(0, 0) switches it off.
void SetCreationFailure(int skip, int count);
// Number of creations attempted since the start (failed ones included).
long CreationAttempts();

// Registers a live object; objects are made only through NewObject.
void RegisterObject(GdiObject* object);
void UnregisterObject(GdiObject* object);
bool IsLiveObject(const GdiObject* object);
// The object cast to T when it is live and of that kind, else null.
template <class T>
T* LiveObject(const GdiObject* object, ObjectKind kind) {
    if (!object || !IsLiveObject(object) || object->kind != kind) return nullptr;
    return static_cast<T*>(const_cast<GdiObject*>(object));
}
// A new registered object, or null when the creation hook says it fails.
template <class T, class... Args>
T* NewObject(Args&&... args) {
    if (!CreationAllowed()) return nullptr;
    T* object = new T(static_cast<Args&&>(args)...);
    RegisterObject(object);
    return object;
}

struct PenObject : GdiObject {
    PenObject(win::UINT s, int w, win::COLORREF c) : GdiObject(ObjectKind::Pen), style(s), width(w), color(c) {}
    int getObject(int size, void* out) const override;
    win::UINT style;
    int width;   // logical units; 0 and 1 are one device pixel
    win::COLORREF color;
};

struct BrushObject : GdiObject {
    BrushObject() : GdiObject(ObjectKind::Brush) {}
    int getObject(int size, void* out) const override;
    win::UINT style = win::BS_SOLID;
    win::COLORREF color = 0;
    // BS_PATTERN: 8 x 8 pixels, mono (0 text colour, 1 background colour) or
    // 32-bit colours.
    std::unique_ptr<Surface> pattern;
};

struct BitmapObject : GdiObject {
    BitmapObject() : GdiObject(ObjectKind::Bitmap) {}
    int getObject(int size, void* out) const override;
    std::unique_ptr<Surface> surface;
    // The memory DC holding it (in its state or a saved one); the shared
    // stock 1 x 1 bitmap of new memory DCs has none.
    DeviceContext* selectedIn = nullptr;
};

struct RegionObject : GdiObject {
    RegionObject() : GdiObject(ObjectKind::Region) {}
    Region region;
};

struct PaletteObject : GdiObject {
    PaletteObject() : GdiObject(ObjectKind::Palette) {}
    int getObject(int size, void* out) const override;   // the entry count as a WORD
    std::vector<win::PALETTEENTRY> entries;
};

enum class DcKind : uint8_t {
    Memory,    // draws into its selected bitmap
    Surface,   // a window, the screen or a printer page: an area of a surface
};

// Everything SaveDC keeps.
struct DcState {
    win::HPEN pen = nullptr;
    win::HBRUSH brush = nullptr;
    win::HFONT font = nullptr;
    win::HPALETTE palette = nullptr;
    win::HBITMAP bitmap = nullptr;   // memory DCs: the bitmap drawn into
    win::COLORREF textColor = win::RGB(0, 0, 0);
    win::COLORREF bkColor = win::RGB(255, 255, 255);
    int bkMode = win::OPAQUE;
    int rop2 = win::R2_COPYPEN;
    int stretchMode = win::BLACKONWHITE;
    int polyFillMode = win::ALTERNATE;
    win::UINT textAlign = 0;
    int charExtra = 0;
    win::POINT position{0, 0};   // current position, logical
    win::POINT brushOrg{0, 0};   // device
    int mapMode = win::MM_TEXT;
    win::POINT windowOrg{0, 0};
    win::SIZE windowExt{1, 1};
    win::POINT viewportOrg{0, 0};
    win::SIZE viewportExt{1, 1};
    bool hasClip = false;
    Region clip;   // device coordinates, when hasClip
};

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    bool printer = false;
    // The surface drawn into (a memory DC's selected bitmap's surface), and
    // where device point (0, 0) lies on it.
    Surface* surface = nullptr;
    std::unique_ptr<Surface> ownSurface;   // printer pages own their surface
    win::POINT origin{0, 0};
    // The area the DC may draw in, device coordinates (a window's visible
    // part, the bitmap's bounds).
    Region visible;
    int dpiX = 96;
    int dpiY = 96;
    int horzRes = 0;   // device size GetDeviceCaps reports
    int vertRes = 0;
    bool banding = false;   // a printer that prints a page in bands (RC_BANDING)
    DcState state;
    std::vector<DcState> saved;

    // visible intersected with the clip, device coordinates.
    const Region& effectiveClip();
    void invalidateClip() { clipValid_ = false; }

private:
    Region effective_;
    bool clipValid_ = false;
};

// The DC when it is live, else null.
DeviceContext* LiveDC(win::HDC dc);
void RegisterDC(DeviceContext* dc);
void UnregisterDC(DeviceContext* dc);

// ---- Surfaces and DCs of the device layer --------------------------------------
// The one screen surface (32 bits), 640 x 480 until sized.
Surface& Screen();
// Resizes the screen (cleared to black); false for a bad size and while a
// DC draws on the screen.
bool SetScreenSize(int width, int height);
// Resizes the screen in place, for a host window the person resized: the
// DCs on it keep working, their visible areas cut to the new screen (the
// window system then gives its own DCs theirs again). Cleared to black.
bool ResizeScreen(int width, int height);
// A DC over the whole screen.
win::HDC CreateScreenDC();
// A DC over an area of a surface: device (0, 0) lies at `origin` of the
// surface and drawing stays inside `visible` (device coordinates), for
// example a window's client area. The surface must outlive the DC.
win::HDC CreateSurfaceDC(Surface* surface, win::POINT origin, const Region& visible);
// Replaces the visible area (the window system calls it when windows move).
bool SetDCVisible(win::HDC dc, win::POINT origin, const Region& visible);
// A printer page of the size in pixels at the resolution, 32 bits, white;
// with infoOnly an information context of that printer, without a surface.
win::HDC CreatePrinterPageDC(int width, int height, int dpiX, int dpiY, bool infoOnly = false);
// Whether GetDeviceCaps(RASTERCAPS) reports RC_BANDING for the DC.
void SetDCBanding(win::HDC dc, bool banding);
// The surface a DC draws into (null for none).
Surface* DCSurface(win::HDC dc);
// The print device makes printer DCs and ICs for CreateDC and CreateIC.
using PrinterDCFactory = win::HDC (*)(const char* driver, const char* device, const char* output,
                                      const void* initData, bool infoOnly);
void SetPrinterDCFactory(PrinterDCFactory factory);

// The palette installed as the standard one (see PALETTEINDEX in gdi.h);
// null removes it. The layer does not own it.
void SetStandardPalette(win::HPALETTE palette);
win::HPALETTE GetStandardPalette();
// The stock font for a GetStockObject index, made by the font unit (font.cpp);
// GetStockObject asks once per index and keeps the answer.
win::HFONT MakeStockFont(int index);

// ---- Helpers for drawing units (device coordinates) ------------------------------
// A colour reference as the DC's surface holds it: the palette resolved, then
// 0/1 on mono surfaces (by luminance), 0x00bbggrr otherwise.
uint32_t DevicePixel(DeviceContext* dc, win::COLORREF color);
// The plain RGB of a colour reference (palette references resolved).
win::COLORREF ResolveColor(DeviceContext* dc, win::COLORREF color);
// Logical point to device point with the DC's mapping (64-bit, unclamped).
void ToDevice(const DeviceContext* dc, int64_t x, int64_t y, int64_t* dx, int64_t* dy);
// A logical length along x or y to device pixels (absolute value).
int64_t ToDeviceLengthX(const DeviceContext* dc, int64_t length);
int64_t ToDeviceLengthY(const DeviceContext* dc, int64_t length);
// Fills a device rectangle with a colour through the clip (copy).
void FillDeviceRect(win::HDC dc, const win::RECT& rect, win::COLORREF color);
// Draws the set bits of a mono mask (rows of `rowBytes` bytes, most
// significant bit leftmost) with its top-left at device (x, y), in the colour
// under the binary raster operation, through the clip. Clear bits are left
// alone. This is how text puts glyphs on a DC.
void DrawMonoMask(win::HDC dc, int x, int y, const uint8_t* bits, int rowBytes, int width, int height,
                  win::COLORREF color, int rop2 = win::R2_COPYPEN);

}  // namespace gfx
