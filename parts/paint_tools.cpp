// The paint tools' dispatch, the shared helpers and the freehand tools.
#include "parts/paint_tools.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/bit_copies.h"
#include "graphics/color_model.h"
#include "graphics/cursors.h"
#include "graphics/drawing_helpers.h"
#include "graphics/drawing_port.h"
#include "graphics/gradients.h"
#include "graphics/shapes.h"
#include "parts/paint_selection.h"
#include "parts/paint_text.h"
#include "parts/paint_settings.h"
#include "parts/paint_shapes.h"
#include "runtime/retained.h"
#include "shell/card_navigation.h"
#include "shell/window_handler.h"

namespace {

// Turns the phases of a mouse stroke into changes of a bitmap part's picture and mask.
// DispatchPaintTool picks a handler by the view's tool number; the freehand handlers constrain the
// point in place and draw from the view's lastPoint to it, then redraw the touched rectangle.
// Brush and spray first draw a one-bit stamp, which ApplyStamp puts onto both images. The press
// stores patterns and the spray counter in the shared state for the later phases, so it has to
// come first. lastPoint is only read here; advancing it is left to the caller.
SharedPaintState g_state;
// When set, it replaces the front window's scale in PaintWindowScale.
PaintScaleSource g_scaleSource = nullptr;

// The spray's 29 dots, two bytes a row, top row first.
constexpr uint8_t kSprayImage[32] = {
    0x01, 0x00, 0x00, 0x10, 0x20, 0x80, 0x04, 0x00, 0x00, 0x22, 0x82, 0x00, 0x10, 0x48, 0x01, 0x01,
    0x04, 0x40, 0x90, 0x08, 0x02, 0x22, 0x08, 0x00, 0x41, 0x20, 0x00, 0x04, 0x08, 0x00, 0x00, 0x80,
};
constexpr int16_t kBrushImageBase = 24;   // brush n is built-in image n + 24
constexpr int16_t kBrushMargin = 16;
constexpr int16_t kSpraySide = 16;
constexpr int16_t kEraserScreenSide = 16;

Pattern White() { return StandardPattern(WhitePattern); }
Pattern Black() { return StandardPattern(BlackPattern); }

bool SamePoint(PortPoint a, PortPoint b) { return a.h == b.h && a.v == b.v; }

// The rectangle enclosing the points, its bottom and right enlarged by the
// pen size.
PortRect RectOfPoints(PortPoint a, PortPoint b, PortPoint c, int16_t size) {
    PortRect r{int16_t(std::min({a.v, b.v, c.v})), int16_t(std::min({a.h, b.h, c.h})),
               int16_t(std::max({a.v, b.v, c.v})), int16_t(std::max({a.h, b.h, c.h}))};
    // The pen hangs to the right of and below its point, so only these two edges grow. Points v
    // 10, h 20 and v 5, h 40 with size 1 give top 5, left 20, bottom 11, right 41.
    r.bottom = int16_t(r.bottom + size);
    r.right = int16_t(r.right + size);
    return r;
}

// ---- Constraints ----------------------------------------------------------------

// Shift pressed in mid-stroke starts the constraint where it was pressed.
void ShiftLatch(BitmapObjectView* view, uint16_t modifiers) {
    // Acts once a stroke: the flag it stores makes later calls skip it. Letting go of Shift does
    // not clear the flag, so the constraint lasts from there on.
    if ((modifiers & kPaintShift) != 0 && (view->mouseDownModifiers & kPaintShift) == 0) {
        view->mouseDownModifiers = uint16_t(view->mouseDownModifiers | kPaintShift);
        view->startPoint = view->lastPoint;
    }
}

}  // namespace

