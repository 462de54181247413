// The freehand paint tools on small parts, pixel for pixel: the grid, the
// pencil's click and its colour choice, Shift's axis lock, the brush's
// shapes and kinds, the eraser at the window's scale, the spray's rhythm,
// the bucket's fill, and the paint undo restoring pixels bit for bit.
#include "parts/paint_tools.h"

#include <vector>

#include "graphics/cursors.h"
#include "paint_fixture.h"
#include "shell/command_handler.h"

namespace {

using paint_test::g_scale;
using paint_test::Pixels;

// Drives the paint canvas with simulated presses, drags and releases, then reads the picture and
// mask back as sets of black pixels written as (h, v) pairs. Tests of drawing tools compare whole
// sets where they can, so a stray pixel fails as surely as a missing one. The later tests send
// commands to the canvas view, or run a script through the card view, and check the answers, the
// settings and the undo state. Tool, brush, grid and scale are set at the start of a test because
// they decide what the next stroke does.
class PaintToolsTest : public paint_test::PaintFixture {};

// ---- Grid and constraints -----------------------------------------------------------

TEST_F(PaintToolsTest, TheGridSnapsToTheNearestMultipleOfEight) {
    // The grid is a program-wide setting rather than a field of the point, so it is switched off
    // again below, where the same function must pass a point through unchanged.
    SetPaintGrid(true);
    struct Case {
        int16_t in, out;
    };
    // Halves round up: 4, 12 and 20 go to 8, 16 and 24, while 3, 11 and 19 fall back to 0, 8 and
    // 16. This is what adding 4 and dropping to a multiple of 8 gives, as 19 + 4 = 23 becomes 16.
    const Case cases[] = {{4, 8}, {3, 0}, {0, 0}, {11, 8}, {12, 16}, {20, 24}, {19, 16}};
    for (const Case& c : cases) {
        const PortPoint p = SnapToPaintGrid(PortPoint{c.in, c.in});
        EXPECT_EQ(p.v, c.out) << c.in;
        EXPECT_EQ(p.h, c.out) << c.in;
    }
    SetPaintGrid(false);
    // PortPoint takes v before h, so h is the 4 here. With the grid on it would have become 8.
    EXPECT_EQ(SnapToPaintGrid(PortPoint{3, 4}).h, 4);
}

TEST_F(PaintToolsTest, APencilDotOnTheGridLandsOnTheGrid) {
    SetPaintGrid(true);
    Tool(kToolPencil);
    // Each axis snaps on its own: h 4 rounds up to 8 and v 3 rounds down to 0, which gives the
    // pixel (8, 0).
    Down(4, 3);
    Up(4, 3);
    EXPECT_EQ(BlackIn(Picture(), kArea), (Pixels{{8, 0}}));
}

// ---- Pencil ---------------------------------------------------------------------------

TEST_F(PaintToolsTest, APencilClickSetsOnePixelAtTheRelease) {
    Tool(kToolPencil);
    Down(5, 7);
    EXPECT_TRUE(BlackIn(Picture(), kArea).empty());   // the press draws nothing
    Up(5, 7);
    EXPECT_EQ(BlackIn(Picture(), kArea), (Pixels{{5, 7}}));
    EXPECT_EQ(BlackIn(Mask(), kArea), (Pixels{{5, 7}}));   // and makes it opaque
}

TEST_F(PaintToolsTest, APencilLineGoesFromPointToPoint) {
    Tool(kToolPencil);
    Down(2, 3);
    Drag(2, 3);   // the same point: nothing
    EXPECT_TRUE(BlackIn(Picture(), kArea).empty());
    // Both ends belong to the line, so going from 2 to 6 sets five pixels. The release at the same
    // point adds none.
    Drag(6, 3);
    Up(6, 3);
    EXPECT_EQ(BlackIn(Picture(), kArea), (Pixels{{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}));
}

TEST_F(PaintToolsTest, StartingOnTheForeColourDrawsTheBackColour) {
    // PortRect is top, left, bottom, right, with bottom and right exclusive: this is row 5,
    // columns 0 to 19.
    Fill(Picture(), PortRect{5, 0, 6, 20}, true);   // a black row
    Tool(kToolPencil);
    // The press lands on a black pixel, so the stroke draws white. Columns 2 to 8 are cleared,
    // leaving 0, 1 and 9 to 19 black.
    Down(2, 5);
    Drag(8, 5);
    Up(8, 5);
    EXPECT_EQ(BlackIn(Picture(), PortRect{5, 0, 6, 20}),
              (Pixels{{0, 5}, {1, 5}, {9, 5}, {10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}, {15, 5}, {16, 5},
                      {17, 5}, {18, 5}, {19, 5}}));
}

TEST_F(PaintToolsTest, ShiftLocksTheFirstLongerMovesAxis) {
    Tool(kToolPencil);
    Down(10, 10, kPaintShift);
    Drag(13, 13, kPaintShift);   // within 3 pixels: held at the start
    EXPECT_TRUE(BlackIn(Picture(), kArea).empty());
    // From the start at (10, 10) this is 10 across and 2 down, so the row is locked and v stays
    // 10.
    Drag(20, 12, kPaintShift);   // farther, mostly across: horizontal
    // Now the move from the start is 15 across and 20 down. A lock chosen afresh would turn
    // vertical, so the row shows that the first choice holds for the whole stroke.
    Drag(25, 30, kPaintShift);   // stays on the row
    Up(25, 30, kPaintShift);
    Pixels row;
    for (int h = 10; h <= 25; ++h) row.insert({h, 10});
    EXPECT_EQ(BlackIn(Picture(), kArea), row);
}

TEST_F(PaintToolsTest, ShiftInMidStrokeLocksFromWhereItWasPressed) {
    Tool(kToolPencil);
    Down(2, 2);
    Drag(4, 2);
    Drag(6, 2, kPaintShift);     // latched here: the start is (4, 2)
    // Measured from (4, 2) this is 2 across and 18 down, so the lock is vertical and h is held at
    // 4. Had the stroke latched at (6, 2), the line would run down column 6 instead.
    Drag(6, 20, kPaintShift);    // down the column of the latch... vertical lock holds h
    Up(6, 20, kPaintShift);
    const Pixels black = BlackIn(Picture(), kArea);
    EXPECT_TRUE(black.count({4, 20})) << "the column of the latched start";
    EXPECT_FALSE(black.count({6, 20}));
}

// ---- Brush --------------------------------------------------------------------------------

// The brush image's set pixels placed at a point.
Pixels BrushAt(int16_t brush, int h, int v) {
    // 16 rows of 16 pixels, one bit each, two bytes to a row.
    uint8_t image[32] = {};
    // Brush numbers start at 1 and their images are numbered 24 higher, so brush 1 loads image 25.
    EXPECT_TRUE(LoadBrushImage(int16_t(brush + 24), image));
    Pixels out;
    // The leftmost pixel is the highest bit of its byte. Column 10, for example, is in the row's
    // second byte, shifted down by 5. The point given is the top left corner of the image, not its
    // centre.
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
            if ((image[row * 2 + col / 8] >> (7 - col % 8)) & 1) out.insert({h + col, v + row});
    return out;
}

TEST_F(PaintToolsTest, EachBrushStampsItsShapeAtAClick) {
    Tool(kToolBrush);
    for (int16_t brush : {1, 8, 17, 32}) {
        SetPaintValue("SetBrush", brush);
        // Picture and mask are wiped for each brush, or the previous stamp would be counted with
        // this one.
        Fill(Picture(), kArea, false);
        Fill(Mask(), kArea, false);
        Down(10, 12);
        Up(10, 12);
        const Pixels expected = BrushAt(brush, 10, 12);
        // An empty expected set would match a canvas on which nothing was drawn, so the image must
        // have pixels before the comparisons mean anything.
        ASSERT_FALSE(expected.empty()) << brush;
        EXPECT_EQ(BlackIn(Picture(), kArea), expected) << brush;
        EXPECT_EQ(BlackIn(Mask(), kArea), expected) << brush;
    }
}

TEST_F(PaintToolsTest, AltBrushingMakesTransparentAltCtrlPaintsWhiteAndOpaque) {
    // Both bitmaps start black, so a pixel that the brush whitens or makes transparent can be told
    // from one it never touched.
    Fill(Picture(), kArea, true);
    Fill(Mask(), kArea, true);
    SetPaintValue("SetBrush", 8);
    Tool(kToolBrush);
    const Pixels shape = BrushAt(8, 10, 10);
    Down(10, 10, kPaintAlt);
    Up(10, 10, kPaintAlt);
    for (const auto& p : shape) {
        EXPECT_FALSE(IsBlack(Picture(), p.first, p.second));
        EXPECT_FALSE(IsBlack(Mask(), p.first, p.second));
    }
    // The images are 16 wide, so a stamp at h 30 is clear of the first one, which covers at most
    // columns 10 to 25. The mask pixels cleared there cannot disturb these checks.
    const Pixels other = BrushAt(8, 30, 10);
    Down(30, 10, kPaintAlt | kPaintCtrl);
    Up(30, 10, kPaintAlt | kPaintCtrl);
    for (const auto& p : other) {
        EXPECT_FALSE(IsBlack(Picture(), p.first, p.second));
        EXPECT_TRUE(IsBlack(Mask(), p.first, p.second));
    }
}

TEST_F(PaintToolsTest, AStrokeOfTheSquareBrushCoversTheSegment) {
    SetPaintValue("SetBrush", 1);
    Tool(kToolBrush);
    Down(5, 5);
    Drag(15, 5);
    Up(15, 5);
    // The stroke should equal the brush stamped at each of the eleven points from 5 to 15. The set
    // merges the pixels that neighbouring stamps share.
    Pixels expected;
    for (int h = 5; h <= 15; ++h)
        for (const auto& p : BrushAt(1, h, 5)) expected.insert(p);
    EXPECT_EQ(BlackIn(Picture(), kArea), expected);
}

// ---- Eraser -------------------------------------------------------------------------------

TEST_F(PaintToolsTest, TheEraserCoversSixteenScreenPixels) {
    struct Case {
        int16_t scale;
        int side;
    };
    // The side in picture pixels is 16 divided by the scale: 4 at scale 4, 1 at scale 16, and the
    // full 16 at scale 1.
    for (const Case& c : {Case{4, 4}, Case{16, 1}, Case{1, 16}, Case{2, 8}}) {
        g_scale = c.scale;
        // Everything is black and opaque before each case, so the white pixels afterwards are
        // exactly what this case erased.
        Fill(Picture(), kArea, true);
        Fill(Mask(), kArea, true);
        Tool(kToolEraser);
        Down(8, 8);
        // The area is 40 rows of 60 columns, and all 2400 pixels must still be black before the
        // release.
        EXPECT_EQ(BlackIn(Picture(), kArea).size(), size_t(40 * 60)) << "the press erases nothing";
        Up(8, 8);
        Pixels white;
        for (int v = 0; v < 40; ++v)
            for (int h = 0; h < 60; ++h)
                if (!IsBlack(Picture(), h, v)) white.insert({h, v});
        EXPECT_EQ(white, Square(8, 8, c.side)) << c.scale;
        Pixels clear;
        for (int v = 0; v < 40; ++v)
            for (int h = 0; h < 60; ++h)
                if (!IsBlack(Mask(), h, v)) clear.insert({h, v});
        EXPECT_EQ(clear, Square(8, 8, c.side)) << c.scale;
    }
}

TEST_F(PaintToolsTest, AltErasesThePictureAloneCtrlKeepsItOpaque) {
    // Scale 4 gives a square of side 4. The second click is 12 pixels to the right of the first,
    // so the squares stay apart.
    g_scale = 4;
    Fill(Picture(), kArea, true);
    Fill(Mask(), kArea, true);
    Tool(kToolEraser);
    Down(8, 8, kPaintAlt);
    Up(8, 8, kPaintAlt);
    EXPECT_FALSE(IsBlack(Picture(), 9, 9));
    EXPECT_TRUE(IsBlack(Mask(), 9, 9));   // Alt leaves the mask
    Down(20, 8, kPaintCtrl);
    Up(20, 8, kPaintCtrl);
    EXPECT_FALSE(IsBlack(Picture(), 21, 9));
    EXPECT_TRUE(IsBlack(Mask(), 21, 9));   // Ctrl stamps the mask opaque
}

// ---- Spray --------------------------------------------------------------------------------

Pixels SprayAt(int h, int v) {
    // Same layout as a brush image: two bytes to a row, highest bit leftmost.
    const uint8_t* image = SprayImage();
    Pixels out;
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
            if ((image[row * 2 + col / 8] >> (7 - col % 8)) & 1) out.insert({h + col, v + row});
    return out;
}

// Fixes the image that the spray tests below build their expected pixels from, so that they cannot
// pass by comparing empty sets.
TEST_F(PaintToolsTest, TheSprayImageHasItsTwentyNineDots) { EXPECT_EQ(SprayAt(0, 0).size(), 29u); }

TEST_F(PaintToolsTest, ASprayHeldStillSpraysOnceAtThePress) {
    Tool(kToolSpray);
    Down(4, 4);
    // Drags to the point already sprayed add no dots, and neither does the release.
    Drag(4, 4);
    Drag(4, 4);
    Up(4, 4);
    EXPECT_EQ(BlackIn(Picture(), kArea), SprayAt(4, 4));
    EXPECT_EQ(BlackIn(Mask(), kArea), SprayAt(4, 4));
}

TEST_F(PaintToolsTest, MovingOnePixelAStepSpraysEveryThirdStep) {
    Tool(kToolSpray);
    Down(0, 0);
    for (int h = 1; h <= 9; ++h) Drag(h, 0);
    Up(9, 0);
    Pixels expected;
    // The press sprays at 0, then the third, sixth and ninth steps spray at 3, 6 and 9. The
    // release at 9 adds nothing.
    for (int h : {0, 3, 6, 9})
        for (const auto& p : SprayAt(h, 0)) expected.insert(p);
    EXPECT_EQ(BlackIn(Picture(), PortRect{0, 0, 40, 60}), expected);
}

// ---- Bucket -------------------------------------------------------------------------------

TEST_F(PaintToolsTest, TheBucketFillsTheConnectedAreaAndMakesItOpaque) {
    // A closed outline from (10, 10) to (29, 24), and a black dot outside it.
    ASSERT_TRUE(SetPort(&Picture()->buffer));
    SetPortNormalColors();
    // The exclusive bottom and right put the frame on rows 10 to 24 and columns 10 to 29, so the
    // inside is rows 11 to 23 and columns 11 to 28, as the loops below run.
    DrawRectFrame(PortRect{10, 10, 25, 30});
    DrawRectPaint(PortRect{2, 40, 3, 41});
    ResetPort();
    Tool(kToolBucket);
    Down(15, 15);
    Up(15, 15);
    // Pattern 12 of the stack is black: the inside is black.
    for (int v = 11; v < 24; ++v)
        for (int h = 11; h < 29; ++h) {
            EXPECT_TRUE(IsBlack(Picture(), h, v)) << h << "," << v;
            EXPECT_TRUE(IsBlack(Mask(), h, v)) << h << "," << v;
        }
    EXPECT_FALSE(IsBlack(Picture(), 5, 5));       // outside the outline
    EXPECT_FALSE(IsBlack(Mask(), 5, 5));
    // The frame is black in the picture but was drawn without the tool, and the fill must not
    // claim it in the mask.
    EXPECT_FALSE(IsBlack(Mask(), 10, 10));        // the outline is not the area
    EXPECT_TRUE(IsBlack(Picture(), 40, 2));
}

// ---- Undo -----------------------------------------------------------------------------------

TEST_F(PaintToolsTest, UndoAndRedoRestoreThePixelsBitForBit) {
    // With some black already there, undo has to bring back real pixels. Merely clearing the
    // canvas would not pass.
    Fill(Picture(), PortRect{0, 0, 5, 5}, true);
    const std::vector<ColorValue> before = Snapshot();
    Tool(kToolBrush);
    Down(10, 10);
    Drag(30, 20);
    Up(30, 20);
    const std::vector<ColorValue> after = Snapshot();
    // If the stroke changed nothing, the comparisons below would hold even with an undo that does
    // nothing.
    ASSERT_NE(after, before);
    EXPECT_TRUE(IsUndoTarget(view_of_));
    // One call serves both directions by exchanging the present pixels with the kept ones, so
    // three calls in a row give before, after and before again.
    UndoRedo();
    EXPECT_EQ(Snapshot(), before);
    UndoRedo();
    EXPECT_EQ(Snapshot(), after);
    UndoRedo();
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(PaintToolsTest, TheUndoCommandIsTheViewsOnlyWhileItHoldsTheUndo) {
    // A query answers 0 while the view has nothing to undo, and 1 once a stroke has been made.
    EXPECT_EQ(Send<CommandMethod>(view_of_, kSelCmdUndo, kCommandQuery, 0u, nullptr), 0);
    Tool(kToolPencil);
    Down(1, 1);
    Up(1, 1);
    EXPECT_EQ(Send<CommandMethod>(view_of_, kSelCmdUndo, kCommandQuery, 0u, nullptr), 1);
    Send<CommandMethod>(view_of_, kSelCmdUndo, kCommandPerform, 0u, nullptr);
    EXPECT_FALSE(IsBlack(Picture(), 1, 1));
}

TEST_F(PaintToolsTest, PaintingFromAScriptDropsThePendingUndoAndUsesATemporarySnapshot) {
    SetPaintToolSetting(kToolPencil);
    Tool(kToolPencil);
    Down(1, 1);
    Up(1, 1);
    // The mouse stroke must have left an undo, otherwise finding none after the script would prove
    // nothing.
    ASSERT_TRUE(IsUndoTarget(view_of_));
    // The card view in paint mode with its canvas selected.
    Send<ChangedEditModeMethod>(view_, kSelChangedEditMode, kSelSetEditTool, intptr_t(1));
    Send<HandlerFlagMethod>(view_, kSelSetActive, uint8_t(1));
    // The drag from the script must reach this canvas, so the selection is checked before the
    // handler runs.
    ASSERT_EQ(view_->selectedView, static_cast<ObjectHandle>(view_of_));
    // Dragged by a handler: painting while a script runs.
    ASSERT_EQ(Line("set the script of this card to \"on paintnow\" & return & \"drag from 5,5 to 20,5\" & return & "
                   "\"end paintnow\""),
              "");
    EXPECT_EQ(Line("paintnow"), "");
    EXPECT_FALSE(IsUndoTarget(view_of_));
    EXPECT_TRUE(PaintState().temporarySnapshot);
    EXPECT_EQ(PaintState().temporaryPicture, nullptr);   // released at the release
    // The pixel from the earlier click stays: dropping its undo gives up the way back but does not
    // take the pixel away.
    Pixels expected{{1, 1}};
    for (int h = 5; h <= 20; ++h) expected.insert({h, 5});
    EXPECT_EQ(BlackIn(Picture(), kArea), expected);
    // Back to browsing, so that the card view lets go of the canvas.
    Send<HandlerFlagMethod>(view_, kSelSetActive, uint8_t(0));
    Send<SetSelectedObjectMethod>(view_, kSelSetSelectedObject, static_cast<ObjectHandle>(nullptr), uint8_t(0), uint8_t(1));
    Send<ChangedEditModeMethod>(view_, kSelChangedEditMode, kSelSetEditTool, intptr_t(0));
    SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
}

// ---- Tools and cursors ------------------------------------------------------------------

TEST_F(PaintToolsTest, ToolCursorsByNumber) {
    // The brush's cursor follows its number, 24 + 5 = 29, the same offset as its image.
    SetPaintValue("SetBrush", 5);
    struct Case {
        int16_t tool, cursor;
    };
    const Case cases[] = {{kToolNone, 24}, {kToolSelect, 2},  {kToolLasso, 19}, {kToolPencil, 20}, {kToolBrush, 29},
                          {kToolEraser, 21}, {kToolSpray, 22}, {kToolBucket, 23}, {kToolText, 1}, {kToolLine, 11}};
    for (const Case& c : cases) EXPECT_EQ(PaintToolCursor(c.tool, false), c.cursor) << c.tool;
    EXPECT_EQ(PaintToolCursor(kToolNone, true), 5);
    EXPECT_EQ(PaintToolCursor(kToolOval, false), 11);
    for (int16_t size : {0, 1, 8, 9}) {
        SetPaintValue("SetLineSize", size);
        // Sizes are held between 1 and 8 before 10 is added: 0 and 1 both give 11, while 8 and 9
        // both give 18.
        EXPECT_EQ(PaintToolCursor(kToolRectangle, false), size <= 0 ? 11 : size >= 9 ? 18 : 10 + size) << size;
    }
}

TEST_F(PaintToolsTest, ChoosingAToolOnACanvasRefusesNone) {
    int32_t mark = -1;
    EXPECT_EQ(Send<CommandMethod>(view_of_, kSelCmdChoosePaintTool, kCommandQuery, 0u, &mark), 0);
    EXPECT_EQ(Send<CommandMethod>(view_of_, kSelCmdChoosePaintTool, kCommandQuery, 4u, &mark), 1);
    EXPECT_EQ(Send<CommandMethod>(view_of_, kSelCmdChoosePaintTool, kCommandPerform, 4u, nullptr), 1);
    // Choosing through the command changes both the view's own tool and the program's setting.
    EXPECT_EQ(view_of_->paintTool, kToolBrush);
    EXPECT_EQ(PaintToolSetting(), kToolBrush);
}

int16_t g_answer = 0;
int16_t g_asked = -99;
// Stands in for all three dialogs. It keeps the value it was opened with, so the test can check
// that the present setting was offered, and returns the answer prepared beforehand.
int16_t Answer(int16_t current) {
    g_asked = current;
    return g_answer;
}

TEST_F(PaintToolsTest, TheSettingsCommandsAskAndSetWhatIsAnswered) {
    const PaintSettingDialogs dialogs{&Answer, &Answer, &Answer};
    SetPaintSettingDialogs(&dialogs);
    struct Case {
        Selector command;
        int16_t (*read)();
        int16_t answer;
        int16_t expected;
    };
    // The rows run in pairs and in order: an accepted answer, then a cancel that must leave the
    // value from the row before. Line size cancels with -1, the other two with 0.
    const Case cases[] = {
        {kSelCmdBrushShape, &PaintBrush, 12, 12},      {kSelCmdBrushShape, &PaintBrush, 0, 12},   // 0 cancels
        {kSelCmdChooseLineSize, &PaintLineSize, 4, 4}, {kSelCmdChooseLineSize, &PaintLineSize, -1, 4},
        {kSelCmdPolygonShape, &PaintPolySides, 6, 6},  {kSelCmdPolygonShape, &PaintPolySides, 0, 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Send<CommandMethod>(view_of_, c.command, kCommandQuery, 0u, nullptr), 1);
        g_answer = c.answer;
        // Read before the command runs, since an accepted answer replaces it.
        const int16_t before = c.read();
        // The command answers 1 for a cancel too: it was handled, even though the setting stayed
        // as it was.
        EXPECT_EQ(Send<CommandMethod>(view_of_, c.command, kCommandPerform, 0u, nullptr), 1);
        EXPECT_EQ(g_asked, before);
        EXPECT_EQ(c.read(), c.expected) << c.answer;
    }
    // The table is a local of this test, so its pointer is withdrawn before the table goes out of
    // scope.
    SetPaintSettingDialogs(nullptr);
}

TEST_F(PaintToolsTest, TheGridCommandTogglesAndMarksTheGrid) {
    // Starts at a value that is neither on nor off, so the 0 below must have been written by the
    // query.
    int32_t mark = -1;
    EXPECT_EQ(Send<CommandMethod>(view_of_, kSelCmdGrid, kCommandQuery, 0u, &mark), 1);
    EXPECT_EQ(mark, 0);
    Send<CommandMethod>(view_of_, kSelCmdGrid, kCommandPerform, 0u, nullptr);
    EXPECT_TRUE(PaintGrid());
    Send<CommandMethod>(view_of_, kSelCmdGrid, kCommandQuery, 0u, &mark);
    EXPECT_EQ(mark, 1);
}

}  // namespace
