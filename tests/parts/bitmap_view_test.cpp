// The bitmap views on offscreen surfaces: a paint object drawn through its
// mask over a patterned card, hit tests through the mask (a canvas at the
// bottom is not hit unless selected), the inverse and coloured hilites,
// and the pixel value the paint object's mouse messages carry.
#include "parts/bitmap_view.h"

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "graphics/pixel_buffers.h"
#include "objects/persistent_operations.h"
#include "graphics/shapes.h"
#include "parts/paint_object.h"
#include "parts/paint_settings.h"
#include "parts_fixture.h"

namespace {

class BitmapViewTest : public parts_test::PartsFixture {
protected:
    void SetUp() override {
        parts_test::PartsFixture::SetUp();
        ResetPaintSettingsFallback();
        ASSERT_NE(PaintObjectViewClass, nullptr);
        ASSERT_EQ(Line("global trace"), "");
    }
    void TearDown() override {
        ResetPaintSettingsFallback();
        parts_test::PartsFixture::TearDown();
    }
    // A paint object at (20, 10) of 16 × 24 in one bit: its left half
    // black and opaque, a white opaque band at columns 8-11, the rest
    // transparent.
    ObjectHandle PaintObject(int16_t style, int16_t colorMode = 0) {
        ObjectHandle part = NewPart(false, PaintObjectClass, PortRect{10, 20, 26, 44}, "p");
        EXPECT_NE(part, nullptr);
        if (part == nullptr) return nullptr;
        Send<PartStyleSetMethod>(part, kSelSetStyle, int8_t(style));
        Send<intptr_t(int16_t)>(part, kSelSetColorMode, colorMode);
        Paint(PartPicture(part), PortRect{0, 0, 16, 8});
        Paint(PartMask(part), PortRect{0, 0, 16, 12});
        return part;
    }
    static void Paint(PixelBufferObject* image, PortRect r) {
        ASSERT_NE(image, nullptr);
        ASSERT_TRUE(SetPort(&image->buffer));
        SetPortNormalColors();
        DrawRectPaint(r);
        ResetPort();
    }
    void Patterned() {
        MakeSurface(80, 60, kWhite);
        FillViewRect(PortRect{0, 0, 60, 80}, GrayPattern);
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x) before_.push_back(Pixel(x, y));
    }
    uint32_t Before(int x, int y) const { return before_[size_t(y) * 80 + size_t(x)]; }
    std::vector<uint32_t> before_;
};

TEST_F(BitmapViewTest, TheCardViewMakesBitmapViews) {
    ObjectHandle canvas = NewPart(false, CanvasClass, PortRect{0, 0, 0, 0});
    ObjectHandle paint = NewPart(false, PaintObjectClass, PortRect{5, 5, 20, 20});
    ASSERT_NE(ViewOf(canvas), nullptr);
    ASSERT_NE(ViewOf(paint), nullptr);
    EXPECT_TRUE(IsCanvasView(ViewOf(canvas)));
    EXPECT_FALSE(IsCanvasView(ViewOf(paint)));
    EXPECT_TRUE(_GTN_ISCLASS(ViewOf(paint), PaintObjectViewClass));
}

TEST_F(BitmapViewTest, MaskedDrawingCoversOnlyTheOpaquePixels) {
    ObjectHandle part = PaintObject(kPaintTransparent);
    Patterned();
    DrawView(part);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 20 && x < 44 && y >= 10 && y < 26;
            const int h = x - 20;
            if (inside && h < 8) EXPECT_EQ(Pixel(x, y), kBlack) << x << "," << y;
            else if (inside && h < 12) EXPECT_EQ(Pixel(x, y), kWhite) << x << "," << y;
            else EXPECT_EQ(Pixel(x, y), Before(x, y)) << x << "," << y;
        }
}

TEST_F(BitmapViewTest, AnOpaquePaintObjectCoversItsRectangle) {
    ObjectHandle part = PaintObject(kPaintOpaque);
    Patterned();
    DrawView(part);
    EXPECT_EQ(Pixel(20 + 14, 12), kWhite);   // transparent in the mask, yet covered
    EXPECT_EQ(Pixel(20 + 2, 12), kBlack);
    EXPECT_EQ(Pixel(19, 12), Before(19, 12));
}

