// The paint shape tools and the helpers they share with the selection's
// lasso: the snaps, the rubber-band restore, line and path segments, the
// regular polygon's vertices and the polygon tool's vertex collection.
#include "parts/paint_shapes.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/color_model.h"
#include "graphics/cursors.h"
#include "graphics/drawing_port.h"
#include "graphics/fixed_point.h"
#include "graphics/gradients.h"
#include "graphics/pixel_classes.h"
#include "graphics/shapes.h"
#include "parts/paint_settings.h"
#include "parts/paint_tools.h"
#include "script/message_path.h"
#include "script/user_break.h"
#include "shell/card_view.h"

namespace {

constexpr uint32_t kRoundCorners = CornerSize(16, 16);
// 2 pi in 16.16.
constexpr int32_t kFullTurn = 411776;

// The view whose polygon is being built. PolygonTool sets it with the first vertex; EndPolygonOf
// and ForgetPolygonOf clear it. It is a plain pointer, so it must be dropped through
// ForgetPolygonOf before the view goes away.
BitmapObjectView* g_polygonView = nullptr;

Pattern Black() { return StandardPattern(BlackPattern); }
bool SamePoint(PortPoint a, PortPoint b) { return a.h == b.h && a.v == b.v; }
// Zero counts as positive, so callers multiply by a zero magnitude or test for zero first.
int SignOf(int value) { return value < 0 ? -1 : 1; }

void MarkDataModified(BitmapObjectView* view) {
    if (ObjectHandle model = BitmapViewModel(view))
        Send<intptr_t(uint8_t)>(model, kSelSetAddDataModified, uint8_t(1));
}

// Copies one image's pixels into another that exists already.
void CopyImageInto(PixelBufferObject* from, PixelBufferObject* into) {
    if (from == nullptr || into == nullptr) return;
    Send<DuplicateBufferMethod>(from, kSelPixelDuplicate, into);
}

// The null target asks for a new image, where CopyImageInto names an existing one. A null image
// gives null, so a part without a mask needs no special case.
PixelBufferObject* NewCopyOf(PixelBufferObject* image) {
    if (image == nullptr) return nullptr;
    return reinterpret_cast<PixelBufferObject*>(
        Send<DuplicateBufferMethod>(image, kSelPixelDuplicate, static_cast<PixelBufferObject*>(nullptr)));
}

// The rectangle enclosing the points, grown by `before` on the top and left
// and `after` on the bottom and right.
PortRect EnclosingRect(PortPoint a, PortPoint b, PortPoint c, int16_t before, int16_t after) {
    return PortRect{int16_t(std::min({a.v, b.v, c.v}) - before), int16_t(std::min({a.h, b.h, c.h}) - before),
                    int16_t(std::max({a.v, b.v, c.v}) + after), int16_t(std::max({a.h, b.h, c.h}) + after)};
}

// What a shape spanned from the start to either point may cover.
PortRect ShapeRedrawRect(PortPoint start, PortPoint last, PortPoint point, int16_t size, bool centred) {
    // The union takes in the outline of the last step as well as the new one, so the old outline
    // vanishes from the screen. The pen size is added at the bottom and right only.
    PortRect r;
    UnionPortRect(ShapeRect(start, last, centred), ShapeRect(start, point, centred), &r);
    r.bottom = int16_t(r.bottom + size);
    r.right = int16_t(r.right + size);
    return r;
}

// Frames in the current port (the picture) with the pen pattern at the pen
// size. The port's frames draw with a solid pen, so a frame in another
// pattern is drawn into a one-bit image first and painted through it.
template <class Draw>
void FrameInPattern(const PortRect& bounds, const Pattern& pattern, int16_t size, Draw draw) {
    // Black needs no detour: the port's own frame calls already give it.
    if (EqualPatterns(pattern, Black())) {
        SetPortPenSize(size, size);
        SetPortPenPattern(pattern);
        draw();
        return;
    }
    // The stamp covers just the bounds, so callers must pass bounds that include the pen's width.
    // If no image can be made, the frame is left out.
    PixelBufferObject* stamp = NewPixelImage();
    if (stamp == nullptr) return;
    SetRectangle(&stamp->buffer, &bounds, 0);
    if (SetPort(&stamp->buffer)) {
        SetPortNormalColors();
        SetPortPenSize(size, size);
        draw();
        ResetPortPen();
        ResetPort();
        // The fill follows ResetPort, so the pattern no longer goes into the stamp itself but
        // through it.
        FillMaskWithPattern(nullptr, &stamp->buffer, bounds, pattern);
    }
    Release(stamp);
}

// Lines drawn with the pen at the size: on the picture in the pattern,
// on the mask (when there is one) in black.
template <class Draw>
void DrawOnMask(BitmapObjectView* view, int16_t size, Draw draw) {
    // A part without a mask leaves here with nothing drawn. Normal colours are set below so that
    // the black pen is not tinted by the paint colours.
    if (SetMaskPort(view) == nullptr) return;
    SetPortNormalColors();
    SetPortPenSize(size, size);
    SetPortPenPattern(Black());
    draw();
    ResetPortPen();
    ResetPort();
}

// The draw callback can run twice, once for each port. It must therefore set its own starting
// position and have no effects beyond drawing.
template <class Draw>
void DrawOnBoth(BitmapObjectView* view, const Pattern& pattern, int16_t size, Draw draw) {
    if (SetPictPort(view) != nullptr) {
        SetPortPenSize(size, size);
        SetPortPenPattern(pattern);
        draw();
        ResetPortPen();
        ResetPort();
    }
    DrawOnMask(view, size, draw);
}

// The line segment of the line and polygon tools: a to b, c for the redraw.
void LineSegment(BitmapObjectView* view, PortPoint a, PortPoint b, PortPoint c) {
    const int16_t size = PaintLineSize();
    DrawOnBoth(view, PaintState().penPattern, size, [&] {
        MovePenTo(a.h, a.v);
        // A segment of no length only moves the pen, so a press without movement leaves no dot.
        if (!SamePoint(a, b)) DrawLineTo(b.h, b.v);
    });
    // c is the end of the segment shown before, so that its pixels are refreshed as well. With
    // size 2 and points (h, v) of (10, 10), (40, 20) and (50, 15), the rectangle runs from 8 to 54
    // across and from 8 to 24 down.
    const PortRect r = EnclosingRect(a, b, c, size, int16_t(2 * size));
    RedrawPartRect(view, &r);
}

void Polyline(const std::vector<PortPoint>& points) {
    if (points.empty()) return;
    MovePenTo(points[0].h, points[0].v);
    for (size_t i = 1; i < points.size(); ++i) DrawLineTo(points[i].h, points[i].v);
}

// ---- The vertex list ------------------------------------------------------------------

int VertexCount() {
    // The list keeps no counter: its length is the handle's size divided by the size of a point,
    // and a null handle means no vertices.
    Handle list = PaintState().vertexList;
    return list != nullptr ? int(GetHandleSize(list) / sizeof(PortPoint)) : 0;
}

// The points are copied out, so the list can grow or be freed while a caller still works with
// them.
std::vector<PortPoint> Vertices() {
    const int count = VertexCount();
    std::vector<PortPoint> out(size_t(count), PortPoint{0, 0});
    if (count > 0) {
        const auto* points = static_cast<const PortPoint*>(HandleData(PaintState().vertexList));
        std::copy(points, points + count, out.begin());
    }
    return out;
}

bool AppendVertex(PortPoint point) {
    SharedPaintState& state = PaintState();
    // The size before growing is also the place of the new point: a list of three points writes to
    // index 3. On false the point has not been stored.
    const uint32_t size = state.vertexList != nullptr ? GetHandleSize(state.vertexList) : 0;
    if (state.vertexList == nullptr) state.vertexList = AllocHandle(sizeof(PortPoint));
    else if (!ResizeHandle(state.vertexList, size + uint32_t(sizeof(PortPoint)))) return false;
    if (state.vertexList == nullptr) return false;
    static_cast<PortPoint*>(HandleData(state.vertexList))[size / sizeof(PortPoint)] = point;
    return true;
}

void FreeVertices() {
    SharedPaintState& state = PaintState();
    if (state.vertexList != nullptr) FreeHandle(state.vertexList);
    // A null list is how PolygonTool and FinishPolygonOf recognise that no polygon has been
    // started, so the handle must not stay behind after it is freed.
    state.vertexList = nullptr;
}

// ---- Polygons from vertex lists -----------------------------------------------------------

// Fill (when filled) and frame of the polygon through the points, on the
// picture and the mask; the area left and the one before are redrawn.
void DrawVertexPolygon(BitmapObjectView* view, const std::vector<PortPoint>& points) {
    SharedPaintState& state = PaintState();
    if (points.empty() || SetPictPort(view) == nullptr) return;
    const int16_t size = PaintLineSize();
    const bool filled = PaintFilled();
    // The pen moves of Polyline are collected into the polygon here; fill and frame then work from
    // that one record for both picture and mask.
    Handle polygon = BeginPolygon();
    Polyline(points);
    EndPolygon();
    if (polygon == nullptr) {
        // The picture's port was set in the test above, so this early way out has to reset it too.
        ResetPort();
        return;
    }
    PortRect bounds = static_cast<const PolygonHeader*>(HandleData(polygon))->box;
    SetPortPenSize(size, size);
    // The fill goes first so that the frame lies on top of it. The pattern is looked up at every
    // drawing, so a change of pattern during a drag shows at the next step.
    if (filled) {
        state.fillPattern = StackPattern(nullptr, PaintPatternNumber());
        DrawPolygonFill(polygon, state.fillPattern);
    }
    state.penPattern = ChoosePenPattern(view->mouseDownModifiers);
    SetPortPenPattern(state.penPattern);
    DrawPolygonFrame(polygon);
    ResetPortPen();
    ResetPort();
    if (SetMaskPort(view) != nullptr) {
        SetPortNormalColors();
        SetPortPenSize(size, size);
        if (filled) DrawPolygonFill(polygon, Black());
        SetPortPenPattern(Black());
        DrawPolygonFrame(polygon);
        ResetPortPen();
        ResetPort();
    }
    // The box follows the vertices only; the pen's width has to be added before it is used for
    // redrawing.
    bounds.bottom = int16_t(bounds.bottom + size);
    bounds.right = int16_t(bounds.right + size);
    RedrawPartRect(view, &bounds);
    // A turning or shrinking polygon can leave pixels outside its new bounds, so the area of the
    // one before is redrawn as well. Whoever starts a new shape must empty previousShapeBounds
    // first, as RegularPolygonTool does on a press.
    if (!EmptyPortRect(state.previousShapeBounds)) RedrawPartRect(view, &state.previousShapeBounds);
    state.previousShapeBounds = bounds;
    DisposePolygon(polygon);
}

// ---- The polygon tool's states ---------------------------------------------------------------

void SetTracking(BitmapObjectView* view, bool on) {
    PaintState().tracking = on;
    ObjectHandle parent = view != nullptr ? view->component.view.parent : nullptr;
    // Capture is asked for only from a parent that knows the message; with another parent just the
    // tracking flag changes.
    if (parent != nullptr && _GTN_UNDERSTANDS(parent, kSelSetCapture))
        Send<intptr_t(uint8_t)>(parent, kSelSetCapture, uint8_t(on ? 1 : 0));
}

// The outline so far and the segment from the last vertex to the point.
void RubberBandTo(BitmapObjectView* view, PortPoint point) {
    SharedPaintState& state = PaintState();
    // The restore removes everything drawn since the snapshot, so the whole outline has to be
    // drawn again, not just the moving segment. The drag phase is passed on purpose: with a
    // temporary snapshot, the first call must take the copy, which a release would skip.
    RubberBandRestore(view, kPhaseDrag);
    const std::vector<PortPoint> points = Vertices();
    DrawOnBoth(view, state.penPattern, PaintLineSize(), [&] { Polyline(points); });
    // rubberEnd still holds the previous end here, which tells LineSegment what area to refresh.
    // Callers that go on tracking update it only after this call.
    LineSegment(view, state.lastVertex, point, state.rubberEnd);
}

void EndPolygonOf(BitmapObjectView* view, bool fill) {
    SharedPaintState& state = PaintState();
    // Drawing needs the vertices, so it comes before FreeVertices. An unfilled polygon needs no
    // drawing here: its outline is already in the picture from the last RubberBandTo.
    if (fill && PaintFilled() && state.vertexList != nullptr) DrawVertexPolygon(view, Vertices());
    SetTracking(view, false);
    FreeVertices();
    state.noPolygonOpen = true;
    g_polygonView = nullptr;
    MarkDataModified(view);
}

void FinishPolygonOf(BitmapObjectView* view) {
    SharedPaintState& state = PaintState();
    if (state.vertexList != nullptr) {
        // The closing side is drawn from the last vertex back to the first. The first is then
        // appended only for a filled polygon, since only the filling in EndPolygonOf still reads
        // the list. Without a list, just the state is reset.
        RubberBandTo(view, state.firstVertex);
        if (PaintFilled()) AppendVertex(state.firstVertex);
    }
    EndPolygonOf(view, true);
}

}  // namespace

