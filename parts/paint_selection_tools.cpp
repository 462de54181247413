// The select and lasso tools: they open the part's paint selection and hand
// it the mouse; the lasso first draws its outline into the picture and then
// selects the closed shape.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "parts/paint_selection.h"
#include "parts/paint_settings.h"
#include "parts/paint_tools.h"
#include "shell/undo_manager.h"

namespace {

bool g_trackStill = false;

// The lasso's outline while it is drawn.
struct LassoPath {
    // Starts with the press point; Segment appends only its end point, so consecutive segments
    // share a vertex.
    std::vector<PortPoint> points;
    // Both edges are inclusive here, unlike a drawing rectangle. The inverted start values lose to
    // the first min or max and fail the right >= left test at release.
    PortRect bounds{32000, 32000, -32000, -32000};
};
// Lives from the press to the release, across separate tool calls, so only one outline can be in
// progress.
LassoPath g_path;

bool SamePoint(PortPoint a, PortPoint b) { return a.v == b.v && a.h == b.h; }

// The smaller distance from the start point grows to the larger, keeping
// its sign.
PortPoint SquareSnap(BitmapObjectView* view, PortPoint point) {
    // Example: start v 10, h 10 and point v 13, h 30 give dv 3, dh 20, so v becomes 30; with v 7
    // it would become -10.
    const int dv = point.v - view->startPoint.v, dh = point.h - view->startPoint.h;
    const int larger = std::max(std::abs(dv), std::abs(dh));
    if (std::abs(dv) == std::abs(dh)) return point;
    // A zero distance has no sign to keep, so a drag straight along one axis stays flat instead of
    // becoming a square.
    auto grow = [larger](int d) { return d == 0 ? 0 : d < 0 ? -larger : larger; };
    if (std::abs(dv) < std::abs(dh)) point.v = int16_t(view->startPoint.v + grow(dv));
    else point.h = int16_t(view->startPoint.h + grow(dh));
    return point;
}

PortPoint AxisLocked(BitmapObjectView* view, PortPoint point) {
    // PaintAxisLock is given only the view and the point, so Shift reaches it through the view's
    // modifiers. The bit stays set afterwards.
    view->mouseDownModifiers = uint16_t(view->mouseDownModifiers | kPaintShift);
    return PaintAxisLock(view, point);
}

void Segment(BitmapObjectView* view, PortPoint from, PortPoint to) {
    g_path.points.push_back(to);
    g_path.bounds.top = std::min(g_path.bounds.top, to.v);
    g_path.bounds.left = std::min(g_path.bounds.left, to.h);
    g_path.bounds.bottom = std::max(g_path.bounds.bottom, to.v);
    g_path.bounds.right = std::max(g_path.bounds.right, to.h);
    // The point and bounds are already recorded, so the final shape does not depend on whether
    // this drawing succeeds.
    if (SetPictPort(view) != nullptr) {
        SetPortNormalColors();
        SetPortPenSize(1, 1);
        SetPortPenPattern(StandardPattern(BlackPattern));
        MovePenTo(from.h, from.v);
        DrawLineTo(to.h, to.v);
        ResetPortPen();
        ResetPort();
    }
    // Bottom and right are exclusive, hence the added pixel: a line from v 5, h 5 to v 5, h 9
    // redraws v 5 to 6, h 5 to 10. Without it a level line would give an empty rectangle.
    const PortRect r{std::min(from.v, to.v), std::min(from.h, to.h), int16_t(std::max(from.v, to.v) + 1),
                     int16_t(std::max(from.h, to.h) + 1)};
    RedrawPartRect(view, &r);
}

void StartPath(PortPoint point) {
    g_path = LassoPath{};
    g_path.points.push_back(point);
    g_path.bounds = PortRect{point.v, point.h, point.v, point.h};
}

// The picture and mask as they were at the press (the paint undo's copies).
void RestoreFromSnapshot(BitmapObjectView* view) {
    // Relies on the checkpoint LassoTool takes at the press. Picture and mask are handled
    // separately, each skipped when its copy or its live buffer is missing.
    SharedPaintState& state = PaintState();
    ObjectHandle model = BitmapViewModel(view);
    PixelBufferObject* picture = PartPicture(model);
    PixelBufferObject* mask = PartMask(model);
    if (state.pictureUndo != nullptr && picture != nullptr)
        Send<DuplicateBufferMethod>(state.pictureUndo, kSelPixelDuplicate, picture);
    if (state.maskUndo != nullptr && mask != nullptr) Send<DuplicateBufferMethod>(state.maskUndo, kSelPixelDuplicate, mask);
    RedrawPartRect(view, nullptr);
}

// A one-bit image of the closed outline, filled and framed.
PixelBufferObject* LassoShape() {
    // Turns the inclusive bounds into an exclusive rectangle: h 10 to 20 becomes 10 to 21, eleven
    // pixels wide. The caller must release the returned image.
    const PortRect r{g_path.bounds.top, g_path.bounds.left, int16_t(g_path.bounds.bottom + 1),
                     int16_t(g_path.bounds.right + 1)};
    PixelBufferObject* shape = NewPixelImage();
    if (shape == nullptr) return nullptr;
    SetRectangle(&shape->buffer, &r, 0);
    if (SetPort(&shape->buffer)) {
        SetPortNormalColors();
        Handle polygon = BeginPolygon();
        MovePenTo(g_path.points.front().h, g_path.points.front().v);
        for (size_t i = 1; i < g_path.points.size(); ++i) DrawLineTo(g_path.points[i].h, g_path.points[i].v);
        DrawLineTo(g_path.points.front().h, g_path.points.front().v);
        EndPolygon();
        if (polygon != nullptr) {
            // The fill covers the interior and the frame adds the edge pixels; an outline folded
            // into a line has no interior and shows only through the frame.
            DrawPolygonFill(polygon, StandardPattern(BlackPattern));
            SetPortPenSize(1, 1);
            DrawPolygonFrame(polygon);
            DisposePolygon(polygon);
        }
        ResetPortPen();
        ResetPort();
    }
    return shape;
}

}  // namespace