TEST_F(BitmapViewTest, ATransparentInverseHiliteInvertsOnlyItsOwnPixels) {
    ObjectHandle part = PaintObject(kPaintTransparent);
    ASSERT_EQ(Line("set the hilite of pnt 1 to true"), "");
    Patterned();
    DrawView(part);
    for (int y = 10; y < 26; ++y)
        for (int x = 20; x < 44; ++x) {
            const int h = x - 20;
            if (h < 8) EXPECT_EQ(Pixel(x, y), kWhite) << x << "," << y;
            else if (h < 12) EXPECT_EQ(Pixel(x, y), kBlack) << x << "," << y;
            else EXPECT_EQ(Pixel(x, y), Before(x, y)) << x << "," << y;
        }
}

TEST_F(BitmapViewTest, AColouredHilitePaintsTheOpaqueWhiteInTheColour) {
    ObjectHandle part = PaintObject(kPaintTransparent);
    ASSERT_EQ(Line("set the hilite of pnt 1 to true"), "");
    ASSERT_EQ(Line("set the hilitecolor of pnt 1 to 35"), "");
    Patterned();
    DrawView(part);
    const uint32_t red = ColorToRgb(0x01000023) & 0x00ffffff;
    const uint32_t shown = ((red & 0xff) << 16) | (red & 0xff00) | ((red >> 16) & 0xff);
    EXPECT_TRUE(Pixel(20 + 9, 12) == red || Pixel(20 + 9, 12) == shown) << std::hex << Pixel(29, 12);
    EXPECT_EQ(Pixel(20 + 2, 12), kBlack);
    EXPECT_EQ(Pixel(20 + 14, 12), Before(34, 12));
}

TEST_F(BitmapViewTest, APaintObjectIsHitOnlyWhereItsMaskIsOpaque) {
    ObjectHandle part = PaintObject(kPaintTransparent);
    ObjectHandle view = ViewOf(part);
    auto hit = [&](int x, int y) {
        return Send<HitTestMethod>(view, kSelHitTest, PortPoint{int16_t(y), int16_t(x)}, int16_t(0)) != 0;
    };
    EXPECT_TRUE(hit(22, 12));
    EXPECT_TRUE(hit(30, 12));    // white, but opaque
    EXPECT_FALSE(hit(40, 12));   // transparent
    EXPECT_FALSE(hit(50, 12));   // outside
    Send<PartStyleSetMethod>(part, kSelSetStyle, int8_t(kPaintRectangle));
    EXPECT_TRUE(hit(40, 12));    // a framed style is hit anywhere inside
    ASSERT_EQ(Line("set the enabled of pnt 1 to false"), "");
    EXPECT_FALSE(hit(22, 12));
}

// Layer 0 is the background's.
TEST_F(BitmapViewTest, TheBackgroundsCanvasIsNotHitUnlessSelected) {
    ObjectHandle canvas = NewPart(true, CanvasClass, PortRect{0, 0, 0, 0});
    Paint(PartMask(canvas), PortRect{0, 0, 50, 50});
    ObjectHandle view = ViewOf(canvas);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(Send<intptr_t()>(canvas, kSelGetLayer), 0);
    const PortPoint p{10, 10};
    EXPECT_EQ(Send<AcceptsClickMethod>(view, kSelAcceptsClick, p, 0u, uint8_t(0), int16_t(0)), 0);
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, p, int16_t(0)), 0);
    Send<ChangedSelectedMethod>(view, kSelChangedSelected, uint8_t(1));
    EXPECT_EQ(Send<AcceptsClickMethod>(view, kSelAcceptsClick, p, 0u, uint8_t(0), int16_t(0)), 1);
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, p, int16_t(0)), 1);
    Send<ChangedSelectedMethod>(view, kSelChangedSelected, uint8_t(0));
}