// ---- Constraints ----------------------------------------------------------------------

PortPoint EightDirectionSnap(PortPoint start, PortPoint point) {
    // The offset is split into a larger and a smaller part, and their ratio picks one of four
    // slopes: 0, 1/4, 1/2 or 1. Working with absolute values lets one set of rules serve all
    // directions; the signs and axes are put back at the end.
    const int dv = point.v - start.v, dh = point.h - start.h;
    const int d = std::abs(dv), f = std::abs(dh);
    const bool verticalLarger = d > f;
    const int larger = std::max(d, f), smaller = std::min(d, f);
    int newLarger = larger, newSmaller = 0;
    // Up to 12 percent counts as straight: 100 by 12 becomes 100 by 0. A point on the start also
    // lands here and stays put, as both parts are 0.
    if (smaller * 100 <= larger * 12) {
        newSmaller = 0;
    } else if (smaller * 100 <= larger * 37) {
        // This is the nearest point on the line of slope 1/4, in whole numbers. For 100 by 30, t
        // is 430 / 17 = 25, giving 100 by 25.
        const int t = (smaller + 4 * larger) / 17;
        newLarger = 4 * t;
        newSmaller = t;
    } else if (smaller * 100 <= larger * 72) {
        // The same projection for slope 1/2: 100 by 60 gives t = 260 / 5 = 52 and so 104 by 52.
        // The larger part may thus grow a little.
        const int t = (smaller + 2 * larger) / 5;
        newLarger = 2 * t;
        newSmaller = t;
    } else {
        // On the diagonal both parts take their average: 100 by 80 becomes 90 by 90.
        newLarger = newSmaller = (larger + smaller) / 2;
    }
    const int newV = verticalLarger ? newLarger : newSmaller;
    const int newH = verticalLarger ? newSmaller : newLarger;
    return PortPoint{int16_t(start.v + SignOf(dv) * newV), int16_t(start.h + SignOf(dh) * newH)};
}

