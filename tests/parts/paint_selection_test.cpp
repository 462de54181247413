// The paint selection on a canvas, pixel for pixel: selecting, moving,
// copying with Alt, stretching with Ctrl, nudging, the effects, the lasso,
// the clipboard and the selection undo.
#include "parts/paint_selection.h"

#include <set>
#include <utility>
#include <vector>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/shapes.h"
#include "parts/paint_clipboard.h"
#include "parts/paint_object.h"
#include "parts/paint_effects.h"
#include "parts/paint_settings.h"
#include "parts/paint_tools.h"
#include "paint_fixture.h"
#include "platform/util/ticks.h"
#include "services/clipboard_formats.h"
#include "shell/command_handler.h"
#include "shell/undo_manager.h"
#include "ui/selection_animation.h"

namespace {

using paint_test::Pixels;

// Right and bottom are excluded, so Rect(5, 5, 15, 15) is the 100 pixels from 5 to 14 each way.
// The arguments run left, top, right, bottom, while a PortRect is written top, left, bottom,
// right; mixing the two transposes the expected shape.
Pixels Rect(int left, int top, int right, int bottom) {
    Pixels out;
    for (int v = top; v < bottom; ++v)
        for (int h = left; h < right; ++h) out.insert({h, v});
    return out;
}
// Nothing is clipped here: a shift past the part's edge leaves negative or large coordinates in
// the expected set.
Pixels Shifted(const Pixels& in, int dh, int dv) {
    Pixels out;
    for (auto [h, v] : in) out.insert({h + dh, v + dv});
    return out;
}
Pixels Union(Pixels a, const Pixels& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Mouse input goes through the view while results are read straight from the part's picture and
// mask, so a test sees floating pixels vanish from the part and come back when the selection ends.
class PaintSelectionTest : public paint_test::PaintFixture {
protected:
    void SetUp() override {
        // The base fixture has to run first, since the lines below already send to canvas_ and
        // view_of_.
        paint_test::PaintFixture::SetUp();
        ASSERT_NE(PaintSelectionClass, nullptr);
        // Mode 0 gives the one-bit picture most tests expect. The eight-bit tests switch to 1
        // themselves before they draw.
        Send<intptr_t(int16_t)>(canvas_, kSelSetColorMode, int16_t(0));
        Tool(kToolSelect);
    }
    void TearDown() override {
        // Begins a put that is given no data, while the base fixture is still up.
        ClipboardBeginPut();
        paint_test::PaintFixture::TearDown();
    }
    // The tool lives in two places: the shared setting and the view. The setting is written first,
    // so the view is told about a tool that is already current.
    void Tool(int16_t tool) {
        SetPaintToolSetting(tool);
        Send<intptr_t(int16_t)>(view_of_, kSelSetPaintTool, tool);
    }
    // Where the press lands decides what the drag does: outside a floating selection it starts a
    // new one, inside it moves the one there. The step at the midpoint gives two drag messages, so
    // code that acts on the first step alone is exercised too.
    void DragFromTo(int h0, int v0, int h1, int v1, uint16_t modifiers = 0) {
        Down(h0, v0, modifiers);
        Drag((h0 + h1) / 2, (v0 + v1) / 2, modifiers);
        Drag(h1, v1, modifiers);
        Up(h1, v1, modifiers);
    }
    // Looked up anew at each call, because closing the view's selection makes it null. A selection
    // that holds nothing is a different state: the object exists and its empty field is 1.
    PaintSelection* Selection() { return ViewSelection(view_of_); }
    void End() {
        if (PaintSelection* s = Selection()) Send<OperationMethod>(s, kSelSelectionEnd);
    }
    // The default area suits the part. A floating buffer has its own rectangle, which the caller
    // must pass instead.
    static Pixels BlackIn(PixelBufferObject* image, PortRect r = kArea) { return PaintFixture::BlackIn(image, r); }
    static void Paint(PixelBufferObject* image, const Pixels& pixels) {
        // A failed assertion returns from this helper alone, not from the test that called it.
        ASSERT_TRUE(SetPort(&image->buffer));
        SetPortNormalColors();
        // A set holds {h, v} but PortRect wants v first, so the coordinates swap here. The pixel
        // {3, 7} becomes the one-pixel rectangle {7, 3, 8, 4}.
        for (auto [h, v] : pixels) DrawRectPaint(PortRect{int16_t(v), int16_t(h), int16_t(v + 1), int16_t(h + 1)});
        ResetPort();
    }
    // Black, opaque pixels in the part.
    void Draw(const Pixels& pixels) {
        Paint(Picture(), pixels);
        // Black in the mask means opaque, so the same set makes exactly the drawn pixels opaque
        // and leaves the rest of the part transparent.
        Paint(Mask(), pixels);
    }
    // What a person sees of the part: its pixels with the floating ones
    // stamped over them, taken without touching the selection.
    struct Shown {
        // Holds the part's own pixels and the floating ones in one set, the floating ones moved
        // 1000 to the right so that the two can be told apart.
        Pixels picture, mask;
        // Stays all zero when there is no selection or an empty one. Comparing it also catches a
        // move of a selection that has no black pixels.
        PortRect rect{0, 0, 0, 0};
        bool operator==(const Shown& o) const {
            return picture == o.picture && mask == o.mask && EqualPortRects(rect, o.rect);
        }
    };
    // Reads the buffers directly instead of ending the selection, since ending would stamp the
    // pixels and change the very state that undo is compared on.
    Shown Look() {
        Shown s;
        s.picture = BlackIn(Picture());
        s.mask = BlackIn(Mask());
        if (PaintSelection* sel = Selection(); sel != nullptr && sel->empty == 0) {
            s.rect = sel->rectangle;
            if (sel->buffer != nullptr && sel->buffer->picture != nullptr) {
                const PortRect& r = sel->buffer->picture->buffer.rect;
                // Buffer coordinates become part coordinates, then 1000 is added to h. With a
                // buffer starting at 2 and a selection moved to 22, the pixel at h 5 is recorded
                // as 5 - 2 + 22 + 1000 = 1025. Without the offset, a floating pixel lying over a
                // black one in the part would merge with it in the set and a difference could go
                // unseen.
                for (auto [h, v] : BlackIn(sel->buffer->picture, r))
                    s.picture.insert({h - r.left + s.rect.left + 1000, v - r.top + s.rect.top});
                // The mask is mapped through its own rectangle, not the picture's, so the two
                // buffers need not share an origin.
                const PortRect& m = sel->buffer->mask->buffer.rect;
                for (auto [h, v] : BlackIn(sel->buffer->mask, m))
                    s.mask.insert({h - m.left + s.rect.left + 1000, v - m.top + s.rect.top});
            }
        }
        return s;
    }
    // Returns -1 when there is no selection, which keeps that case apart from the command's own 0
    // for not available and 1 for available or done.
    intptr_t Effect(uint16_t mode, int effect) {
        PaintSelection* s = Selection();
        return s == nullptr ? -1 : Send<CommandMethod>(s, kSelCmdDoEffect, mode, uint32_t(effect), nullptr);
    }
    static const PortRect kArea;
};
// Top, left, bottom, right: 48 rows of 64 pixels. Black pixels outside this area are not seen by
// the default BlackIn.
const PortRect PaintSelectionTest::kArea{0, 0, 48, 64};

// ---- Selecting, moving, copying, stretching -------------------------------------------------

TEST_F(PaintSelectionTest, AZeroWidthDragSelectsNothingAndLeavesThePart) {
    Draw(Rect(5, 5, 15, 15));
    const Pixels before = BlackIn(Picture());
    // The line runs through the black square at h 8, so a selection that wrongly took a column
    // would show up as missing pixels.
    DragFromTo(8, 2, 8, 30);
    ASSERT_NE(Selection(), nullptr);
    EXPECT_EQ(Selection()->empty, 1);
    EXPECT_EQ(Selection()->buffer, nullptr);
    EXPECT_EQ(BlackIn(Picture()), before);
    EXPECT_EQ(BlackIn(Mask()), before);
}

TEST_F(PaintSelectionTest, SelectingLiftsThePixelsAndEndingStampsThemBack) {
    const Pixels square = Rect(5, 5, 15, 15);
    Draw(square);
    // The selection is 18 pixels square with a white margin around the 10-pixel square, so its
    // rectangle is the dragged one and not shrunk to the black pixels.
    DragFromTo(2, 2, 20, 20);
    PaintSelection* s = Selection();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->empty, 0);
    EXPECT_EQ(s->shown, 1);
    EXPECT_TRUE(EqualPortRects(s->rectangle, PortRect{2, 2, 20, 20}));
    EXPECT_TRUE(BlackIn(Picture()).empty());   // lifted: white and transparent
    EXPECT_TRUE(BlackIn(Mask()).empty());
    ASSERT_NE(s->buffer, nullptr);
    // The lifted picture keeps the part's coordinates at this point, so it compares with the
    // square without a shift.
    EXPECT_EQ(BlackIn(s->buffer->picture, s->buffer->picture->buffer.rect), square);
    End();
    EXPECT_EQ(BlackIn(Picture()), square);
    EXPECT_EQ(BlackIn(Mask()), square);
}

TEST_F(PaintSelectionTest, DraggingTheSelectionMovesItsPixels) {
    const Pixels square = Rect(5, 5, 15, 15);
    Draw(square);
    DragFromTo(2, 2, 20, 20);
    DragFromTo(10, 10, 30, 16);   // inside: a move by (20, 6)
    // Top and bottom grow by 6 and left and right by 20: {2, 2, 20, 20} becomes {8, 22, 26, 40}.
    EXPECT_TRUE(EqualPortRects(Selection()->rectangle, PortRect{8, 22, 26, 40}));
    End();
    EXPECT_EQ(BlackIn(Picture()), Shifted(square, 20, 6));
}

TEST_F(PaintSelectionTest, AltLeavesACopyOnTheFirstMoveOnly) {
    const Pixels square = Rect(5, 5, 15, 15);
    Draw(square);
    DragFromTo(2, 2, 20, 20);
    // Alt pressed and released without moving: no copy.
    Down(10, 10, kPaintAlt);
    Up(10, 10, kPaintAlt);
    EXPECT_TRUE(BlackIn(Picture()).empty());
    // Alt-dragged: the copy stays where the selection was; later steps leave no more.
    Down(10, 10, kPaintAlt);
    Drag(15, 10, kPaintAlt);
    // The floating pixels have moved 5 to the right but are not in the part, so what is black here
    // is the copy alone.
    EXPECT_EQ(BlackIn(Picture()), square);
    Drag(25, 10, kPaintAlt);
    Drag(35, 10, kPaintAlt);
    Up(35, 10, kPaintAlt);
    EXPECT_EQ(BlackIn(Picture()), square);
    End();
    // The pointer went from 10 to 35, a shift of 25, so the second square covers h 30 to 39 and
    // does not touch the first.
    EXPECT_EQ(BlackIn(Picture()), Union(square, Shifted(square, 25, 0)));
}

TEST_F(PaintSelectionTest, CtrlStretchesFromTheTopLeftCornerAndEndStampsStretched) {
    Draw(Rect(0, 0, 4, 4));   // the top-left quarter of an 8 × 8 selection
    DragFromTo(0, 0, 8, 8);
    Down(6, 6, kPaintCtrl);
    Drag(16, 16, kPaintCtrl);
    Up(16, 16, kPaintCtrl);
    // The bottom right corner lands on the pointer. Adding the pointer's movement of 10 to the old
    // edge at 8 would have given 18.
    EXPECT_TRUE(EqualPortRects(Selection()->rectangle, PortRect{0, 0, 16, 16}));
    End();
    // Going from 8 to 16 doubles both directions, so the 4 × 4 block is stamped as 8 × 8.
    EXPECT_EQ(BlackIn(Picture()), Rect(0, 0, 8, 8));
}

TEST_F(PaintSelectionTest, ArrowsNudgeByOneAndShiftArrowsByEight) {
    Draw(Rect(4, 4, 6, 6));
    DragFromTo(4, 4, 6, 6);
    PaintSelection* s = Selection();
    const auto key = [&](uint8_t k, uint16_t m = 0) {
        return Send<KeyMethod>(s, kSelSpecialKey, k, m, uint8_t(0));
    };
    EXPECT_EQ(key(29), 1);   // right
    EXPECT_EQ(key(31, kPaintShift), 1);   // down by 8
    // From {4, 4, 6, 6}, one step right adds 1 to left and right, and the shifted step down adds 8
    // to top and bottom.
    EXPECT_TRUE(EqualPortRects(s->rectangle, PortRect{12, 5, 14, 7}));
    // Left stops once the selection has left the part.
    for (int i = 0; i < 20; ++i) key(28);
    // The right edge starts at 7, so eight presses bring it to -1 and the other twelve change
    // nothing.
    EXPECT_EQ(s->rectangle.right, -1);
    End();
    EXPECT_TRUE(BlackIn(Picture()).empty());
}

TEST_F(PaintSelectionTest, BackspaceClearsTheFloatingPixels) {
    Draw(Rect(4, 4, 10, 10));
    DragFromTo(2, 2, 12, 12);
    // Key code 8 goes to the selection itself. The part was already cleared when the pixels were
    // lifted, so emptying the selection leaves End with nothing to stamp.
    Send<KeyMethod>(Selection(), kSelSpecialKey, uint8_t(8), uint16_t(0), uint8_t(0));
    EXPECT_EQ(Selection()->empty, 1);
    End();
    EXPECT_TRUE(BlackIn(Picture()).empty());
}

// ---- Effects ----------------------------------------------------------------------------------

TEST_F(PaintSelectionTest, RotatingThirtyByTenRightGivesTenByThirtyAboutTheSameCentre) {
    Draw(Rect(10, 20, 13, 21));   // three pixels along the top-left of the selection
    DragFromTo(10, 20, 40, 30);
    ASSERT_EQ(Effect(kCommandPerform, kEffectRotateRight), 1);
    const PortRect r = Selection()->rectangle;
    EXPECT_EQ(r.right - r.left, 10);
    EXPECT_EQ(r.bottom - r.top, 30);
    // The centre of h 10 to 40 is 25, and so is that of v 20 to 30. With the sides swapped the
    // result spans h 20 to 30 and v 10 to 40.
    EXPECT_EQ((r.left + r.right) / 2, 25);
    EXPECT_EQ((r.top + r.bottom) / 2, 25);
    End();
    // Row 0 becomes the rightmost column, read top to bottom.
    EXPECT_EQ(BlackIn(Picture()), Rect(r.right - 1, r.top, r.right, r.top + 3));
}

TEST_F(PaintSelectionTest, RotatingLeftAndRightAgainIsWhereItStarted) {
    // The shape has no symmetry, so a wrong turn or flip cannot pass unnoticed. The sides of its
    // 10 × 6 selection differ by an even number, so the turn about the centre needs no half
    // pixels.
    const Pixels shape = Union(Rect(10, 10, 20, 12), Rect(10, 12, 12, 16));
    Draw(shape);
    DragFromTo(10, 10, 20, 16);
    Effect(kCommandPerform, kEffectRotateLeft);
    Effect(kCommandPerform, kEffectRotateRight);
    End();
    EXPECT_EQ(BlackIn(Picture()), shape);
}

// An L in the selection (0, 0)-(8, 6) and each effect's result in the part.
struct EffectCase {
    int effect;
    Pixels picture;
    Pixels mask;
};

TEST_F(PaintSelectionTest, TheEffectsOnAOneBitPicture) {
    // Nine pixels: a column of six at h 0 and a foot at h 1 to 3 in the bottom row.
    const Pixels l = Union(Rect(0, 0, 1, 6), Rect(1, 5, 4, 6));
    const Pixels all = Rect(0, 0, 8, 6);
    Pixels invert = all;
    for (auto p : l) invert.erase(p);
    Pixels contour;
    // The expected contour is the white pixels that touch the L on a side; diagonal contact does
    // not count and the L itself drops out. That leaves five beside the column, two more above the
    // foot and one at its end, eight in all. The loop's bounds keep it inside the selection.
    for (auto [h, v] : Rect(0, 0, 8, 6)) {
        if (l.count({h, v})) continue;
        if (l.count({h - 1, v}) || l.count({h + 1, v}) || l.count({h, v - 1}) || l.count({h, v + 1}))
            contour.insert({h, v});
    }
    Pixels flipH, flipV, rotated;
    for (auto [h, v] : l) {
        // Mirroring in a selection 8 wide and 6 high maps h to 7 - h and v to 5 - v, so (0, 0)
        // goes to (7, 0), (0, 5) or, turned by 180 degrees, (7, 5).
        flipH.insert({7 - h, v});
        flipV.insert({h, 5 - v});
        rotated.insert({7 - h, 5 - v});
    }
    // Flips and the half turn carry the mask along with the picture. Invert and contour change the
    // picture alone, so their black pixels lie where the mask is still transparent. Fill makes the
    // whole selection black and opaque, while opaque alters just the mask.
    const std::vector<EffectCase> cases = {
        {kEffectFill, all, all},
        {kEffectInvert, invert, l},
        {kEffectFlipHorizontal, flipH, flipH},
        {kEffectFlipVertical, flipV, flipV},
        {kEffectRotate180, rotated, rotated},
        {kEffectContour, contour, l},
        {kEffectNothing, l, l},
        {kEffectColorize, l, l},
        {kEffectColorizeToo, l, l},
        {kEffectOpaque, l, all},
        {kEffectTransparent, l, l},
    };
    for (const EffectCase& c : cases) {
        SCOPED_TRACE(c.effect);
        // Undo state and selection from the previous case are dropped before the L is drawn again,
        // so that no case builds on another's leftovers.
        DiscardCurrentUndo();
        CloseViewSelection(view_of_);
        ASSERT_EQ(Selection(), nullptr);
        Draw(l);
        DragFromTo(0, 0, 8, 6);
        ASSERT_EQ(Effect(kCommandQuery, c.effect), 1);
        Effect(kCommandPerform, c.effect);
        End();
        EXPECT_EQ(BlackIn(Picture()), c.picture);
        EXPECT_EQ(BlackIn(Mask()), c.mask);
        // Cleared for the next case.
        DragFromTo(0, 0, 20, 20);
        // Key code 127 deletes the lifted pixels. The 20 × 20 selection around them is larger than
        // any case's result, so it takes everything the case stamped.
        Send<KeyMethod>(Selection(), kSelSpecialKey, uint8_t(127), uint16_t(0), uint8_t(0));
        End();
        ASSERT_TRUE(BlackIn(Picture()).empty());
    }
}

TEST_F(PaintSelectionTest, TheQuarterTurnsAreTwoOfTheThirteen) {
    Draw(Rect(0, 0, 1, 1));
    DragFromTo(0, 0, 4, 2);
    for (int e = 0; e < kPaintEffectCount; ++e) EXPECT_EQ(Effect(kCommandQuery, e), 1) << e;
    // Effect numbers run from 0 without gaps, and the first number past the end is refused.
    EXPECT_EQ(Effect(kCommandQuery, kPaintEffectCount), 0);
}

TEST_F(PaintSelectionTest, ContourDoesNothingOnAnEightBitPicture) {
    // The colour mode is set before drawing, so the dot is painted into the eight-bit picture.
    Send<intptr_t(int16_t)>(canvas_, kSelSetColorMode, int16_t(1));
    const Pixels dot = Rect(4, 4, 6, 6);
    Draw(dot);
    DragFromTo(0, 0, 10, 10);
    Effect(kCommandPerform, kEffectContour);
    End();
    EXPECT_EQ(BlackIn(Picture()), dot);
}

TEST_F(PaintSelectionTest, ColorizePaintsEveryNonWhitePixelInTheForeColour) {
    Send<intptr_t(int16_t)>(canvas_, kSelSetColorMode, int16_t(1));
    ASSERT_TRUE(SetPort(&Picture()->buffer));
    SetPortForeColor(0x01000023);   // entry 35
    DrawRectPaint(PortRect{2, 2, 4, 4});
    ResetPort();
    // Draw would paint the picture black, so colour and opacity are laid down separately here:
    // entry 35 in the picture, black in the mask.
    Paint(Mask(), Rect(2, 2, 4, 4));
    // This is the paint setting the effect reads, not the port's fore colour used above for
    // drawing.
    SetPaintForeColor(0x01000010);   // entry 16
    DragFromTo(0, 0, 8, 8);
    Effect(kCommandPerform, kEffectColorize);
    End();
    EXPECT_EQ(GetPixelColorAt(&Picture()->buffer, PortPoint{3, 3}), ColorValue(0x01000010));
    // This pixel is inside the selection but white, so colorizing must pass it by.
    EXPECT_EQ(GetPixelColorAt(&Picture()->buffer, PortPoint{5, 5}), kPaletteWhite);
}

// ---- The lasso ------------------------------------------------------------------------------

TEST_F(PaintSelectionTest, TheLassoTakesOnlyThePixelsInsideItsOutline) {
    Draw(Rect(0, 0, 30, 30));
    Tool(kToolLasso);
    Down(5, 5);
    Drag(20, 5);
    Drag(20, 20);
    Drag(5, 20);
    // The drag covers three sides of the square; the fourth, from (5, 20) back to (5, 5), is
    // closed by the lasso itself.
    Up(5, 20);
    PaintSelection* s = Selection();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->lasso, 1);
    EXPECT_EQ(s->empty, 0);
    // The lassoed square is gone from the part, the rest stays.
    EXPECT_FALSE(IsBlack(Picture(), 12, 12));
    EXPECT_TRUE(IsBlack(Picture(), 25, 25));
    EXPECT_TRUE(IsBlack(Picture(), 2, 2));
    // The outline drawn while lassoing is gone again.
    EXPECT_EQ(Send<HitTestMethod>(s, kSelHitTest, PortPoint{12, 12}, int16_t(0)), 1);
    EXPECT_EQ(Send<HitTestMethod>(s, kSelHitTest, PortPoint{2, 2}, int16_t(0)), 0);
    // No effects for a lasso selection.
    EXPECT_EQ(Effect(kCommandQuery, kEffectInvert), 0);
    EXPECT_EQ(Effect(kCommandQuery, kEffectRotateRight), 0);
    // Moving it carries only the lassoed pixels.
    Down(12, 12);
    // The black block ends at h 29, so after this move by 30 any black at (42, 12) must have come
    // with the selection.
    Drag(42, 12);
    Up(42, 12);
    End();
    EXPECT_TRUE(IsBlack(Picture(), 42, 12));
    EXPECT_FALSE(IsBlack(Picture(), 12, 12));
    EXPECT_TRUE(IsBlack(Picture(), 2, 2));
}

