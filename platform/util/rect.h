// Points and rectangles in the system's order: rectangles top, left, bottom,
// right; points vertical, then horizontal. The right and bottom edges lie
// outside the rectangle.
#pragma once
#include <cstdint>

struct PortRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct PortPoint {
    int16_t v;
    int16_t h;
};

inline int32_t RectWidth(const PortRect& r) { return int32_t(r.right) - r.left; }
inline int32_t RectHeight(const PortRect& r) { return int32_t(r.bottom) - r.top; }

// A default rectangle that callers use in place of a missing one; all zero
// until the display layer sets it.
extern PortRect SharedBoundsRect;

// Puts the rectangle in the middle of bounds, keeping its size; an odd
// remainder goes to the right and bottom side. A rectangle larger than bounds
// sticks out equally on both sides.
void CenterRectIn(PortRect* rect, const PortRect& bounds);
// Puts the rectangle's centre on the point, keeping its size; answers whether
// the rectangle moved. Positions are kept within the 16-bit range.
bool MoveRectTo(PortRect* rect, PortPoint point);
// Whether the point lies inside (right and bottom edges excluded).
bool PointInRect(PortPoint point, const PortRect& rect);

// Text forms, as scripts see them: "left,top,right,bottom" and "h,v".
// Formatting takes the destination (a 256-byte counted string) first.
void RectToText(unsigned char* destination, const PortRect& rect);
void PointToText(unsigned char* destination, PortPoint point);

bool EmptyPortRect(const PortRect& rect);   // no area
bool EqualPortRects(const PortRect& a, const PortRect& b);
void OffsetPortRect(PortRect* rect, int16_t dh, int16_t dv);
void InsetPortRect(PortRect* rect, int16_t dh, int16_t dv);
// The common part; false, with an all-zero result, when they do not meet.
bool SectPortRect(const PortRect& a, const PortRect& b, PortRect* result);
// The smallest rectangle holding both; an empty one does not count.
void UnionPortRect(const PortRect& a, const PortRect& b, PortRect* result);