// Holds a stroke to one axis through startPoint once Shift is stored. The axis is chosen on the
// first move beyond 3 pixels and then kept in axisLock, so later wobbling cannot switch it.
PortPoint PaintAxisLock(BitmapObjectView* view, PortPoint point) {
    if ((view->mouseDownModifiers & kPaintShift) == 0) return point;
    const int dv = point.v - view->startPoint.v, dh = point.h - view->startPoint.h;
    if (view->axisLock == 0) {
        // Within 3 pixels both ways the direction is still open, and the point is held at the
        // start.
        if (std::abs(dv) <= 3 && std::abs(dh) <= 3) return view->startPoint;
        // 1 keeps h and moves vertically, 2 keeps v and moves horizontally; equal deltas give 1.
        // From start v 50, h 50 to v 52, h 60 the deltas are 2 and 10, so the lock is 2 and the
        // result v 50, h 60.
        view->axisLock = std::abs(dv) < std::abs(dh) ? 2 : 1;
    }
    if (view->axisLock == 1) point.h = view->startPoint.h;
    else point.v = view->startPoint.v;
    return point;
}

namespace {

PortPoint Constrain(BitmapObjectView* view, PortPoint point, uint16_t modifiers) {
    // The latch goes first, since it sets the flag and the start that PaintAxisLock reads.
    ShiftLatch(view, modifiers);
    return PaintAxisLock(view, point);
}

enum class BrushKind { kPaint, kErase, kOpaqueWhite };

BrushKind KindOf(uint16_t stored) {
    // Ctrl counts only together with Alt. The tools pass the modifiers stored in the view, so the
    // kind does not change when a key is let go in mid-stroke.
    if ((stored & kPaintAlt) == 0) return BrushKind::kPaint;
    return (stored & kPaintCtrl) != 0 ? BrushKind::kOpaqueWhite : BrushKind::kErase;
}

Pattern CurrentStackPattern() { return StackPattern(nullptr, PaintPatternNumber()); }

// A new white one-bit image of the rectangle; null when memory is short.
PixelBufferObject* NewStamp(const PortRect& rect) {
    // The image takes the rectangle's own coordinates, so a stamp and the part's images can share
    // one rectangle without an offset. The caller releases it.
    PixelBufferObject* image = NewPixelImage();
    if (image == nullptr) return nullptr;
    SetRectangle(&image->buffer, &rect, 0);
    return image;
}

// Steps 3 to 5 of the brush: the stamp onto the mask (cleared when
// erasing), the picture painted through it, the redraw.
void ApplyStamp(BitmapObjectView* view, PixelBufferObject* stamp, const PortRect& r, BrushKind kind) {
    if (SetMaskPort(view) != nullptr) {
        SetPortNormalColors();
        // Mode 3 clears the stamp's black pixels from the mask, making them transparent; mode 1
        // sets them, making them opaque.
        Copy(&stamp->buffer, r, r, kind == BrushKind::kErase ? int16_t(3) : int16_t(1));
        ResetPort();
    }
    if (SetPictPort(view) != nullptr) {
        // Erasing and opaque white both paint white into the picture; they differ only in what
        // happened to the mask.
        FillMaskWithPattern(nullptr, &stamp->buffer, r, kind == BrushKind::kPaint ? PaintState().fillPattern : White());
        ResetPort();
    }
    RedrawPartRect(view, &r);
}

// ---- The tools ----------------------------------------------------------------

bool NoneTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t) {
    if (phase != kPhaseDrag) return false;
    SetCursorByNumber(24);
    if (SamePoint(point, view->startPoint)) return false;
    Retained<> window(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(view, kSelGetCardWindow)));
    // Dragging moves the window's origin only when it is magnified; at scale 1 nothing is
    // scrolled.
    if (!window || Send<intptr_t()>(window.get(), SelectorOf("GetScale")) <= 1) return false;
    PortPoint origin{0, 0};
    Send<intptr_t(PortPoint*)>(window.get(), SelectorOf("GetOrigin"), &origin);
    // The origin moves against the drag so that the picture follows the mouse: from h 100 to h 110
    // with the origin at h 40, it becomes 30.
    origin.v = int16_t(origin.v - (point.v - view->startPoint.v));
    origin.h = int16_t(origin.h - (point.h - view->startPoint.h));
    Send<intptr_t(const PortPoint*)>(window.get(), kSelSetOrigin, &origin);
    return false;
}