TEST_F(BitmapViewTest, TheCardsCanvasIsHitThroughItsMask) {
    ObjectHandle canvas = NewPart(false, CanvasClass, PortRect{0, 0, 0, 0});
    Paint(PartMask(canvas), PortRect{0, 0, 50, 50});
    ObjectHandle view = ViewOf(canvas);
    ASSERT_EQ(Send<intptr_t()>(canvas, kSelGetLayer), 1);
    EXPECT_EQ(Send<AcceptsClickMethod>(view, kSelAcceptsClick, PortPoint{10, 10}, 0u, uint8_t(0), int16_t(0)), 1);
    EXPECT_EQ(Send<AcceptsClickMethod>(view, kSelAcceptsClick, PortPoint{60, 60}, 0u, uint8_t(0), int16_t(0)), 0);
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, PortPoint{10, 10}, int16_t(0)), 1);
    EXPECT_EQ(Send<HitTestMethod>(view, kSelHitTest, PortPoint{60, 60}, int16_t(0)), 0);
}

TEST_F(BitmapViewTest, MouseMessagesCarryThePixelsPaletteIndex) {
    ObjectHandle part = NewPart(false, PaintObjectClass, PortRect{10, 20, 26, 44}, "p");
    Send<PartStyleSetMethod>(part, kSelSetStyle, int8_t(kPaintOpaque));
    Send<intptr_t(int16_t)>(part, kSelSetColorMode, int16_t(1));
    PixelBufferObject* picture = PartPicture(part);
    ASSERT_TRUE(SetPort(&picture->buffer));
    SetPortForeColor(0x01000023);
    DrawRectPaint(PortRect{2, 3, 4, 5});
    ResetPort();
    ASSERT_EQ(Line("set the autohilite of pnt 1 to true"), "");
    ASSERT_EQ(Line("set the script of pnt 1 to \"on mouseDown v\" & return & \"global trace\" & return & \"put "
                   "\" & quote & \"d\" & quote & \" & v & \" & quote & \" \" & quote & \" after trace\" & return & "
                   "\"end mouseDown\" & return & \"on mouseUp v\" & return & \"global trace\" & return & \"put \" & "
                   "quote & \"u\" & quote & \" & v after trace\" & return & \"end mouseUp\""),
              "");
    ObjectHandle view = ViewOf(part);
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{12, 23}, uint32_t(1) << 16);   // entry 35
    EXPECT_TRUE(PaintObjectHilite(part));
    Send<MouseMethod>(view, kSelMouseUp, PortPoint{11, 21}, 0u);                      // white
    EXPECT_FALSE(PaintObjectHilite(part));
    EXPECT_EQ(Line("put trace"), "d35 u0");
}

TEST_F(BitmapViewTest, APaintObjectWithoutPixelsSendsNoValue) {
    ObjectHandle part = NewPart(false, PaintObjectClass, PortRect{10, 20, 26, 44}, "p");
    Send<PartStyleSetMethod>(part, kSelSetStyle, int8_t(kPaintOpaque));
    // Its pixel images emptied: nothing under the mouse.
    BitmapData* record = BitmapRecordOf(part);
    const PortRect none{0, 0, 0, 0};
    SetRectangle(&RecordPicture(record)->buffer, &none, 0);
    ASSERT_EQ(Line("set the script of pnt 1 to \"on mouseUp v\" & return & \"global trace\" & return & \"put \" & "
                   "quote & \"u[\" & quote & \" & v & \" & quote & \"]\" & quote & \" after trace\" & return & "
                   "\"end mouseUp\""),
              "");
    ObjectHandle view = ViewOf(part);
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{12, 23}, uint32_t(1) << 16);
    Send<MouseMethod>(view, kSelMouseUp, PortPoint{12, 23}, 0u);
    EXPECT_EQ(Line("put trace"), "u[]");
}

// ---- Printing ----------------------------------------------------------------------------

