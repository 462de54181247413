// Shape verbs, lines, pen state and polygons of the current port.
#include "graphics/shapes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/drawing_helpers.h"
#include "graphics/drawing_port.h"
#include "graphics/fixed_point.h"

namespace {

// Raster operations of the highlight and dim verbs.
constexpr win::DWORD kRopHilite = 0x00F50225;   // brush OR NOT destination
// A brush bit of 0 sets the destination bit and a brush bit of 1 leaves it alone, so the brush
// pattern decides which pixels keep their picture.
constexpr win::DWORD kRopDim = 0x00AF0229;      // destination OR NOT brush

win::HGDIOBJ Stock(int index) { return win::GetStockObject(index); }

// Selects a pen and a brush for one operation and puts the DC's back after.
class ShapeObjects {
public:
    // A null pen or brush means that the DC's present one stays selected and nothing is put back
    // for it.
    ShapeObjects(win::HDC dc, win::HGDIOBJ pen, win::HGDIOBJ brush) : dc_(dc) {
        if (pen != nullptr) oldPen_ = win::SelectObject(dc, pen);
        if (brush != nullptr) oldBrush_ = win::SelectObject(dc, brush);
    }
    // Runs at the end of each case's braces, so the port's brush is out of the DC again before the
    // pen pattern can change.
    ~ShapeObjects() {
        if (oldBrush_ != nullptr) win::SelectObject(dc_, oldBrush_);
        if (oldPen_ != nullptr) win::SelectObject(dc_, oldPen_);
    }
    ShapeObjects(const ShapeObjects&) = delete;
    ShapeObjects& operator=(const ShapeObjects&) = delete;

private:
    win::HDC dc_;
    win::HGDIOBJ oldPen_ = nullptr;
    win::HGDIOBJ oldBrush_ = nullptr;
};

// These verbs paint with the pen pattern's brush like the fill verbs; what makes them erase is the
// exchange of patterns in WithVerbPattern.
bool IsEraseVerb(int16_t verb) { return verb == kVerbErase || verb == kVerbOvalErase; }

// The common start of every verb: realised state and the device rectangle;
// false when nothing is to be drawn (no port, or a pen width below 1).
bool PrepareShape(const PortRect& rect, win::RECT* device) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return false;
    // Realised before the brush is read from the port below, so that the caller draws with the
    // brush as it stands afterwards.
    RealizePortState(kRealizeShape);
    // The test covers the fill and invert verbs as well: with a pen width of 0 they draw nothing
    // either.
    if (port->penSize.h <= 0) return false;
    PortRectToDeviceRect(rect, device);
    AlignPortBrush(port->penPatternBrush);
    return true;
}

// Runs `draw` with the back pattern as pen pattern when the verb erases.
template <class Draw>
void WithVerbPattern(int16_t verb, Draw draw) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    if (!IsEraseVerb(verb)) {
        draw();
        return;
    }
    // A copy, because the port's own field is overwritten by the next line.
    const Pattern saved = port->penPattern;
    SetPortPenPattern(port->backPattern);
    draw();
    SetPortPenPattern(saved);
}

