// A paint selection's pixels on the clipboard: the picture as PICT (a
// packed DIB) with its rectangle as RECT, and the mask as MPIC (the
// rectangle, a depth word and the mask's stored pixel-map record).
#pragma once
#include <cstdint>

#include "graphics/pixel_classes.h"

// Puts the picture with the rectangle (clipped to the picture's when they
// meet) and, when given, the mask; the clipboard's answer (0 done).
int32_t ClipboardPutPaintPicture(PixelBufferObject* picture, const PortRect& rect, PixelBufferObject* mask);
// The PICT picture into the image, which takes its rectangle (from RECT,
// else the bitmap's own size) in the image's mode; false without one or
// when it cannot be read.
bool ClipboardGetPicture(PixelBufferObject* picture, PortRect* rect);
// The MPIC mask into the one-bit image at the rectangle; false without one.
bool ClipboardGetPaintPicture(PixelBufferObject* mask, const PortRect& rect);

// A packed DIB of the image's pixels inside its rectangle (1, 4 or 8 bits,
// with the colour table of the image's mode); null when memory is short.
Handle PackedDibOfImage(PixelBufferObject* image);
// A new pixel image of a packed DIB, at its own size from (0, 0); null when
// the DIB cannot be read.
PixelBufferObject* ImageOfPackedDib(Handle dib);
