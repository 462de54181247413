// Frames, buttons, check boxes, handles and the line stamper.
#include "graphics/drawing_helpers.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/bit_copies.h"
#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/cursors.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"

namespace {

// A brush image: 16 rows of 2 bytes.
constexpr int kBrushSide = 16;
constexpr int kBrushRowBytes = 2;

// Standard entries the frames use.
constexpr int kSilverEntry = 247;
constexpr int kGreyEntry = 249;

// Puts the fore colour back at scope exit.
class ForeColorKeeper {
public:
    // The colour is read here, so a keeper has to be declared before the first colour change in
    // its scope.
    ForeColorKeeper() : fore_(GetPortForeColor()) {}
    ~ForeColorKeeper() { SetPortForeColor(fore_); }
    ForeColorKeeper(const ForeColorKeeper&) = delete;
    ForeColorKeeper& operator=(const ForeColorKeeper&) = delete;

private:
    ColorValue fore_;
};

// A solid rectangle in the colour (the pen pattern black for the call).
void PaintSolid(const PortRect& rect, ColorValue color) {
    // An empty or inverted rectangle returns before the port is touched. Otherwise the pen pattern
    // is put back but the fore colour stays at `color`, which is why the frame routines hold a
    // ForeColorKeeper around their calls.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    Pattern saved;
    GetPortPenPattern(&saved);
    SetPortPenPattern(StandardPattern(BlackPattern));
    SetPortForeColor(color);
    DrawRectPaint(rect);
    SetPortPenPattern(saved);
}

PortRect Rect(int top, int left, int bottom, int right) {
    return PortRect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// One-pixel rings: top and left in one colour, bottom and right in another.
void PaintRing(const PortRect& r, ColorValue topLeft, ColorValue bottomRight) {
    // The strips share out the corners: the top-right and bottom-left pixels take the topLeft
    // colour, since the bottom strip starts one pixel in and the right strip one pixel down. The
    // bottom-right pixel takes the other colour.
    PaintSolid(Rect(r.top, r.left, r.top + 1, r.right), topLeft);
    PaintSolid(Rect(r.top, r.left, r.bottom, r.left + 1), topLeft);
    PaintSolid(Rect(r.bottom - 1, r.left + 1, r.bottom, r.right), bottomRight);
    PaintSolid(Rect(r.top + 1, r.right - 1, r.bottom, r.right), bottomRight);
}

// The brush image stamped at each point of a kind-0 line, cut after its
// last non-empty row.
struct BrushStamp {
    uint8_t image[kBrushSide * kBrushRowBytes];
    int rows = 0;
};

void StampAt(int h, int v, int16_t kind, int16_t size, const BrushStamp* brush) {
    // For a brush image the point is the top left of a 16-pixel-wide stamp and `size` plays no
    // part; for the other kinds it is the top left of a square of `size` pixels.
    if (kind == kStampBrushImage) {
        StampMonoImage(brush->image, Rect(v, h, v + brush->rows, h + kBrushSide), false, kModeOr);
        return;
    }
    DrawRectPaint(Rect(v, h, v + size, h + size));
}

}  // namespace

// Kinds that set colours leave them set on return, so a caller that needs the old ones saves them
// first, as DrawCheckBox does. `size` is the side of the square stamp, except for
// kStampBrushImage, where it picks the brush to load.
void StampLine(PortPoint from, PortPoint to, int16_t kind, int16_t size) {
    if (CurrentPort() == nullptr) return;
    if (kind == kStampInBackColor) SetPortForeColor(GetPortBackColor());
    if (kind == kStampInNormalColors) SetPortNormalColors();
    BrushStamp brush;
    if (kind == kStampBrushImage) {
        if (!LoadBrushImage(size, brush.image)) return;
        // The last non-empty row wins, so blank rows above it are kept: with ink in rows 2 and 6,
        // `rows` ends at 7.
        for (int row = 0; row < kBrushSide; ++row)
            if (brush.image[row * kBrushRowBytes] != 0 || brush.image[row * kBrushRowBytes + 1] != 0) brush.rows = row + 1;
    } else {
        if (size < 1) return;
        // Stamps along a level or upright line fill one rectangle, so it is painted in one go.
        // From h 2 to h 9 at v 5 with size 2, it spans columns 2 to 10 and rows 5 and 6.
        if (from.v == to.v || from.h == to.h) {
            const int top = std::min(from.v, to.v), left = std::min(from.h, to.h);
            const int bottom = std::max(from.v, to.v) + size, right = std::max(from.h, to.h) + size;
            DrawRectPaint(Rect(top, left, bottom, right));
            return;
        }
    }
    // After the swap v can only grow, so the loop needs a step direction for h alone.
    if (from.v > to.v) std::swap(from, to);
    int h = from.h, v = from.v;
    const int dh = std::abs(to.h - from.h), dv = to.v - from.v;
    const int stepH = to.h >= from.h ? 1 : -1;
    const int steps = std::max(dh, dv);
    int error = 0;
    // Steps one pixel along the longer axis and lets `error` decide when the shorter one follows.
    // Both ends are stamped. With dh 4 and dv 2, error runs 4, 8 (v moves, back to 0), 4, 8, so
    // the stamps fall at (h, v) = (0,0), (1,0), (2,1), (3,1), (4,2).
    for (int i = 0; i <= steps; ++i) {
        StampAt(h, v, kind, size, &brush);
        if (dh >= dv) {
            h += stepH;
            error += 2 * dv;
            if (error > dh) {
                ++v;
                error -= 2 * dh;
            }
        } else {
            ++v;
            error += 2 * dh;
            if (error > dv) {
                h += stepH;
                error -= 2 * dv;
            }
        }
    }
}

// The origin and both rectangles move by b - a, so the rectangles keep their place relative to the
// origin. From a at h 10, v 10 to b at h 14, v 7 that is 4 across and -3 down; a second call with
// the points exchanged undoes it. Either rectangle may be null.
void ShiftPortOrigin(PortPoint a, PortPoint b, PortRect* first, PortRect* second) {
    if (a.h == b.h && a.v == b.v) return;
    const int16_t dh = int16_t(b.h - a.h), dv = int16_t(b.v - a.v);
    PortPoint origin;
    GetPortOrigin(&origin);
    SetPortOrigin(int16_t(origin.h + dh), int16_t(origin.v + dv));
    if (first != nullptr) OffsetPortRect(first, dh, dv);
    if (second != nullptr) OffsetPortRect(second, dh, dv);
}

void DrawBevelFrame(const PortRect& rect, bool lowered) {
    ForeColorKeeper keep;
    // Both colours are read up front, because painting the first strip already changes the port's
    // fore colour.
    const ColorValue fore = GetPortForeColor(), back = GetPortBackColor();
    PaintRing(rect, lowered ? back : fore, lowered ? fore : back);
}

void DrawSunkenFrame(const PortRect& rect) {
    ForeColorKeeper keep;
    PaintRing(rect, kPaletteBlack, kPaletteWhite);
    PaintRing(Rect(rect.top + 1, rect.left + 1, rect.bottom - 1, rect.right - 1), PaletteColor(kGreyEntry),
              PaletteColor(kSilverEntry));
}

void DrawShadowFrame(const PortRect& rect) {
    PortRect clip;
    GetDeviceClipRect(&clip);
    // The inset is one pixel at the top and left but two at the bottom and right, where the shadow
    // lies outside the frame. A clip wholly within this area would show neither, so the drawing is
    // skipped.
    const PortRect inside = Rect(rect.top + 1, rect.left + 1, rect.bottom - 2, rect.right - 2);
    if (clip.left >= inside.left && clip.top >= inside.top && clip.right <= inside.right && clip.bottom <= inside.bottom)
        return;
    ForeColorKeeper keep;
    DrawRectFrame(Rect(rect.top, rect.left, rect.bottom - 1, rect.right - 1));
    // The shadow starts two pixels in from the top and left ends. For a rectangle 10 high and 20
    // wide at 0, 0, the frame ends at column 18 and row 8, and the shadow runs along column 19 and
    // row 9.
    MovePenTo(int16_t(rect.right - 1), int16_t(rect.top + 2));
    DrawLineTo(int16_t(rect.right - 1), int16_t(rect.bottom - 1));
    DrawLineTo(int16_t(rect.left + 2), int16_t(rect.bottom - 1));
}

void DrawGrayFrame(const PortRect& rect) {
    ForeColorKeeper keep;
    SetPortPenPattern(StandardPattern(GrayPattern));
    DrawRectBrushFrame(rect);
    // The pen pattern is left black, whatever it was on entry; ForeColorKeeper looks after the
    // colour alone.
    SetPortPenPattern(StandardPattern(BlackPattern));
}

void DrawPushButtonFrame(const PortRect& r, bool raised, ColorValue face, ColorValue shade) {
    if (CurrentPort() == nullptr) return;
    const ColorValue fore = GetPortForeColor();
    {
        ForeColorKeeper keep;
        // The outline leaves the corner pixels out.
        PaintSolid(Rect(r.top, r.left + 1, r.top + 1, r.right - 1), fore);
        PaintSolid(Rect(r.bottom - 1, r.left + 1, r.bottom, r.right - 1), fore);
        PaintSolid(Rect(r.top + 1, r.left, r.bottom - 1, r.left + 1), fore);
        PaintSolid(Rect(r.top + 1, r.right - 1, r.bottom - 1, r.right), fore);
        const PortRect in = Rect(r.top + 1, r.left + 1, r.bottom - 1, r.right - 1);
        PaintSolid(in, face);
        if (raised) {
            // Two nested edges, the second one pixel further in. With `in` covering rows 1 to 18
            // and columns 1 to 58, step 0 shades column 58 and row 18, then erases row 1 up to
            // column 57 and column 1 down to row 17. The erased strips stop short so that the
            // shaded corners survive.
            for (int step = 0; step < 2; ++step) {
                PaintSolid(Rect(in.top + step, in.right - 1 - step, in.bottom - step, in.right - step), shade);
                PaintSolid(Rect(in.bottom - 1 - step, in.left + step, in.bottom - step, in.right - step), shade);
                DrawRectErase(Rect(in.top + step, in.left + step, in.top + step + 1, in.right - 1 - step));
                DrawRectErase(Rect(in.top + step, in.left + step, in.bottom - 1 - step, in.left + step + 1));
            }
        } else {
            PaintSolid(Rect(in.top, in.left, in.top + 1, in.right), shade);
            PaintSolid(Rect(in.top, in.left, in.bottom, in.left + 1), shade);
        }
    }
    // The face becomes the back colour only after the erased edges are drawn, and stays so for the
    // caller, while the fore colour has been put back by the keeper above.
    SetPortBackColor(face);
}

void DrawCheckBox(PortPoint topLeft, bool checked, int16_t size) {
    const PortRect box = Rect(topLeft.v, topLeft.h, topLeft.v + size, topLeft.h + size);
    DrawSunkenFrame(box);
    if (!checked) return;
    ForeColorKeeper keep;
    const ColorValue back = GetPortBackColor();
    // The ends allow for the 2-pixel stamp: in a box of size 12 the stroke runs from 3 to 7 and
    // covers pixels up to 8, which leaves three pixels clear on both sides.
    StampLine(PortPoint{int16_t(box.top + 3), int16_t(box.left + 3)},
              PortPoint{int16_t(box.bottom - 5), int16_t(box.right - 5)}, kStampInNormalColors, 2);
    StampLine(PortPoint{int16_t(box.top + 3), int16_t(box.right - 5)},
              PortPoint{int16_t(box.bottom - 5), int16_t(box.left + 3)}, kStampInNormalColors, 2);
    // Needed because kStampInNormalColors resets the port's colours through SetPortNormalColors,
    // and the keeper restores only the fore colour.
    SetPortBackColor(back);
}

void DrawSelectionHandles(const PortRect& r) {
    ResetPortPen();
    const int width = RectWidth(r), height = RectHeight(r);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    auto handle = [](int top, int left) {
        const PortRect h = Rect(top, left, top + kHandleSide, left + kHandleSide);
        DrawRectErase(h);
        DrawRectFrame(h);
    };
    const int right = r.right - kHandleSide, bottom = r.bottom - kHandleSide;
    const int middleH = cx + 3 - kHandleSide, middleV = cy + 3 - kHandleSide;
    handle(r.top, r.left);
    // Small shapes get fewer handles, to keep them from crowding. The top-left one is always
    // drawn; a 10 by 10 shape has no other, one 30 wide and 10 high has three along its top, and
    // one 100 by 100 has all eight.
    if (width >= 12) handle(r.top, right);
    if (width > 24) {
        handle(r.top, middleH);
        if (height >= 12) handle(bottom, middleH);
    }
    if (height >= 12) handle(bottom, r.left);
    if (height >= 25) {
        handle(middleV, r.left);
        if (width >= 12) handle(middleV, right);
    }
    if (width >= 12 && height >= 12) handle(bottom, right);
}

void DrawSunkenCircle(const PortRect& rect) {
    const ColorValue fore = GetPortForeColor(), back = GetPortBackColor();
    // The outer ring is one pixel larger than the rectangle on all sides, so it paints outside the
    // bounds the caller passed.
    PortRect r = Rect(rect.top - 1, rect.left - 1, rect.bottom + 1, rect.right + 1);
    SetPortForeColor(kPaletteWhite);
    DrawOvalArcFrame(r, 45, 225);
    // Ending at 405 rather than 45 keeps the end angle above the start, so this arc covers the 180
    // degrees the first one left.
    SetPortForeColor(PaletteColor(kGreyEntry));
    DrawOvalArcFrame(r, 225, 45 + 360);
    r = rect;
    SetPortForeColor(PaletteColor(kSilverEntry));
    DrawOvalArcFrame(r, 45, 225);
    SetPortNormalColors();
    DrawOvalArcFrame(r, 225, 45 + 360);
    SetPortForeColor(fore);
    SetPortBackColor(back);
}