void DrawRectVerb(const PortRect& rect, uint32_t corners, int16_t verb) {
    win::RECT r;
    if (!PrepareShape(rect, &r)) return;
    GraphicsPort* port = CurrentPort();
    win::HDC dc = port->dc;
    const bool oval = corners == kOvalCorners;
    // The high half is the corner width and the low half its height: 0x0010000C gives 16 by 12.
    // The square verbs do not read them.
    const int cw = int16_t(corners >> 16), ch = int16_t(corners & 0xFFFF);
    auto roundShape = [&] {
        if (oval)
            win::Ellipse(dc, r.left, r.top, r.right, r.bottom);
        else
            win::RoundRect(dc, r.left, r.top, r.right, r.bottom, cw, ch);
    };
    switch (verb) {
    case kVerbFrame: {
        // The outline is drawn with the port's own pen, so it has to be in the DC before the
        // shape; the null brush keeps the inside untouched.
        RealizePortPen();
        ShapeObjects objects(dc, nullptr, Stock(win::NULL_BRUSH));
        win::Rectangle(dc, r.left, r.top, r.right, r.bottom);
        break;
    }
    case kVerbBrushFrame: win::FrameRect(dc, &r, port->penPatternBrush); break;
    case kVerbPaint: {
        ShapeObjects objects(dc, Stock(win::NULL_PEN), port->penPatternBrush);
        // With a null pen GDI draws a rectangle one pixel smaller in each direction, and the added
        // 1 makes up for it.
        win::Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
        break;
    }
    case kVerbErase:
    // Erasing shares this call because the pen pattern is the back pattern by now. FillRect uses
    // no pen, so the rectangle needs no correction.
    case kVerbFill: win::FillRect(dc, &r, port->penPatternBrush); break;
    case kVerbInvert: win::InvertRect(dc, &r); break;
    case kVerbHilite:
    case kVerbDim: {
        ShapeObjects objects(dc, nullptr, port->penPatternBrush);
        // PatBlt takes a width and a height instead of a second corner, and combines the selected
        // brush with what is already on the screen.
        win::PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, verb == kVerbHilite ? kRopHilite : kRopDim);
        break;
    }
    case kVerbOvalFrame: {
        RealizePortPen();
        ShapeObjects objects(dc, nullptr, Stock(win::NULL_BRUSH));
        roundShape();
        break;
    }
    case kVerbOvalPaint: {
        // Both sides must be small for this. A null pen costs a shape its edge, and a tiny oval is
        // hardly more than edge, so it is drawn with the port's pen.
        const bool tiny = r.right - r.left <= kTinyOvalSide && r.bottom - r.top <= kTinyOvalSide;
        if (tiny) RealizePortPen();
        ShapeObjects objects(dc, tiny ? nullptr : Stock(win::NULL_PEN), port->penPatternBrush);
        roundShape();
        break;
    }
    case kVerbOvalErase:
    case kVerbOvalFill: {
        ShapeObjects objects(dc, Stock(win::NULL_PEN), port->penPatternBrush);
        roundShape();
        break;
    }
    case kVerbOvalInvert: {
        ShapeObjects objects(dc, Stock(win::NULL_PEN), port->penPatternBrush);
        // R2_NOT inverts the pixels whatever the colour of the brush; the brush is needed only so
        // that the inside is covered. The old mode goes back at once, since it would affect later
        // drawing in the same DC.
        const int rop = win::SetROP2(dc, win::R2_NOT);
        roundShape();
        win::SetROP2(dc, rop);
        break;
    }
    default: break;
    }
}

// Runs a verb with the pattern as pen pattern and puts the old one back.
template <class Draw>
void WithPenPattern(const Pattern& pattern, Draw draw) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    // Saved and restored through the setter, so that both changes are marked for the next
    // realisation of the port.
    const Pattern saved = port->penPattern;
    SetPortPenPattern(pattern);
    draw();
    SetPortPenPattern(saved);
}

// The point of an angle on the ellipse of the device rectangle: clockwise
// from 12 o'clock, whole degrees.
win::POINT ArcPoint(const win::RECT& r, double angle) {
    // Halves are whole numbers: a width of 101 gives 50, and the centre lies 50 from the left
    // edge.
    const int hw = (r.right - r.left) / 2, hh = (r.bottom - r.top) / 2;
    const int cx = r.left + hw, cy = r.top + hh;
    // The fraction of a degree is dropped, and 360 becomes 0.
    const int16_t degrees = int16_t(int(angle) % 360);
    // The factor brings the whole-number sines into the range -1 to 1. In a rectangle from 0 to
    // 100 each way, 90 degrees gives sine 1 and cosine 0, and so the point (100, 50).
    const double sine = SineOfDegrees(degrees) * 0.0001;
    // The cosine is taken as the sine of 90 minus the angle, so for angles above 90 the argument
    // is negative.
    const double cosine = SineOfDegrees(int16_t(90 - degrees)) * 0.0001;
    return win::POINT{int(cx + hw * sine), int(cy - hh * cosine)};
}