// What the card shows where a transparent paint object lies, drawn while
// the card view prints or not, by the picture's mode and the print method:
// a colour picture prints without its mask (all of it covers), a one-bit
// picture under print method 1 prints or-ed in without its mask (its white
// covers nothing).
TEST_F(BitmapViewTest, PrintingFollowsThePicturesModeAndThePrintMethod) {
    enum Shown { kMasked, kOredIn, kCopied };
    struct Case {
        bool printing;
        int16_t printMethod, colorMode;
        Shown shown;
    };
    const Case cases[] = {
        {false, 0, 0, kMasked}, {false, 1, 0, kMasked}, {true, 0, 0, kMasked},
        {true, 1, 0, kOredIn},  {true, 0, 1, kCopied},  {true, 1, 1, kCopied},
    };
    for (const Case& c : cases) {
        SetPaintValue("SetPrintMethod", c.printMethod);
        ObjectHandle part = PaintObject(kPaintTransparent, c.colorMode);
        before_.clear();
        Patterned();
        view_->printing = c.printing ? 1 : 0;
        DrawView(part);
        view_->printing = 0;
        const std::string label = std::to_string(c.printing) + "/" + std::to_string(c.printMethod) + "/" +
                                  std::to_string(c.colorMode);
        EXPECT_EQ(Pixel(20 + 2, 12), kBlack) << label;
        const uint32_t band = c.shown == kOredIn ? Before(20 + 9, 12) : kWhite;
        EXPECT_EQ(Pixel(20 + 9, 12), band) << "the white opaque band " << label;
        const uint32_t clear = c.shown == kCopied ? kWhite : Before(20 + 14, 12);
        EXPECT_EQ(Pixel(20 + 14, 12), clear) << "the transparent part " << label;
        ASSERT_EQ(Line("delete pnt 1"), "");
    }
}

class BitmapViewPrintTest : public BitmapViewTest {
protected:
    void SetUp() override {
        BitmapViewTest::SetUp();
        mode_ = GetDrawingColorMode();
    }
    void TearDown() override {
        SetDrawingColorMode(mode_);
        BitmapViewTest::TearDown();
    }
    int16_t mode_ = 0;
};

// A 256-colour picture drawn with 16 colours holds only the reduced
// pixels: printing saves the part and reads its picture again from the
// stack, where the full colours are. Pixels painted since are saved first,
// so nothing painted is lost. Shown in full a picture prints as it is.
TEST_F(BitmapViewPrintTest, APictureShownWithFewerColoursIsReadAgainBeforePrinting) {
    struct Case {
        int16_t drawingMode;
        bool paintedSince, reread;
    };
    for (const Case& c : {Case{3, false, true}, Case{3, true, true}, Case{1, false, false}}) {
        SetDrawingColorMode(1);
        ObjectHandle part = PaintObject(kPaintOpaque, 1);
        Send<intptr_t(uint8_t)>(part, kSelSetAddDataModified, uint8_t(1));
        ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
        // Read again from the stack and shown in the drawing mode.
        SetDrawingColorMode(c.drawingMode);
        Send<ReleaseRecordsMethod>(part, kSelReleaseRecords, uint8_t(1));
        PixelBufferObject* before = PartPicture(part);
        ASSERT_NE(before, nullptr);
        if (c.paintedSince) {
            ASSERT_TRUE(SetPort(&before->buffer));
            SetPortNormalColors();
            DrawRectPaint(PortRect{0, 14, 4, 16});
            ResetPort();
            Send<intptr_t(uint8_t)>(part, kSelSetAddDataModified, uint8_t(1));
        }
        ASSERT_EQ(GetPixelColorAt(&before->buffer, PortPoint{2, 2}), kPaletteBlack);
        const std::string label = std::to_string(c.drawingMode) + (c.paintedSince ? " painted" : "");
        ASSERT_EQ(IsShownReduced(&before->buffer), c.reread) << label;
        ObjectHandle view = ViewOf(part);
        PortRect area = AsView(view)->rectangle;
        Send<BeginPrintMethod>(view, kSelBeginPrint, &area);
        PixelBufferObject* after = PartPicture(part);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after != before, c.reread) << label;
        // Read from the stored record: its pixels are there to print from,
        // in full colour unless the reduced ones had to be saved.
        if (c.reread) {
            EXPECT_NE(after->buffer.pixels, nullptr) << label;
            EXPECT_EQ(after->buffer.dataMode, c.paintedSince ? 3 : 1) << label;
        }
        // The card view gives the part a new view when its records go.
        Send<OperationMethod>(ViewOf(part), kSelEndPrint);
        EXPECT_EQ(GetPixelColorAt(&after->buffer, PortPoint{2, 2}), kPaletteBlack) << label;
        EXPECT_EQ(GetPixelColorAt(&after->buffer, PortPoint{2, 15}) == kPaletteBlack, c.paintedSince) << label;
        ASSERT_EQ(Line("delete pnt 1"), "");
    }
}

}  // namespace