PortPoint SquareSnap(PortPoint start, PortPoint point) {
    const int dv = point.v - start.v, dh = point.h - start.h;
    const int d = std::abs(dv), f = std::abs(dh);
    // The shorter side grows to the length of the longer one and keeps its direction: an offset of
    // 30 across and -20 down becomes 30 and -30. A side of 0 has no direction and stays 0, so a
    // perfectly level drag remains flat.
    if (d < f && dv != 0) point.v = int16_t(start.v + SignOf(dv) * f);
    else if (f < d && dh != 0) point.h = int16_t(start.h + SignOf(dh) * d);
    return point;
}

PortRect ShapeRect(PortPoint start, PortPoint point, bool centred) {
    // Centred, the start is the middle and the point sets half the extent: a start at 50 and a
    // point at 70 span 30 to 70. In both cases top and left come out no greater than bottom and
    // right, whichever way the drag went.
    if (centred) {
        const int16_t dv = int16_t(std::abs(point.v - start.v)), dh = int16_t(std::abs(point.h - start.h));
        return PortRect{int16_t(start.v - dv), int16_t(start.h - dh), int16_t(start.v + dv), int16_t(start.h + dh)};
    }
    return PortRect{std::min(start.v, point.v), std::min(start.h, point.h), std::max(start.v, point.v),
                    std::max(start.h, point.h)};
}

