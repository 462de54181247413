// Ports, their lifecycle and realisation into the platform's device contexts.
#include "graphics/drawing_port.h"

#include <cstring>

#include <algorithm>

#include "graphics/bit_copies.h"
#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/device_bitmaps.h"
#include "graphics/fonts.h"
#include "graphics/handle_slots.h"
#include "graphics/safe_gdi.h"
#include "graphics/shapes.h"
#include "objects/document_services.h"
#include "platform/sys/profile.h"
#include "platform/win/win.h"

namespace {

// Holds one current port and moves GDI state in and out of its device context as ports are
// switched. SelectPort detaches the old port, which deletes or gives back its brushes, pen and
// font, then attaches the new one with every change bit set. RealizePortState later sends the
// pending changes to the DC just before drawing, and RealizePortPen builds the pen separately. The
// view entries near the end draw through whichever port is current, with SetCurrentPortDC wrapping
// a handed-in DC in one reusable paint port. GraphicsInit must run first, and GraphicsTerm takes
// everything down in dependency order.
uint8_t g_standardRows[5][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22},
    {0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD},
};
// Rows of each standard pattern (even, odd), filled again at start-up.
constexpr uint8_t kStandardRowPairs[5][2] = {{0x00, 0x00}, {0xFF, 0xFF}, {0xAA, 0x55}, {0x88, 0x22}, {0x77, 0xDD}};

// Pen transfer mode 0..16 -> binary raster operation.
constexpr int kPenRop2[17] = {13, 15, 10, 9, 4, 12, 7, 8, 13, 15, 10, 12, 4, 12, 7, 8, 13};

GraphicsPort* g_current = nullptr;
// Created on the first GetSharedMemoryPort call; DisposePort clears it, so a later call makes a
// new one.
GraphicsPort* g_sharedMemoryPort = nullptr;
bool g_started = false;
bool g_noDeviceBits = false;
win::HWND g_documentArea = nullptr;

// The three shared 8 x 8 bitmaps of the commonest patterns, made once.
win::HBITMAP g_blackBitmap = nullptr;
win::HBITMAP g_whiteBitmap = nullptr;
win::HBITMAP g_grayBitmap = nullptr;

// An 8 x 8 mono bitmap of the pattern's inverted rows, so that set pattern
// bits take the DC's text colour.
win::HBITMAP PatternBitmap(const Pattern& pattern) {
    // GDI expects bitmap scan lines padded to 16 bits, so row i sits at byte 2 * i and the odd
    // bytes are padding. A gray row 0xAA is stored as 0x55.
    uint8_t bits[16] = {};
    for (int i = 0; i < 8; ++i) bits[2 * i] = uint8_t(~pattern.rows[i]);
    return SafeCreateBitmap(8, 8, 1, 1, bits);
}

// Runs on every pen-pattern realisation, but only fills slots that are still null, so a bitmap
// that could not be made is tried again next time.
void MakeSharedBitmaps() {
    if (g_blackBitmap == nullptr) g_blackBitmap = PatternBitmap(StandardPattern(BlackPattern));
    if (g_whiteBitmap == nullptr) g_whiteBitmap = PatternBitmap(StandardPattern(WhitePattern));
    if (g_grayBitmap == nullptr) g_grayBitmap = PatternBitmap(StandardPattern(GrayPattern));
}

// Needs no port to be current, since an attached port may still hold one of these bitmaps in
// patternBitmap.
void DeleteSharedBitmaps() {
    for (win::HBITMAP* b : {&g_blackBitmap, &g_whiteBitmap, &g_grayBitmap}) {
        if (*b != nullptr) win::DeleteObject(*b);
        *b = nullptr;
    }
}

// Null counts as not shared, even while the shared slots themselves are still null.
bool IsSharedBitmap(win::HBITMAP b) { return b != nullptr && (b == g_blackBitmap || b == g_whiteBitmap || b == g_grayBitmap); }

bool IsPrinter(const GraphicsPort* port) { return port->kind == kPrinterPort; }

