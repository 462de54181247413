// The thirteen effects of the paint selection, on its floating picture and
// mask: fill, invert, the flips, the turns, the outline of a one-bit
// picture, colourizing, and making the mask opaque or follow the picture.
#pragma once
#include <cstdint>

#include "parts/bitmap_view.h"

enum PaintEffectNumber : int16_t {
    kEffectFill = 0,
    kEffectInvert = 1,
    kEffectFlipHorizontal = 2,
    kEffectFlipVertical = 3,
    kEffectRotate180 = 4,
    kEffectContour = 5,
    kEffectRotateLeft = 6,
    kEffectRotateRight = 7,
    kEffectNothing = 8,
    kEffectColorize = 9,
    kEffectColorizeToo = 10,
    kEffectOpaque = 11,
    kEffectTransparent = 12,
};
inline constexpr int16_t kPaintEffectCount = 13;

// Applies the effect to the buffer's images; true when it changed the
// buffer's rectangle (the quarter turns). Numbers outside 0 to 12 do nothing.
bool ApplyPaintEffect(SelectionBuffer* buffer, int16_t effect);

// The single steps, on one image.
void FlipImage(PixelBufferObject* image, bool horizontal);
// Turns the image a quarter, clockwise or not, into the rectangle `turned`
// (the image's own turned about its centre).
void TurnImage(PixelBufferObject* image, const PortRect& turned, bool clockwise);
// A new one-bit image of the mask's rectangle holding the pattern (rows
// aligned to the part's coordinates) where the mask is set; null when
// memory is short. Made without opening a port, so it can be made while
// drawing.
PixelBufferObject* PatternInsideMask(PixelBufferObject* mask, const uint8_t* pattern);

// The rectangle of the same centre with width and height exchanged.
PortRect TurnedRect(const PortRect& rect);