// Callers pass the modifiers of the mouse press, so pressing or letting go of Alt during the drag
// does not switch the pen.
Pattern ChoosePenPattern(uint16_t pressModifiers) {
    return (pressModifiers & kPaintAlt) != 0 ? StackPattern(nullptr, PaintPatternNumber()) : Black();
}

// ---- Shared helpers ----------------------------------------------------------------------

void RubberBandRestore(BitmapObjectView* view, int16_t phase) {
    // Picture and mask go back to how they were before the shape, so each drag step draws on the
    // original and not on the previous step. The tools call this before they draw.
    SharedPaintState& state = PaintState();
    PixelBufferObject* picture = PartPicture(BitmapViewModel(view));
    PixelBufferObject* mask = PartMask(BitmapViewModel(view));
    if (state.temporarySnapshot) {
        if (state.temporaryPicture == nullptr) {
            // The first call keeps the picture as it is now; nothing is drawn yet.
            if (phase == kPhaseRelease) return;
            state.temporaryPicture = NewCopyOf(picture);
            state.temporaryMask = NewCopyOf(mask);
            return;
        }
        CopyImageInto(state.temporaryPicture, picture);
        CopyImageInto(state.temporaryMask, mask);
        return;
    }
    // Without a temporary snapshot the undo images are the source. While snapshotFresh is set,
    // nothing is copied back and both images stay as they are.
    if (state.snapshotFresh) return;
    CopyImageInto(state.pictureUndo, picture);
    CopyImageInto(state.maskUndo, mask);
}

