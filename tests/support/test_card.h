// The "test card": one 640 x 480 picture with every shape verb in black and
// white and in colour, the standard patterns, lines and a polygon, frames,
// handles, check boxes, push buttons, gradients and text in each preset font
// family, drawn through the current drawing port. The golden image test and
// the drawing benchmark draw it; DrawTestCardRaw draws the same shapes with
// the platform layer's own calls, for the benchmark's comparison.
#pragma once
#include <cstdint>
#include <cstring>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/drawing_helpers.h"
#include "graphics/drawing_port.h"
#include "graphics/fonts.h"
#include "graphics/gradients.h"
#include "graphics/port_text.h"
#include "graphics/shapes.h"
#include "platform/gfx/font.h"
#include "platform/gfx/gdi.h"
#include "platform/gfx/text_out.h"

namespace test_card {

// Lays a fixed picture out from top to bottom in two parallel ways. DrawTestCard calls one
// function per band and hands each its top edge: shapes at 4 and again at 118, a bar at 232,
// patterns and helpers at 242, buttons and gradients at 282, text at 326. Pen, colours, gradient
// and text style travel between these functions as state of the port, so each change has to be
// reset before the next band. DrawTestCardRaw repeats the positions as literal numbers, so a band
// that moves in one must move in the other.
inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;
// Shape cells: 13 verbs in a row of 48 × 36 cells, 49 apart.
inline constexpr int kCellWidth = 44;
inline constexpr int kCellHeight = 32;
// Leaves a gap of 5 pixels between cells. The thirteenth cell starts at 4 + 12 * 49 = 592 and ends
// at 636, which keeps the same margin of 4 on the right of a 640 pixel card.
inline constexpr int kCellStep = 49;

// PortRect is ordered top, left, bottom, right, unlike the RECT of the platform layer. Cell(12, 4)
// gives {4, 592, 36, 636}.
inline PortRect Cell(int column, int top) {
    const int left = 4 + column * kCellStep;
    return PortRect{int16_t(top), int16_t(left), int16_t(top + kCellHeight), int16_t(left + kCellWidth)};
}

// Works on its own copy of r, so the caller can still use the outer rectangle.
inline PortRect Inset(PortRect r, int d) {
    InsetPortRect(&r, int16_t(d), int16_t(d));
    return r;
}

// One row of the thirteen verbs, each over a light gray ground so that the
// erasing and inverting verbs show; round rectangles in the second row.
inline void DrawVerbRow(int top, bool ovals) {
    // Verbs below 8 draw plain rectangles and ignore the ovals flag, so both rows show them alike.
    // The flag changes the shapes from verb 8 on.
    for (int verb = 0; verb < 13; ++verb) {
        const PortRect cell = Cell(verb, top);
        DrawRectFill(cell, StandardPattern(LightGrayPattern));
        // The inset leaves a 3 pixel border of the ground visible around the shape, against which
        // an erased or inverted area can be judged.
        const PortRect r = Inset(cell, 3);
        const uint32_t corners = ovals ? kOvalCorners : CornerSize(12, 10);
        if (verb < 8) {
            // Filling needs a pattern and dimming has its own call, so these two bypass
            // DrawRectShape, which takes just a corner size and a verb.
            if (verb == kVerbFill)
                DrawRectFill(r, StandardPattern(DarkGrayPattern));
            else if (verb == kVerbDim)
                DrawRectDim(r);
            else
                DrawRectShape(r, 0, int16_t(verb));
        } else if (verb == kVerbOvalFill) {
            if (ovals)
                DrawOvalFill(r, StandardPattern(GrayPattern));
            else
                DrawRoundRectFill(r, corners, StandardPattern(GrayPattern));
        } else {
            DrawRectShape(r, corners, int16_t(verb));
        }
    }
}

// Draws in whatever colours the port has, which lets the same code serve the black and the
// coloured pass. It covers the 106 pixels below top and changes the pen's size and pattern on the
// way.
inline void DrawShapes(int top) {
    DrawVerbRow(top, false);
    DrawVerbRow(top + 36, true);
    // Arcs: a quarter, a half and three quarters clockwise from 12 o'clock.
    DrawOvalArcFrame(PortRect{int16_t(top + 74), 8, int16_t(top + 106), 48}, 0, 90);
    // The two numbers are a start and an end angle, not a start and a length: 90 to 270 is the
    // lower half, and 45 to 315 below covers 270 degrees.
    DrawOvalArcFrame(PortRect{int16_t(top + 74), 56, int16_t(top + 106), 96}, 90, 270);
    DrawArcFrame(PortRect{int16_t(top + 74), 104, int16_t(top + 106), 144}, 45, 315);
    // Lines: thin in every direction, a thick one, a patterned one.
    MovePenTo(160, int16_t(top + 76));
    // Each line starts where the last one ended, so the order of these four calls is part of the
    // figure.
    DrawLineTo(200, int16_t(top + 76));
    DrawLineTo(200, int16_t(top + 104));
    DrawLineTo(172, int16_t(top + 76));
    DrawLineTo(190, int16_t(top + 104));
    SetPortPenSize(3, 3);
    MovePenTo(210, int16_t(top + 78));
    DrawLineTo(250, int16_t(top + 100));
    SetPortPenSize(1, 1);
    SetPortPenPattern(StandardPattern(GrayPattern));
    SetPortPenSize(2, 2);
    MovePenTo(258, int16_t(top + 100));
    DrawLineTo(298, int16_t(top + 78));
    // Without this the 2 by 2 gray pen of the last line would also outline the polygon.
    ResetPortPen();
    // A polygon, outlined and filled.
    Handle polygon = BeginPolygon();
    // Five strokes make a star that crosses itself and returns to its first point. Its centre is
    // enclosed twice, so the picture also depends on the fill rule.
    MovePenTo(310, int16_t(top + 104));
    DrawLineTo(330, int16_t(top + 74));
    DrawLineTo(350, int16_t(top + 104));
    DrawLineTo(310, int16_t(top + 84));
    DrawLineTo(350, int16_t(top + 84));
    DrawLineTo(310, int16_t(top + 104));
    EndPolygon();
    DrawPolygonFrame(polygon);
    SetPortPenPattern(StandardPattern(BlackPattern));
    // The points lie directly behind the PolygonHeader in the handle's block. The pointer is
    // finished with before the next drawing call.
    PortPoint* points = reinterpret_cast<PortPoint*>(static_cast<uint8_t*>(HandleData(polygon)) + sizeof(PolygonHeader));
    // Moves the points themselves 50 pixels to the right, so 310 becomes 360 and the filled star
    // stands beside the outlined one.
    for (int i = 0; i < PolygonPointCount(polygon); ++i) points[i].h = int16_t(points[i].h + 50);
    DrawPolygonFill(polygon, StandardPattern(DarkGrayPattern));
    // The polygon belongs to this function, which has to free it after the second drawing.
    DisposePolygon(polygon);
}

inline void DrawPatternsAndHelpers(int top) {
    const uint8_t* patterns[] = {WhitePattern, BlackPattern, GrayPattern, LightGrayPattern, DarkGrayPattern,
                                 kMarchingAntsPattern};
    for (int i = 0; i < 6; ++i) {
        // Swatches are 34 pixels square and 40 apart. The sixth runs from 204 to 238, which clears
        // the first helper frame at 250.
        const PortRect r{int16_t(top), int16_t(4 + i * 40), int16_t(top + 34), int16_t(38 + i * 40)};
        DrawRectFill(r, StandardPattern(patterns[i]));
        // The outline marks the edge of the swatch even where the pattern is as white as the card.
        DrawRectFrame(r);
    }
    // Braces do not accept an int that may not fit an int16_t field. The top is narrowed once
    // here, and each sum is cast again because adding to an int16_t yields an int.
    const int16_t t = int16_t(top);
    DrawBevelFrame(PortRect{t, 250, int16_t(t + 34), 290}, false);
    DrawBevelFrame(PortRect{t, 296, int16_t(t + 34), 336}, true);
    DrawSunkenFrame(PortRect{t, 342, int16_t(t + 34), 382});
    DrawShadowFrame(PortRect{t, 388, int16_t(t + 34), 428});
    DrawGrayFrame(PortRect{t, 434, int16_t(t + 34), 474});
    DrawRectFrame(PortRect{t, 480, int16_t(t + 34), 540});
    // Uses the rectangle of the frame just drawn and comes after it, so the handles lie on top of
    // the outline.
    DrawSelectionHandles(PortRect{t, 480, int16_t(t + 34), 540});
    DrawCheckBox(PortPoint{t, 550}, false, 13);
    DrawCheckBox(PortPoint{int16_t(t + 18), 550}, true, 13);
    DrawSunkenCircle(PortRect{int16_t(t + 4), 572, int16_t(t + 30), 598});
    // A rectangle of just 10 by 10 pixels, where the handles have little room between them.
    DrawSelectionHandles(PortRect{t, 604, int16_t(t + 10), 614});
}

inline void DrawButtonsAndGradients(int top) {
    const int16_t t = int16_t(top);
    DrawPushButtonFrame(PortRect{t, 4, int16_t(t + 24), 84}, true, PaletteColor(247), PaletteColor(249));
    SetPortNormalColors();
    DrawPushButtonFrame(PortRect{t, 90, int16_t(t + 24), 170}, false, PaletteColor(247), PaletteColor(249));
    SetPortNormalColors();
    // Family 4 is the one DrawTextLines labels as ms sans serif; here it is plain at size 12.
    SetPortTextStyle(TextStyleRecord{4, 0, 12});
    MovePenTo(24, int16_t(t + 16));
    // The string starts with its length, 2, rather than ending at a zero. The escape stops at O
    // because that is no hexadecimal digit; a letter from A to F would be taken into the number.
    DrawStringAtPen(reinterpret_cast<const unsigned char*>("\x02OK"));
    // The chosen gradient stays selected between calls, so each box below selects its own before
    // it is filled.
    SelectGradientFill(1);
    FillWithEffect(PortRect{t, 180, int16_t(t + 40), 300}, nullptr, PaletteColor(245), PaletteColor(254), nullptr,
                   StandardPattern(BlackPattern));
    SelectGradientFill(4);
    FillWithEffect(PortRect{t, 306, int16_t(t + 40), 426}, nullptr, PaletteColor(215), PaletteColor(224), nullptr,
                   StandardPattern(BlackPattern));
    SelectGradientFill(5);
    FillWithEffect(PortRect{t, 432, int16_t(t + 40), 512}, nullptr, PaletteColor(235), PaletteColor(244), nullptr,
                   StandardPattern(BlackPattern));
    // The selection outlives this function, so it is set to 0 before anything else is drawn.
    SelectGradientFill(0);
    SetPortNormalColors();
}

inline void DrawTextLines(int top) {
    // The index is also the family number given to the port, so the order of these strings must
    // follow the family numbers. Each has a tab, which brings tab stops into the picture.
    const char* const lines[9] = {
        "system: The quick brown fox\tjumps 0123",      "arial: The quick brown fox\tjumps 0123",
        "times new roman: The quick brown fox\tjumps",   "ms serif: The quick brown fox\tjumps 0123",
        "ms sans serif: The quick brown fox\tjumps",     "terminal: The quick brown fox\tjumps 0123",
        "courier new: The quick brown fox\tjumps 0123", "symbol: abcdefg ABCDEFG\t0123",
        "wingdings: abcdefg ABCDEFG\t0123",
    };
    for (int16_t family = 0; family < 9; ++family) {
        // Bold, italic and underline are each tried on one family; the other six are plain.
        const int16_t face = family == 1 ? kFaceBold : family == 2 ? kFaceItalic : family == 3 ? kFaceUnderline : 0;
        SetPortTextStyle(TextStyleRecord{family, face, 12});
        // Families 0 to 4 fill the left column and 5 to 8 the right. Family 7, for example, starts
        // at x = 326 on the third baseline, top + 14 + 34.
        const int column = family < 5 ? 0 : 1;
        MovePenTo(int16_t(6 + column * 320), int16_t(top + 14 + (family % 5) * 17));
        DrawTextRun(reinterpret_cast<const uint8_t*>(lines[family]), 0, int32_t(std::strlen(lines[family])));
    }
    // The amount is fixed point with 16 fraction bits, so 2 << 16 means 2.0 pixels.
    SetPortSpaceExtra(2 << 16);
    SetPortTextStyle(TextStyleRecord{1, 0, 10});
    // The right column has four families, so its fifth row is free for this line.
    MovePenTo(326, int16_t(top + 14 + 4 * 17));
    // 25 is the length of the literal and must change with it.
    DrawTextRun(reinterpret_cast<const uint8_t*>("space extra of two pixels"), 0, 25);
    // The extra width is port state and would widen the spaces of later text.
    SetPortSpaceExtra(0);
}

// The whole card into the current port (640 x 480 local pixels from 0, 0).
inline void DrawTestCard() {
    // Colours come before the erase, which fills with the port's background colour.
    SetPortNormalColors();
    ResetPortPen();
    DrawRectErase(PortRect{0, 0, kHeight, kWidth});
    DrawShapes(4);
    // The same verbs in colour: red on yellow, a blue pen.
    SetPortForeColor(PaletteColor(35));
    SetPortBackColor(PaletteColor(5));
    DrawShapes(118);
    SetPortForeColor(PaletteColor(210));
    SetPortPenSize(2, 2);
    // The frame is 4 pixels high and the pen 2, so its top and bottom edges meet and form a solid
    // bar.
    DrawRectFrame(PortRect{232, 4, 236, 636});
    ResetPortPen();
    SetPortNormalColors();
    DrawPatternsAndHelpers(242);
    DrawButtonsAndGradients(282);
    DrawTextLines(326);
    SetPortForeColor(PaletteColor(185));
    // The border comes last so that no band covers it.
    DrawRectFrame(PortRect{0, 0, kHeight, kWidth});
    SetPortNormalColors();
}

// The same shapes with the platform layer's calls on a DC: the comparison
// for the drawing benchmark (no ports, no realisation, no font cache: every
// object is made for the shape that needs it, as code without ports would).
inline void DrawTestCardRaw(win::HDC dc) {
    using namespace win;
    // Turns eight pattern bytes into a brush that the caller must delete.
    auto patternBrush = [](const uint8_t* rows) {
        uint8_t bits[16] = {};
        // Bitmap rows are padded to 16 bits, so row i goes to byte 2 * i and the byte after it is
        // padding. Bits are inverted because a monochrome brush paints 0 bits in the text colour
        // and 1 bits in the background colour: a row of 0xFF becomes 0x00 and comes out in the
        // text colour.
        for (int i = 0; i < 8; ++i) bits[2 * i] = uint8_t(~rows[i]);
        HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, bits);
        HBRUSH brush = CreatePatternBrush(bitmap);
        // The brush keeps its own copy of the pattern, so the bitmap can go at once.
        DeleteObject(bitmap);
        return brush;
    };
    auto fill = [&](const RECT& r, HBRUSH brush) { FillRect(dc, &r, brush); };
    auto solid = [&](const RECT& r, COLORREF color) {
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    const COLORREF black = RGB(0, 0, 0), white = RGB(255, 255, 255);
    solid(RECT{0, 0, kWidth, kHeight}, white);
    for (int pass = 0; pass < 2; ++pass) {
        const int top = 4 + pass * 114;
        const COLORREF fore = pass ? RGB(255, 0, 0) : black, back = pass ? RGB(255, 255, 0) : white;
        // These two colours also decide how the pattern brushes below are painted, not just text.
        SetTextColor(dc, fore);
        SetBkColor(dc, back);
        for (int row = 0; row < 2; ++row)
            for (int verb = 0; verb < 13; ++verb) {
                const int left = 4 + verb * kCellStep, y = top + row * 36;
                HBRUSH ground = patternBrush(LightGrayPattern);
                fill(RECT{left, y, left + kCellWidth, y + kCellHeight}, ground);
                DeleteObject(ground);
                const RECT r{left + 3, y + 3, left + kCellWidth - 3, y + kCellHeight - 3};
                HPEN pen = CreatePen(PS_INSIDEFRAME, 1, fore);
                // Verb 4 fills with dark gray and verb 7 with gray; the others use the solid
                // foreground.
                HBRUSH brush = verb == 4 ? patternBrush(DarkGrayPattern) : verb == 7 ? patternBrush(GrayPattern)
                                                                                       : CreateSolidBrush(fore);
                // Verbs 0 and 8 are outlines and need a pen with a hollow brush. The rest are
                // areas, so they take the brush and no pen.
                HGDIOBJ oldPen = SelectObject(dc, verb == 0 || verb == 8 ? static_cast<HGDIOBJ>(pen)
                                                                          : GetStockObject(NULL_PEN));
                HGDIOBJ oldBrush = SelectObject(dc, verb == 0 || verb == 8 ? GetStockObject(NULL_BRUSH)
                                                                            : static_cast<HGDIOBJ>(brush));
                switch (verb) {
                case 0: Rectangle(dc, r.left, r.top, r.right, r.bottom); break;
                case 1: FrameRect(dc, &r, brush); break;
                // With a null pen Rectangle fills one pixel less at the right and bottom, which
                // the added 1 makes up for.
                case 2: Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1); break;
                case 3: solid(r, back); break;
                case 4: FillRect(dc, &r, brush); break;
                case 5: InvertRect(dc, &r); break;
                // PatBlt takes a width and a height instead of far edges, here 38 and 26.
                case 6: PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0x00F50225); break;
                case 7: PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0x00AF0229); break;
                default:
                    // R2_NOT inverts what is already there, whatever the brush. The mode stays on
                    // the DC, so the line after the shape sets it back for the next cell.
                    if (verb == 12) SetROP2(dc, R2_NOT);
                    if (row == 0)
                        RoundRect(dc, r.left, r.top, r.right, r.bottom, 12, 10);
                    else
                        Ellipse(dc, r.left, r.top, r.right, r.bottom);
                    SetROP2(dc, R2_COPYPEN);
                    break;
                }
                // An object must be out of the DC before it is deleted, so the old pair goes back
                // in first.
                SelectObject(dc, oldBrush);
                SelectObject(dc, oldPen);
                DeleteObject(brush);
                DeleteObject(pen);
            }
        HPEN pen = CreatePen(PS_INSIDEFRAME, 1, fore);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // Arc runs counterclockwise between its two points. From 3 o'clock back to 12 it draws the
        // quarter that the port describes as 0 to 90 clockwise.
        Arc(dc, 8, top + 74, 48, top + 106, 48, top + 90, 28, top + 74);
        Arc(dc, 56, top + 74, 96, top + 106, 56, top + 90, 96, top + 90);
        Arc(dc, 104, top + 74, 144, top + 106, 110, top + 78, 138, top + 78);
        MoveTo(dc, 160, top + 76);
        // LineTo leaves out its end point, so 201 is needed to paint x = 200.
        LineTo(dc, 201, top + 76);
        MoveTo(dc, 200, top + 76);
        LineTo(dc, 200, top + 105);
        MoveTo(dc, 200, top + 104);
        LineTo(dc, 171, top + 75);
        MoveTo(dc, 172, top + 76);
        LineTo(dc, 190, top + 104);
        HPEN thick = CreatePen(PS_SOLID, 3, fore);
        SelectObject(dc, thick);
        // A wide pen is centred on its line. Starting at 211 makes the three columns begin at 210,
        // where the port's line begins.
        MoveTo(dc, 211, top + 79);
        LineTo(dc, 251, top + 101);
        SelectObject(dc, pen);
        POINT polygon[6] = {{310, top + 104}, {330, top + 74}, {350, top + 104},
                            {310, top + 84},  {350, top + 84}, {310, top + 104}};
        Polyline(dc, polygon, 6);
        for (POINT& p : polygon) p.x += 50;
        HBRUSH dark = patternBrush(DarkGrayPattern);
        HGDIOBJ oldBrush = SelectObject(dc, dark);
        // Removes the outline from the filled star and also frees pen for the deletion below.
        SelectObject(dc, GetStockObject(NULL_PEN));
        // ALTERNATE leaves areas enclosed twice unfilled, so the centre of the star stays open.
        SetPolyFillMode(dc, ALTERNATE);
        Polygon(dc, polygon, 6);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        for (HGDIOBJ o : {static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(thick), static_cast<HGDIOBJ>(dark)})
            DeleteObject(o);
    }
    // The pattern brushes for the swatches take their colours from here and must not inherit red
    // and yellow.
    SetTextColor(dc, black);
    SetBkColor(dc, white);
    solid(RECT{4, 232, 636, 236}, RGB(0, 0, 255));
    const uint8_t* patterns[] = {WhitePattern, BlackPattern, GrayPattern, LightGrayPattern, DarkGrayPattern,
                                 kMarchingAntsPattern};
    for (int i = 0; i < 6; ++i) {
        const RECT r{4 + i * 40, 242, 38 + i * 40, 276};
        HBRUSH brush = patternBrush(patterns[i]);
        fill(r, brush);
        DeleteObject(brush);
        HBRUSH frame = CreateSolidBrush(black);
        FrameRect(dc, &r, frame);
        DeleteObject(frame);
    }
    // Frames as one-pixel edges, handles, check boxes, the circle.
    for (int left : {250, 296, 342, 388, 434, 480}) {
        solid(RECT{left, 242, left + 40, 243}, black);
        solid(RECT{left, 242, left + 1, 276}, black);
        solid(RECT{left, 275, left + 40, 276}, white);
        // Drawn last, the white right edge also takes the top right corner pixel from the black
        // strip.
        solid(RECT{left + 39, 242, left + 40, 276}, white);
    }
    for (int i = 0; i < 8; ++i) {
        // Columns are 27 apart and rows 14, so i = 5 lands at 534, 256. The third column ends at
        // 540 and the third row at 276, the edges of the framed box.
        const RECT h{480 + (i % 3) * 27, 242 + (i / 3) * 14, 486 + (i % 3) * 27, 248 + (i / 3) * 14};
        solid(h, white);
        HBRUSH frame = CreateSolidBrush(black);
        FrameRect(dc, &h, frame);
        DeleteObject(frame);
    }
    for (int y : {242, 260}) {
        solid(RECT{550, y, 563, y + 1}, black);
        solid(RECT{550, y, 551, y + 13}, black);
        solid(RECT{551, y + 1, 562, y + 2}, RGB(128, 128, 128));
        solid(RECT{551, y + 12, 563, y + 13}, white);
    }
    HPEN grey = CreatePen(PS_INSIDEFRAME, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(dc, grey);
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Two half circles: the outer one covers the upper left, and the one a pixel further in covers
    // the lower right.
    Arc(dc, 571, 245, 599, 273, 599, 245, 571, 273);
    Arc(dc, 572, 246, 598, 272, 572, 272, 598, 246);
    SelectObject(dc, oldPen);
    DeleteObject(grey);
    // Buttons: outline, face, shades.
    for (int left : {4, 90}) {
        solid(RECT{left + 1, 282, left + 79, 283}, black);
        solid(RECT{left + 1, 305, left + 79, 306}, black);
        solid(RECT{left, 283, left + 1, 305}, black);
        solid(RECT{left + 79, 283, left + 80, 305}, black);
        // The face covers the whole inside, so the two shades must follow it. The outline strips
        // stop short of the corners, which makes the button look rounded.
        solid(RECT{left + 1, 283, left + 79, 305}, RGB(192, 192, 192));
        solid(RECT{left + 77, 283, left + 79, 305}, RGB(128, 128, 128));
        solid(RECT{left + 1, 303, left + 79, 305}, RGB(128, 128, 128));
    }
    // Gradients: nine bands each, the rings as ovals.
    for (int band = 0; band < 9; ++band) {
        // Brightness falls from 238 in band 0 to 102 in band 8.
        const int v = 0xEE - band * 0x11;
        // Multiplying before dividing makes each band end where the next begins: band 4 covers 17
        // to 22, and band 8 ends exactly at 40.
        solid(RECT{180, 282 + band * 40 / 9, 300, 282 + (band + 1) * 40 / 9}, RGB(v, v, v));
        solid(RECT{306 + band * 120 / 9, 282, 306 + (band + 1) * 120 / 9, 322}, RGB(v, 0, 0));
        HBRUSH ring = CreateSolidBrush(RGB(0, 0, v));
        HGDIOBJ oldBrush = SelectObject(dc, ring);
        SelectObject(dc, GetStockObject(NULL_PEN));
        // Radii shrink from 45 to 5, so each smaller disc leaves a ring of the one before.
        const int r = 45 - band * 5;
        Ellipse(dc, 472 - r, 302 - r, 472 + r, 302 + r);
        SelectObject(dc, oldBrush);
        DeleteObject(ring);
    }
    // Text in each family, a font made per line.
    const char* const faces[9] = {"system",        "arial",    "times new roman", "ms serif", "ms sans serif",
                                  "terminal",      "courier new", "symbol",       "wingdings"};
    SetBkMode(dc, TRANSPARENT);
    // With baseline alignment the y below means the same as the pen position in DrawTextLines.
    SetTextAlign(dc, TA_BASELINE);
    const int stop = 18;
    for (int line = 0; line < 9; ++line) {
        HFONT font = CreateFont(-12, 0, 0, 0, line == 1 ? FW_BOLD : FW_NORMAL, line == 2, line == 3, 0, ANSI_CHARSET,
                                0, 0, 0, 0, faces[line]);
        HGDIOBJ oldFont = SelectObject(dc, font);
        const char* text = "family: The quick brown fox\tjumps 0123";
        const int x = 6 + (line / 5) * 320;
        // A single tab value sets stops at each multiple of 18 pixels, counted from the last
        // argument, so both columns expand tabs alike.
        TabbedTextOut(dc, x, 326 + 14 + (line % 5) * 17, text, int(std::strlen(text)), 1, &stop, x);
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    // The DC belongs to the caller, so alignment and background mode go back to the usual
    // defaults.
    SetTextAlign(dc, 0);
    SetBkMode(dc, OPAQUE);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    const RECT all{0, 0, kWidth, kHeight};
    FrameRect(dc, &all, green);
    DeleteObject(green);
}

}  // namespace test_card