void PortRectOfRegion(win::HRGN region, PortRect* out) {
    // Starts as zeros, so a region whose box cannot be read gives an empty rectangle.
    win::RECT box{0, 0, 0, 0};
    win::GetRgnBox(region, &box);
    *out = PortRect{int16_t(box.top), int16_t(box.left), int16_t(box.bottom), int16_t(box.right)};
}

// Setters only note what changed; the bits add up until the port state is realised for a drawing
// call.
void MarkPen(GraphicsPort* port, uint16_t bit) { port->changes |= bit; }

}  // namespace

// The shared way for rectangles, round rectangles and ovals. Without a port nothing runs, as
// WithVerbPattern returns first.
void DrawRectShape(const PortRect& rect, uint32_t corners, int16_t verb) {
    WithVerbPattern(verb, [&] { DrawRectVerb(rect, corners, verb); });
}

// An oval is the round shape with a special corners value, which makes DrawRectVerb call Ellipse
// instead of RoundRect.
void DrawOvalShape(const PortRect& rect, int16_t verb) { DrawRectShape(rect, kOvalCorners, verb); }

void DrawArcShape(const PortRect& rect, double startAngle, double endAngle, int16_t verb) {
    // Only the frame verbs draw: the others selected a brush around an
    // outline call, which fills nothing.
    if (verb != kVerbFrame && verb != kVerbOvalFrame) return;
    win::RECT r;
    if (!PrepareShape(rect, &r)) return;
    GraphicsPort* port = CurrentPort();
    // Comes after PrepareShape has realised the port state, as in the frame verbs of DrawRectVerb.
    RealizePortPen();
    const win::POINT start = ArcPoint(r, startAngle), end = ArcPoint(r, endAngle);
    ShapeObjects objects(port->dc, nullptr, Stock(win::NULL_BRUSH));
    // GDI draws arcs counterclockwise while the angles here run clockwise, so the end point is
    // passed first. Angles 0 and 360 give the same point, for which GDI draws the whole ellipse.
    win::Arc(port->dc, r.left, r.top, r.right, r.bottom, end.x, end.y, start.x, start.y);
}

// The square verbs pass 0 for the corners, which they do not use.
void DrawRectFrame(const PortRect& rect) { DrawRectShape(rect, 0, kVerbFrame); }
void DrawRectBrushFrame(const PortRect& rect) { DrawRectShape(rect, 0, kVerbBrushFrame); }
void DrawRectPaint(const PortRect& rect) { DrawRectShape(rect, 0, kVerbPaint); }
void DrawRectErase(const PortRect& rect) { DrawRectShape(rect, 0, kVerbErase); }
// The pattern is exchanged outside the verb, so the port has its own pen pattern back when this
// returns.
void DrawRectFill(const PortRect& rect, const Pattern& pattern) {
    WithPenPattern(pattern, [&] { DrawRectShape(rect, 0, kVerbFill); });
}
void DrawRectInvert(const PortRect& rect) { DrawRectShape(rect, 0, kVerbInvert); }
void DrawRectHilite(const PortRect& rect) { DrawRectShape(rect, 0, kVerbHilite); }
// The gray pattern is the brush that picks the pixels to be dimmed, whatever pen pattern the port
// has.
void DrawRectDim(const PortRect& rect) {
    WithPenPattern(StandardPattern(GrayPattern), [&] { DrawRectShape(rect, 0, kVerbDim); });
}
// corners is packed as width in the high half and height in the low half.
void DrawRoundRectFrame(const PortRect& rect, uint32_t corners) { DrawRectShape(rect, corners, kVerbOvalFrame); }
void DrawRoundRectPaint(const PortRect& rect, uint32_t corners) { DrawRectShape(rect, corners, kVerbOvalPaint); }
void DrawRoundRectErase(const PortRect& rect, uint32_t corners) { DrawRectShape(rect, corners, kVerbOvalErase); }
void DrawRoundRectInvert(const PortRect& rect, uint32_t corners) { DrawRectShape(rect, corners, kVerbOvalInvert); }
void DrawRoundRectFill(const PortRect& rect, uint32_t corners, const Pattern& pattern) {
    WithPenPattern(pattern, [&] { DrawRectShape(rect, corners, kVerbOvalFill); });
}
void DrawOvalFrame(const PortRect& rect) { DrawOvalShape(rect, kVerbOvalFrame); }
void DrawOvalPaint(const PortRect& rect) { DrawOvalShape(rect, kVerbOvalPaint); }
void DrawOvalErase(const PortRect& rect) { DrawOvalShape(rect, kVerbOvalErase); }
void DrawOvalInvert(const PortRect& rect) { DrawOvalShape(rect, kVerbOvalInvert); }
void DrawOvalFill(const PortRect& rect, const Pattern& pattern) {
    WithPenPattern(pattern, [&] { DrawOvalShape(rect, kVerbOvalFill); });
}
void DrawArcFrame(const PortRect& rect, double a, double b) { DrawArcShape(rect, a, b, kVerbFrame); }
void DrawOvalArcFrame(const PortRect& rect, double a, double b) { DrawArcShape(rect, a, b, kVerbOvalFrame); }
void DrawArcPaint(const PortRect& rect, double a, double b) { DrawArcShape(rect, a, b, kVerbOvalPaint); }
void DrawArcErase(const PortRect& rect, double a, double b) { DrawArcShape(rect, a, b, kVerbOvalErase); }
void DrawArcInvert(const PortRect& rect, double a, double b) { DrawArcShape(rect, a, b, kVerbOvalInvert); }
void DrawArcFill(const PortRect& rect, double a, double b, const Pattern& pattern) {
    WithPenPattern(pattern, [&] { DrawArcShape(rect, a, b, kVerbOvalFill); });
}