void PaintPathSegment(BitmapObjectView* view, PortPoint a, PortPoint b, bool final) {
    SharedPaintState& state = PaintState();
    PortRect& bounds = state.pathBounds;
    // CurveTool starts these bounds inside out, so the first segment sets all four sides. Right
    // and bottom lie one past the points: a segment from 5 to 9 across gives 5 to 10.
    bounds.left = std::min({bounds.left, a.h, b.h});
    bounds.top = std::min({bounds.top, a.v, b.v});
    bounds.right = std::max({bounds.right, int16_t(a.h + 1), int16_t(b.h + 1)});
    bounds.bottom = std::max({bounds.bottom, int16_t(a.v + 1), int16_t(b.v + 1)});
    const int16_t size = PaintLineSize();
    if (SetPictPort(view) != nullptr) {
        GraphicsPort* port = CurrentPort();
        // Once the record reaches the limit, further segments are still painted but no longer
        // recorded. The final segment is recorded regardless, so the path to be filled still
        // returns to its start.
        const bool record = state.openPath != nullptr &&
                            (GetHandleSize(state.openPath) < kPathRecordLimit || final);
        // Recording is on only while this segment is drawn, and it belongs to the port. It must be
        // suspended again before ResetPort.
        if (record) ResumePolygon(port);
        SetPortPenSize(size, size);
        SetPortPenPattern(state.penPattern);
        MovePenTo(a.h, a.v);
        DrawLineTo(b.h, b.v);
        if (record) SuspendPolygon(port);
        ResetPortPen();
        ResetPort();
    }
    DrawOnMask(view, size, [&] {
        MovePenTo(a.h, a.v);
        DrawLineTo(b.h, b.v);
    });
    // Only this segment's area is redrawn, not the bounds of the whole path, which keeps long
    // freehand strokes cheap.
    PortRect r = ShapeRect(a, b, false);
    r.bottom = int16_t(r.bottom + size);
    r.right = int16_t(r.right + size);
    RedrawPartRect(view, &r);
}

std::vector<PortPoint> RegularPolygonVertices(PortPoint centre, PortPoint point, int16_t sides) {
    // The number of sides is brought into the allowed range here, since PaintPolySides passes on
    // whatever is set.
    const int32_t n = std::clamp<int32_t>(sides, kMinPolygonSides, kMaxPolygonSides);
    const int32_t dv = point.v - centre.v, dh = point.h - centre.h;
    std::vector<PortPoint> out;
    out.reserve(size_t(n + 1));
    // The loop runs to n inclusive: the last point is a full turn and lies on the first, which
    // closes the outline. Four sides give five points.
    for (int32_t i = 0; i <= n; ++i) {
        // Multiplying before dividing keeps rounding errors from adding up over the corners. With
        // four sides, corner 1 is at 102944 and corner 4 at exactly 411776.
        const Fixed angle = i * kFullTurn / n;
        const Fract s = FixedSine(angle), c = FixedCosine(angle);
        // This turns the offset from the centre to the mouse by the angle, so corner 0 is the
        // mouse point itself. An offset of 100 across and 0 down becomes, after a quarter turn,
        // about 0 across and -100 down.
        out.push_back(PortPoint{int16_t(FixedProduct(dv, c) - FixedProduct(dh, s) + centre.v),
                                int16_t(FixedProduct(dh, c) + FixedProduct(dv, s) + centre.h)});
    }
    return out;
}

