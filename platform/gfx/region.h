// Regions as value types: a set of pixels kept as y-x banded rectangles.
//
// The arithmetic is done by pixman; the rectangles come out sorted by their
// top edge, then by their left edge, without overlaps.
#pragma once
#include <cstddef>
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
        for (auto it = firstBelow(area.top); it != rects_.end(); ++it) {
            const win::RECT& r = *it;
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
        for (auto it = firstBelow(y); it != rects_.end(); ++it) {
            const win::RECT& r = *it;
            if (r.top > y) break;
            int a = r.left > left ? r.left : left;
            int b = r.right < right ? r.right : right;
            if (a < b) fn(a, b);
        }
    }

private:
    // The first rectangle whose bottom lies below row y. The rectangles come
    // in bands sorted from the top, so their bottoms never decrease.
    std::vector<win::RECT>::const_iterator firstBelow(int y) const {
        auto it = rects_.begin();
        size_t count = rects_.size();
        while (count > 0) {
            size_t step = count / 2;
            auto mid = it + std::ptrdiff_t(step);
            if (mid->bottom <= y) {
                it = mid + 1;
                count -= step + 1;
            } else {
                count = step;
            }
        }
        return it;
    }
    std::vector<win::RECT> rects_;
};

}  // namespace gfx