// ---- Clipboard -------------------------------------------------------------------------------

TEST_F(PaintSelectionTest, CopyAndPasteCarryPictureMaskAndRectangle) {
    const Pixels shape = Union(Rect(10, 10, 14, 12), Rect(10, 12, 11, 16));
    Draw(shape);
    DragFromTo(10, 10, 14, 16);
    ASSERT_EQ(Send<CommandMethod>(Selection(), kSelSelectionCmdCopy, kCommandPerform, 0u, nullptr), 1);
    EXPECT_TRUE(ClipboardHasFormat(kClipPicture));
    EXPECT_TRUE(ClipboardHasFormat(kClipPictureRect));
    EXPECT_TRUE(ClipboardHasFormat(kClipPaintPicture));
    // Ending stamps the original back, which is why the shape is expected twice below.
    End();
    // Pasting floats the picture at its rectangle.
    ASSERT_EQ(Send<CommandMethod>(view_of_, kSelCmdPaste, kCommandQuery, 0u, nullptr), 1);
    Send<CommandMethod>(view_of_, kSelCmdPaste, kCommandPerform, 0u, nullptr);
    PaintSelection* s = Selection();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(EqualPortRects(s->rectangle, PortRect{10, 10, 16, 14}));
    // PortPoint takes v first, so this goes from row 11 to row 31 in the same column: a move down
    // by 20. The release alone carries the new position, without a drag message between.
    Send<MouseMethod>(s, kSelMouseDown, PortPoint{11, 11}, 0u);
    Send<MouseMethod>(s, kSelMouseUp, PortPoint{31, 11}, 0u);
    End();
    EXPECT_EQ(BlackIn(Picture()), Union(shape, Shifted(shape, 0, 20)));
    EXPECT_EQ(BlackIn(Mask()), Union(shape, Shifted(shape, 0, 20)));
}

