// The drawing verbs of the current port: rectangles, rounded rectangles,
// ovals and arcs with the thirteen shape verbs, regions, lines and pen
// movement, polygons recorded from lines, and the pen state. Local
// coordinates throughout.
#pragma once
#include <cstdint>

#include "graphics/graphics_types.h"
#include "platform/gfx/gdi.h"
#include "platform/util/handles.h"

enum ShapeVerb : int16_t {
    kVerbFrame = 0,
    kVerbBrushFrame = 1,
    kVerbPaint = 2,
    kVerbErase = 3,
    kVerbFill = 4,
    kVerbInvert = 5,
    kVerbHilite = 6,
    kVerbDim = 7,
    kVerbOvalFrame = 8,
    kVerbOvalPaint = 9,
    kVerbOvalErase = 10,
    kVerbOvalFill = 11,
    kVerbOvalInvert = 12,
};
// Corner width in the high half, height in the low half; both -1: an oval.
inline constexpr uint32_t kOvalCorners = 0xFFFFFFFF;
constexpr uint32_t CornerSize(int16_t width, int16_t height) {
    return uint32_t(uint16_t(width)) << 16 | uint16_t(height);
}
// Painted ovals this small are drawn with the pen too, so they stay visible.
inline constexpr int kTinyOvalSide = 6;

void DrawRectShape(const PortRect& rect, uint32_t corners, int16_t verb);
void DrawOvalShape(const PortRect& rect, int16_t verb);
void DrawArcShape(const PortRect& rect, double startAngle, double endAngle, int16_t verb);

void DrawRectFrame(const PortRect& rect);
void DrawRectBrushFrame(const PortRect& rect);
void DrawRectPaint(const PortRect& rect);
void DrawRectErase(const PortRect& rect);
void DrawRectFill(const PortRect& rect, const Pattern& pattern);
void DrawRectInvert(const PortRect& rect);
void DrawRectHilite(const PortRect& rect);
void DrawRectDim(const PortRect& rect);
void DrawRoundRectFrame(const PortRect& rect, uint32_t corners);
void DrawRoundRectPaint(const PortRect& rect, uint32_t corners);
void DrawRoundRectErase(const PortRect& rect, uint32_t corners);
void DrawRoundRectInvert(const PortRect& rect, uint32_t corners);
void DrawRoundRectFill(const PortRect& rect, uint32_t corners, const Pattern& pattern);
void DrawOvalFrame(const PortRect& rect);
void DrawOvalPaint(const PortRect& rect);
void DrawOvalErase(const PortRect& rect);
void DrawOvalInvert(const PortRect& rect);
void DrawOvalFill(const PortRect& rect, const Pattern& pattern);
void DrawArcFrame(const PortRect& rect, double startAngle, double endAngle);
void DrawOvalArcFrame(const PortRect& rect, double startAngle, double endAngle);
void DrawArcPaint(const PortRect& rect, double startAngle, double endAngle);
void DrawArcErase(const PortRect& rect, double startAngle, double endAngle);
void DrawArcInvert(const PortRect& rect, double startAngle, double endAngle);
void DrawArcFill(const PortRect& rect, double startAngle, double endAngle, const Pattern& pattern);
// On the region's bounding rectangle.
void DrawRegionFrame(win::HRGN region);
void DrawRegionErase(win::HRGN region);
void DrawRegionInvert(win::HRGN region);
void DrawRegionFill(win::HRGN region, const Pattern& pattern);

// ---- The pen ---------------------------------------------------------------------
void HidePortPen();
void ShowPortPen();
void GetPortPenState(PenState* out);
void SetPortPenState(const PenState& state);
void SetPortPenSize(int16_t width, int16_t height);
void GetPortPenLocation(PortPoint* out);
void GetPortPenPattern(Pattern* out);
void SetPortPenMode(int16_t mode);
void SetPortPenPattern(const Pattern& pattern);
void SetPortBackPattern(const Pattern& pattern);
// Pen normal: 1 × 1, mode 8, black pen pattern, white back pattern, shown.
void ResetPortPen();
void MovePenTo(int16_t h, int16_t v);
void MovePenBy(int16_t dh, int16_t dv);
void MovePenByH(int16_t d);
void MovePenByV(int16_t d);
void MovePenToH(int16_t h);
void MovePenToV(int16_t v);
void DrawLineTo(int16_t h, int16_t v);
void DrawLineBy(int16_t dh, int16_t dv);
void DrawLineByH(int16_t d);
void DrawLineByV(int16_t d);
void DrawLineToH(int16_t h);
void DrawLineToV(int16_t v);

// ---- Polygons --------------------------------------------------------------------
// A polygon handle holds: u16 size in bytes, the bounding box, then points;
// its last point always repeats the first.
struct PolygonHeader {
    uint16_t size;
    PortRect box;
};
static_assert(sizeof(PolygonHeader) == 10);
inline constexpr uint16_t kEmptyPolygonSize = 14;

Handle BeginPolygon();
void EndPolygon();
void DisposePolygon(Handle polygon);
Handle GetPortPolygon(struct GraphicsPort* port);
void SuspendPolygon(struct GraphicsPort* port);
void ResumePolygon(struct GraphicsPort* port);
void AddPolygonPoint();
int PolygonPointCount(Handle polygon);
PortPoint PolygonPoint(Handle polygon, int index);
// fill 0: outline with the pen; 1: filled with the pen-pattern brush.
void DrawPolygon(Handle polygon, int fill);
void DrawPolygonFrame(Handle polygon);
void DrawPolygonFill(Handle polygon, const Pattern& pattern);
