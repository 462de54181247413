// The colour model: colour values, the 256-entry standard palette with its
// index maps, the colour modes of the display and of drawing, nearest-colour
// matching, the depth-conversion tables, and the colour state of the current
// port.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "platform/gfx/gdi.h"
#include "platform/win/win_types.h"

// ---- Exported tables ------------------------------------------------------------
// Red, green, blue of each standard entry; 0 white, 255 black.
extern uint8_t ColorTable256[256][3];
// System palette index -> standard index, and its inverse.
extern uint8_t PaletteIndexMap[256];
extern uint8_t PaletteIndexTranslation[256];
// 4-bit pixel value -> standard index: greys (mode 2), colours (mode 3), and
// a third order published for others.
extern const uint8_t ColorMap16A[16];
extern const uint8_t ColorMap16B[16];
extern const uint8_t ColorMap16C[16];
static_assert(sizeof(ColorTable256) == 768);
static_assert(sizeof(PaletteIndexMap) == 256 && sizeof(PaletteIndexTranslation) == 256);
static_assert(sizeof(ColorMap16A) == 16 && sizeof(ColorMap16B) == 16 && sizeof(ColorMap16C) == 16);

// The depth tables, one block; the layout is ours, the contents fixed.
struct DepthTableBlock {
    uint8_t mono1To8[16][4];        // code 1
    uint8_t mono1To4[256][4];       // codes 2 and 3
    uint8_t index8To1[256];         // code 4
    uint8_t index8ToGrey[256];      // code 6
    uint8_t index8ToColor[256];     // code 7
    uint8_t grey4To1[256];          // code 8
    uint8_t grey4To8[256][2];       // code 9
    uint8_t grey4ToColor4[256];     // code 11
    uint8_t color4To1[256];         // code 12
    uint8_t color4To8[256][2];      // code 13
    uint8_t color4ToGrey4[256];     // code 14
    uint8_t nibbleZeroFlags[256];
    uint8_t nibbleZeroMask[256];
    uint8_t nibbleZeroBytes[256][2];
};
static_assert(sizeof(DepthTableBlock) == 4928);
// The zero-nibble tables inside the block (null before start-up).
extern const uint8_t* NibbleZeroFlags;
extern const uint8_t* NibbleZeroMask;
extern const uint8_t* NibbleZeroBytes;

// Fills the standard palette and the index maps from their rules.
void BuildStandardColorTables();
// Builds and frees the depth-table block.
bool BuildDepthTables();
void FreeDepthTables();
// The table of a conversion code (source mode × 4 + target mode); null for
// 0, 5, 10, 15 and before start-up.
const uint8_t* DepthTable(int code);

// ---- Modes ---------------------------------------------------------------------
// Sets the display colour mode from the display's bits per pixel and makes
// the standard palette when the mode is 1 (GraphicsInit passes the screen's
// depth). The frame, when given, gets the palette realised in its DC.
void SetUpColorModel(int displayBitsPerPixel, win::HWND frame);
void TearDownColorModel();
int16_t DisplayColorMode();
bool IsTrueColorDisplay();
int16_t GetDrawingColorMode();
// 0..3; another value sets the display's mode. A change redraws the frame.
void SetDrawingColorMode(int16_t mode);
int DrawingModeBitsPerPixel();
int ColorCountOfMode(int16_t mode);   // -1: the drawing mode
int16_t EffectiveColorMode(int16_t objectMode);
win::HPALETTE GetStandardPalette();

// ---- Conversions -----------------------------------------------------------------
RgbColor RgbToRgb16(uint8_t red, uint8_t green, uint8_t blue);   // byte × 257
void IndexColorToRgb16(ColorValue color, RgbColor* out);
void ColorToRgb16(ColorValue color, RgbColor* out);
ColorValue RgbToColorValue(const RgbColor& rgb);
ColorValue RgbBytesToColorValue(uint8_t red, uint8_t green, uint8_t blue);
ColorValue NearestStandardIndex(const RgbColor& rgb);
// The fixed entry of three levels, or -1.
int SpecialLevelEntry(int red, int green, int blue);
// The first nearest of `count` standard entries by summed squared channel
// differences; answers its position in the list.
int NearestColorInList(uint8_t red, uint8_t green, uint8_t blue, const uint8_t* entries, int count);
void PixelValueToRgb16(int pixel, int16_t mode, RgbColor* out);
int32_t ColorToPixelValue(ColorValue color, int16_t mode);
ColorValue PixelValueToColor(int pixel, int16_t mode);
// A colour value as a GDI colour: palette entries become RGB on printers,
// stay palette indices elsewhere.
win::COLORREF ColorToDevice(ColorValue color, bool printer);
// The RGB bytes of a colour value (palette entries looked up).
win::COLORREF ColorToRgb(ColorValue color);

// ---- The current port's colours ------------------------------------------------------
void SetPortForeColor(ColorValue color);
void SetPortBackColor(ColorValue color);
ColorValue GetPortForeColor();
ColorValue GetPortBackColor();
void SetPortForeRgb(const RgbColor& rgb);
void SetPortBackRgb(const RgbColor& rgb);
void GetPortForeRgb(RgbColor* out);
void GetPortBackRgb(RgbColor* out);
// Palette entries; -1 leaves that one unchanged.
void SetPortColors(ColorValue back, ColorValue fore);
void SetPortNormalColors();
void SwapPortColors();
void DeviceColorToRgb16(ColorValue color, RgbColor* out);
ColorValue RgbToDeviceColor(const RgbColor& rgb);
void GetPixelRgb(PortPoint point, RgbColor* out);
bool IsPixelSet(int16_t h, int16_t v);
ColorValue GetPixelColor(PortPoint point);
