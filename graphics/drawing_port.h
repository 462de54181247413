// Drawing ports: the complete drawing state of one target (a window, a
// memory DC, a printer DC, or a window with a DC handed in for one paint).
// Exactly one port is current; every drawing operation works on it in its
// local coordinates. Setters only record the new value and mark it changed;
// the DC receives changed state just before an operation needs it
// (RealizePortState). A port's GDI objects exist only while it is current.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/util/handles.h"
#include "platform/win/win_types.h"

enum PortKind : int16_t {
    kWindowPort = 1,   // the DC is fetched from the window while the port is current
    kMemoryPort = 2,   // its own memory DC
    kPrinterPort = 3,  // a printer DC handed in
    kPaintPort = 4,    // a window and a DC handed in for each paint
};

// Set bits: the value differs from what the DC holds.
enum ChangeBits : uint16_t {
    kChangePenVisibility = 0x0001,
    kChangePenMode = 0x0002,
    kChangePenPattern = 0x0004,
    kChangePenLocation = 0x0008,
    kChangePenSize = 0x0010,
    kChangeForeColor = 0x0040,
    kChangeBackColor = 0x0080,
    kChangeAll = 0x00DF,
};
// What each kind of operation realises.
inline constexpr uint16_t kRealizeLine = 0x1F;
inline constexpr uint16_t kRealizeShape = 0x1E;
inline constexpr uint16_t kRealizeFilledPolygon = 0xDE;
inline constexpr uint16_t kRealizeText = 0x08;
inline constexpr uint16_t kRealizeCopy = 0x40;

struct GraphicsPort {
    int16_t kind = 0;
    uint16_t changes = kChangeAll;
    BitmapDescriptor bits{};
    // Its top-left corner is the origin: local (h, v) is device (h - left, v - top).
    PortRect portRect{};
    win::HRGN clipRegion = nullptr;   // the port's own clip, the port rectangle at creation
    Pattern backPattern{};
    PortPoint penLocation{};
    PortPoint penSize{1, 1};   // v: height, h: width
    int16_t penMode = kModePatCopy;
    Pattern penPattern{};
    int16_t penVisibility = 0;   // 0 shown, below 0 hidden
    int16_t textFont = 0;
    int16_t textFace = 0;
    int16_t textMode = kModeOr;
    int16_t textSize = 15;
    int32_t spaceExtra = 0;   // 16.16 pixels added to every space
    ColorValue foreColor = kRgbBlack;
    ColorValue backColor = kRgbWhite;
    Handle polygon = nullptr;
    int16_t polygonRecording = 0;

    // GDI objects while current.
    win::HBITMAP patternBitmap = nullptr;
    win::HBRUSH penPatternBrush = nullptr;
    win::HBRUSH foreBrush = nullptr;
    win::HBRUSH backBrush = nullptr;
    win::HBRUSH grayBrush = nullptr;
    ColorValue foreBrushColor = 0;   // the colours the solid brushes were made with
    ColorValue backBrushColor = 0;
    win::HPEN pen = nullptr;
    bool penMustBeRecreated = true;
    bool penIsStock = true;

    win::HWND window = nullptr;
    win::HDC dc = nullptr;

    // Font realisation: the selected font and the key it was chosen for.
    win::HFONT font = nullptr;
    bool fontChanged = true;
    bool fontKeyValid = false;
    int16_t fontKeyNumber = 0;
    int16_t fontKeySize = 0;
    int16_t fontKeyFace = 0;
};

// The five standard patterns, filled at start-up; each item points at 8 bytes.
extern const uint8_t* WhitePattern;
extern const uint8_t* BlackPattern;
extern const uint8_t* GrayPattern;
extern const uint8_t* LightGrayPattern;
extern const uint8_t* DarkGrayPattern;
// The same five as values.
Pattern StandardPattern(const uint8_t* rows);

// ---- Ports ----------------------------------------------------------------------
GraphicsPort* NewWindowPort(win::HWND window);
// A memory DC compatible with the document area's DC.
GraphicsPort* NewMemoryPort();
// Text size 12; port rectangle and region are the rectangle.
GraphicsPort* NewPrinterPort(win::HDC printerDC, const PortRect& rect);
GraphicsPort* NewPaintPort(win::HWND window, win::HDC dc);
// The caller makes another port current first.
void DisposePort(GraphicsPort* port);