win::HBRUSH SolidBrushForColor(const GraphicsPort* port, ColorValue color) {
    return SafeCreateSolidBrush(ColorToDevice(color, IsPrinter(port)));
}

void DeleteBrush(win::HBRUSH* brush) {
    if (*brush != nullptr) win::DeleteObject(*brush);
    *brush = nullptr;
}

// Drops the pen-pattern brush and its bitmap unless they are kept ones.
void DropPenPatternBrush(GraphicsPort* port) {
    // A shared bitmap means that the brush is the port's fore, back or gray brush, which stays
    // cached for reuse, so both are merely forgotten.
    if (!IsSharedBitmap(port->patternBitmap)) {
        if (port->patternBitmap != nullptr) win::DeleteObject(port->patternBitmap);
        // The bitmap can be null while the brush is still a cached one, for example when a shared
        // bitmap could not be made. Comparing handles keeps that cached brush from being deleted
        // here.
        if (port->penPatternBrush != port->foreBrush && port->penPatternBrush != port->backBrush &&
            port->penPatternBrush != port->grayBrush)
            DeleteBrush(&port->penPatternBrush);
    }
    port->patternBitmap = nullptr;
    port->penPatternBrush = nullptr;
}

// Black and white pen patterns become solid brushes in the fore and back colours, gray uses a
// cached pattern brush, and any other pattern gets a bitmap and brush of its own that
// DropPenPatternBrush deletes later.
void RealizePenPatternBrush(GraphicsPort* port) {
    DropPenPatternBrush(port);
    MakeSharedBitmaps();
    const Pattern& p = port->penPattern;
    if (EqualPatterns(p, StandardPattern(BlackPattern))) {
        // The cached brush may have been made for an earlier colour while another pattern was in
        // use, because RefreshSolidBrushes updates it only when it is the pen-pattern brush.
        if (port->foreBrush == nullptr || port->foreBrushColor != port->foreColor) {
            DeleteBrush(&port->foreBrush);
            port->foreBrush = SolidBrushForColor(port, port->foreColor);
            port->foreBrushColor = port->foreColor;
        }
        port->penPatternBrush = port->foreBrush;
        port->patternBitmap = g_blackBitmap;
    } else if (EqualPatterns(p, StandardPattern(WhitePattern))) {
        if (port->backBrush == nullptr || port->backBrushColor != port->backColor) {
            DeleteBrush(&port->backBrush);
            port->backBrush = SolidBrushForColor(port, port->backColor);
            port->backBrushColor = port->backColor;
        }
        port->penPatternBrush = port->backBrush;
        port->patternBitmap = g_whiteBitmap;
    } else if (EqualPatterns(p, StandardPattern(GrayPattern))) {
        // The gray brush holds no colour of its own: a mono pattern brush takes the DC's text and
        // background colours, so a colour change does not require a new one.
        if (port->grayBrush == nullptr) port->grayBrush = SafeCreatePatternBrush(g_grayBitmap);
        port->penPatternBrush = port->grayBrush;
        port->patternBitmap = g_grayBitmap;
    } else {
        port->patternBitmap = PatternBitmap(p);
        port->penPatternBrush = SafeCreatePatternBrush(port->patternBitmap);
    }
}

// A solid pen-pattern brush follows its colour.
void RefreshSolidBrushes(GraphicsPort* port) {
    // Only a brush in use as the pen-pattern brush is remade. The alias has to be pointed at the
    // new handle as well, or penPatternBrush would keep naming a deleted object.
    if (port->penPatternBrush != nullptr && port->penPatternBrush == port->foreBrush &&
        port->foreBrushColor != port->foreColor) {
        DeleteBrush(&port->foreBrush);
        port->foreBrush = SolidBrushForColor(port, port->foreColor);
        port->foreBrushColor = port->foreColor;
        port->penPatternBrush = port->foreBrush;
    }
    if (port->penPatternBrush != nullptr && port->penPatternBrush == port->backBrush &&
        port->backBrushColor != port->backColor) {
        DeleteBrush(&port->backBrush);
        port->backBrush = SolidBrushForColor(port, port->backColor);
        port->backBrushColor = port->backColor;
        port->penPatternBrush = port->backBrush;
    }
}