// ---- The tools ----------------------------------------------------------------------------

bool LineTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    // The snap comes before the comparison with lastPoint, and as point is a reference the caller
    // sees the snapped position too.
    if ((modifiers & kPaintShift) != 0) point = EightDirectionSnap(view->startPoint, point);
    if (phase == kPhasePress) {
        PaintState().penPattern = ChoosePenPattern(view->mouseDownModifiers);
        return false;
    }
    // Only drag steps are skipped when nothing moved. A release always goes through, so the final
    // line is drawn even at the last drag position.
    if (phase == kPhaseDrag && SamePoint(point, view->lastPoint)) return false;
    RubberBandRestore(view, phase);
    LineSegment(view, view->startPoint, point, view->lastPoint);
    return false;
}

// Rectangles, rounded rectangles and ovals, by the view's tool.
bool RectangleShapeTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    SharedPaintState& state = PaintState();
    if ((modifiers & kPaintShift) != 0) point = SquareSnap(view->startPoint, point);
    const bool filled = PaintFilled();
    if (phase == kPhasePress) {
        // The patterns are settled once at the press and reused for every step of the drag; line
        // size, fill switch and centring are read afresh each time.
        state.penPattern = ChoosePenPattern(view->mouseDownModifiers);
        if (filled) state.fillPattern = StackPattern(nullptr, PaintPatternNumber());
        return false;
    }
    if (phase == kPhaseDrag && SamePoint(point, view->lastPoint)) return false;
    RubberBandRestore(view, phase);
    const bool centred = PaintCentered();
    const PortRect r = ShapeRect(view->startPoint, point, centred);
    const int16_t size = PaintLineSize();
    const int16_t shape = view->paintTool;
    // A filled shape begun with Alt has no border.
    const bool framed = !(filled && (view->mouseDownModifiers & kPaintAlt) != 0);
    // One callback frames the shape in both picture and mask, so the two cannot differ in outline.
    auto frame = [&] {
        if (shape == kToolRoundRect) DrawRoundRectFrame(r, kRoundCorners);
        else if (shape == kToolOval) DrawOvalFrame(r);
        else DrawRectFrame(r);
    };
    if (SetPictPort(view) != nullptr) {
        if (filled) {
            if (shape == kToolRoundRect) {
                DrawRoundRectFill(r, kRoundCorners, state.fillPattern);
            } else if (shape == kToolOval) {
                DrawOvalFill(r, state.fillPattern);
            } else if (IsGradientFillSet() && phase == kPhaseDrag) {
                // While dragging, a solid stand-in for the gradient.
                SetPortColors(PaintBackColor(), PaintForeColor());
                DrawRectFill(r, Black());
            } else {
                if (IsGradientFillSet()) SetCursorByNumber(kWaitCursorNumber);
                FillWithEffect(r, nullptr, PaintBackColor(), PaintForeColor(), nullptr, state.fillPattern);
                // The effect leaves its last band's colours in the port.
                UsePaintColors();
            }
        }
        if (framed) {
            // The frame may pass through a stamp image just as large as these bounds, so they must
            // include the pen's width or the right and bottom edges would be cut off.
            PortRect bounds = r;
            bounds.bottom = int16_t(bounds.bottom + size);
            bounds.right = int16_t(bounds.right + size);
            FrameInPattern(bounds, state.penPattern, size, frame);
        }
        ResetPortPen();
        ResetPort();
    }
    // The mask repeats fill and frame in black, whatever the patterns and colours are, so that it
    // covers the same shape as the picture.
    if (SetMaskPort(view) != nullptr) {
        SetPortNormalColors();
        if (filled) {
            if (shape == kToolRoundRect) DrawRoundRectFill(r, kRoundCorners, Black());
            else if (shape == kToolOval) DrawOvalFill(r, Black());
            else DrawRectFill(r, Black());
        }
        if (framed) {
            SetPortPenSize(size, size);
            SetPortPenPattern(Black());
            frame();
        }
        ResetPortPen();
        ResetPort();
    }
    const PortRect redraw = ShapeRedrawRect(view->startPoint, view->lastPoint, point, size, centred);
    RedrawPartRect(view, &redraw);
    return false;
}