TEST_F(PaintSelectionTest, APictureWithoutAMaskPastesOpaqueAndOneOutsideThePartAtItsCorner) {
    // A picture from elsewhere: no MPIC, and a rectangle partly outside.
    PixelBufferObject* image = NewPixelImage();
    // Ten rows by twenty columns, starting five rows above the part and at h 100, beyond its 64
    // columns.
    const PortRect r{-5, 100, 5, 120};
    SetRectangle(&image->buffer, &r, 0);
    ASSERT_TRUE(SetPort(&image->buffer));
    SetPortNormalColors();
    // One black pixel in the image's top left corner shows where the corner lands after pasting.
    DrawRectPaint(PortRect{-5, 100, -4, 101});
    ResetPort();
    ASSERT_EQ(ClipboardBeginPut(), kClipboardDone);
    ASSERT_EQ(ClipboardPutPaintPicture(image, r, nullptr), kClipboardDone);
    // The paste below must work from what the clipboard holds, since the test has given up its own
    // reference.
    Release(image);
    Send<CommandMethod>(view_of_, kSelCmdPaste, kCommandPerform, 0u, nullptr);
    PaintSelection* s = Selection();
    ASSERT_NE(s, nullptr);
    // The size of 20 × 10 is kept; just the origin moves to the part's corner.
    EXPECT_TRUE(EqualPortRects(s->rectangle, PortRect{0, 0, 10, 20}));
    End();
    EXPECT_EQ(BlackIn(Picture()), (Pixels{{0, 0}}));
    EXPECT_EQ(BlackIn(Mask()), Rect(0, 0, 20, 10));   // all opaque
}

