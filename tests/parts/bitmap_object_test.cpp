// Canvases and paint objects on a real stack: content put and got by
// script, the paint object's properties with their errors, the canvas that
// keeps its owner's rectangle, the shared paint settings, and the pixel
// records surviving a save, a reopening, a stack copy and a compaction byte
// for byte.
#include "parts/paint_object.h"

#include <filesystem>

#include "graphics/color_model.h"
#include "graphics/shapes.h"
#include "parts/paint_settings.h"
#include "parts_fixture.h"
#include "stackdb/keva.h"
#include "ui/class_icons.h"

namespace {

// Gives each test a paint object named "pic" on the card. PortRect runs top, left, bottom, right,
// so 10, 10, 40, 50 is 30 high and 40 wide.
class BitmapObjectTest : public parts_test::PartsFixture {
protected:
    void SetUp() override {
        parts_test::PartsFixture::SetUp();
        // The paint colours are shared by the parts and not kept in one of them, so they are reset
        // before and after each test to keep one test's colours out of the next.
        ResetPaintSettingsFallback();
        ASSERT_NE(PaintObjectClass, nullptr);
        ASSERT_NE(CanvasClass, nullptr);
        paint_ = NewPart(false, PaintObjectClass, PortRect{10, 10, 40, 50}, "pic");
        ASSERT_NE(paint_, nullptr);
    }
    void TearDown() override {
        ResetPaintSettingsFallback();
        parts_test::PartsFixture::TearDown();
    }
    // Fills a rectangle, given in the picture's own coordinates, in the picture and also in the
    // mask if the part has one. The ASSERT checks leave only this helper, so a test continues
    // after a failure here.
    static void Paint(ObjectHandle part, PortRect rect) {
        PixelBufferObject* picture = PartPicture(part);
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(SetPort(&picture->buffer));
        SetPortNormalColors();
        DrawRectPaint(rect);
        // Each SetPort is paired with a ResetPort before the next port is chosen.
        ResetPort();
        if (PixelBufferObject* mask = PartMask(part)) {
            ASSERT_TRUE(SetPort(&mask->buffer));
            SetPortNormalColors();
            DrawRectPaint(rect);
            ResetPort();
        }
        // The pixels were changed directly, behind the part's back, so it must be told that its
        // data is modified for the change to be written on a save.
        Send<intptr_t(uint8_t)>(part, kSelSetAddDataModified, uint8_t(1));
    }
    // Takes the horizontal place first, while PortPoint takes the vertical one first; the two are
    // swapped here. A part without a picture counts as not black.
    static bool Black(ObjectHandle part, int16_t h, int16_t v) {
        PixelBufferObject* picture = PartPicture(part);
        return picture != nullptr && GetPixelColorAt(&picture->buffer, PortPoint{v, h}) == kPaletteBlack;
    }
    static PortRect PictureRect(ObjectHandle part) {
        PixelBufferObject* picture = PartPicture(part);
        // No real picture has this rectangle, so a missing picture fails a comparison instead of
        // crashing the test.
        return picture != nullptr ? picture->buffer.rect : PortRect{-1, -1, -1, -1};
    }
    ObjectHandle paint_ = nullptr;
};

TEST_F(BitmapObjectTest, APaintObjectHasItsDefaults) {
    EXPECT_EQ(Line("put the style of pnt 1"), "rectangle");
    EXPECT_EQ(Line("put the autohilite of paintobject 1"), "false");
    EXPECT_EQ(Line("put the hilite of pnt \"pic\""), "false");
    EXPECT_EQ(Line("put the hilitecolor of pnt 1"), "inverse");
    EXPECT_TRUE(EqualPortRects(PictureRect(paint_), (PortRect{0, 0, 30, 40})));
}

// The lines run in order on the same part, and each "put" reads what the "set" before it left.
// Moving or dropping a row can change what a later one should expect.
TEST_F(BitmapObjectTest, PropertiesBySetAndGet) {
    struct Case {
        const char* line;
        const char* result;
    };
    const Case cases[] = {
        {"set the autohilite of pnt 1 to true", ""},
        {"put the autohilite of pnt 1", "true"},
        {"set the hilite of pnt 1 to true", ""},
        {"put the highlight of pnt 1", "true"},
        {"set the hilite of pnt 1 to 7", "error 63"},
        {"set the color of pnt 1 to 16", ""},
        {"put the color of pnt 1", "16"},
        {"set the color of pnt 1 to grey", ""},
        {"put the color of pnt 1", "gray"},
        {"set the color of pnt 1 to 256", ""},
        {"put the color of pnt 1", "256"},
        {"set the color of pnt 1 to 2", ""},
        {"put the color of pnt 1", "blackwhite"},
        {"set the color of pnt 1 to 8", "error 113"},
        {"set the hilitecolor of pnt 1 to 35", ""},
        {"put the hilitecolor of pnt 1", "red"},   // entry 35 has a name
        {"set the hilitecolor of pnt 1 to 36", ""},
        {"set the hilitecolor of pnt 1 to inverse", ""},
        {"put the hilitecolor of pnt 1", "inverse"},
        {"set the style of pnt 1 to sunkgray", ""},
        {"put the style of pnt 1", "sunkgray"},
        {"set the style of pnt 1 to grey", ""},
        {"put the style of pnt 1", "gray"},
    };
    for (const Case& c : cases) EXPECT_EQ(Line(c.line), c.result) << c.line;
}

TEST_F(BitmapObjectTest, ColorSixteenStoresModeThree) {
    ASSERT_EQ(Line("set the color of pnt 1 to 16"), "");
    EXPECT_EQ(Send<intptr_t()>(paint_, kSelGetColorMode), 3);
    // Checks the stored record as well as the object's answer, since the script's 16 is kept as
    // mode 3 and not as a number of colours.
    EXPECT_EQ(BitmapRecordOf(paint_)->colorMode, 3);
}

TEST_F(BitmapObjectTest, ColourModesOtherThan256ResetThePaintColours) {
    // Both colours start away from the values expected after the reset, so the reset can be seen.
    // Choosing 256 leaves the foreground as it was.
    SetPaintForeColor(0x01000023);
    SetPaintBackColor(0x01000011);
    ASSERT_EQ(Line("set the color of pnt 1 to 256"), "");
    EXPECT_EQ(PaintForeColor(), 0x01000023u);
    ASSERT_EQ(Line("set the color of pnt 1 to blackwhite"), "");
    EXPECT_EQ(PaintForeColor(), 0x010000FFu);
    EXPECT_EQ(PaintBackColor(), 0x01000000u);
}

TEST_F(BitmapObjectTest, TwoBitmapPartsShareTheForeColour) {
    ObjectHandle other = NewPart(false, PaintObjectClass, PortRect{60, 60, 80, 80});
    Send<intptr_t(uint32_t)>(paint_, kSelSetForeColor, uint32_t(0x01000042));
    // Set through one part and read through the other, which was never given a colour. The cast
    // brings the intptr_t result back to 32 bits for the comparison.
    EXPECT_EQ(uint32_t(Send<intptr_t()>(other, kSelGetForeColor)), 0x01000042u);
}

TEST_F(BitmapObjectTest, PutEmptyLeavesABlankOfThePartsSize) {
    Paint(paint_, PortRect{2, 2, 8, 8});
    // Confirms the pixel is black first; otherwise the check after "put empty" would pass on a
    // part that was never painted.
    ASSERT_TRUE(Black(paint_, 4, 4));
    EXPECT_EQ(Line("put empty into pnt 1"), "");
    EXPECT_FALSE(Black(paint_, 4, 4));
    EXPECT_TRUE(EqualPortRects(PictureRect(paint_), (PortRect{0, 0, 30, 40})));
}

TEST_F(BitmapObjectTest, PutTextChangesNothing) {
    Paint(paint_, PortRect{2, 2, 8, 8});
    EXPECT_EQ(Line("put \"abc\" into pnt 1"), "");
    EXPECT_TRUE(Black(paint_, 4, 4));
}

TEST_F(BitmapObjectTest, ChunksAndPlacesAreRefused) {
    // Only "into" is accepted for a whole paint object: placing before it gives error 45, and
    // reading a chunk of it gives 46.
    EXPECT_EQ(Line("put empty before pnt 1"), "error 45");
    EXPECT_EQ(Line("put char 1 of pnt 1"), "error 46");
}

TEST_F(BitmapObjectTest, APartToPartCopyCopiesThePixels) {
    Paint(paint_, PortRect{2, 2, 8, 8});
    // A smaller part grows its pixels to the picture it is given; a larger one keeps its own size.
    ObjectHandle small = NewPart(false, PaintObjectClass, PortRect{100, 100, 110, 110}, "small");
    ObjectHandle large = NewPart(false, PaintObjectClass, PortRect{100, 100, 200, 200}, "large");
    EXPECT_EQ(Line("put pnt 1 into pnt \"small\""), "");
    EXPECT_EQ(Line("put pnt 1 into pnt \"large\""), "");
    EXPECT_TRUE(Black(small, 4, 4));
    EXPECT_TRUE(Black(large, 4, 4));
    // The square ends before 8, so 9, 9 stays blank if the pixels are copied one to one.
    // Stretching the 30 by 40 picture to 100 by 100 would have spread the square over this point.
    EXPECT_FALSE(Black(large, 9, 9));
    // The part is only 10 wide, so this sets a lower limit and leaves the grown size open.
    EXPECT_GE(PictureRect(small).right, 10);
    EXPECT_TRUE(EqualPortRects(PictureRect(large), (PortRect{0, 0, 100, 100})));
    // Through a variable as well.
    ObjectHandle third = NewPart(false, PaintObjectClass, PortRect{0, 0, 30, 40}, "third");
    EXPECT_EQ(Line("put pnt 1 into x"), "");
    EXPECT_EQ(Line("put x into pnt \"third\""), "");
    EXPECT_TRUE(Black(third, 5, 5));
}

TEST_F(BitmapObjectTest, TheCanvasKeepsItsOwnersRectangle) {
    // The rectangle asked for is not the card's, so the comparison below shows that the canvas
    // ignores it from the start.
    ObjectHandle canvas = NewPart(false, CanvasClass, PortRect{5, 5, 50, 50});
    ASSERT_NE(canvas, nullptr);
    PortRect cardRect{}, canvasRect{};
    Send<RectangleMethod>(card_, kSelGetRectangle, &cardRect);
    Send<RectangleMethod>(canvas, kSelGetRectangle, &canvasRect);
    EXPECT_TRUE(EqualPortRects(canvasRect, cardRect));
    const PortRect moved{1, 2, 3, 4};
    // A later move is ignored as well: the canvas still reports the card's rectangle.
    Send<InfoSetRectMethod>(canvas, kSelSetRectangle, &moved);
    Send<RectangleMethod>(canvas, kSelGetRectangle, &canvasRect);
    EXPECT_TRUE(EqualPortRects(canvasRect, cardRect));
    // The picture has the card's size but begins at 0, 0. The casts are needed because subtracting
    // two int16_t values gives an int, which braces do not narrow.
    const PortRect size{0, 0, int16_t(cardRect.bottom - cardRect.top), int16_t(cardRect.right - cardRect.left)};
    EXPECT_TRUE(EqualPortRects(PictureRect(canvas), size));
}

TEST_F(BitmapObjectTest, PaintPartsRefuseScriptlessMenusButPaint) {
    EXPECT_EQ(Send<intptr_t()>(paint_, kSelCanPaint), 1);
    EXPECT_EQ(Send<intptr_t()>(paint_, kSelCanUseColors), 0);
    EXPECT_EQ(Send<intptr_t(uint8_t)>(paint_, kSelCanEditData, uint8_t(0)), 0);
}

// The stored record after each way a stack is written again.
class BitmapStorageTest : public BitmapObjectTest {
protected:
    // Writing a record clears its modified flag: read its bytes only once
    // the stack is saved.
    std::vector<uint8_t> StoredBytes(ObjectHandle part) {
        return parts_test::RecordBytes(BitmapRecordOf(part));
    }
    // Looks the part up again by class on the current card, number 0 being the first. After Reopen
    // this must be used in place of paint_, which was made before the stack was reopened.
    ObjectHandle FindPaint() {
        ObjectHandle found = Hold(reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(card_, PaintObjectClass, 0)));
        return found;
    }
};