// The region verbs work on the bounding box: an L-shaped region is treated as the full rectangle
// around it.
void DrawRegionFrame(win::HRGN region) {
    PortRect box;
    PortRectOfRegion(region, &box);
    DrawRectShape(box, 0, kVerbFrame);
}
void DrawRegionErase(win::HRGN region) {
    PortRect box;
    PortRectOfRegion(region, &box);
    DrawRectShape(box, 0, kVerbErase);
}
void DrawRegionInvert(win::HRGN region) {
    PortRect box;
    PortRectOfRegion(region, &box);
    DrawRectShape(box, 0, kVerbInvert);
}
void DrawRegionFill(win::HRGN region, const Pattern& pattern) {
    PortRect box;
    PortRectOfRegion(region, &box);
    // Goes through DrawRectFill so that the pattern is set and put back there.
    DrawRectFill(box, pattern);
}

// ---- The pen ---------------------------------------------------------------------

void HidePortPen() {
    // Calls nest by counting: from 0 the first hide gives -1 and marks the change, a second gives
    // -2 and marks nothing, since the pen is already hidden.
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    if (--port->penVisibility == -1) MarkPen(port, kChangePenVisibility);
}

void ShowPortPen() {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    // Only the step from -1 to 0 makes the pen visible. The count may also rise above 0, and then
    // one hide brings it back to 0 without hiding the pen.
    if (++port->penVisibility == 0) MarkPen(port, kChangePenVisibility);
}

// Without a port, out is left as it was, so callers should fill it first if they read it in any
// case.
void GetPortPenState(PenState* out) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    *out = PenState{port->penLocation, port->penSize, port->penMode, port->penPattern};
}

// Goes through the setters so that each change is marked. The visibility count is not part of the
// state and stays as it is.
void SetPortPenState(const PenState& state) {
    MovePenTo(state.location.h, state.location.v);
    SetPortPenSize(state.size.h, state.size.v);
    SetPortPenPattern(state.pattern);
    SetPortPenMode(state.mode);
}

void SetPortPenSize(int16_t width, int16_t height) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || (port->penSize.h == width && port->penSize.v == height)) return;
    // PortPoint holds the vertical part first, so the height comes before the width.
    port->penSize = PortPoint{height, width};
    MarkPen(port, kChangePenSize);
}

