/*
 * Integer arithmetic on the caller's rectangles, with no state kept between calls. A null pointer
 * makes a call do nothing or answer FALSE, except that IsRectEmpty counts null as empty.
 * Intersection and union both rest on IsRectEmpty for their answer.
 */
#include "platform/ui/rect_calls.h"

#include <algorithm>

namespace win {

void SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (r) *r = RECT{left, top, right, bottom};
}
void SetRectEmpty(RECT* r) { SetRect(r, 0, 0, 0, 0); }
void OffsetRect(RECT* r, int dx, int dy) {
    if (!r) return;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
}
void InflateRect(RECT* r, int dx, int dy) {
    if (!r) return;
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
}
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // Built in a local first, so out may be the same rectangle as a or b.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(out);
        return FALSE;
    }
    *out = r;
    return TRUE;
}
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
    if (!out || !a || !b) return FALSE;
    // An empty input is left out rather than stretching the result: (0,0,0,0) with (5,5,9,9) gives
    // (5,5,9,9), not (0,0,9,9).
    if (IsRectEmpty(a)) *out = *b;
    else if (IsRectEmpty(b)) *out = *a;
    else *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return !IsRectEmpty(out);
}
BOOL EqualRect(const RECT* a, const RECT* b) {
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

}  // namespace win
