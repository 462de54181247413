/*
 * Does arithmetic on rectangles with 16-bit edges and writes them as text. Centring and moving
 * each work out a wanted top left corner in 32 bits and hand it to PlaceRect, which fits it into
 * the 16-bit range. The text forms share one number writer. Intersection and union rely on
 * EmptyPortRect to tell when a rectangle has no area.
 */
#include "platform/util/rect.h"

#include <algorithm>
#include <charconv>

#include "platform/util/pstring.h"

PortRect SharedBoundsRect = {0, 0, 0, 0};

namespace {

// Moves a span [start, start + size) to `start`, keeping it within int16.
int16_t ClampStart(int32_t start, int32_t size) {
    int32_t lowest = INT16_MIN;
    // The highest start that still leaves room for the far edge: for a size of 100 it is 32667. A
    // negative size counts as 0.
    int32_t highest = INT16_MAX - std::max<int32_t>(size, 0);
    return int16_t(std::clamp(start, lowest, std::max(lowest, highest)));
}

// Reads the size before changing any edge, then derives right and bottom from the clamped start. A
// rectangle pushed past the range is therefore shifted back at full size: with width 100, a left
// of 32700 becomes 32667 and right 32767.
void PlaceRect(PortRect* rect, int32_t top, int32_t left) {
    int32_t width = RectWidth(*rect);
    int32_t height = RectHeight(*rect);
    rect->left = ClampStart(left, width);
    rect->top = ClampStart(top, height);
    rect->right = int16_t(std::clamp<int32_t>(rect->left + width, INT16_MIN, INT16_MAX));
    rect->bottom = int16_t(std::clamp<int32_t>(rect->top + height, INT16_MIN, INT16_MAX));
}

void WriteNumbers(unsigned char* destination, const int32_t* values, int count) {
    // Four values of up to 11 characters and three commas take 47 bytes at most; a larger count
    // needs a larger buffer.
    char buffer[64];
    char* p = buffer;
    for (int i = 0; i < count; ++i) {
        if (i > 0) *p++ = ',';
        p = std::to_chars(p, buffer + sizeof buffer, values[i]).ptr;
    }
    BytesToPString(buffer, uint32_t(p - buffer), destination);
}

}  // namespace

void CenterRectIn(PortRect* rect, const PortRect& bounds) {
    // Bounds 0 to 10 and a width of 5 give 5 / 2 = 2, so the rectangle runs from 2 to 7, with 2
    // free on the left and 3 on the right.
    int32_t left = bounds.left + (RectWidth(bounds) - RectWidth(*rect)) / 2;
    int32_t top = bounds.top + (RectHeight(bounds) - RectHeight(*rect)) / 2;
    PlaceRect(rect, top, left);
}

bool MoveRectTo(PortRect* rect, PortPoint point) {
    PortRect before = *rect;
    PlaceRect(rect, int32_t(point.v) - RectHeight(*rect) / 2, int32_t(point.h) - RectWidth(*rect) / 2);
    // Compares the placed result, so a move that clamping cancels out answers false.
    return !EqualPortRects(before, *rect);
}

bool PointInRect(PortPoint point, const PortRect& rect) {
    return point.v >= rect.top && point.v < rect.bottom && point.h >= rect.left && point.h < rect.right;
}

void RectToText(unsigned char* destination, const PortRect& rect) {
    // The text order is left, top, right, bottom, unlike the order of the fields in PortRect.
    const int32_t values[4] = {rect.left, rect.top, rect.right, rect.bottom};
    WriteNumbers(destination, values, 4);
}

void PointToText(unsigned char* destination, PortPoint point) {
    const int32_t values[2] = {point.h, point.v};
    WriteNumbers(destination, values, 2);
}

bool EmptyPortRect(const PortRect& rect) { return rect.bottom <= rect.top || rect.right <= rect.left; }

bool EqualPortRects(const PortRect& a, const PortRect& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

void OffsetPortRect(PortRect* rect, int16_t dh, int16_t dv) {
    rect->left = int16_t(rect->left + dh);
    rect->right = int16_t(rect->right + dh);
    rect->top = int16_t(rect->top + dv);
    rect->bottom = int16_t(rect->bottom + dv);
}

void InsetPortRect(PortRect* rect, int16_t dh, int16_t dv) {
    rect->left = int16_t(rect->left + dh);
    rect->right = int16_t(rect->right - dh);
    rect->top = int16_t(rect->top + dv);
    rect->bottom = int16_t(rect->bottom - dv);
}

bool SectPortRect(const PortRect& a, const PortRect& b, PortRect* result) {
    // Built in a local first, so result may point to a or b. Rectangles that only share an edge
    // give zero width or height and count as not meeting.
    PortRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
               std::min(a.right, b.right)};
    if (EmptyPortRect(r)) {
        *result = PortRect{0, 0, 0, 0};
        return false;
    }
    *result = r;
    return true;
}

void UnionPortRect(const PortRect& a, const PortRect& b, PortRect* result) {
    // Without these tests an empty rectangle's corners would stretch the union. When both are
    // empty the result is b as it stands, not necessarily all zero.
    if (EmptyPortRect(a)) {
        *result = b;
        return;
    }
    if (EmptyPortRect(b)) {
        *result = a;
        return;
    }
    *result = PortRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                       std::max(a.right, b.right)};
}