bool CurveTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t) {
    SharedPaintState& state = PaintState();
    if (phase == kPhasePress) {
        // The rectangle is inside out, so any point replaces its sides through the minimum and
        // maximum in PaintPathSegment.
        state.pathBounds = PortRect{32000, 32000, -32000, -32000};
        // A path left over from a stroke that never reached its release is disposed of here before
        // a new one begins.
        if (state.openPath != nullptr) DisposePolygon(state.openPath);
        state.openPath = nullptr;
        if (SetPictPort(view) != nullptr) {
            state.openPath = BeginPolygon();
            // The segments show as they are drawn; each records itself.
            ShowPortPen();
            SuspendPolygon(CurrentPort());
            ResetPort();
        }
        state.penPattern = ChoosePenPattern(view->mouseDownModifiers);
        if (PaintFilled()) state.fillPattern = StackPattern(nullptr, PaintPatternNumber());
        return false;
    }
    if (phase == kPhaseDrag) {
        // There is no RubberBandRestore in this tool: the segments stay and add up to the stroke.
        if (!SamePoint(point, view->lastPoint)) PaintPathSegment(view, view->lastPoint, point, false);
        return false;
    }
    const bool filled = PaintFilled();
    // A filled curve is closed with a straight segment back to the start; an unfilled one stays
    // open.
    if (filled) PaintPathSegment(view, view->lastPoint, view->startPoint, true);
    Handle path = state.openPath;
    // The path leaves the shared state before it is finished, so no later call finds a handle that
    // is disposed of below.
    state.openPath = nullptr;
    if (path == nullptr) return false;
    const int16_t size = PaintLineSize();
    if (SetPictPort(view) != nullptr) {
        // Recording was suspended after the last segment and must be resumed before EndPolygon can
        // finish it. HidePortPen answers the ShowPortPen of the press.
        ResumePolygon(CurrentPort());
        HidePortPen();
        EndPolygon();
        // An unfilled curve is already complete from its segments. A filled one is framed again
        // because the fill has covered the inner part of the line.
        if (filled) {
            SetPortPenSize(size, size);
            DrawPolygonFill(path, state.fillPattern);
            SetPortPenPattern(state.penPattern);
            DrawPolygonFrame(path);
        }
        ResetPortPen();
        ResetPort();
    } else {
        // Recording was suspended on a port that is gone: take it back.
        if (GraphicsPort* port = CurrentPort()) {
            ResumePolygon(port);
            EndPolygon();
        }
    }
    if (filled && SetMaskPort(view) != nullptr) {
        SetPortNormalColors();
        SetPortPenSize(size, size);
        DrawPolygonFill(path, Black());
        SetPortPenPattern(Black());
        DrawPolygonFrame(path);
        ResetPortPen();
        ResetPort();
    }
    // The box is read from the path itself, so this must stay ahead of DisposePolygon.
    PortRect r = static_cast<const PolygonHeader*>(HandleData(path))->box;
    r.bottom = int16_t(r.bottom + size);
    r.right = int16_t(r.right + size);
    RedrawPartRect(view, &r);
    DisposePolygon(path);
    return false;
}

bool RegularPolygonTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    SharedPaintState& state = PaintState();
    if (phase == kPhasePress) {
        // Emptying the bounds keeps the first step from redrawing the area of an earlier shape.
        state.previousShapeBounds = PortRect{0, 0, 0, 0};
        state.penPattern = ChoosePenPattern(view->mouseDownModifiers);
        return false;
    }
    if (phase == kPhaseDrag && SamePoint(point, view->lastPoint)) return false;
    RubberBandRestore(view, phase);
    if ((modifiers & kPaintShift) != 0) point = EightDirectionSnap(view->startPoint, point);
    // The start is the centre and the mouse sets one corner, so dragging both sizes and turns the
    // polygon.
    DrawVertexPolygon(view, RegularPolygonVertices(view->startPoint, point, PaintPolySides()));
    // The bounds are shared with the polygon tool's filled drawing, so they are not left set after
    // the last step.
    if (phase == kPhaseRelease) state.previousShapeBounds = PortRect{0, 0, 0, 0};
    return false;
}

