// The bitmap operations of the port layer: copies of a descriptor's bitmap
// (or of a pixel map in memory) into the current port with a transfer mode
// and stretching, stamped one-bit images, scrolling, the seed fill of a
// bitmap into a mask, and icon plotting.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "platform/gfx/gdi.h"
#include "platform/util/handles.h"
#include "platform/win/win_types.h"

// Transfer modes past the standard 16.
inline constexpr int16_t kModeThroughPenPattern = 16;   // source through the pen pattern
inline constexpr int16_t kModeMaskCopy = 17;            // a copy; onto one bit, with the source's colours swapped

// The ternary raster operation of a transfer mode (outside 0 to 17: mode 0)
// onto a one-bit or a colour destination.
win::DWORD TransferModeRop(int mode, bool monoDestination);

// Copies the source rectangle (in the source's bounds) to the destination
// rectangle (local to the current port) with the mode, stretching when the
// sizes differ. The second descriptor is not used: the current port is the
// destination. A source whose row bytes is negative is a pixel map in memory
// (PixelMapHeader). False when nothing could be drawn.
bool CopyBitsToPort(const BitmapDescriptor* source, const BitmapDescriptor* unused, const PortRect& sourceRect,
                    const PortRect& destinationRect, int16_t mode);
bool CopyBitsSameRect(const BitmapDescriptor* source, const PortRect& rect, int16_t mode);

// The set pixels of a one-bit source land in the colour; the other pixels of
// the destination stay.
void CopyMaskInColor(const BitmapDescriptor* mask, const PortRect& rect, int unused, ColorValue color);

// A one-bit image (rows of 4 bytes for 32 × 32, stretched into the
// rectangle; of 2 bytes for 16 × 16, placed at its top-left), 1 black.
void StampMonoImage(const uint8_t* image, const PortRect& rect, bool stretch, int16_t mode);
void StampBrushImage(const uint8_t* const* image, const PortRect& rect, int16_t mode);

// Scrolls the rectangle's pixels by (h, v) = (low 16 bits, high 16 bits of
// the distances); the uncovered part is erased with the back pattern and its
// rectangle written into the region. Both distances 0 empty the region.
void ScrollPortRect(const PortRect& rect, int32_t distances, win::HRGN region);

// Fills the destination's one-bit bitmap with the area of the source
// bitmap that the seed (horizontal low, vertical high; in the source's
// coordinates) reaches. A seed outside leaves the mask empty.
bool FloodFillMask(const BitmapDescriptor* source, BitmapDescriptor* destination, PortPoint unusedSeed, int unused,
                   uint32_t seed);

// The system icon size, read at graphics start-up (32 × 32 by default).
int SystemIconWidth();
int SystemIconHeight();
void ReadSystemIconSize();

// Whether a card image is being printed (the print-outs set it around each
// view's drawing) and the program's print method (0 or 1, the application's
// PrintMethod switch). While printing with method 1, icons are drawn onto a
// white 32 x 32 memory bitmap first and copied from there.
void SetPrintingImage(bool printing);
bool IsPrintingImage();
void SetIconPrintMethod(int16_t method);
int16_t IconPrintMethod();

// Icons at a local point; with `invert` the cell is inverted before and
// after. An icon that cannot be drawn fills its cell with light grey.
void PlotIcon(win::HICON icon, PortPoint point, bool invert);
// A 32 × 32 one-bit image (1 black) and optional AND mask (1 outside).
void PlotMonoIcon(const uint8_t* image, const uint8_t* mask, PortPoint point, bool invert);
// A DIB icon: header, colour table and image bits, with a one-bit AND mask
// of top-down rows.
void PlotColorIcon(Handle header, const uint8_t* mask, PortPoint point, bool invert);
void NoOpDrawHook();