void PencilLine(BitmapObjectView* view, PortPoint from, PortPoint to) {
    if (SetPictPort(view) != nullptr) {
        SetPortPenSize(1, 1);
        SetPortPenPattern(PaintState().penPattern);
        MovePenTo(from.h, from.v);
        DrawLineTo(to.h, to.v);
        ResetPortPen();
        ResetPort();
    }
    if (SetMaskPort(view) != nullptr) {
        SetPortNormalColors();
        SetPortPenSize(1, 1);
        // The mask gets black whatever the picture's pattern is, so a line drawn in the back
        // colour is opaque too.
        SetPortPenPattern(Black());
        MovePenTo(from.h, from.v);
        DrawLineTo(to.h, to.v);
        ResetPortPen();
        ResetPort();
    }
    const PortRect r = RectOfPoints(from, to, to, 1);
    RedrawPartRect(view, &r);
}

bool PencilTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    // The constrained point is written back through the reference, so the caller sees it as well.
    point = Constrain(view, point, modifiers);
    if (phase == kPhasePress) {
        // Drawing starts in the back colour on a pixel of the fore colour.
        PixelBufferObject* picture = PartPicture(BitmapViewModel(view));
        const bool onFore = picture != nullptr && GetPixelColorAt(&picture->buffer, point) == PaintForeColor();
        PaintState().penPattern = onFore ? White() : Black();
        // The press only chooses the pattern, which then holds for the whole stroke even when it
        // crosses pixels of the other colour.
        return false;
    }
    // Only a drag is skipped for an unmoved point. The release still draws, so a click without
    // movement leaves one pixel.
    if (phase == kPhaseDrag && SamePoint(point, view->lastPoint)) return false;
    PencilLine(view, view->lastPoint, point);
    return false;
}

// The brush image stamped along the segment from the last point.
void BrushStroke(BitmapObjectView* view, PortPoint point) {
    PortRect r = RectOfPoints(view->lastPoint, point, point, 0);
    // The brush image extends from its point to the right and down, so the rectangle needs room
    // for a whole image at the far end: a segment from h 100 to h 110 reaches to 126.
    r.bottom = int16_t(r.bottom + kBrushMargin);
    r.right = int16_t(r.right + kBrushMargin);
    PixelBufferObject* stamp = NewStamp(r);
    if (stamp == nullptr) return;
    if (SetPort(&stamp->buffer)) {
        SetPortNormalColors();
        StampLine(view->lastPoint, point, kStampBrushImage, int16_t(PaintBrush() + kBrushImageBase));
        // The stamp's port is given up before ApplyStamp, which makes the mask and picture ports
        // current in turn.
        ResetPort();
        ApplyStamp(view, stamp, r, KindOf(view->mouseDownModifiers));
    }
    Release(stamp);
}

bool BrushTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    point = Constrain(view, point, modifiers);
    // The pattern is read once, at the press. The press then goes on to stamp the first image,
    // unlike the pencil's.
    if (phase == kPhasePress) PaintState().fillPattern = CurrentStackPattern();
    if (phase == kPhaseDrag && SamePoint(point, view->lastPoint)) return true;
    BrushStroke(view, point);
    return true;
}

// Draws a square of the given side along the segment, first in the picture and then, without Alt,
// in the mask. The side shrinks with magnification: scale 4 gives 16 / 4 = 4 pixels, and scale 32
// would give 0, which is raised to 1.
bool EraserTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    point = Constrain(view, point, modifiers);
    if (phase == kPhasePress) return true;
    if (phase == kPhaseDrag && SamePoint(point, view->lastPoint)) return true;
    // 16 screen pixels at the window's scale; never less than one pixel.
    const int16_t side = int16_t(std::max(1, kEraserScreenSide / std::max<int>(1, PaintWindowScale())));
    const uint16_t stored = view->mouseDownModifiers;
    const bool alt = (stored & kPaintAlt) != 0, ctrl = (stored & kPaintCtrl) != 0;
    if (SetPictPort(view) != nullptr) {
        SetPortNormalColors();
        SetPortPenPattern(White());
        // Without Alt the stamp uses the white pen pattern; with Alt it uses the normal colours,
        // and with Alt and Ctrl the back colour.
        StampLine(view->lastPoint, point, !alt ? kStampPenPattern : ctrl ? kStampInBackColor : kStampInNormalColors, side);
        ResetPortPen();
        ResetPort();
    }
    // With Alt the mask is left alone, so opacity does not change. Otherwise Ctrl stamps black,
    // leaving opaque white, and no modifier stamps white, leaving the area transparent.
    if (!alt && SetMaskPort(view) != nullptr) {
        SetPortNormalColors();
        SetPortPenMode(0);
        SetPortPenPattern(ctrl ? Black() : White());
        StampLine(view->lastPoint, point, kStampPenPattern, side);
        ResetPortPen();
        ResetPort();
    }
    const PortRect r = RectOfPoints(view->lastPoint, point, point, side);
    RedrawPartRect(view, &r);
    return true;
}

