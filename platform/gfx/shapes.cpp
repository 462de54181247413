// Lines and filled shapes: pens, brushes and the binary raster operations.
//
// Every shape is described row by row (one span of pixels per row for the
// convex shapes); outlines and fills are derived from those rows so that
// both are exact and the outline never overlaps the fill.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/gfx/internal.h"
#include "platform/gfx/raster.h"

namespace gfx {

namespace {

using win::POINT;
using win::RECT;

// C++ division rounds towards zero; this one rounds down, so FloorDiv(-3, 2) is -2. Callers get a
// ceiling by negating both the argument and the result.
int64_t FloorDiv(int64_t a, int64_t b) {   // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// ---- Pens -----------------------------------------------------------------------

struct PenSpec {
    // A default PenSpec draws nothing. CurrentPen() returns it as it is for a missing pen or
    // PS_NULL, and the drawing functions test this flag first.
    bool null = true;
    win::UINT style = win::PS_SOLID;
    int width = 1;   // device pixels
    uint32_t value = 0;
};

PenSpec CurrentPen(DeviceContext* dc) {
    PenSpec p;
    const PenObject* pen = LiveObject<PenObject>(dc->state.pen, ObjectKind::Pen);
    if (!pen || pen->style == win::PS_NULL) return p;
    p.null = false;
    p.style = pen->style;
    // The lower bound makes a width of 0 a one-pixel line; the upper bound keeps the box and stamp
    // arithmetic well inside int.
    p.width = int(std::clamp<int64_t>(ToDeviceLengthX(dc, pen->width), 1, 1 << 14));
    p.value = SpanValue(dc, pen->color);
    // Styled pens wider than one pixel draw solid, as they always did.
    if (p.width > 1 && p.style >= win::PS_DASH && p.style <= win::PS_DASHDOTDOT) p.style = win::PS_SOLID;
    return p;
}

// Dashes apply to one-pixel lines alone, so PS_INSIDEFRAME and wider pens take the solid path.
bool IsStyled(const PenSpec& p) { return p.width == 1 && p.style >= win::PS_DASH && p.style <= win::PS_DASHDOTDOT; }

// On and off run lengths of the styles, starting with a dash.
struct DashPattern {
    // Number of entries in use in runs; the entries at even positions are dashes, those at odd
    // positions gaps.
    int count;
    int runs[6];
};
// DashOn() indexes this by style - PS_DASH, so the entries must keep the order of the style
// values.
constexpr DashPattern kDashes[] = {
    {2, {18, 6}},                  // PS_DASH
    {2, {3, 3}},                   // PS_DOT
    {4, {9, 6, 3, 6}},             // PS_DASHDOT
    {6, {9, 3, 3, 3, 3, 3}},       // PS_DASHDOTDOT
};

// Whether step i of a styled line is inside a dash.
bool DashOn(win::UINT style, int i) {
    const DashPattern& d = kDashes[style - win::PS_DASH];
    int period = 0;
    for (int k = 0; k < d.count; ++k) period += d.runs[k];
    // The pattern repeats after the sum of its runs. For PS_DASHDOT the period is 24: step 40
    // falls at 16, passes the 9 and the 6, and leaves 1, which is inside the run of 3 at k = 2, so
    // it is drawn.
    int at = i % period;
    for (int k = 0; k < d.count; ++k) {
        if (at < d.runs[k]) return (k & 1) == 0;
        at -= d.runs[k];
    }
    return true;
}

// Visits the points of a one-pixel line from a to b without b. The minor
// coordinate is the exact line's value rounded to nearest, halves towards the
// smaller coordinate, so a line covers the same pixels in both directions.
template <class Fn>
void WalkLine(POINT a, POINT b, Fn&& fn) {
    int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // The longer axis advances one pixel per step, which leaves no holes in the line. When both
    // points are equal the count is 0 and nothing is visited.
    if (adx >= ady) {
        int sx = dx < 0 ? -1 : 1;
        for (int64_t i = 0; i < adx; ++i) {
            // This is the ceiling of the exact offset minus one half. From (0, 0) to (4, 2) the
            // exact y values 0, 0.5, 1 and 1.5 give 0, 0, 1 and 1. Walking back from (4, 2), x = 3
            // gives 2 - 1 = 1 again.
            int64_t y = a.y + (adx ? -FloorDiv(-(2 * i * dy - adx), 2 * adx) : 0);
            fn(int(a.x + sx * i), int(y), int(i));
        }
    } else {
        int sy = dy < 0 ? -1 : 1;
        for (int64_t i = 0; i < ady; ++i) {
            int64_t x = a.x + -FloorDiv(-(2 * i * dx - ady), 2 * ady);
            fn(int(x), int(a.y + sy * i), int(i));
        }
    }
}

// Draws one line with the pen (device points, the end left out).
void DrawPenLine(DeviceContext* dc, const PenSpec& pen, POINT a, POINT b) {
    if (pen.null) return;
    SpanPainter painter(dc);
    if (!painter.ready()) return;
    // The operation comes from the DC's binary mode, with the pen colour acting as the pattern.
    painter.setRop(Rop2ToRop3(dc->state.rop2));
    const RECT& clip = painter.clipBox();
    if (pen.width == 1) {
        // Skip lines that cannot meet the clip.
        if (std::max(a.x, b.x) < clip.left || std::min(a.x, b.x) >= clip.right || std::max(a.y, b.y) < clip.top ||
            std::min(a.y, b.y) >= clip.bottom)
            return;
        bool styled = IsStyled(pen);
        // In OPAQUE mode the gaps are painted in the background colour; otherwise they leave the
        // destination alone.
        bool opaqueGaps = styled && dc->state.bkMode == win::OPAQUE;
        uint32_t gap = SpanValue(dc, dc->state.bkColor);
        painter.setSolid(pen.value);
        bool onColor = true;
        // The step number i starts at 0 for each line, so the dash pattern begins anew with every
        // segment of a polyline.
        WalkLine(a, b, [&](int x, int y, int i) {
            if (styled) {
                bool on = DashOn(pen.style, i);
                if (!on && !opaqueGaps) return;
                // setSolid() refills a row as wide as the clip, so it is called when the colour
                // changes and not for each pixel.
                if (on != onColor) {
                    painter.setSolid(on ? pen.value : gap);
                    onColor = on;
                }
            }
            painter.pixel(x, y);
        });
        return;
    }
    // A square of the pen's width centred on every point; the union is
    // painted once per row so that inverting operations apply once.
    int w = pen.width, half = w / 2;
    int top = std::min(a.y, b.y) - half, bottom = std::max(a.y, b.y) - half + w;
    int rowsFrom = std::max(top, int(clip.top)), rowsTo = std::min(bottom, int(clip.bottom));
    if (rowsFrom >= rowsTo) return;
    // One left and right limit per visible row. The start values are reversed, so a row that no
    // stamp reaches fails the lo < hi test below. That happens at the far end, because the end
    // point itself is not stamped.
    std::vector<int> lo(size_t(rowsTo - rowsFrom), INT32_MAX), hi(size_t(rowsTo - rowsFrom), INT32_MIN);
    auto stamp = [&](int x, int y, int) {
        int y0 = std::max(y - half, rowsFrom), y1 = std::min(y - half + w, rowsTo);
        // Neighbouring stamps touch, so the pixels covered in a row form one run and its two
        // limits describe it completely.
        for (int yy = y0; yy < y1; ++yy) {
            size_t k = size_t(yy - rowsFrom);
            lo[k] = std::min(lo[k], x - half);
            hi[k] = std::max(hi[k], x - half + w);
        }
    };
    if (a.x == b.x && a.y == b.y) return;
    WalkLine(a, b, stamp);
    painter.setSolid(pen.value);
    for (int y = rowsFrom; y < rowsTo; ++y) {
        size_t k = size_t(y - rowsFrom);
        if (lo[k] < hi[k]) painter.span(y, lo[k], hi[k]);
    }
}

// ---- Shapes described by rows ----------------------------------------------------

enum class ShapeKind { Rect, Ellipse, RoundRect };

// A half-open run of pixels in one row. The default value is empty, which is how a row outside a
// shape is reported.
struct Span {
    int s = 0;
    int e = 0;   // [s, e); empty when s >= e
    bool empty() const { return s >= e; }
};

// The row of the ellipse inscribed in a w x h box at the origin: pixels
// whose centres lie inside or on it; a row with none keeps its central pixel
// or two, so that the ellipse touches the top and bottom of its box.
Span EllipseRow(int64_t w, int64_t h, int64_t j) {
    if (w <= 0 || h <= 0 || j < 0 || j >= h) return {};
    // Distances from the centre are doubled to stay whole numbers. The products reach the fourth
    // power of the box size, which is why they use 128 bits.
    __int128 dy = 2 * j + 1 - h;
    __int128 q = __int128(w) * w * (__int128(h) * h - dy * dy);   // m^2 h^2 <= q
    __int128 hh = __int128(h) * h;
    // The floating-point root is just a first guess; the two loops below correct it with exact
    // integers, so the result does not depend on rounding.
    int64_t m = int64_t(std::sqrt(double(q)) / double(h));
    while (__int128(m + 1) * (m + 1) * hh <= q) ++m;
    while (m > 0 && __int128(m) * m * hh > q) --m;
    // Doubled distances are odd for an even width and even for an odd one, so m steps down to the
    // nearest one that belongs to a pixel. For w = h = 4 and row 0, dy is -3, m is 2 and becomes
    // 1, and the row is [1, 3); row 1 gives [0, 4).
    int64_t parity = (w + 1) & 1;   // dx = 2x + 1 - w has this parity
    if (((m - parity) & 1) != 0) --m;
    if (m < parity) m = parity;
    return {int((w - 1 - m) / 2), int((w - 1 + m) / 2 + 1)};
}

// An outline described by its rows. DrawShape() and the arc functions ask for one row at a time
// and get the outline by comparing a shape with a smaller copy of itself.
struct Shape {
    ShapeKind kind = ShapeKind::Rect;
    RECT box{0, 0, 0, 0};
    // Full width and height of the ellipse whose quarters round the corners, not a radius. Only
    // RoundRect reads them.
    int cornerW = 0;
    int cornerH = 0;

    bool empty() const { return box.left >= box.right || box.top >= box.bottom; }

    Span row(int y) const {
        // Rows outside the box come back empty, so interiorRow() may ask for the row above the top
        // or below the bottom.
        if (empty() || y < box.top || y >= box.bottom) return {};
        int64_t W = int64_t(box.right) - box.left, H = int64_t(box.bottom) - box.top;
        switch (kind) {
            case ShapeKind::Rect:
                return {box.left, box.right};
            case ShapeKind::Ellipse: {
                Span r = EllipseRow(W, H, y - box.top);
                return {box.left + r.s, box.left + r.e};
            }
            case ShapeKind::RoundRect: {
                // Corners larger than the box are cut down to it, which turns the shape into a
                // full ellipse. A corner size of zero or less leaves a plain rectangle.
                int64_t ew = std::min<int64_t>(cornerW, W), eh = std::min<int64_t>(cornerH, H);
                if (ew <= 0 || eh <= 0) return {box.left, box.right};
                int64_t j = y - box.top, fromBottom = box.bottom - 1 - y;
                int64_t k;
                // The top rows use the upper half of the corner ellipse and the bottom rows its
                // lower half, with straight rows between. With eh = 6 in a box 20 high, rows 0 to
                // 2 use ellipse rows 0 to 2, and rows 17 to 19 use 3 to 5.
                if (j < eh / 2)
                    k = j;
                else if (fromBottom < eh / 2)
                    k = eh - 1 - fromBottom;
                else
                    return {box.left, box.right};
                Span r = EllipseRow(ew, eh, k);
                // The left cut is applied to both sides, which keeps the row symmetric.
                return {box.left + r.s, box.right - r.s};
            }
        }
        return {};
    }

    // The same shape with every side moved in by d (corners shrink too).
    Shape inset(int d) const {
        Shape s = *this;
        // A large d can leave the box reversed; callers test empty() before they use the result.
        s.box = {box.left + d, box.top + d, box.right - d, box.bottom - d};
        s.cornerW = cornerW - 2 * d;
        s.cornerH = cornerH - 2 * d;
        return s;
    }

    // Pixels of row y whose four neighbours are in the shape.
    Span interiorRow(int y) const {
        Span r = row(y), up = row(y - 1), down = row(y + 1);
        if (r.empty() || up.empty() || down.empty()) return {};
        // The left and right neighbours take one pixel off each end, and the rows above and below
        // limit the run further. What row() has beyond this is a closed ring one pixel thick.
        return {std::max({r.s + 1, up.s, down.s}), std::min({r.e - 1, up.e, down.e})};
    }
};

// Paints a shape with the DC's pen (outline) and brush (inside) under the
// binary raster operation.
void DrawShape(DeviceContext* dc, Shape shape) {
    // Pen, brush and operation are read from the DC once, before the first row is drawn.
    PenSpec pen = CurrentPen(dc);
    const BrushObject* brushObject = LiveObject<BrushObject>(dc->state.brush, ObjectKind::Brush);
    uint8_t rop = Rop2ToRop3(dc->state.rop2);
    SpanPainter brush(dc);
    if (!brush.ready()) return;
    brush.setRop(rop);
    // False for a null brush: the outline is still drawn and the inside is left alone.
    bool fill = brush.setBrush(brushObject);
    const RECT& clip = brush.clipBox();

    if (pen.null) {
        // Without a pen the shape is one pixel smaller at the right and bottom.
        shape.box.right -= 1;
        shape.box.bottom -= 1;
        if (shape.empty() || !fill) return;
        int y0 = std::max(shape.box.top, clip.top), y1 = std::min(shape.box.bottom, clip.bottom);
        for (int y = y0; y < y1; ++y) {
            Span r = shape.row(y);
            if (!r.empty()) brush.span(y, r.s, r.e);
        }
        return;
    }
    int w = pen.width;
    // The outline straddles the box edge, so the box grows by w - 1 in each direction: width 3
    // adds one pixel on each side, width 1 adds none. PS_INSIDEFRAME keeps the box, and its whole
    // outline falls inside.
    if (pen.style != win::PS_INSIDEFRAME) {
        shape.box = {shape.box.left - w / 2, shape.box.top - w / 2, shape.box.right + (w - 1) / 2,
                     shape.box.bottom + (w - 1) / 2};
        // The corners grow by as much as the box, so the curve stays in line with the outer edge.
        shape.cornerW += w - 1;
        shape.cornerH += w - 1;
    }
    if (shape.empty()) return;
    SpanPainter outline(dc);
    outline.setRop(rop);
    outline.setSolid(pen.value);
    // A dashed outline is drawn on rectangles alone; on the other shapes a dashed pen gives a
    // solid ring.
    bool styledRect = IsStyled(pen) && shape.kind == ShapeKind::Rect;
    // The inset takes w - 1 pixels and interiorRow() one more, so the ring is w pixels thick.
    Shape inner = shape.inset(w - 1);
    int y0 = std::max(shape.box.top, clip.top), y1 = std::min(shape.box.bottom, clip.bottom);
    for (int y = y0; y < y1; ++y) {
        Span r = shape.row(y);
        if (r.empty()) continue;
        Span in = inner.empty() ? Span{} : inner.interiorRow(y);
        // No inside in this row, as at the top and bottom edges: the whole run belongs to the
        // outline.
        if (in.empty()) {
            if (!styledRect) outline.span(y, r.s, r.e);
            continue;
        }
        // Outline and fill share the row without overlap, so an inverting operation changes each
        // pixel once. For a dashed rectangle the ring is left unpainted here and the lines drawn
        // afterwards fill it.
        if (!styledRect) {
            if (r.s < in.s) outline.span(y, r.s, in.s);
            if (in.e < r.e) outline.span(y, in.e, r.e);
        }
        if (fill) brush.span(y, in.s, in.e);
    }
    if (styledRect) {
        // Styled outlines of rectangles run as lines around the edges.
        const RECT& b = shape.box;
        POINT corners[5] = {{b.left, b.top}, {b.right - 1, b.top}, {b.right - 1, b.bottom - 1}, {b.left, b.bottom - 1},
                            {b.left, b.top}};
        // Each side leaves out its end point, which is the start of the next side, so a corner is
        // not drawn by both.
        for (int i = 0; i < 4; ++i) DrawPenLine(dc, pen, corners[i], corners[i + 1]);
    }
}

// ---- Polygons ------------------------------------------------------------------

void FillPolygon(DeviceContext* dc, const std::vector<POINT>& pts, SpanPainter& painter) {
    // Fewer than three points enclose no area.
    if (pts.size() < 3) return;
    int top = INT32_MAX, bottom = INT32_MIN;
    for (const POINT& p : pts) {
        top = std::min(top, int(p.y));
        bottom = std::max(bottom, int(p.y));
    }
    const RECT& clip = painter.clipBox();
    // Rows outside the clip are dropped before the edges are examined, since each row goes through
    // the whole point list.
    top = std::max(top, int(clip.top));
    bottom = std::min(bottom, int(clip.bottom));
    bool winding = dc->state.polyFillMode == win::WINDING;
    struct Crossing {
        int x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (int y = top; y < bottom; ++y) {
        xs.clear();
        // Sample at the pixel centre y + 0.5; an edge covers y0 <= yc < y1.
        for (size_t i = 0; i < pts.size(); ++i) {
            // The index wraps, so the last point is joined to the first and the outline is closed.
            POINT a = pts[i], b = pts[(i + 1) % pts.size()];
            // Horizontal edges cross no row centre. The others are turned to run downwards, and
            // dir remembers the original direction for the winding rule.
            if (a.y == b.y) continue;
            int dir = 1;
            if (a.y > b.y) {
                std::swap(a, b);
                dir = -1;
            }
            // Both sides are doubled to avoid the half. Points lie on whole rows and centres on
            // half rows, so a corner shared by two edges is not counted twice.
            if (2 * int64_t(y) + 1 < 2 * int64_t(a.y) || 2 * int64_t(y) + 1 >= 2 * int64_t(b.y)) continue;
            // The first pixel whose centre is at or right of the crossing.
            int64_t dy = int64_t(b.y) - a.y;
            // The crossing lies at n / (2 * dy). For an edge from (0, 0) to (4, 4) in row 1, n is
            // 12 and dy is 4, so it crosses at 1.5; x becomes (12 - 4) / 8 = 1, the pixel whose
            // centre is exactly there.
            int64_t n = 2 * int64_t(a.x) * dy + (2 * int64_t(y) + 1 - 2 * int64_t(a.y)) * (int64_t(b.x) - a.x);
            int64_t x = -FloorDiv(-(n - dy), 2 * dy);
            xs.push_back({int(x), dir});
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
        // In this mode the crossings are taken in pairs, and the stretch between the first and
        // second of a pair is inside.
        if (!winding) {
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                if (xs[i].x < xs[i + 1].x) painter.span(y, xs[i].x, xs[i + 1].x);
        } else {
            // The running sum of edge directions tells how often the outline goes round the
            // stretch to the right of a crossing; it is inside while the sum is not zero.
            int count = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                count += xs[i].dir;
                if (count != 0 && xs[i].x < xs[i + 1].x) painter.span(y, xs[i].x, xs[i + 1].x);
            }
        }
    }
}

bool DevicePoints(DeviceContext* dc, const POINT* points, int count, std::vector<POINT>& out) {
    out.clear();
    for (int i = 0; i < count; ++i) {
        // One point out of range fails the whole list. The callers then return FALSE before
        // drawing, so no partial figure appears.
        if (!Fits16(points[i].x, points[i].y)) return false;
        out.push_back(DevicePoint(dc, points[i].x, points[i].y));
    }
    return true;
}

// The arc's pixels: the outline pixels whose direction from the centre lies
// counter-clockwise (on the screen) from the start ray to the end ray.
void DrawArcPixels(DeviceContext* dc, Shape shape, POINT start, POINT end) {
    PenSpec pen = CurrentPen(dc);
    if (pen.null) return;
    int w = pen.width;
    // The box grows as in DrawShape(), so an arc lies exactly on the outline of the full ellipse
    // with the same pen.
    if (pen.style != win::PS_INSIDEFRAME)
        shape.box = {shape.box.left - w / 2, shape.box.top - w / 2, shape.box.right + (w - 1) / 2,
                     shape.box.bottom + (w - 1) / 2};
    if (shape.empty()) return;
    SpanPainter painter(dc);
    if (!painter.ready()) return;
    painter.setRop(Rop2ToRop3(dc->state.rop2));
    painter.setSolid(pen.value);
    double cx = (double(shape.box.left) + shape.box.right) / 2, cy = (double(shape.box.top) + shape.box.bottom) / 2;
    const double twoPi = 2 * M_PI;
    auto angle = [&](double x, double y) {
        // Screen y runs downwards, so it is negated to make angles grow counter-clockwise as seen.
        // The result is brought into the range from 0 to a full turn.
        double a = std::atan2(-(y - cy), x - cx);
        return a < 0 ? a + twoPi : a;
    };
    double a0 = angle(start.x, start.y), a1 = angle(end.x, end.y);
    double sweep = a1 - a0;
    // An end ray at or before the start ray goes on through zero, and equal rays give the full
    // ellipse. From 350 to 10 degrees the sweep is -340 + 360 = 20; a pixel at 5 degrees lies 15
    // past the start and is drawn.
    if (sweep <= 0) sweep += twoPi;
    Shape inner = shape.inset(w - 1);
    const RECT& clip = painter.clipBox();
    int y0 = std::max(shape.box.top, clip.top), y1 = std::min(shape.box.bottom, clip.bottom);
    auto visit = [&](int y, int s, int e) {
        for (int x = s; x < e; ++x) {
            // The direction is taken from the pixel's centre, hence the added halves.
            double d = angle(x + 0.5, y + 0.5) - a0;
            if (d < 0) d += twoPi;
            if (d <= sweep) painter.pixel(x, y);
        }
    };
    for (int y = y0; y < y1; ++y) {
        Span r = shape.row(y);
        if (r.empty()) continue;
        Span in = inner.empty() ? Span{} : inner.interiorRow(y);
        if (in.empty()) {
            visit(y, r.s, r.e);
            continue;
        }
        // The left and right parts of the ring, with the inside skipped because an arc has no
        // fill.
        visit(y, r.s, in.s);
        visit(y, in.e, r.e);
    }
}

// Pie and Chord: the ellipse cut by the two rays (a wedge) or by the line
// between the arc's ends (a segment). Outline pixels are the ellipse outline
// inside the cut and the cut's lines; the brush fills the rest of the inside.
enum class Cut { Pie, Chord };

void DrawCutShape(DeviceContext* dc, Shape shape, POINT start, POINT end, Cut cut) {
    PenSpec pen = CurrentPen(dc);
    SpanPainter brush(dc);
    if (!brush.ready()) return;
    uint8_t rop = Rop2ToRop3(dc->state.rop2);
    brush.setRop(rop);
    bool fill = brush.setBrush(LiveObject<BrushObject>(dc->state.brush, ObjectKind::Brush));
    // Without a pen the width still goes into the inset below, where 1 makes it zero. The box
    // loses its right column and bottom row, as in DrawShape().
    int w = pen.null ? 1 : pen.width;
    if (pen.null) {
        shape.box.right -= 1;
        shape.box.bottom -= 1;
    } else if (pen.style != win::PS_INSIDEFRAME) {
        shape.box = {shape.box.left - w / 2, shape.box.top - w / 2, shape.box.right + (w - 1) / 2,
                     shape.box.bottom + (w - 1) / 2};
    }
    if (shape.empty()) return;
    SpanPainter outline(dc);
    outline.setRop(rop);
    outline.setSolid(pen.value);

    const RECT& b = shape.box;
    double cx = (double(b.left) + b.right) / 2, cy = (double(b.top) + b.bottom) / 2;
    // The half axes of the ellipse, used to place the ends of the arc on it.
    double ra = (double(b.right) - b.left) / 2, rb = (double(b.bottom) - b.top) / 2;
    const double twoPi = 2 * M_PI;
    auto angle = [&](double x, double y) {
        double a = std::atan2(-(y - cy), x - cx);
        return a < 0 ? a + twoPi : a;
    };
    double a0 = angle(start.x, start.y), a1 = angle(end.x, end.y);
    double sweep = a1 - a0;
    if (sweep <= 0) sweep += twoPi;
    auto inSweep = [&](double x, double y) {
        double d = angle(x, y) - a0;
        if (d < 0) d += twoPi;
        return d <= sweep;
    };
    // The pixels where the rays meet the ellipse, kept inside the box.
    auto onEllipse = [&](double a) {
        // The bottom and right edges of the ellipse lie on the box limit, one past the last pixel,
        // so the position is clamped back onto the box.
        int x = int(std::floor(cx + ra * std::cos(a))), y = int(std::floor(cy - rb * std::sin(a)));
        return POINT{std::clamp(x, int(b.left), int(b.right) - 1), std::clamp(y, int(b.top), int(b.bottom) - 1)};
    };
    POINT ps = onEllipse(a0), pe = onEllipse(a0 + sweep);
    POINT centre{int(std::floor(cx)), int(std::floor(cy))};
    // The chord's side: where the middle of the arc lies.
    double mx = cx + ra * std::cos(a0 + sweep / 2), my = cy - rb * std::sin(a0 + sweep / 2);
    auto side = [&](double x, double y) {
        // The sign of this cross product tells on which side of the line from ps to pe a point
        // lies; 0 means exactly on it.
        return (double(pe.x) - ps.x) * (y - (ps.y + 0.5)) - (double(pe.y) - ps.y) * (x - (ps.x + 0.5));
    };
    // The middle of the arc is on the side to keep, so its sign is the one the pixels are compared
    // with.
    double arcSide = side(mx, my);
    auto inCut = [&](int x, int y) {
        if (cut == Cut::Pie) return inSweep(x + 0.5, y + 0.5);
        double s = side(x + 0.5, y + 0.5);
        return s == 0 || (s > 0) == (arcSide > 0);
    };

    // The cut's lines, one pixel wide, end points included.
    std::vector<POINT> lines;
    auto addLine = [&](POINT a, POINT z) {
        WalkLine(a, z, [&](int x, int y, int) { lines.push_back({x, y}); });
        // WalkLine() leaves out the last point, so it is added by hand to join the line to the
        // outline.
        lines.push_back(z);
    };
    if (!pen.null) {
        if (cut == Cut::Pie) {
            addLine(centre, ps);
            addLine(centre, pe);
        } else {
            addLine(ps, pe);
        }
        // onLine() searches by halves, so the list must be in the same order, row first and then
        // column. Removing repeats drops the centre pixel that both pie lines contain.
        std::sort(lines.begin(), lines.end(),
                  [](const POINT& p, const POINT& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
        lines.erase(std::unique(lines.begin(), lines.end(),
                                [](const POINT& p, const POINT& q) { return p.x == q.x && p.y == q.y; }),
                    lines.end());
    }
    auto onLine = [&](int x, int y) {
        return std::binary_search(lines.begin(), lines.end(), POINT{x, y},
                                  [](const POINT& p, const POINT& q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
    };

    Shape inner = shape.inset(w - 1);
    const RECT& clip = brush.clipBox();
    int y0 = std::max(b.top, clip.top), y1 = std::min(b.bottom, clip.bottom);
    for (int y = y0; y < y1; ++y) {
        Span r = shape.row(y);
        // Without a pen the whole row counts as inside, so no ring is left and the brush may reach
        // the edge.
        Span in = pen.null ? r : (inner.empty() ? Span{} : inner.interiorRow(y));
        for (int x = std::max(r.s, int(clip.left)); x < std::min(r.e, int(clip.right)); ++x) {
            // Pixels on the cut's lines are kept even if their centre falls just outside the cut,
            // since a rounded line can stray to either side of the exact one.
            bool line = !pen.null && onLine(x, y);
            if (!line && !inCut(x, y)) continue;
            bool ring = !pen.null && (x < in.s || x >= in.e);
            // A pixel goes to the outline or to the brush but not to both, so inverting operations
            // apply once.
            if (line || ring)
                outline.pixel(x, y);
            else if (fill)
                brush.pixel(x, y);
        }
    }
}

}  // namespace

void FillDeviceRect(win::HDC hdc, const win::RECT& rect, win::COLORREF color) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc) return;
    // The rectangle is used as device coordinates, without mapping. The painter's initial
    // operation, 0xF0, copies the pattern, so the DC's binary mode has no effect here.
    SpanPainter painter(dc);
    if (!painter.ready()) return;
    painter.setSolid(SpanValue(dc, color));
    painter.rect(rect);
}

void DrawMonoMask(win::HDC hdc, int x, int y, const uint8_t* bits, int rowBytes, int width, int height,
                  win::COLORREF color, int rop2) {
    DeviceContext* dc = LiveDC(hdc);
    // The last test makes sure a mask row is long enough for the width read from it.
    if (!dc || !bits || width <= 0 || height <= 0 || rowBytes * 8 < width) return;
    SpanPainter painter(dc);
    if (!painter.ready()) return;
    painter.setRop(Rop2ToRop3(rop2));
    painter.setSolid(SpanValue(dc, color));
    const RECT& clip = painter.clipBox();
    for (int j = 0; j < height; ++j) {
        int yy = y + j;
        if (yy < clip.top || yy >= clip.bottom) continue;
        const uint8_t* row = bits + size_t(j) * size_t(rowBytes);
        int i = 0;
        // Finds runs of set bits, the highest bit of a byte being the leftmost pixel, and paints
        // each as one span; clear bits leave the destination alone. A row byte 0x6C with x = 20
        // gives the spans [21, 23) and [24, 26).
        while (i < width) {
            while (i < width && !((row[i >> 3] >> (7 - (i & 7))) & 1)) ++i;
            int s = i;
            while (i < width && ((row[i >> 3] >> (7 - (i & 7))) & 1)) ++i;
            if (s < i) painter.span(yy, x + s, x + i);
        }
    }
}

}  // namespace gfx

namespace win {

using gfx::DeviceContext;
using gfx::LiveDC;

BOOL LineTo(HDC hdc, int x, int y) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(x, y)) return FALSE;
    POINT a = gfx::DevicePoint(dc, dc->state.position.x, dc->state.position.y);
    POINT b = gfx::DevicePoint(dc, x, y);
    gfx::DrawPenLine(dc, gfx::CurrentPen(dc), a, b);
    // The position is kept in logical units and mapped anew at each call, so a later change of
    // mapping applies to it. It moves even when the pen draws nothing.
    dc->state.position = {x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !points || count < 2) return FALSE;
    std::vector<POINT> pts;
    if (!gfx::DevicePoints(dc, points, count, pts)) return FALSE;
    gfx::PenSpec pen = gfx::CurrentPen(dc);
    // Each segment leaves out its end, so inner points are drawn by the segment that starts there
    // and the last point of the polyline stays unpainted.
    for (size_t i = 0; i + 1 < pts.size(); ++i) gfx::DrawPenLine(dc, pen, pts[i], pts[i + 1]);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !points || count < 2) return FALSE;
    std::vector<POINT> pts;
    if (!gfx::DevicePoints(dc, points, count, pts)) return FALSE;
    gfx::SpanPainter brush(dc);
    if (!brush.ready()) return TRUE;
    brush.setRop(gfx::Rop2ToRop3(dc->state.rop2));
    // A null brush skips the fill but not the outline, which is drawn afterwards and so lies on
    // top.
    if (brush.setBrush(gfx::LiveObject<gfx::BrushObject>(dc->state.brush, gfx::ObjectKind::Brush)))
        gfx::FillPolygon(dc, pts, brush);
    gfx::PenSpec pen = gfx::CurrentPen(dc);
    // The wrapped index adds the closing side from the last point back to the first.
    for (size_t i = 0; i < pts.size(); ++i) gfx::DrawPenLine(dc, pen, pts[i], pts[(i + 1) % pts.size()]);
    return TRUE;
}

namespace {
// Shared by the three box shapes. It checks the logical values, turns box and corner sizes into
// device pixels and leaves the drawing to DrawShape(). It returns TRUE even if the clip hides the
// shape.
BOOL DrawShapeCall(HDC hdc, gfx::ShapeKind kind, int l, int t, int r, int b, int cw, int ch) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(l, t, r, b) || !gfx::Fits16(cw, ch)) return FALSE;
    gfx::Shape shape;
    shape.kind = kind;
    shape.box = gfx::DeviceRect(dc, l, t, r, b);
    shape.cornerW = int(gfx::ToDeviceLengthX(dc, cw));
    shape.cornerH = int(gfx::ToDeviceLengthY(dc, ch));
    gfx::DrawShape(dc, shape);
    return TRUE;
}
}  // namespace

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    return DrawShapeCall(dc, gfx::ShapeKind::Rect, left, top, right, bottom, 0, 0);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
    return DrawShapeCall(dc, gfx::ShapeKind::RoundRect, left, top, right, bottom, cornerWidth, cornerHeight);
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    return DrawShapeCall(dc, gfx::ShapeKind::Ellipse, left, top, right, bottom, 0, 0);
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(left, top, right, bottom) || !gfx::Fits16(xStart, yStart, xEnd, yEnd)) return FALSE;
    gfx::Shape shape;
    shape.kind = gfx::ShapeKind::Ellipse;
    shape.box = gfx::DeviceRect(dc, left, top, right, bottom);
    // The two points need not lie on the ellipse: just their directions from its centre are used.
    gfx::DrawArcPixels(dc, shape, gfx::DevicePoint(dc, xStart, yStart), gfx::DevicePoint(dc, xEnd, yEnd));
    return TRUE;
}