TEST_F(BitmapStorageTest, PixelsSurviveSaveReopenCopyAndCompaction) {
    ASSERT_EQ(Line("set the color of pnt 1 to blackwhite"), "");
    Paint(paint_, PortRect{3, 4, 9, 20});
    ASSERT_EQ(Line("set the hilitecolor of pnt 1 to 35"), "");
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    // The reference bytes for all later comparisons. They are read after the save, so the record
    // is already in its written state.
    const std::vector<uint8_t> before = StoredBytes(paint_);
    Reopen();
    ObjectHandle reopened = FindPaint();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(StoredBytes(reopened), before);
    // The painted area covers rows 3 to 8 and columns 4 to 19. Column 10, row 5 lies inside it,
    // while column 5, row 10 would not, so swapped axes would be noticed.
    EXPECT_TRUE(Black(reopened, 10, 5));
    EXPECT_EQ(Line("put the hilitecolor of pnt 1"), "red");
    EXPECT_EQ(Line("put the color of pnt 1"), "blackwhite");
    // A copy of the stack file holds the same record.
    unsigned char path[256];
    const std::string copyPath = Path("COPY.STA");
    // The copy's path is passed as a counted string, whose length must fit in one byte, so it may
    // have at most 255 characters.
    path[0] = uint8_t(copyPath.size());
    std::memcpy(path + 1, copyPath.data(), copyPath.size());
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(stack_, 0, path, nullptr));
    Stack* copy = OpenStack("COPY.STA");
    ASSERT_NE(copy, nullptr);
    Card* copyCard = FirstCard(copy);
    ASSERT_NE(copyCard, nullptr);
    ObjectHandle copied = Hold(reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(copyCard, PaintObjectClass, 0)));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(StoredBytes(copied), before);
    // Compaction rewrites the file in place.
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    // Reopening afterwards makes the comparison read the compacted file rather than the objects
    // already in memory.
    ASSERT_TRUE(_GTN_COMPACTSTACK(stack_, true));
    Reopen();
    ObjectHandle compacted = FindPaint();
    ASSERT_NE(compacted, nullptr);
    EXPECT_EQ(StoredBytes(compacted), before);
}

