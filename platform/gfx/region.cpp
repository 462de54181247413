// Region arithmetic through pixman. Regions keep their rectangles in a plain
// vector; each operation builds pixman regions, combines them and reads the
// banded rectangles back.
#include "platform/gfx/region.h"
#include "platform/gfx/gdi_constants.h"

#include <pixman.h>

#include <algorithm>

namespace gfx {

namespace {

// Owns one pixman region for the length of a single operation. The set operations of Region load
// their rectangles into two of these, let pixman write into a third, and copy the result back with
// rects(), so no pixman memory is held between calls.
class PixmanRegion {
public:
    PixmanRegion() { pixman_region32_init(&r_); }
    explicit PixmanRegion(const std::vector<win::RECT>& rects) {
        std::vector<pixman_box32_t> boxes;
        boxes.reserve(rects.size());
        for (const win::RECT& r : rects) boxes.push_back({r.left, r.top, r.right, r.bottom});
        // pixman makes its own copy of the boxes, so the local vector may go away when the
        // constructor ends. An empty list gives an empty region.
        pixman_region32_init_rects(&r_, boxes.data(), int(boxes.size()));
    }
    ~PixmanRegion() { pixman_region32_fini(&r_); }
    // A copy would share the rectangle storage inside r_, and both destructors would then free it.
    PixmanRegion(const PixmanRegion&) = delete;
    PixmanRegion& operator=(const PixmanRegion&) = delete;
    pixman_region32_t* get() { return &r_; }
    std::vector<win::RECT> rects() {
        int n = 0;
        // The returned array belongs to r_, which is why the rectangles are copied out before the
        // region is finished.
        pixman_box32_t* boxes = pixman_region32_rectangles(&r_, &n);
        std::vector<win::RECT> out;
        out.reserve(size_t(n));
        for (int i = 0; i < n; ++i) out.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
        return out;
    }

private:
    pixman_region32_t r_;
};

}  // namespace

Region::Region(const win::RECT& rect) { setRect(rect); }

void Region::setRect(const win::RECT& rect) {
    rects_.clear();
    // Empty and reversed rectangles are dropped here, so empty() can simply test for an empty
    // vector.
    if (rect.left < rect.right && rect.top < rect.bottom) rects_.push_back(rect);
}

win::RECT Region::box() const {
    if (rects_.empty()) return {0, 0, 0, 0};
    win::RECT b = rects_.front();
    // Every rectangle is visited because the bands are sorted by top edge, which says nothing
    // about the outermost left and right edges.
    for (const win::RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

int Region::kind() const {
    if (rects_.empty()) return win::NULLREGION;
    return rects_.size() == 1 ? win::SIMPLEREGION : win::COMPLEXREGION;
}

bool Region::contains(int x, int y) const {
    for (const win::RECT& r : rects_) {
        // Rectangles are sorted by top edge, so once one starts below y no later one can hold the
        // point.
        if (r.top > y) break;
        if (y < r.bottom && x >= r.left && x < r.right) return true;
    }
    return false;
}

bool Region::intersects(const win::RECT& rect) const {
    for (const win::RECT& r : rects_) {
        if (r.top >= rect.bottom) break;
        if (r.left < rect.right && rect.left < r.right && r.top < rect.bottom && rect.top < r.bottom) return true;
    }
    return false;
}

void Region::offset(int dx, int dy) {
    // One shift for all rectangles keeps their order and banding, so pixman is not needed. The
    // sums are not checked for overflow; callers have to keep the offsets in range.
    for (win::RECT& r : rects_) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
}

Region Region::intersected(const Region& other) const {
    // Nothing meets an empty region, so the trip through pixman is saved.
    if (rects_.empty() || other.rects_.empty()) return {};
    PixmanRegion a(rects_), b(other.rects_), out;
    pixman_region32_intersect(out.get(), a.get(), b.get());
    Region r;
    r.rects_ = out.rects();
    return r;
}

Region Region::united(const Region& other) const {
    PixmanRegion a(rects_), b(other.rects_), out;
    pixman_region32_union(out.get(), a.get(), b.get());
    Region r;
    r.rects_ = out.rects();
    return r;
}

Region Region::subtracted(const Region& other) const {
    if (rects_.empty()) return {};
    PixmanRegion a(rects_), b(other.rects_), out;
    pixman_region32_subtract(out.get(), a.get(), b.get());
    Region r;
    r.rects_ = out.rects();
    return r;
}

Region Region::xored(const Region& other) const {
    // The pixels in exactly one of the two regions: what this has beyond the other, joined with
    // what the other has beyond this.
    return subtracted(other).united(other.subtracted(*this));
}

bool Region::operator==(const Region& other) const {
    // Comparing rectangle by rectangle works because the banded form is unique: the same set of
    // pixels is cut into the same rectangles in the same order.
    if (rects_.size() != other.rects_.size()) return false;
    for (size_t i = 0; i < rects_.size(); ++i) {
        const win::RECT &a = rects_[i], &b = other.rects_[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
    }
    return true;
}

}  // namespace gfx