// The new pen is selected before the old one is deleted, since GDI cannot properly delete a pen
// that is still selected. Stock pens are never deleted, which is what the stock flag records.
void SelectPortPen(GraphicsPort* port, win::HPEN pen, bool stock) {
    win::SelectObject(port->dc, pen);
    if (!port->penIsStock && port->pen != nullptr && port->pen != pen) win::DeleteObject(port->pen);
    port->pen = pen;
    port->penIsStock = stock;
}

// Called by SelectPort after g_current is set. A window port gets its DC here and gives it back in
// DetachPort; the other kinds already carry theirs.
void AttachPort(GraphicsPort* port) {
    if (port->kind == kWindowPort) {
        port->dc = SafeGetDC(port->window);
        port->bits.dc = uint16_t(HandleSlot(port->dc));
    }
    if (port->dc != nullptr) {
        if (DisplayColorMode() == kColorMode256 && GetStandardPalette() != nullptr)
            win::SelectPalette(port->dc, GetStandardPalette(), win::TRUE);
        win::SetBkMode(port->dc, win::OPAQUE);
        // These system colours are only a starting state: the change bits set below make the first
        // RealizePortState replace them with the port's own colours.
        win::SetBkColor(port->dc, win::GetSysColor(win::COLOR_WINDOW));
        win::SetTextColor(port->dc, win::GetSysColor(win::COLOR_WINDOWTEXT));
    }
    // A newly fetched DC remembers nothing from the last time the port was current, so every value
    // has to be sent again.
    port->changes = kChangeAll;
    port->fontChanged = true;
}

// Undoes AttachPort and leaves the port without GDI objects. Objects are deselected before they
// are deleted, and the DC goes last because the steps before it still need it.
void DetachPort(GraphicsPort* port) {
    if (port->dc != nullptr) {
        win::SelectObject(port->dc, win::GetStockObject(win::NULL_BRUSH));
        // The DC gives the standard palette back, so that it can be deleted.
        win::SelectPalette(port->dc, static_cast<win::HPALETTE>(win::GetStockObject(win::DEFAULT_PALETTE)), win::TRUE);
    }
    DropPenPatternBrush(port);
    DeleteBrush(&port->foreBrush);
    DeleteBrush(&port->backBrush);
    DeleteBrush(&port->grayBrush);
    if (port->dc != nullptr) {
        // The stock pen replaces the port's pen in the DC, and SelectPortPen then deletes the old
        // one. Without a DC there is nothing to deselect, so the other branch deletes the pen
        // directly.
        SelectPortPen(port, static_cast<win::HPEN>(win::GetStockObject(win::NULL_PEN)), true);
    } else if (!port->penIsStock && port->pen != nullptr) {
        win::DeleteObject(port->pen);
    }
    port->pen = nullptr;
    port->penIsStock = true;
    port->penMustBeRecreated = true;
    if (port->font != nullptr) {
        if (port->dc != nullptr) win::SelectObject(port->dc, win::GetStockObject(win::DEVICE_DEFAULT_FONT));
        // The font is not deleted here; the port only gives up its use, and GraphicsTerm releases
        // the cached fonts later.
        AdjustFontUse(port->font, nullptr);
        port->font = nullptr;
    }
    port->fontKeyValid = false;
    if (port->kind == kWindowPort && port->dc != nullptr) {
        // The slot is released while the DC handle is still valid; bits.dc is cleared afterwards
        // so that the descriptor does not name a DC that is gone.
        ReleaseHandleSlot(port->dc);
        win::ReleaseDC(port->window, port->dc);
        port->dc = nullptr;
        port->bits.dc = 0;
    }
}