void GetPortPenLocation(PortPoint* out) {
    GraphicsPort* port = CurrentPort();
    *out = port != nullptr ? port->penLocation : PortPoint{0, 0};
}

void GetPortPenPattern(Pattern* out) {
    GraphicsPort* port = CurrentPort();
    *out = port != nullptr ? port->penPattern : StandardPattern(BlackPattern);
}

void SetPortPenMode(int16_t mode) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->penMode == mode) return;
    port->penMode = mode;
    MarkPen(port, kChangePenMode);
}

void SetPortPenPattern(const Pattern& pattern) {
    GraphicsPort* port = CurrentPort();
    // An equal pattern leaves no mark, so the brush is not realised again for nothing; the
    // exchanges around the verbs profit from this.
    if (port == nullptr || EqualPatterns(port->penPattern, pattern)) return;
    port->penPattern = pattern;
    MarkPen(port, kChangePenPattern);
}

void SetPortBackPattern(const Pattern& pattern) {
    GraphicsPort* port = CurrentPort();
    // No change is marked: the back pattern takes effect only when an erase verb makes it the pen
    // pattern.
    if (port != nullptr) port->backPattern = pattern;
}

// Resets size, mode, both patterns and visibility, but leaves the pen where it is.
void ResetPortPen() {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    SetPortPenSize(1, 1);
    SetPortPenMode(kModePatCopy);
    SetPortPenPattern(StandardPattern(BlackPattern));
    SetPortBackPattern(StandardPattern(WhitePattern));
    if (port->penVisibility != 0) {
        // A count above 0 was visible before and is visible after, so only a hidden pen counts as
        // a change.
        const bool wasHidden = port->penVisibility < 0;
        port->penVisibility = 0;
        if (wasHidden) MarkPen(port, kChangePenVisibility);
    }
}

void MovePenTo(int16_t h, int16_t v) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    port->penLocation = PortPoint{v, h};
    // Marked even when the point is the same, unlike the other setters.
    MarkPen(port, kChangePenLocation);
}

void MovePenBy(int16_t dh, int16_t dv) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    MovePenTo(int16_t(port->penLocation.h + dh), int16_t(port->penLocation.v + dv));
}

void MovePenByH(int16_t d) { MovePenBy(d, 0); }
void MovePenByV(int16_t d) { MovePenBy(0, d); }
void MovePenToH(int16_t h) {
    if (GraphicsPort* port = CurrentPort()) MovePenTo(h, port->penLocation.v);
}
void MovePenToV(int16_t v) {
    if (GraphicsPort* port = CurrentPort()) MovePenTo(port->penLocation.h, v);
}

void DrawLineTo(int16_t h, int16_t v) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    // LineTo starts at the DC's current position, so the port's pen location has to be realised
    // before the line.
    RealizePortState(kRealizeLine);
    const PortPoint start = port->penLocation;
    const int width = port->penSize.h;
    const win::POINT end = LocalToDevice(h, v);
    // A pen without width draws nothing but still moves, and polygon recording below goes on as
    // usual.
    if (width < 1) {
        win::MoveTo(port->dc, end.x, end.y);
    } else if (width == 1 && EqualPatterns(port->penPattern, StandardPattern(BlackPattern))) {
        // The end point is drawn too: the line runs one pixel further where
        // that keeps its course (vertical, horizontal, exact diagonals).
        RealizePortPen();
        // GDI leaves out the last pixel of a line. From (10, 10) to (15, 10) the end becomes 16,
        // so that pixel 15 is drawn; equal points become a line of one pixel. Lines of other
        // slopes keep their end, as a longer one could take another course.
        const int dh = h - start.h, dv = v - start.v;
        int x = end.x, y = end.y;
        if (dh == 0 && dv == 0) {
            x += 1;
        } else if (dh == 0) {
            y += dv > 0 ? 1 : -1;
        } else if (dv == 0) {
            x += dh > 0 ? 1 : -1;
        } else if (std::abs(dh) == std::abs(dv)) {
            x += dh > 0 ? 1 : -1;
            y += dv > 0 ? 1 : -1;
        }
        win::LineTo(port->dc, x, y);
        // Takes back the extra pixel, so that the DC's position agrees with the pen location
        // stored below.
        win::MoveTo(port->dc, end.x, end.y);
    } else {
        // A hidden pen draws no lines, thick ones included (polygons are
        // recorded with the pen hidden).
        if (port->penVisibility >= 0) StampLine(start, PortPoint{v, h}, kStampPenPattern, int16_t(width));
        // Stamping does not leave the DC's position at the end point, so it has to be realised
        // again; the thin line has already moved it.
        MarkPen(port, kChangePenLocation);
    }
    // Must come before the pen location changes: AddPolygonPoint records the pen location, which
    // is still the start of this line.
    if (port->polygonRecording) AddPolygonPoint();
    port->penLocation = PortPoint{v, h};
}

