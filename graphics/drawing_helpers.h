// Small drawing helpers over the shape verbs: bevelled, sunken, shadowed
// and gray frames, a push-button face, a check box, selection handles, a
// sunken circle, the line stamper of thick pens and brushes, and the origin
// shift used when content scrolls. The frame helpers put the fore colour back.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"

// Kinds of StampLine.
enum StampKind : int16_t {
    kStampBrushImage = 0,      // the brush image numbered by `size` (graphics/cursors.h)
    kStampPenPattern = 1,      // size × size squares in the pen pattern
    kStampInBackColor = 2,     // the fore colour becomes the back colour first
    kStampInNormalColors = 3,  // black on white first
};

// Stamps along the line from `from` to `to` (Bresenham, from the end with
// the smaller vertical coordinate, max(|dh|, |dv|) + 1 stamps).
void StampLine(PortPoint from, PortPoint to, int16_t kind, int16_t size);
// Kind 0 draws nothing when the brush image cannot be loaded.

// Moves the origin of the current port by b - a and offsets the rectangles
// (either may be null) by the same amount.
void ShiftPortOrigin(PortPoint a, PortPoint b, PortRect* first, PortRect* second);

// Raised (flag clear: top and left in the fore colour, bottom and right in
// the back colour) or lowered.
void DrawBevelFrame(const PortRect& rect, bool lowered);
void DrawSunkenFrame(const PortRect& rect);
void DrawShadowFrame(const PortRect& rect);
void DrawGrayFrame(const PortRect& rect);
void DrawPushButtonFrame(const PortRect& rect, bool raised, ColorValue face, ColorValue shade);
void DrawCheckBox(PortPoint topLeft, bool checked, int16_t size);
void DrawSelectionHandles(const PortRect& rect);
void DrawSunkenCircle(const PortRect& rect);

inline constexpr int kHandleSide = 6;