// Overwrites the handles without deleting anything, so it suits only a port that owns no GDI
// objects yet, such as one just allocated.
void ResetPortGdiState(GraphicsPort* port) {
    port->changes = kChangeAll;
    port->polygonRecording = 0;
    port->penMustBeRecreated = true;
    port->penIsStock = true;
    port->pen = nullptr;
    port->patternBitmap = nullptr;
    port->penPatternBrush = port->foreBrush = port->backBrush = port->grayBrush = nullptr;
    port->font = nullptr;
    port->fontChanged = true;
    port->fontKeyValid = false;
}

// Common start of the port constructors: white back pattern, black pen pattern and an empty clip
// region, which the port owns until DisposePort.
GraphicsPort* NewPort() {
    auto* port = new GraphicsPort;
    port->bits.rowBytes = 1;
    port->backPattern = StandardPattern(WhitePattern);
    port->penPattern = StandardPattern(BlackPattern);
    const win::RECT empty{0, 0, 0, 0};
    port->clipRegion = SafeCreateRectRgnIndirect(&empty);
    ResetPortGdiState(port);
    return port;
}

// The bitmap descriptor refers to the DC by a 16-bit slot number, so the old slot is released and
// the new one stored together with the handle.
void SetPortDCHandle(GraphicsPort* port, win::HDC dc) {
    if (port->dc != nullptr) ReleaseHandleSlot(port->dc);
    port->dc = dc;
    port->bits.dc = uint16_t(HandleSlot(dc));
}

}  // namespace

const uint8_t* WhitePattern = g_standardRows[0];
const uint8_t* BlackPattern = g_standardRows[1];
const uint8_t* GrayPattern = g_standardRows[2];
const uint8_t* LightGrayPattern = g_standardRows[3];
const uint8_t* DarkGrayPattern = g_standardRows[4];

Pattern StandardPattern(const uint8_t* rows) {
    Pattern p;
    for (int i = 0; i < 8; ++i) p.rows[i] = rows[i];
    return p;
}

// ---- Ports ----------------------------------------------------------------------

GraphicsPort* NewWindowPort(win::HWND window) {
    GraphicsPort* port = NewPort();
    port->kind = kWindowPort;
    port->window = window;
    return port;
}

GraphicsPort* NewMemoryPort() {
    GraphicsPort* port = NewPort();
    port->kind = kMemoryPort;
    // The area DC serves only as the model for the compatible DC and is released at once. The port
    // owns the memory DC, and DisposePort deletes it.
    win::HDC areaDC = SafeGetDC(g_documentArea);
    SetPortDCHandle(port, SafeCreateCompatibleDC(areaDC));
    if (areaDC != nullptr) win::ReleaseDC(g_documentArea, areaDC);
    return port;
}

// The port takes over the printer DC: DisposePort deletes it, so the caller must not delete it as
// well.
GraphicsPort* NewPrinterPort(win::HDC printerDC, const PortRect& rect) {
    GraphicsPort* port = NewPort();
    port->kind = kPrinterPort;
    port->textSize = 12;
    port->portRect = rect;
    win::SetRectRgn(port->clipRegion, rect.left, rect.top, rect.right, rect.bottom);
    SetPortDCHandle(port, printerDC);
    return port;
}

// The DC remains the caller's: neither DetachPort nor DisposePort releases or deletes it.
GraphicsPort* NewPaintPort(win::HWND window, win::HDC dc) {
    GraphicsPort* port = NewPort();
    port->kind = kPaintPort;
    port->window = window;
    SetPortDCHandle(port, dc);
    return port;
}

void DisposePort(GraphicsPort* port) {
    if (port == nullptr) return;
    // Detaching first removes the port's pen, brushes and font from the DC. A port that is not
    // current has none left, so only the region, polygon and DC remain to be freed.
    if (port == g_current) SelectPort(nullptr);
    if (port == g_sharedMemoryPort) g_sharedMemoryPort = nullptr;
    if (port->clipRegion != nullptr) win::DeleteObject(port->clipRegion);
    if (port->polygon != nullptr) FreeHandle(port->polygon);
    if (port->dc != nullptr) {
        ReleaseHandleSlot(port->dc);
        // A window port's DC was already released on detaching and a paint port's DC belongs to
        // its caller, so only memory and printer DCs are deleted.
        if (port->kind == kMemoryPort || port->kind == kPrinterPort) win::DeleteDC(port->dc);
    }
    delete port;
}