TEST_F(BitmapStorageTest, ACanvasSurvivesTheStackFile) {
    // The empty rectangle does no harm because a canvas takes its owner's, so there is room for
    // the painting below.
    ObjectHandle canvas = NewPart(false, CanvasClass, PortRect{0, 0, 0, 0});
    ASSERT_NE(canvas, nullptr);
    Paint(canvas, PortRect{10, 10, 30, 60});
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    const std::vector<uint8_t> before = StoredBytes(canvas);
    Reopen();
    ObjectHandle reopened = Hold(reinterpret_cast<intptr_t>(_GTN_GETCARDCCBYNUMBER(card_, CanvasClass, 0)));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(StoredBytes(reopened), before);
    EXPECT_TRUE(Black(reopened, 20, 20));
    EXPECT_FALSE(Black(reopened, 5, 5));
}

}  // namespace

namespace {

// "define class ... with icon" keeps a copy of the paint object's picture
// with the new class: the same pixels, not the part's own image, and still
// there after the part is painted over.
TEST_F(BitmapObjectTest, DefineClassWithIconKeepsTheCopyOfThePicture) {
    Paint(paint_, PortRect{2, 2, 8, 8});
    ASSERT_EQ(Line("define class \"iconic\" as button with icon card part \"pic\""), "");
    ClassRecord* made = _GTN_GETCLASSPTR(_GTN_GETHASHCODE("iconic"));
    ASSERT_NE(made, nullptr);
    auto* icon = reinterpret_cast<PixelBufferObject*>(GetClassIcon(made));
    ASSERT_NE(icon, nullptr);
    // The icon must be a separate object; sharing the part's picture would let later painting show
    // through.
    EXPECT_NE(icon, PartPicture(paint_));
    const PortRect kept = icon->buffer.rect, own = PartPicture(paint_)->buffer.rect;
    EXPECT_TRUE(kept.top == own.top && kept.left == own.left && kept.bottom == own.bottom && kept.right == own.right);
    EXPECT_EQ(GetPixelColorAt(&icon->buffer, PortPoint{4, 4}), kPaletteBlack);
    // Outside the first square, so it is still blank. The same point is painted on the part next,
    // which makes it the one that tells a copy from a shared picture.
    EXPECT_NE(GetPixelColorAt(&icon->buffer, PortPoint{20, 20}), kPaletteBlack);
    Paint(paint_, PortRect{15, 15, 25, 25});
    // Shows that the second painting really reached the part, so the unchanged icon below means
    // something.
    EXPECT_TRUE(Black(paint_, 20, 20));
    EXPECT_NE(GetPixelColorAt(&icon->buffer, PortPoint{20, 20}), kPaletteBlack);
    // A class made without an icon has none; a refused definition keeps none.
    ASSERT_EQ(Line("define class \"plain\" as button"), "");
    EXPECT_EQ(GetClassIcon(_GTN_GETCLASSPTR(_GTN_GETHASHCODE("plain"))), nullptr);
    // The script's answer is not checked here; what matters is that the existing class does not
    // gain an icon from the refused line.
    Line("define class \"plain\" as button with icon card part \"pic\"");   // the name is taken
    EXPECT_EQ(GetClassIcon(_GTN_GETCLASSPTR(_GTN_GETHASHCODE("plain"))), nullptr);
    // Drops the kept icons while the class itself stays, so the icon pointer taken above must not
    // be used after this.
    ForgetClassIcons();
    EXPECT_EQ(GetClassIcon(made), nullptr);
}

}  // namespace