namespace {
// Pie and chord differ only in the cut value passed on; the checks and the mapping are the same.
BOOL DrawCutCall(HDC hdc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, gfx::Cut cut) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !gfx::Fits16(l, t, r, b) || !gfx::Fits16(xs, ys, xe, ye)) return FALSE;
    gfx::Shape shape;
    shape.kind = gfx::ShapeKind::Ellipse;
    shape.box = gfx::DeviceRect(dc, l, t, r, b);
    gfx::DrawCutShape(dc, shape, gfx::DevicePoint(dc, xs, ys), gfx::DevicePoint(dc, xe, ye), cut);
    return TRUE;
}
}  // namespace

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return DrawCutCall(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, gfx::Cut::Pie);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return DrawCutCall(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, gfx::Cut::Chord);
}

namespace {
// A logical rectangle as device pixels, or false when it is empty, reversed
// or out of range.
bool PlainDeviceRect(DeviceContext* dc, const RECT* rect, RECT* out) {
    if (!rect || !gfx::Fits16(rect->left, rect->top, rect->right, rect->bottom)) return false;
    // The test is made on the logical values, before a flipped axis could swap the edges.
    if (rect->left >= rect->right || rect->top >= rect->bottom) return false;
    *out = gfx::DeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
    return true;
}
}  // namespace

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = LiveDC(hdc);
    gfx::BrushObject* b = gfx::LiveObject<gfx::BrushObject>(brush, gfx::ObjectKind::Brush);
    if (!dc || !b || !rect) return 0;
    RECT r;
    // An empty or out-of-range rectangle counts as done; 0 is kept for a missing DC, brush or
    // rectangle.
    if (!PlainDeviceRect(dc, rect, &r)) return 1;
    gfx::SpanPainter painter(dc);
    // ready() is tested first because setBrush() reads the surface when the brush has a pattern.
    if (painter.ready() && painter.setBrush(b)) painter.rect(r);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = LiveDC(hdc);
    gfx::BrushObject* b = gfx::LiveObject<gfx::BrushObject>(brush, gfx::ObjectKind::Brush);
    if (!dc || !b || !rect) return 0;
    RECT r;
    if (!PlainDeviceRect(dc, rect, &r)) return 1;
    gfx::SpanPainter painter(dc);
    if (!painter.ready() || !painter.setBrush(b)) return 1;
    // One logical unit wide; the four sides do not overlap.
    int w = int(std::max<int64_t>(1, gfx::ToDeviceLengthX(dc, 1)));
    int h = int(std::max<int64_t>(1, gfx::ToDeviceLengthY(dc, 1)));
    painter.rect({r.left, r.top, r.right, std::min(r.bottom, r.top + h)});
    // With room between the top and bottom strips, the side strips cover just the rows in between.
    // In a 10 x 10 rectangle with one-pixel sides, rows 0 and 9 are full and the sides take rows 1
    // to 8.
    if (r.bottom - h > r.top + h) {
        painter.rect({r.left, r.bottom - h, r.right, r.bottom});
        painter.rect({r.left, r.top + h, std::min(r.right, r.left + w), r.bottom - h});
        if (r.right - w >= r.left + w) painter.rect({r.right - w, r.top + h, r.right, r.bottom - h});
    } else if (r.bottom > r.top + h) {
        painter.rect({r.left, r.top + h, r.right, r.bottom});
    }
    return 1;
}