void SelectPort(GraphicsPort* port) {
    // Selecting the current port again keeps its realised objects. It also means that a changed DC
    // is not attached this way; the port has to be deselected first, as SetCurrentPortDC does.
    if (port == g_current) return;
    if (g_current != nullptr) DetachPort(g_current);
    g_current = port;
    if (port != nullptr) AttachPort(port);
}

GraphicsPort* CurrentPort(GraphicsPort** out) {
    if (out != nullptr) *out = g_current;
    return g_current;
}

GraphicsPort* ExchangePort(GraphicsPort* port) {
    GraphicsPort* previous = g_current;
    // Null leaves the current port in place, so this works as a plain query but cannot deselect;
    // SelectPort(nullptr) does that.
    if (port != nullptr) SelectPort(port);
    return previous;
}

GraphicsPort* GetSharedMemoryPort() {
    if (g_sharedMemoryPort == nullptr) {
        g_sharedMemoryPort = NewMemoryPort();
        SelectPort(g_sharedMemoryPort);
    }
    return g_sharedMemoryPort;
}

// Shifts the port rectangle and the bitmap bounds by the same amount, so global coordinates stay
// put. With left 0 and bounds left -100, local 10 is global 110; after SetPortOrigin(50, 0) the
// same pixel is local 60, and 60 + 50 is again 110.
void SetPortOrigin(int16_t h, int16_t v) {
    GraphicsPort* port = g_current;
    if (port == nullptr) return;
    const int16_t dh = int16_t(h - port->portRect.left), dv = int16_t(v - port->portRect.top);
    OffsetPortRect(&port->portRect, dh, dv);
    OffsetPortRect(&port->bits.bounds, dh, dv);
    // The pen keeps its local coordinates, which now fall on another device pixel, so the DC's
    // position must be set again.
    port->changes |= kChangePenLocation;
}

void GetPortOrigin(PortPoint* out) {
    *out = g_current != nullptr ? PortPoint{g_current->portRect.top, g_current->portRect.left} : PortPoint{0, 0};
}

void GetPortRect(PortRect* out) { *out = g_current != nullptr ? g_current->portRect : PortRect{}; }

void SetPortRect(const PortRect& rect) {
    if (g_current != nullptr) g_current->portRect = rect;
}

// Points into the port itself, so writes through it change the port, and it must not be used after
// the port is disposed of.
BitmapDescriptor* GetPortBits() { return g_current != nullptr ? &g_current->bits : nullptr; }

int16_t CopyBitmapDescriptor(const BitmapDescriptor* source, BitmapDescriptor* destination) {
    *destination = *source;
    return source->rowBytes;
}

win::HDC GetPortDC(GraphicsPort* port) {
    if (port == nullptr) port = g_current;
    return port != nullptr ? port->dc : nullptr;
}

// Nothing is deselected from the old DC here, so a current port should be deselected before the
// exchange and selected again afterwards.
void SetPortDC(GraphicsPort* port, win::HDC dc) {
    if (port == nullptr) return;
    if (port->dc != nullptr) ReleaseHandleSlot(port->dc);
    port->dc = dc;
    port->bits.dc = uint16_t(HandleSlot(dc));
    port->changes = kChangeAll;
    port->fontChanged = true;
}

void ResetPortDrawingState(GraphicsPort* port) {
    if (port == nullptr) return;
    if (port->kind == kMemoryPort) {
        // The pen and colour setters work on the current port, so the memory port is made current
        // for the reset and the earlier port is put back.
        GraphicsPort* previous = ExchangePort(port);
        ResetPortPen();
        port->textMode = kModeOr;
        port->textFace = 0;
        port->fontChanged = true;
        port->spaceExtra = 0;
        SetPortForeColor(kRgbBlack);
        SetPortBackColor(kRgbWhite);
        ExchangePort(previous);
    } else if (port->kind == kPrinterPort) {
        port->fontKeyValid = false;
        port->fontChanged = true;
        port->penMustBeRecreated = true;
    }
}