TEST_F(PaintSelectionTest, APackedDibRoundTripsAnEightBitPicture) {
    PixelBufferObject* image = NewPixelImage();
    // Rows of five one-byte pixels are not a multiple of four, so the DIB has to pad each row to
    // eight bytes and the way back has to skip the padding.
    const PortRect r{0, 0, 3, 5};
    SetRectangle(&image->buffer, &r, 1);
    ASSERT_TRUE(SetPort(&image->buffer));
    SetPortForeColor(0x01000023);
    DrawRectPaint(PortRect{1, 1, 2, 4});
    ResetPort();
    Handle dib = PackedDibOfImage(image);
    ASSERT_NE(dib, nullptr);
    int32_t w = 0, h = 0, bits = 0;
    ASSERT_TRUE(GetPackedDibFormat(dib, &w, &h, &bits));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    PixelBufferObject* back = ImageOfPackedDib(dib);
    // Freed before the pixels are compared, so the image made from the DIB must hold its own copy.
    FreeHandle(dib);
    ASSERT_NE(back, nullptr);
    for (int v = 0; v < 3; ++v)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(GetPixelColorAt(&back->buffer, PortPoint{int16_t(v), int16_t(x)}),
                      GetPixelColorAt(&image->buffer, PortPoint{int16_t(v), int16_t(x)}))
                << x << "," << v;
    Release(back);
    Release(image);
}

