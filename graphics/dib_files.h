// BMP files drawn straight into a window with their own palette (the
// pictures scripts display), the realising of the standard palette, and
// bitmap resources drawn into the current port.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "platform/gfx/gdi.h"
#include "platform/util/handles.h"
#include "platform/util/resources.h"
#include "platform/win/win_types.h"

// A BMP file read whole: `block` holds everything after the 14-byte file
// header (the information header first), `bits` the pixel rows that follow
// the colour table, `palette` the file's colours (null for 24 bits; the
// caller deletes it). ReadDibFile answers false, with nothing to free and
// no error set, for a missing file, a file that is not a BMP, or a header
// whose rows the file does not hold.
struct DibFile {
    Handle block = nullptr;
    const uint8_t* header = nullptr;
    const uint8_t* bits = nullptr;
    win::HPALETTE palette = nullptr;
};
bool ReadDibFile(const unsigned char* path, DibFile* out);
void FreeDibFile(DibFile* dib);

// A logical palette of the header's colour table (entries stored blue,
// green, red, reserved); null for a table of no entries. `count` receives
// the number of entries.
win::HPALETTE PaletteFromDib(const uint8_t* header, uint32_t* count);

// Draws the BMP file at (x, y) of the picture window, stretched to width ×
// height (0 takes the picture's own), with its palette realised; false when
// the file could not be read or there is no window.
bool DrawDibFile(const unsigned char* path, int16_t x, int16_t y, int16_t width, int16_t height);

// Selects the standard palette into the picture window's DC and realises it;
// nothing on displays without one.
void RealizeCurrentPalette();

// The window DIB files and the palette go to: the one the installed source
// names (the shell's last activated card window), else the document area.
void SetPictureWindowSource(win::HWND (*source)());
win::HWND PictureWindow();

// A bitmap resource of the module (null: the program's) copied into the
// current port's rectangle with the transfer mode, stretched when the sizes
// differ; nothing when there is no such bitmap.
void DrawBitmapResource(ModuleHandle module, uint16_t id, const PortRect& destination, int16_t mode);