void InvertRect(HDC hdc, const RECT* rect) {
    DeviceContext* dc = LiveDC(hdc);
    RECT r;
    if (!dc || !PlainDeviceRect(dc, rect, &r)) return;
    gfx::SpanPainter painter(dc);
    // This operation inverts the destination and ignores the pattern, so the solid value set next
    // does not affect the result.
    painter.setRop(0x55);
    painter.setSolid(0);
    painter.rect(r);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DeviceContext* dc = LiveDC(hdc);
    // The far corner is added in 64 bits, so a large width or height cannot wrap before the range
    // test.
    if (!dc || !gfx::Fits16(x, y) || !gfx::Fits16(int64_t(x) + width, int64_t(y) + height)) return FALSE;
    // The truth table is the third byte of the code: 0x00F00021 gives 0xF0, a plain copy of the
    // pattern.
    uint8_t index = uint8_t(rop >> 16);
    // There is no source bitmap in this call, so an operation that depends on one is refused.
    if (gfx::RopUsesSource(index)) return FALSE;
    RECT r = gfx::DeviceRect(dc, x, y, x + width, y + height);
    gfx::SpanPainter painter(dc);
    if (!painter.ready()) return TRUE;
    painter.setRop(index);
    // The brush is fetched just when the operation reads it, so a DC with a null brush can still
    // invert or blacken an area.
    if (gfx::RopUsesPattern(index)) {
        // A null brush has no pattern to apply.
        if (!painter.setBrush(gfx::LiveObject<gfx::BrushObject>(dc->state.brush, gfx::ObjectKind::Brush))) return TRUE;
    } else {
        painter.setSolid(0);
    }
    painter.rect(r);
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !dc->surface || !gfx::Fits16(x, y)) return CLR_INVALID;
    POINT p = gfx::DevicePoint(dc, x, y);
    // The clip is tested in the DC's device coordinates; the origin is added afterwards to reach
    // the surface pixel. The write goes straight to the surface, so the DC's binary mode plays no
    // part.
    if (!dc->effectiveClip().contains(p.x, p.y)) return CLR_INVALID;
    uint32_t v = gfx::DevicePixel(dc, color);
    dc->surface->setPixel(p.x + dc->origin.x, p.y + dc->origin.y, v);
    // On a mono surface the caller gets the colour that was really stored, black or white, not the
    // one asked for.
    if (dc->surface->isMono()) return v ? RGB(255, 255, 255) : RGB(0, 0, 0);
    return v;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DeviceContext* dc = LiveDC(hdc);
    if (!dc || !dc->surface || !gfx::Fits16(x, y)) return CLR_INVALID;
    POINT p = gfx::DevicePoint(dc, x, y);
    if (!dc->effectiveClip().contains(p.x, p.y)) return CLR_INVALID;
    int sx = p.x + dc->origin.x, sy = p.y + dc->origin.y;
    // The clip may reach past the surface when a window is partly off it, so the surface position
    // is checked as well before reading.
    if (sx < 0 || sy < 0 || sx >= dc->surface->width() || sy >= dc->surface->height()) return CLR_INVALID;
    uint32_t v = dc->surface->pixel(sx, sy);
    if (dc->surface->isMono()) return v ? RGB(255, 255, 255) : RGB(0, 0, 0);
    return v;
}

}  // namespace win