TEST_F(PaintSelectionTest, CutTakesThePixelsAwayAndPutsThemOnTheClipboard) {
    Draw(Rect(3, 3, 6, 6));
    DragFromTo(0, 0, 10, 10);
    Send<CommandMethod>(Selection(), kSelSelectionCmdCut, kCommandPerform, 0u, nullptr);
    EXPECT_EQ(Selection()->empty, 1);
    End();
    EXPECT_TRUE(BlackIn(Picture()).empty());
    EXPECT_TRUE(ClipboardHasFormat(kClipPicture));
    // Nothing selected: the edit commands are not available.
    EXPECT_EQ(Send<CommandMethod>(Selection(), kSelSelectionCmdCopy, kCommandQuery, 0u, nullptr), 0);
}

// ---- Select all and undo -----------------------------------------------------------------------

TEST_F(PaintSelectionTest, SelectAllTakesTheWholePart) {
    Draw(Rect(1, 1, 3, 3));
    ASSERT_EQ(Send<CommandMethod>(view_of_, kSelCmdSelectAll, kCommandQuery, 0u, nullptr), 1);
    Send<CommandMethod>(view_of_, kSelCmdSelectAll, kCommandPerform, 0u, nullptr);
    PaintSelection* s = Selection();
    ASSERT_NE(s, nullptr);
    // This rectangle is placed within the view's surroundings, while the selection counts from the
    // part's own corner; hence the differences and the zero origin.
    const PortRect& whole = view_of_->component.view.rectangle;
    EXPECT_TRUE(EqualPortRects(s->rectangle, PortRect{0, 0, int16_t(whole.bottom - whole.top),
                                                       int16_t(whole.right - whole.left)}));
    EXPECT_TRUE(BlackIn(Picture()).empty());
    EXPECT_EQ(PaintToolSetting(), kToolSelect);
}