// The polygon stays open across several clicks: vertices are placed on presses, and the moves
// between them only stretch the band. It returns true in every case but a user break, whereas the
// other tools return false throughout.
bool PolygonTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    SharedPaintState& state = PaintState();
    if (CheckUserBreak()) {
        FinishPolygonOf(view);
        // A running script stops at the break; otherwise it is forgotten.
        if (GetScriptRunningLevel() == 0) ClearUserBreak();
        return false;
    }
    // startPoint moves along to each new vertex below, so Shift constrains each side relative to
    // the vertex before it.
    if ((modifiers & kPaintShift) != 0) point = EightDirectionSnap(view->startPoint, point);
    if (phase == kPhaseRelease) return true;
    if (phase == kPhaseDrag && state.vertexList == nullptr) return true;
    if (phase == kPhasePress) {
        // The first click of a double click has already placed its vertex, so the second only
        // closes the polygon and adds no point of its own.
        if (state.clickCount > 1) {
            FinishPolygonOf(view);
            return true;
        }
        // The first press opens the polygon. If the vertex cannot be stored, the tool leaves
        // before any other state claims that a polygon is open.
        if (state.vertexList == nullptr) {
            if (!AppendVertex(point)) return true;
            state.firstVertex = state.lastVertex = state.rubberEnd = point;
            state.penPattern = ChoosePenPattern(view->mouseDownModifiers);
            state.noPolygonOpen = false;
            g_polygonView = view;
        }
        SetTracking(view, true);
    }
    // A press is a new one; so is a drag step on which the button went down
    // (the modifier state read with a press may already miss the button).
    const bool newPress = phase == kPhasePress ||
                          ((state.previousModifiers & kPaintButton) == 0 && (modifiers & kPaintButton) != 0);
    // The button bit is forced on for a press, so that the next drag step with the button down
    // does not count as a second press and place the vertex twice.
    state.previousModifiers = phase == kPhasePress ? uint16_t(modifiers | kPaintButton) : modifiers;
    // Within three pixels on both axes the point jumps to the first vertex: with that at (100,
    // 100), (103, 98) closes the polygon and (104, 100) does not.
    if (std::abs(point.v - state.firstVertex.v) <= 3 && std::abs(point.h - state.firstVertex.h) <= 3)
        point = state.firstVertex;
    if (newPress) {
        if (SamePoint(point, state.firstVertex)) {
            // The very first press gets here as well, with its point equal to firstVertex and a
            // count of 1, and must not close anything. From two vertices on, a press on the first
            // one finishes the polygon.
            if (VertexCount() > 1) {
                RubberBandTo(view, point);
                AppendVertex(point);
                EndPolygonOf(view, true);
                return true;
            }
        } else {
            // The band is drawn before lastVertex changes, because the new side starts at the old
            // vertex.
            RubberBandTo(view, point);
            AppendVertex(point);
            state.lastVertex = point;
            view->startPoint = point;
        }
    } else if (!SamePoint(point, state.rubberEnd)) {
        RubberBandTo(view, point);
    }
    // This comes last, since RubberBandTo needs the previous end to refresh its area.
    state.rubberEnd = point;
    return true;
}

// ---- The open polygon ----------------------------------------------------------------------

BitmapObjectView* OpenPolygonView() { return g_polygonView; }

std::vector<PortPoint> PolygonVertices() { return Vertices(); }

void FinishOpenPolygon() {
    // With no polygon open this does nothing, so callers need not check first.
    if (g_polygonView != nullptr && !PaintState().noPolygonOpen) FinishPolygonOf(g_polygonView);
}

void CancelOpenPolygon() {
    BitmapObjectView* view = g_polygonView;
    if (view == nullptr) return;
    // The restore takes the outline out of picture and mask, and false below keeps EndPolygonOf
    // from drawing the filled shape over it.
    RubberBandRestore(view, kPhaseDrag);
    RedrawPartRect(view, nullptr);
    EndPolygonOf(view, false);
}

// Unlike CancelOpenPolygon, this leaves the picture alone and does not mark the data modified; it
// only drops the state. The view must still be valid, as SetTracking reads its parent. A polygon
// open in another view is not touched.
void ForgetPolygonOf(BitmapObjectView* view) {
    if (view == nullptr || view != g_polygonView) return;
    SharedPaintState& state = PaintState();
    // The card view stays: it must not keep sending presses to this view.
    SetTracking(view, false);
    FreeVertices();
    state.noPolygonOpen = true;
    g_polygonView = nullptr;
}