void DrawLineBy(int16_t dh, int16_t dv) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    // The end is computed from the port's location, so a chain of relative lines joins up.
    DrawLineTo(int16_t(port->penLocation.h + dh), int16_t(port->penLocation.v + dv));
}

void DrawLineByH(int16_t d) { DrawLineBy(d, 0); }
void DrawLineByV(int16_t d) { DrawLineBy(0, d); }
void DrawLineToH(int16_t h) {
    if (GraphicsPort* port = CurrentPort()) DrawLineTo(h, port->penLocation.v);
}
void DrawLineToV(int16_t v) {
    if (GraphicsPort* port = CurrentPort()) DrawLineTo(port->penLocation.h, v);
}

// ---- Polygons --------------------------------------------------------------------

namespace {

// One slot for the whole program, so a suspend must be followed by its resume before another port
// is suspended.
Handle g_suspendedPolygon = nullptr;

// The points follow the header directly. The pointer must be fetched again after a resize.
PortPoint* PolygonPoints(Handle polygon) {
    return reinterpret_cast<PortPoint*>(static_cast<uint8_t*>(HandleData(polygon)) + sizeof(PolygonHeader));
}

PolygonHeader* PolygonHead(Handle polygon) { return static_cast<PolygonHeader*>(HandleData(polygon)); }

}  // namespace

// The port holds the handle while recording, and the caller disposes of it after EndPolygon. A
// polygon still open in the port is freed here, so an earlier handle to it is no longer valid.
Handle BeginPolygon() {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return nullptr;
    // Lines drawn while recording only collect points; EndPolygon shows the pen again.
    HidePortPen();
    if (port->polygon != nullptr) FreeHandle(port->polygon);
    port->polygon = AllocHandle(kEmptyPolygonSize);
    // If the allocation failed, recording is still switched on, but AddPolygonPoint then returns
    // without a handle.
    if (port->polygon != nullptr) PolygonHead(port->polygon)->size = kEmptyPolygonSize;
    port->polygonRecording = 1;
    return port->polygon;
}

void EndPolygon() {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    ShowPortPen();
    port->polygonRecording = 0;
    // Only the port's reference is dropped. If it stayed, the next BeginPolygon would free a
    // polygon that now belongs to the caller.
    port->polygon = nullptr;
}

void DisposePolygon(Handle polygon) {
    if (polygon != nullptr) FreeHandle(polygon);
}

Handle GetPortPolygon(GraphicsPort* port) { return port != nullptr ? port->polygon : nullptr; }

// Lines drawn until the resume are not recorded. The pen's visibility count is not touched.
void SuspendPolygon(GraphicsPort* port) {
    if (port == nullptr) return;
    g_suspendedPolygon = port->polygon;
    port->polygon = nullptr;
    port->polygonRecording = 0;
}

void ResumePolygon(GraphicsPort* port) {
    if (port == nullptr) return;
    port->polygon = g_suspendedPolygon;
    // Recording goes on only if there was a polygon to suspend.
    port->polygonRecording = g_suspendedPolygon != nullptr;
    g_suspendedPolygon = nullptr;
}