// ---- Realisation ----------------------------------------------------------------

void RealizePortState(uint16_t mask) {
    GraphicsPort* port = g_current;
    if (port == nullptr) return;
    mask |= kChangeForeColor | kChangeBackColor;
    const uint16_t pending = port->changes & mask;
    // The pen itself is not made here; the flag makes the next RealizePortPen do it, so operations
    // that draw no lines never create one.
    if (pending & (kChangePenVisibility | kChangePenSize)) port->penMustBeRecreated = true;
    if (pending & kChangePenMode) {
        // A mode outside 0 to 16 falls back to 0, which keeps the index within the 17 entries of
        // kPenRop2.
        const int mode = port->penMode >= 0 && port->penMode <= 16 ? port->penMode : 0;
        win::SetROP2(port->dc, kPenRop2[mode]);
    }
    // Comes before the colour steps: a solid brush made here already has the new colour, so
    // RefreshSolidBrushes finds a match and does not make it twice.
    if (pending & kChangePenPattern) RealizePenPatternBrush(port);
    if (pending & kChangeForeColor) {
        win::SetTextColor(port->dc, ColorToDevice(port->foreColor, IsPrinter(port)));
        // The pen is created in the fore colour, so a new colour needs a new pen.
        port->penMustBeRecreated = true;
        RefreshSolidBrushes(port);
    }
    if (pending & kChangeBackColor) {
        win::SetBkColor(port->dc, ColorToDevice(port->backColor, IsPrinter(port)));
        RefreshSolidBrushes(port);
    }
    if (pending & kChangePenLocation) {
        const win::POINT p = LocalToDevice(port->penLocation.h, port->penLocation.v);
        win::MoveTo(port->dc, p.x, p.y);
    }
    port->changes &= uint16_t(~pending);
}

void RealizePortPen() {
    GraphicsPort* port = g_current;
    if (port == nullptr) return;
    // Shapes do not realise the visibility bit, yet a hidden pen must not
    // draw their frames: a pending hide or show re-creates the pen here.
    if (port->changes & kChangePenVisibility) {
        port->penMustBeRecreated = true;
        port->changes &= uint16_t(~kChangePenVisibility);
    }
    if (!port->penMustBeRecreated) return;
    port->penMustBeRecreated = false;
    if (port->dc == nullptr) return;
    // A negative visibility selects the stock null pen, with which GDI draws no outline while
    // filling still works.
    if (port->penVisibility < 0) {
        SelectPortPen(port, static_cast<win::HPEN>(win::GetStockObject(win::NULL_PEN)), true);
        return;
    }
    // A GDI pen has a single width, so the larger side counts: a pen 3 wide and 1 high becomes 3
    // pixels wide. PS_INSIDEFRAME keeps a thick outline within the shape's bounding rectangle.
    const int width = std::max(port->penSize.v, port->penSize.h);
    win::HPEN pen = SafeCreatePen(win::PS_INSIDEFRAME, width, ColorToDevice(port->foreColor, IsPrinter(port)));
    // If no pen could be made, the previous one stays selected.
    if (pen != nullptr) SelectPortPen(port, pen, false);
}

void AlignPortBrush(win::HBRUSH brush) {
    GraphicsPort* port = g_current;
    if (port == nullptr || brush == nullptr) return;
    // The brush origin applies to a brush selected after it is set, so this must run before the
    // brush is selected into the DC.
    win::UnrealizeObject(brush);
    // Remainders take the dividend's sign: pattern (0, 0) on local multiples of 8.
    const int left = port->portRect.left % 8, top = port->portRect.top % 8;
    // For left = 10 the remainder is 2 and x is 6, the device position of local 16. For left = -3
    // the remainder is -3 and x is 3, the device position of local 0. A multiple of 8 gives 8,
    // which is equivalent to 0 for an 8-pixel pattern.
    const int x = left >= 0 ? 8 - left : -left;
    const int y = top >= 0 ? 8 - top : -top;
    win::SetBrushOrg(port->dc, x, y);
}

