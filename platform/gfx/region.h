// Regions as value types: a set of pixels kept as y-x banded rectangles.
//
// The arithmetic is done by pixman; the rectangles come out sorted by their
// top edge, then by their left edge, without overlaps.
#pragma once
#include <vector>
#include "platform/gfx/gdi_types.h"

namespace gfx {

class Region {
public:
    Region() = default;
    explicit Region(const win::RECT& rect);   // empty for an empty or reversed rectangle

    bool empty() const { return rects_.empty(); }
    const std::vector<win::RECT>& rects() const { return rects_; }
    win::RECT box() const;                      // (0,0,0,0) when empty
    // NULLREGION, SIMPLEREGION or COMPLEXREGION.
    int kind() const;
    bool contains(int x, int y) const;
    bool intersects(const win::RECT& rect) const;
    void offset(int dx, int dy);
    void setRect(const win::RECT& rect);

    Region intersected(const Region& other) const;
    Region united(const Region& other) const;
    Region subtracted(const Region& other) const;
    Region xored(const Region& other) const;
    Region intersected(const win::RECT& rect) const { return intersected(Region(rect)); }

    bool operator==(const Region& other) const;

    // Calls fn(const win::RECT&) for each rectangle of the region meeting the
    // given rectangle, clipped to it.
    template <class Fn>
    void forEachIn(const win::RECT& area, Fn&& fn) const {
        for (const win::RECT& r : rects_) {
            if (r.top >= area.bottom) break;
            win::RECT c{r.left > area.left ? r.left : area.left, r.top > area.top ? r.top : area.top,
                        r.right < area.right ? r.right : area.right,
                        r.bottom < area.bottom ? r.bottom : area.bottom};
            if (c.left < c.right && c.top < c.bottom) fn(c);
        }
    }

    // Calls fn(x0, x1) for each run [x0, x1) of row y inside the region and
    // inside [left, right).
    template <class Fn>
    void forEachSpan(int y, int left, int right, Fn&& fn) const {
        for (const win::RECT& r : rects_) {
            if (r.top > y) break;
            if (y >= r.bottom) continue;
            int a = r.left > left ? r.left : left;
            int b = r.right < right ? r.right : right;
            if (a < b) fn(a, b);
        }
    }

private:
    std::vector<win::RECT> rects_;
};

}  // namespace gfx
