// The paint shape tools: line, rectangle, rounded rectangle, oval, curve,
// regular polygon and polygon. Each draws into the part's picture (in the
// paint colours) and its mask (black: opaque), drawing the shape anew at
// every drag step over the picture as it was at the press, so that the
// shape follows the mouse; the drawing at the release stays. The polygon
// tool keeps the mouse between presses and collects vertices until the
// polygon is closed, finished or cancelled.
#pragma once
#include <cstdint>
#include <vector>

#include "graphics/graphics_types.h"
#include "parts/bitmap_view.h"

// ---- Constraints ----------------------------------------------------------------
// Onto the nearest of the eight directions and the slopes 1:4 and 1:2
// around the start: along the larger axis when the smaller delta is at most
// 12 % of the larger, 1:4 up to 37 %, 1:2 up to 72 %, else 45 degrees.
PortPoint EightDirectionSnap(PortPoint start, PortPoint point);
// The smaller delta from the start grows to the larger (a zero one stays).
PortPoint SquareSnap(PortPoint start, PortPoint point);
// The rectangle the two points span; centred: the start is its centre.
PortRect ShapeRect(PortPoint start, PortPoint point, bool centred);
// The pattern of a stroke's lines and frames: the current stack pattern
// when Alt was down at the press, else black.
Pattern ChoosePenPattern(uint16_t pressModifiers);

// ---- Shared with the selection's lasso ----------------------------------------------
// Puts the picture and mask back as they were at the press (or, painting
// from a script, as they were at the first call, which makes the copies).
void RubberBandRestore(BitmapObjectView* view, int16_t phase);
// A segment of the open path from a to b in the pen pattern at the line
// size, on the mask in black; recorded into the open path while it holds
// fewer than kPathRecordLimit bytes, or when final.
inline constexpr uint16_t kPathRecordLimit = 32701;
void PaintPathSegment(BitmapObjectView* view, PortPoint a, PortPoint b, bool final);

// The regular polygon's n + 1 vertices around the centre, the first at the
// point and the last repeating it; sides are kept within 3..100.
inline constexpr int16_t kMinPolygonSides = 3;
inline constexpr int16_t kMaxPolygonSides = 100;
std::vector<PortPoint> RegularPolygonVertices(PortPoint centre, PortPoint point, int16_t sides);

// ---- The tools (the dispatch's handlers) ---------------------------------------------
bool LineTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers);
bool RectangleShapeTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers);
bool CurveTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers);
bool RegularPolygonTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers);
bool PolygonTool(BitmapObjectView* view, PortPoint& point, int16_t phase, uint16_t modifiers);

// ---- The open polygon ----------------------------------------------------------------------
// The view collecting a polygon's vertices, or null.
BitmapObjectView* OpenPolygonView();
// The vertices collected so far.
std::vector<PortPoint> PolygonVertices();
// Finishes an open polygon as a double click does: closed back to its
// first vertex and, when filled, filled. Nothing when none is open.
void FinishOpenPolygon();
// Esc: the picture as it was before the polygon, which ends unfilled.
void CancelOpenPolygon();
// A view going away drops the polygon it collects (the picture keeps
// what was drawn).
void ForgetPolygonOf(BitmapObjectView* view);