// Without a current port the offsets are zero and the coordinates pass through. Note the field
// order: RECT starts with left, PortRect with top.
void PortRectToDeviceRect(const PortRect& rect, win::RECT* out) {
    const int dh = g_current != nullptr ? g_current->portRect.left : 0;
    const int dv = g_current != nullptr ? g_current->portRect.top : 0;
    *out = win::RECT{rect.left - dh, rect.top - dv, rect.right - dh, rect.bottom - dv};
}

// Inverse of PortRectToDeviceRect. Results are narrowed to 16 bits, so they are meaningful only
// within the int16_t range.
void DeviceRectToPortRect(const win::RECT& rect, PortRect* out) {
    const int dh = g_current != nullptr ? g_current->portRect.left : 0;
    const int dv = g_current != nullptr ? g_current->portRect.top : 0;
    *out = PortRect{int16_t(rect.top + dv), int16_t(rect.left + dh), int16_t(rect.bottom + dv),
                    int16_t(rect.right + dh)};
}

// Uses the bitmap bounds, not the port rectangle as LocalToDevice does; with bounds left -100,
// local 10 becomes global 110.
void LocalToGlobalPoint(PortPoint* point) {
    if (g_current == nullptr) return;
    point->h = int16_t(point->h - g_current->bits.bounds.left);
    point->v = int16_t(point->v - g_current->bits.bounds.top);
}

void GlobalToLocalPoint(PortPoint* point) {
    if (g_current == nullptr) return;
    point->h = int16_t(point->h + g_current->bits.bounds.left);
    point->v = int16_t(point->v + g_current->bits.bounds.top);
}

win::POINT LocalToDevice(int h, int v) {
    if (g_current == nullptr) return win::POINT{h, v};
    return win::POINT{h - g_current->portRect.left, v - g_current->portRect.top};
}

// ---- Start-up and shutdown --------------------------------------------------------

win::HWND GraphicsDocumentArea() { return g_documentArea; }

int GraphicsInit(win::HWND frame, win::HWND documentArea) {
    g_noDeviceBits = win::GetPrivateProfileInt("Init", "NoDeviceBits", 0, kSettingsFileName) != 0;
    // Any current port is detached before the subsystem is set up, while the objects it uses still
    // exist.
    SelectPort(nullptr);
    g_documentArea = documentArea;
    SetGdiFailureFrame(frame);
    for (int i = 0; i < 5; ++i)
        for (int row = 0; row < 8; ++row) g_standardRows[i][row] = kStandardRowPairs[i][row % 2];
    BuildStandardColorTables();
    BuildDepthTables();
    win::HDC screen = win::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // Colour depth is bits per pixel times planes, because a display may split a pixel over
    // planes: 1 bit on 4 planes gives 4, and 8 bits on 1 plane gives 8.
    const int bits = win::GetDeviceCaps(screen, win::BITSPIXEL) * win::GetDeviceCaps(screen, win::PLANES);
    if (screen != nullptr) win::DeleteDC(screen);
    SetUpColorModel(bits, frame);
    RegisterPresetFonts();
    ReadSystemIconSize();
    InstallDocumentGraphics();
    g_started = true;
    return 0;
}

void GraphicsTerm() {
    RemoveDocumentGraphics();
    // Ports go before the resources they borrow: disposing of them hands back fonts, palette and
    // shared bitmaps, which the calls below then release.
    SetCurrentPortDC(nullptr);
    SelectPort(nullptr);
    if (g_sharedMemoryPort != nullptr) DisposePort(g_sharedMemoryPort);
    ReleaseCachedFonts(false);
    TearDownColorModel();
    DeleteSharedBitmaps();
    FreeScratchDCs();
    FreeDepthTables();
    FreeClipStack();
    FreeFontTable();
    SetGdiFailureFrame(nullptr);
    g_documentArea = nullptr;
    g_started = false;
}