void SetSelectToolTrackStill(bool on) { g_trackStill = on; }

bool SelectTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    const bool shift = (modifiers & kPaintShift) != 0;
    if (phase == kPhasePress) {
        PaintSelection* selection = OpenViewSelection(view, false);
        if (selection == nullptr) return false;
        Send<SelectionFlagMethod>(selection, kSelSetLassoMode, uint8_t(0));
        if (shift) point = SquareSnap(view, point);
        Send<MouseMethod>(selection, kSelMouseDown, point, uint32_t(modifiers));
        return false;
    }
    PaintSelection* selection = ViewSelection(view);
    if (selection == nullptr) return false;
    // Drawing or stretching is held to a square, moving to one axis. The point is changed in
    // place, so the caller sees the constrained position.
    if (shift) point = selection->selectingMode != 0 ? SquareSnap(view, point) : AxisLocked(view, point);
    if (phase == kPhaseDrag) {
        // Compared after the constraint, so mouse movement that snaps back to the same point is
        // dropped too.
        if (SamePoint(point, view->lastPoint) && !g_trackStill) return false;
        Send<MouseMethod>(selection, kSelMouseStillDown, point, uint32_t(modifiers));
        return false;
    }
    // Read before the mouse-up is sent, since handling it may change the mode. Only a new outline
    // records the selection undo here; a move or stretch does not.
    const bool drawing = selection->selectingMode == 1;
    Send<MouseMethod>(selection, kSelMouseUp, point, uint32_t(modifiers));
    if (drawing) RememberUndo(view, kSelUndoSelection);
    if ((modifiers & kPaintAlt) != 0) SetPaintToolSetting(kToolLasso);
    return false;
}

namespace {

bool LassoEvent(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    const bool shift = (modifiers & kPaintShift) != 0;
    // When Shift goes down in mid-drag, the lock starts over from the last point rather than from
    // the press.
    if (shift != ((view->mouseDownModifiers & kPaintShift) != 0)) {
        if (shift) view->mouseDownModifiers = uint16_t(view->mouseDownModifiers | kPaintShift);
        view->startPoint = view->lastPoint;
        view->axisLock = 0;
    }
    PaintSelection* selection = ViewSelection(view);
    if (selection == nullptr) return false;
    const bool drawing = selection->selectingMode == 1;
    if (phase == kPhaseDrag) {
        // Only a move is locked to an axis; the outline stays freehand even with Shift down.
        if (shift && !drawing) point = PaintAxisLock(view, point);
        if (SamePoint(point, view->lastPoint)) return false;
        if (!drawing) Send<MouseMethod>(selection, kSelMouseStillDown, point, uint32_t(modifiers));
        else Segment(view, view->lastPoint, point);
        return false;
    }
    if (!drawing) {
        Send<MouseMethod>(selection, kSelMouseUp, point, uint32_t(modifiers));
    } else {
        selection->selectingMode = 0;
        Segment(view, view->lastPoint, g_path.points.front());
        // The outline was drawn into the picture itself, so it must be wiped out before the
        // selection receives the shape, or its pixels could be picked up with the selection.
        RestoreFromSnapshot(view);
        const PortRect& b = g_path.bounds;
        // A click without a drag passes: the closing segment repeats the start point, and the
        // shape is one pixel by one.
        if (b.right >= b.left && b.bottom >= b.top) {
            if (PixelBufferObject* shape = LassoShape()) {
                Send<LassoMaskMethod>(selection, kSelSetLassoMask, shape);
                // Drops this function's own reference; the selection has to hold its own to keep
                // the mask.
                Release(shape);
            }
            RememberUndo(view, kSelUndoSelection);
        }
    }
    g_path = LassoPath{};
    RunMarchingAnts(true);
    return false;
}

}  // namespace

bool LassoTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    if (phase == kPhasePress) {
        PaintSelection* existing = ViewSelection(view);
        // A press that hits the existing selection goes to it as an ordinary mouse-down, before
        // the code below can end it.
        if (existing != nullptr && Send<HitTestMethod>(existing, kSelHitTest, point, int16_t(1)) != 0) {
            Send<MouseMethod>(existing, kSelMouseDown, point, uint32_t(modifiers));
            return false;
        }
        PaintSelection* selection = OpenViewSelection(view, true);
        if (selection == nullptr) return false;
        // Ending comes before the checkpoint so that floating pixels stamped back into the part
        // are in the snapshot. In the other order, RestoreFromSnapshot would erase them at
        // release.
        Send<OperationMethod>(selection, kSelSelectionEnd);
        Send<SelectionFlagMethod>(selection, kSelSetLassoMode, uint8_t(1));
        RememberUndo(view, kSelPaintUndoCheckpoint);
        StartPath(point);
        // Set directly, with no mouse-down sent; LassoEvent tests this value to tell outline
        // drawing from moving.
        selection->selectingMode = 1;
        return true;
    }
    // The outline is always one pixel wide.
    const int16_t lineSize = PaintLineSize();
    if (lineSize != 1) SetPaintValue("SetLineSize", 1);
    const bool answer = LassoEvent(view, point, phase, modifiers);
    // The line size is a shared paint setting, so a user's 4 goes to 1 and back to 4 on each call.
    // Doing it around LassoEvent covers that function's early returns.
    if (lineSize != 1) SetPaintValue("SetLineSize", lineSize);
    return answer;
}
