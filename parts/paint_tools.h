// Painting on bitmap parts: the sixteen tools by number, the dispatch from
// the bitmap view's mouse calls, the state every bitmap view and tool
// shares, the constraints (grid, Shift latch and axis lock) and the
// freehand tools: none (the hand), pencil, brush, eraser, spray and bucket.
// The shape tools are parts/paint_shapes.h, the select and lasso tools the
// paint selection's (parts/paint_selection.h), the text tool the paint text
// view's (parts/paint_text.h).
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "platform/util/handles.h"
#include "parts/bitmap_view.h"

enum PaintToolNumber : int16_t {
    kToolNone = 0,
    kToolSelect = 1,
    kToolLasso = 2,
    kToolPencil = 3,
    kToolBrush = 4,
    kToolEraser = 5,
    kToolLine = 6,
    kToolSpray = 7,
    kToolBucket = 8,
    kToolText = 9,
    kToolRectangle = 10,
    kToolRoundRect = 11,
    kToolOval = 12,
    kToolCurve = 13,
    kToolRegularPolygon = 14,
    kToolPolygon = 15,
};
inline constexpr int16_t kPaintToolCount = 16;

// Phases of a stroke.
enum PaintPhase : int16_t { kPhasePress = 0, kPhaseDrag = 1, kPhaseRelease = 2 };

// Modifier bits of the press word.
inline constexpr uint16_t kPaintButton = 0x80;
inline constexpr uint16_t kPaintCtrl = 0x100;
inline constexpr uint16_t kPaintShift = 0x200;
inline constexpr uint16_t kPaintAlt = 0x800;

// The state that every bitmap view, the tools and the paint selection
// share; there is one.
struct SharedPaintState {
    bool tracking = false;            // a tool holds the mouse between presses
    bool noPolygonOpen = true;
    bool snapshotFresh = false;       // the undo copies were just taken
    bool temporarySnapshot = false;   // painting from a script: restores use the temporary copies
    Pattern penPattern{};
    Pattern fillPattern{};
    PixelBufferObject* pictureUndo = nullptr;   // owned references
    PixelBufferObject* maskUndo = nullptr;
    PixelBufferObject* temporaryPicture = nullptr;
    PixelBufferObject* temporaryMask = nullptr;
    ObjectHandle savedSelection = nullptr;   // the selection undo's other state, retained
    bool selectionSaved = false;
    bool selectionJustInstalled = false;
    int16_t toolAtPaste = 0;
    int16_t sprayCounter = 0;
    int16_t clickCount = 0;
    int16_t gridSize = 8;
    // The shape tools'.
    Handle openPath = nullptr;        // the port polygon of a curve or lasso being drawn
    PortRect pathBounds{};            // around that path's points
    Handle vertexList = nullptr;      // the polygon tool's PortPoints
    PortPoint firstVertex{};
    PortPoint rubberEnd{};
    PortPoint lastVertex{};
    PortRect previousShapeBounds{};   // last redrawn by the regular polygon
    uint16_t previousModifiers = 0;   // of the polygon tool's previous event
};
SharedPaintState& PaintState();

// The tool's cursor by number (the line-size rule for the line and shape
// tools); a canvas view's hand is the arrow.
int16_t PaintToolCursor(int16_t tool, bool canvasHand);

// A point snapped to the grid when the application's grid is on.
PortPoint SnapToPaintGrid(PortPoint point);

// Calls the handler of the view's tool with the point (part coordinates),
// the phase and the event's modifier state; the handler's answer. The
// point comes back as the tool constrained it (Shift's axis lock).
bool DispatchPaintTool(BitmapObjectView* view, PortPoint* point, int16_t phase, uint16_t modifiers);

// Shift's axis lock (the freehand tools, and the select tool moving): the
// point held on the stroke's axis once the first move decides it.
PortPoint PaintAxisLock(BitmapObjectView* view, PortPoint point);

// The 16 × 16 spray image, two bytes a row, most significant bit leftmost.
const uint8_t* SprayImage();

// The scale the eraser divides its 16 screen pixels by: the front card
// window's; tests put their own source in place (null: the window's).
using PaintScaleSource = int16_t (*)();
void SetPaintScaleSource(PaintScaleSource source);
int16_t PaintWindowScale();

// Releases the temporary snapshot's copies (at a stroke's release).
void ReleaseTemporarySnapshot();
// Releases the undo copies (the paint undo's discard).
void ReleasePaintUndoCopies();