bool SprayTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers) {
    point = Constrain(view, point, modifiers);
    SharedPaintState& state = PaintState();
    if (phase == kPhaseRelease) return true;
    if (phase == kPhasePress) {
        state.fillPattern = CurrentStackPattern();
        // The countdown below takes this under 1, so the press sprays at once.
        state.sprayCounter = 0;
    } else if (SamePoint(point, view->lastPoint)) {
        return true;
    }
    --state.sprayCounter;
    // Short moves are thinned out: after a spray the counter is 3, two moves are skipped at 2 and
    // 1, and the third sprays at 0. A move of 3 pixels or more in either direction sprays
    // immediately. An unmoved point has returned earlier and does not count.
    if (state.sprayCounter > 0 && std::abs(point.v - view->lastPoint.v) < 3 && std::abs(point.h - view->lastPoint.h) < 3)
        return true;
    state.sprayCounter = 3;
    // The point is the top left corner of the dots, not their centre.
    const PortRect r{point.v, point.h, int16_t(point.v + kSpraySide), int16_t(point.h + kSpraySide)};
    PixelBufferObject* stamp = NewStamp(r);
    if (stamp == nullptr) return true;
    if (SetPort(&stamp->buffer)) {
        SetPortNormalColors();
        StampMonoImage(SprayImage(), r, false, 0);
        ResetPort();
        ApplyStamp(view, stamp, r, KindOf(view->mouseDownModifiers));
    }
    Release(stamp);
    return true;
}

// Finds the area to fill as a one-bit image over the whole picture, then uses it both to make the
// mask opaque and to limit the pattern in the picture. Everything happens at the press.
bool BucketTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t) {
    if (phase != kPhasePress) return true;
    SetCursorByNumber(kWaitCursorNumber);
    PaintState().fillPattern = CurrentStackPattern();
    PixelBufferObject* picture = PartPicture(BitmapViewModel(view));
    if (picture == nullptr) return true;
    const PortRect r = picture->buffer.rect;
    PixelBufferObject* area = NewStamp(r);
    if (area == nullptr) return true;
    BitmapDescriptor source{}, destination{};
    const bool locked = LockPixels(&picture->buffer, &source) && LockPixels(&area->buffer, &destination);
    if (locked) {
        // The seed is relative to the picture's top left, with h in the low 16 bits and v in the
        // high 16. At h 5, v 3 from the corner it is 3 * 65536 + 5 = 196613.
        const uint32_t seed = uint32_t(uint16_t(point.h - r.left)) | uint32_t(uint16_t(point.v - r.top)) << 16;
        FloodFillMask(&source, &destination, PortPoint{0, 0}, 0, seed);
    }
    // The pixels are unlocked before the images are used through ports and copies below.
    Unlock(&area->buffer);
    Unlock(&picture->buffer);
    if (locked) {
        // The filled area becomes opaque.
        if (SetMaskPort(view) != nullptr) {
            SetPortNormalColors();
            Copy(&area->buffer, r, r, 1);
            ResetPort();
        }
        if (SetPictPort(view) != nullptr) {
            FillWithEffect(r, nullptr, PaintBackColor(), PaintForeColor(), &area->buffer, PaintState().fillPattern);
            ResetPort();
        }
        RedrawPartRect(view, &r);
    }
    Release(area);
    SetCursorByNumber(PaintToolCursor(kToolBucket, false));
    return true;
}