// Keeps the list closed: the last entry is a copy of the first. For lines A to B, B to C and C to
// A it grows from A A over A B A to A B C A.
void AddPolygonPoint() {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr || port->polygon == nullptr) return;
    Handle polygon = port->polygon;
    const uint16_t size = PolygonHead(polygon)->size;
    // The size field has 16 bits, so growth stops before it would overflow. If it stops here or
    // memory runs out, the point is dropped and the polygon stays as it was.
    if (size > 0xFFFF - 4 || !ResizeHandle(polygon, uint32_t(size) + 4)) return;
    // Read after the resize, so that neither pointer refers to the block's former place.
    PolygonHeader* head = PolygonHead(polygon);
    PortPoint* points = PolygonPoints(polygon);
    const int last = (size - int(sizeof(PolygonHeader))) / 4 - 1;
    const PortPoint p = port->penLocation;
    // Overwrites the old closing copy; the next line puts a new one behind it.
    points[last] = p;
    points[last + 1] = points[0];
    head->size = uint16_t(size + 4);
    // The first point sets the box, as the header holds no usable bounds before it.
    if (last == 0) {
        head->box = PortRect{p.v, p.h, p.v, p.h};
    } else {
        head->box.top = std::min(head->box.top, p.v);
        head->box.left = std::min(head->box.left, p.h);
        head->box.bottom = std::max(head->box.bottom, p.v);
        head->box.right = std::max(head->box.right, p.h);
    }
}

int PolygonPointCount(Handle polygon) {
    if (polygon == nullptr) return 0;
    // The closing copy is counted too, so a triangle gives 4.
    return (PolygonHead(polygon)->size - int(sizeof(PolygonHeader))) / 4;
}

// index must lie between 0 and the point count minus 1; it is not checked here.
PortPoint PolygonPoint(Handle polygon, int index) { return PolygonPoints(polygon)[index]; }

void DrawPolygon(Handle polygon, int fill) {
    GraphicsPort* port = CurrentPort();
    const int count = PolygonPointCount(polygon);
    // A polygon without recorded lines has at most its closing entry and is left out here.
    if (port == nullptr || count < 2) return;
    if (fill == 0) {
        // The outline goes through DrawLineTo and so obeys the pen's size, pattern and visibility.
        // It leaves the pen on the last point, which is the first one again.
        const PortPoint first = PolygonPoint(polygon, 0);
        MovePenTo(first.h, first.v);
        for (int i = 1; i < count; ++i) {
            const PortPoint p = PolygonPoint(polygon, i);
            DrawLineTo(p.h, p.v);
        }
        return;
    }
    std::vector<win::POINT> device(static_cast<size_t>(count));
    // Half the pen width moves the filled area right and down: a width of 5 gives 2. The
    // horizontal width serves for both directions.
    const int shift = port->penSize.h > 1 ? port->penSize.h / 2 : 0;
    for (int i = 0; i < count; ++i) {
        const PortPoint p = PolygonPoint(polygon, i);
        device[size_t(i)] = LocalToDevice(p.h + shift, p.v + shift);
    }
    // With this mode, areas that the outline surrounds an even number of times stay empty.
    win::SetPolyFillMode(port->dc, win::ALTERNATE);
    RealizePortState(kRealizeFilledPolygon);
    // The brush is aligned and selected only after the state has been realised, as in
    // PrepareShape.
    AlignPortBrush(port->penPatternBrush);
    ShapeObjects objects(port->dc, Stock(win::NULL_PEN), port->penPatternBrush);
    win::Polygon(port->dc, device.data(), count);
}

void DrawPolygonFrame(Handle polygon) { DrawPolygon(polygon, 0); }

void DrawPolygonFill(Handle polygon, const Pattern& pattern) {
    GraphicsPort* port = CurrentPort();
    if (port == nullptr) return;
    win::POINT position{0, 0};
    // Kept so that a fill leaves the DC's current position where it was; the port's pen location
    // is not changed by a fill.
    win::GetCurrentPositionEx(port->dc, &position);
    WithPenPattern(pattern, [&] { DrawPolygon(polygon, 1); });
    win::MoveTo(port->dc, position.x, position.y);
}