TEST_F(PaintSelectionTest, UndoAndRedoOfEachOperationAreBitIdentical) {
    Draw(Union(Rect(4, 4, 12, 8), Rect(4, 8, 6, 14)));
    DragFromTo(2, 2, 16, 16);
    const Shown lifted = Look();
    for (int effect = 0; effect < kPaintEffectCount; ++effect) {
        SCOPED_TRACE(effect);
        const Shown before = Look();
        Effect(kCommandPerform, effect);
        const Shown after = Look();
        // Asserted for every effect, including the one that changes nothing: each must leave
        // something to undo.
        ASSERT_TRUE(IsUndoTarget(view_of_));
        // The same call undoes and redoes in turn. The third call ends on the undone state, so the
        // next effect again starts from the freshly lifted pixels.
        UndoRedo();
        EXPECT_TRUE(Look() == before);
        UndoRedo();
        EXPECT_TRUE(Look() == after);
        UndoRedo();
        EXPECT_TRUE(Look() == before);
        // Without this, the next round's IsUndoTarget could be satisfied by the previous effect's
        // entry.
        DiscardCurrentUndo();
    }
    EXPECT_TRUE(Look() == lifted);
    // A move and a nudge.
    const Shown before = Look();
    DragFromTo(8, 8, 20, 30);
    const Shown moved = Look();
    // If the drag had changed nothing, the undo comparisons below would hold without proving
    // anything.
    ASSERT_FALSE(moved == before);
    UndoRedo();
    EXPECT_TRUE(Look() == before);
    UndoRedo();
    EXPECT_TRUE(Look() == moved);
    DiscardCurrentUndo();
}