bool IsGraphicsStarted() { return g_started; }
bool NoDeviceBitsSetting() { return g_noDeviceBits; }

// ---- The views' drawing entries ------------------------------------------------------

namespace {

// The one paint port behind SetCurrentPortDC, reused from paint to paint and disposed of when a
// null DC is passed.
GraphicsPort* g_viewPort = nullptr;

Pattern PatternOf(const uint8_t* rows) { return StandardPattern(rows); }

}  // namespace

void FillViewRect(const PortRect& rectangle, const uint8_t* pattern) {
    if (g_current != nullptr && pattern != nullptr) DrawRectFill(rectangle, PatternOf(pattern));
}
void EraseViewRect(const PortRect& rectangle) {
    if (g_current != nullptr) DrawRectErase(rectangle);
}
void FrameViewRect(const PortRect& rectangle) {
    if (g_current != nullptr) DrawRectFrame(rectangle);
}
namespace {
MarchingAntsSource g_antsSource = nullptr;
}  // namespace

void SetMarchingAntsSource(MarchingAntsSource source) { g_antsSource = source; }

// The fixed rows are written first, so the buffer is filled even without a source; an installed
// source may then replace them. The buffer must hold 8 bytes.
bool CurrentMarchingAntsPattern(uint8_t* pattern) {
    std::memcpy(pattern, kMarchingAntsPattern, 8);
    return g_antsSource == nullptr || g_antsSource(pattern);
}

namespace {
const MarchingAntsClock* g_antsClock = nullptr;
}  // namespace

void SetMarchingAntsClock(const MarchingAntsClock* clock) { g_antsClock = clock; }
// The clock and each of its functions may be null; then nothing is due and RunMarchingAnts does
// nothing. Only the pointer is kept, so the clock must outlive its installation.
bool MarchingAntsAreDue() { return g_antsClock != nullptr && g_antsClock->due != nullptr && g_antsClock->due(); }
void RunMarchingAnts(bool on) {
    if (g_antsClock != nullptr && g_antsClock->run != nullptr) g_antsClock->run(on);
}

void FrameMarchingAnts(const PortRect& rectangle) {
    if (g_current == nullptr) return;
    uint8_t rows[8];
    std::memcpy(rows, kMarchingAntsPattern, sizeof rows);
    // Asked before the pen pattern is touched, so switched-off animation leaves the port
    // unchanged.
    if (g_antsSource != nullptr && !g_antsSource(rows)) return;
    Pattern saved;
    // The frame is drawn with the pen pattern, so the port's own pattern is saved and put back for
    // later drawing.
    GetPortPenPattern(&saved);
    SetPortPenPattern(PatternOf(rows));
    DrawRectBrushFrame(rectangle);
    SetPortPenPattern(saved);
}

win::HDC SetCurrentPortDC(win::HDC dc) {
    // A DC is reported only if the view port is current; with another port current the answer is
    // null.
    win::HDC before = g_viewPort != nullptr && g_current == g_viewPort ? g_viewPort->dc : nullptr;
    // Deselecting comes first for two reasons: the old DC must give back its pen, brushes and font
    // before its handle is replaced, and SelectPort below would return early for a port that is
    // still current and never attach the new DC.
    if (g_viewPort != nullptr && g_current == g_viewPort) SelectPort(nullptr);
    if (dc == nullptr) {
        DisposePort(g_viewPort);
        g_viewPort = nullptr;
        return before;
    }
    if (g_viewPort == nullptr)
        g_viewPort = NewPaintPort(nullptr, dc);
    else
        SetPortDC(g_viewPort, dc);
    SelectPort(g_viewPort);
    return before;
}

win::HDC CurrentPortDC() { return g_current != nullptr ? g_current->dc : nullptr; }