using ToolHandler = bool (*)(BitmapObjectView*, PortPoint&, int16_t, uint16_t);


// Indexed by the tool number, so the order must match the kTool constants and a new tool needs its
// entry at its own number. Entries 10 to 12 share one handler, which receives no tool number as an
// argument.
const ToolHandler kHandlers[kPaintToolCount] = {
    &NoneTool,   &SelectTool,         &LassoTool,          &PencilTool,         &BrushTool, &EraserTool,
    &LineTool,   &SprayTool,          &BucketTool,         &TextTool,           &RectangleShapeTool,
    &RectangleShapeTool, &RectangleShapeTool, &CurveTool, &RegularPolygonTool, &PolygonTool,
};

}  // namespace

SharedPaintState& PaintState() { return g_state; }

int16_t PaintToolCursor(int16_t tool, bool canvasHand) {
    switch (tool) {
    case kToolNone: return canvasHand ? kArrowCursorNumber : int16_t(24);
    case kToolSelect: return 2;
    case kToolLasso: return 19;
    case kToolPencil: return 20;
    case kToolBrush: return int16_t(kBrushImageBase + PaintBrush());
    case kToolEraser: return 21;
    case kToolSpray: return 22;
    case kToolBucket: return 23;
    case kToolText: return 1;
    default: {
        const int16_t size = PaintLineSize();
        // The remaining tools show the line size: 1 to 8 give cursors 11 to 18, and sizes outside
        // that range are held to the nearer end.
        return size <= 0 ? int16_t(11) : size >= 9 ? int16_t(18) : int16_t(10 + size);
    }
    }
}

PortPoint SnapToPaintGrid(PortPoint point) {
    if (!PaintGrid()) return point;
    // The size divides below, so it must not be 0 while the grid is on.
    const int g = PaintState().gridSize;
    // Adding half a step before the integer division rounds to the nearest line: with a step of 8,
    // 11 gives 15 / 8 = 1 and so 8, while 12 gives 16 / 8 = 2 and so 16.
    point.v = int16_t(g * ((g / 2 + point.v) / g));
    point.h = int16_t(g * ((g / 2 + point.h) / g));
    return point;
}

bool DispatchPaintTool(BitmapObjectView* view, PortPoint* point, int16_t phase, uint16_t modifiers) {
    const int16_t tool = view->paintTool;
    // The range check protects the table access; an unknown tool or a null point counts as not
    // handled, with false.
    if (tool < 0 || tool >= kPaintToolCount || point == nullptr) return false;
    return kHandlers[tool](view, *point, phase, modifiers);
}

const uint8_t* SprayImage() { return kSprayImage; }

// Null goes back to asking the front card window.
void SetPaintScaleSource(PaintScaleSource source) { g_scaleSource = source; }

int16_t PaintWindowScale() {
    // The source's answer is passed on as it is; the lower limit of 1 applies only to the window's
    // scale.
    if (g_scaleSource != nullptr) return g_scaleSource();
    Retained<> window(FindFrontCardWindow());
    if (!window) return 1;
    const int16_t scale = int16_t(Send<intptr_t()>(window.get(), SelectorOf("GetScale")));
    return scale >= 1 ? scale : int16_t(1);
}

void ReleaseTemporarySnapshot() {
    SharedPaintState& state = PaintState();
    Release(state.temporaryPicture);
    Release(state.temporaryMask);
    // Cleared after the release, so that a second call cannot release the same images again.
    state.temporaryPicture = nullptr;
    state.temporaryMask = nullptr;
}

// Drops the undo pair only; the temporary pair has its own release, so either can go while the
// other stays.
void ReleasePaintUndoCopies() {
    SharedPaintState& state = PaintState();
    Release(state.pictureUndo);
    Release(state.maskUndo);
    state.pictureUndo = nullptr;
    state.maskUndo = nullptr;
}