// ---- Marching ants ----------------------------------------------------------------------------

uint32_t g_ticks = 1000;
// A clock the tests advance by hand, so that the ants step at exact tick counts.
uint32_t Ticks() { return g_ticks; }

class PaintSelectionAntsTest : public PaintSelectionTest {
protected:
    void SetUp() override {
        PaintSelectionTest::SetUp();
        // The test clock goes in before the ants are installed and reset, so their timing starts
        // from g_ticks. The old source is kept for TearDown.
        before_ = SetTickSource(&Ticks);
        InstallMarchingAnts();
        ResetMarchingAnts();
    }
    void TearDown() override {
        // Taken down in reverse: the ants let go of their source and clock before the tick source
        // is put back.
        SetMarchingAntsSource(nullptr);
        SetMarchingAntsClock(nullptr);
        SetTickSource(before_);
        PaintSelectionTest::TearDown();
    }
    // The selection drawn with its ants over a white colour port.
    Pixels Drawn() {
        PixelBufferObject* port = NewPixelImage();
        SetRectangle(&port->buffer, &kArea, 1);
        Pixels out;
        if (SetPort(&port->buffer)) {
            Send<DrawWithAntsMethod>(Selection(), kSelDrawWithAnts, &kArea, uint8_t(1));
            ResetPort();
            out = BlackIn(port);
        }
        Release(port);
        return out;
    }
    TickSource before_ = nullptr;
};