void SelectPort(GraphicsPort* port);
GraphicsPort* CurrentPort(GraphicsPort** out = nullptr);
// Makes the port current when one is given; answers the one before.
GraphicsPort* ExchangePort(GraphicsPort* port);
// Made (and made current) on the first call; later calls only answer it.
GraphicsPort* GetSharedMemoryPort();

// Gives the port rectangle's top-left corner the local coordinates (h, v).
void SetPortOrigin(int16_t h, int16_t v);
void GetPortOrigin(PortPoint* out);
void GetPortRect(PortRect* out);
void SetPortRect(const PortRect& rect);
BitmapDescriptor* GetPortBits();
// Copies the 22 bytes; answers the bytes per row.
int16_t CopyBitmapDescriptor(const BitmapDescriptor* source, BitmapDescriptor* destination);
win::HDC GetPortDC(GraphicsPort* port);   // null: the current port
// Paint ports receive a new DC for each paint; every change bit is set.
void SetPortDC(GraphicsPort* port, win::HDC dc);
void ResetPortDrawingState(GraphicsPort* port);

// Brings the masked changed state into the current port's DC (the colour
// bits always); see kRealize*.
void RealizePortState(uint16_t mask);
// Makes and selects the pen when it must be re-created.
void RealizePortPen();
// Pattern (0, 0) on local multiples of 8, whatever the origin.
void AlignPortBrush(win::HBRUSH brush);

void PortRectToDeviceRect(const PortRect& rect, win::RECT* out);
void DeviceRectToPortRect(const win::RECT& rect, PortRect* out);
void LocalToGlobalPoint(PortPoint* point);
void GlobalToLocalPoint(PortPoint* point);
win::POINT LocalToDevice(int h, int v);

// Start-up and shutdown of the whole drawing subsystem. The windows are the
// frame (closed on a fatal creation failure) and the document area (memory
// ports are made compatible with its DC); either may be null.
int GraphicsInit(win::HWND frame = nullptr, win::HWND documentArea = nullptr);
void GraphicsTerm();
bool IsGraphicsStarted();
// The document area window given to GraphicsInit, or null.
win::HWND GraphicsDocumentArea();
// The boolean NoDeviceBits of section Init, read at start-up.
bool NoDeviceBitsSetting();

// ---- The views' drawing entries ------------------------------------------------------
// A paint port over the DC made current (null: none, and drawing does
// nothing); answers the DC before.
win::HDC SetCurrentPortDC(win::HDC dc);
win::HDC CurrentPortDC();
// What the views draw with, in the current port (nothing without one): a
// fill with the 8 pattern rows (high bit leftmost; null draws nothing), an
// erase with the back pattern, a frame with the pen, and the moving dotted
// frame of a selection.
void FillViewRect(const PortRect& rectangle, const uint8_t* pattern);
void EraseViewRect(const PortRect& rectangle);
void FrameViewRect(const PortRect& rectangle);
void FrameMarchingAnts(const PortRect& rectangle);
// The selection frame's dotted pattern.
inline constexpr uint8_t kMarchingAntsPattern[8] = {0xf8, 0xf1, 0xe3, 0xc7, 0x8f, 0x1f, 0x3e, 0x7c};
// Where the moving frame takes its pattern from once the selection frame
// animation is installed: false when the animation is off (nothing is
// framed), else the 8 rows of the pattern to frame with. Null: the fixed one.
using MarchingAntsSource = bool (*)(uint8_t* pattern);
void SetMarchingAntsSource(MarchingAntsSource source);
// The stripes' pattern now (false: the animation is off), for outlines that
// are not rectangles.
bool CurrentMarchingAntsPattern(uint8_t* pattern);
// The animation's clock, installed with it: whether the stripes are due to
// move, and switching the animation on or off. Without it nothing is due.
struct MarchingAntsClock {
    bool (*due)();
    bool (*run)(bool on);
};
void SetMarchingAntsClock(const MarchingAntsClock* clock);
bool MarchingAntsAreDue();
void RunMarchingAnts(bool on);