TEST_F(PaintSelectionAntsTest, TheOutlineMarchesWhenMoreThanTenTicksHavePassed) {
    DragFromTo(4, 4, 20, 20);
    const Pixels phase0 = Drawn();
    EXPECT_FALSE(phase0.empty());
    // Ten ticks are not enough; the eleventh makes the step due. The drawing in between does not
    // restart the count, or one more tick would not suffice.
    g_ticks += 10;
    EXPECT_FALSE(MarchingAntsAreDue());
    EXPECT_EQ(Drawn(), phase0);
    g_ticks += 1;
    EXPECT_TRUE(MarchingAntsAreDue());
    const Pixels phase1 = Drawn();
    EXPECT_NE(phase1, phase0);
    std::vector<Pixels> phases{phase0, phase1};
    for (int i = 0; i < 3; ++i) {
        g_ticks += 11;
        phases.push_back(Drawn());
    }
    EXPECT_NE(phases[2], phases[1]);
    EXPECT_NE(phases[3], phases[2]);
    // Draws 0 to 4 are four steps of at least 11 ticks apart, so the last shows the first pattern
    // again.
    EXPECT_EQ(phases[4], phases[0]);   // four patterns, then the first again
    // Switched off (a tool other than the selection's), nothing marches.
    Tool(kToolPencil);
    EXPECT_FALSE(MarchingAntsRunning());
}

TEST_F(PaintSelectionAntsTest, TheLassosAntsStayInsideItsShape) {
    // The lasso keeps to the opaque pixels it surrounds.
    Draw(Rect(0, 0, 30, 30));
    Tool(kToolLasso);
    Down(5, 5);
    Drag(20, 5);
    Drag(20, 20);
    Drag(5, 20);
    Up(5, 20);
    const Pixels drawn = Drawn();
    EXPECT_FALSE(drawn.empty());
    // Rect leaves out its right and bottom edges, so 21 is needed to include the outline at 20.
    EXPECT_NE(drawn, Rect(5, 5, 21, 21));   // stripes, not the solid shape
    for (auto [h, v] : drawn) {
        EXPECT_GE(h, 5);
        EXPECT_LE(h, 20);
        EXPECT_GE(v, 5);
        EXPECT_LE(v, 20);
    }
    g_ticks += 11;
    EXPECT_NE(Drawn(), drawn);
}

}  // namespace
