/*
 * Drives pixel buffers as objects of the class system: messages are sent by selector to a pixel
 * image and the answers checked, along with the fields of the buffer embedded in it. The classes
 * must be registered before an object is made, and the objects released before the classes are
 * freed; the fixture keeps that order. The tests go through drawing, records, cloning, handing
 * over the rows, special copies, printing and purging. Pictures are painted through the buffer's
 * own port and read back pixel by pixel, from the buffer or from a test port it was copied to.
 */
#include "graphics/pixel_classes.h"

#include <gtest/gtest.h>
#include <cstring>

#include "graphics/bit_copies.h"
#include "graphics/port_test_support.h"
#include "graphics/shapes.h"
#include "platform/util/owned_memory.h"
#include "runtime/korvin.h"
#include "script/registries.h"
#include "shell/class_table.h"

namespace {

// As at program exit: the engine lets go of its dictionaries, then the classes go.
void ResetClasses() {
    ShutdownScriptEngine();
    FreeAllClasses();
    ForgetBuiltinClasses();
}

// The classes registered through the start-up driver, over a started
// drawing subsystem; every object made here is released before the classes go.
class PixelClasses : public porttest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        // Clears what an earlier test may have left, so that registration starts with no classes.
        ResetClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(PixelImageClass, nullptr);
    }
    void TearDown() override {
        for (PixelBufferObject* o : made) Release(o);
        made.clear();
        ResetClasses();
        GraphicsTest::TearDown();
    }
    // The template argument of Send gives the type of the method and the selector picks the
    // method, so the two must be changed together. The object goes on the list and is released in
    // TearDown.
    PixelBufferObject* Make(PortRect rect, int16_t mode) {
        PixelBufferObject* o = NewPixelImage();
        EXPECT_NE(o, nullptr);
        made.push_back(o);
        Send<PixelSetRectangleMethod>(o, kSelPixelSetRectangle, &rect, mode);
        return o;
    }
    static void Paint(PixelBufferObject* o, PortRect r) {
        ASSERT_EQ(Send<PixelNoArgMethod>(o, kSelSetPort), 1);
        DrawRectFill(r, StandardPattern(BlackPattern));
        Send<PixelNoArgMethod>(o, kSelResetPort);
    }
    static ColorValue ColorAt(PixelBufferObject* o, int16_t h, int16_t v) {
        // A PortPoint holds the vertical coordinate first, while this helper takes the horizontal
        // one first: ColorAt(o, 12, 6) asks for column 12 of row 6.
        const PortPoint p{v, h};
        return ColorValue(Send<PixelColorAtMethod>(o, kSelGetPixelColorAt, &p));
    }
    static bool IsBlack(ColorValue c) { return c == RgbToColorValue(RgbColor{0, 0, 0}); }
    std::vector<PixelBufferObject*> made;
};

TEST_F(PixelClasses, RegisteredUnderTheirSuperclassesAndMadeByTheBufferCode) {
    ASSERT_NE(PixelBufferClass, nullptr);
    EXPECT_TRUE(_GTN_ISSUPERCLASS(PixelImageClass, PixelBufferClass));
    EXPECT_TRUE(_GTN_ISSUPERCLASS(PixelBufferClass, _CTN_SIMPLEOBJECT));
    const int before = CountPixelBuffers();
    // Buffers the picture import and the paint code make are pixel images now.
    PixelBuffer* b = NewPixelBuffer();
    ASSERT_NE(b, nullptr);
    PixelBufferObject* o = PixelObjectOf(b);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(ClassOf(o), PixelImageClass);
    // The buffer lies inside the object, so the pointer from NewPixelBuffer and the object stand
    // for the same thing and must not be released twice.
    EXPECT_EQ(&o->buffer, b);
    EXPECT_EQ(CountPixelBuffers(), before + 1);
    // Freed here and not put on the list, since the count is checked right after.
    FreePixelBuffer(b);
    EXPECT_EQ(CountPixelBuffers(), before);
}

TEST_F(PixelClasses, DrawingIntoTheBufferAndReadingItsPixels) {
    PixelBufferObject* o = Make(PortRect{0, 0, 20, 40}, 0);
    PortRect r{};
    Send<PixelRectOutMethod>(o, kSelPixelGetRectangle, &r);
    EXPECT_TRUE(EqualPortRects(r, PortRect{0, 0, 20, 40}));
    EXPECT_EQ(Send<PixelNoArgMethod>(o, kSelGetMode), 0);
    // Covers rows 5 to 7 and columns 10 to 19, the bottom and right edges being left out; (12, 6)
    // is inside, (2, 2) is not.
    Paint(o, PortRect{5, 10, 8, 20});
    EXPECT_TRUE(IsBlack(ColorAt(o, 12, 6)));
    EXPECT_FALSE(IsBlack(ColorAt(o, 2, 2)));
    // The port the buffer is drawn through names the buffer while it is open.
    ASSERT_EQ(Send<PixelNoArgMethod>(o, kSelSetPort), 1);
    EXPECT_EQ(SendClass<FindBufferOfPortMethod>(PixelImageClass, kSelFindBufferOfPort, CurrentPort()),
              reinterpret_cast<intptr_t>(o));
    Send<PixelNoArgMethod>(o, kSelResetPort);
    // With the port closed, the current port belongs to no buffer, and the answer is 0 instead of
    // an object.
    EXPECT_EQ(SendClass<FindBufferOfPortMethod>(PixelImageClass, kSelFindBufferOfPort, CurrentPort()), 0);
}

TEST_F(PixelClasses, PackingRecordsAndComparisonThroughTheMethodTable) {
    PixelBufferObject* a = Make(PortRect{0, 0, 16, 64}, 0);
    PixelBufferObject* b = Make(PortRect{0, 0, 16, 64}, 0);
    Paint(a, PortRect{1, 1, 9, 30});
    Paint(b, PortRect{1, 1, 5, 30});
    Paint(b, PortRect{5, 1, 9, 30});   // the same picture, drawn in two steps
    EXPECT_EQ(Send<PixelCompareMethod>(a, kSelPixelCompare, b), 1);
    // The comparison leaves its receiver packed, so the sizes below are those of the packed form.
    EXPECT_EQ(Send<PixelNoArgMethod>(a, kSelIsPacked), 1);
    const uint32_t size = uint32_t(Send<PixelNoArgMethod>(a, kSelPixelGetRecordSize));
    EXPECT_EQ(size, uint32_t(Send<PixelNoArgMethod>(a, kSelGetPixelsSize)) + kPixelRecordHeaderSize);
    OwnedHandle record(AllocHandle(0));
    const uint32_t next = uint32_t(Send<PixelRecordMethod>(a, kSelPixelWriteRecord, record.get(), 0u));
    // The returned offset is rounded up to a multiple of 4, where a next record can start: a size
    // of 21 would give 24.
    EXPECT_EQ(next, (size + 3) & ~3u);
    // Made with a different size on purpose: reading the record has to replace its rectangle as
    // well as its pixels.
    PixelBufferObject* c = Make(PortRect{0, 0, 1, 1}, 0);
    EXPECT_EQ(uint32_t(Send<PixelRecordMethod>(c, kSelPixelReadRecord, record.get(), 0u)), next);
    EXPECT_EQ(Send<PixelCompareMethod>(c, kSelPixelCompare, a), 1);
    EXPECT_TRUE(IsBlack(ColorAt(c, 10, 4)));
    // Differently painted pictures differ.
    Paint(b, PortRect{12, 40, 14, 50});
    EXPECT_EQ(Send<PixelCompareMethod>(a, kSelPixelCompare, b), 0);
}

TEST_F(PixelClasses, CloneAndDuplicateAreIndependentCopies) {
    PixelBufferObject* a = Make(PortRect{0, 0, 16, 32}, 0);
    Paint(a, PortRect{2, 2, 6, 10});
    // The new object comes back as an integer and is the caller's to release, hence its place on
    // the list.
    auto* clone = reinterpret_cast<PixelBufferObject*>(Send<PixelNoArgMethod>(a, kSelClone));
    ASSERT_NE(clone, nullptr);
    made.push_back(clone);
    EXPECT_EQ(ClassOf(clone), PixelImageClass);
    // The copy must not start out locked, or a purge could not pack it.
    EXPECT_EQ(clone->buffer.lockCount, 0);
    EXPECT_TRUE(IsBlack(ColorAt(clone, 4, 3)));
    Paint(clone, PortRect{10, 20, 12, 30});
    // If the two shared one bitmap, the rectangle just painted into the clone would show up here
    // too.
    EXPECT_FALSE(IsBlack(ColorAt(a, 25, 11)));
    EXPECT_EQ(Send<PixelCompareMethod>(a, kSelPixelCompare, clone), 0);
    // Duplicate into an existing buffer, a packed one this time.
    PixelBufferObject* target = Make(PortRect{0, 0, 4, 4}, 0);
    Send<PixelNoArgMethod>(a, kSelCompress);
    // Duplicating into a given object returns that same object. Its 4 by 4 rectangle has to give
    // way to that of the source.
    EXPECT_EQ(Send<DuplicateBufferMethod>(a, kSelPixelDuplicate, target), reinterpret_cast<intptr_t>(target));
    EXPECT_TRUE(EqualPortRects(target->buffer.rect, a->buffer.rect));
    EXPECT_EQ(Send<PixelCompareMethod>(target, kSelPixelCompare, a), 1);
    EXPECT_TRUE(IsBlack(ColorAt(target, 4, 3)));
}

TEST_F(PixelClasses, TakePixelsHandsOverTheRowsWithTheirPlace) {
    PixelBufferObject* o = Make(PortRect{0, 0, 8, 32}, 0);
    Paint(o, PortRect{0, 0, 1, 8});
    // The caller now owns the handle. The buffer is left with no pixels, which the size of 0
    // confirms.
    OwnedHandle taken(reinterpret_cast<Handle>(Send<PixelNoArgMethod>(o, kSelTakePixels)));
    ASSERT_TRUE(taken);
    EXPECT_EQ(Send<PixelNoArgMethod>(o, kSelGetPixelsSize), 0);
    EXPECT_EQ(o->buffer.lockCount, 0);
    const uint8_t* p = static_cast<const uint8_t*>(HandleData(taken.get()));
    // The block starts with the rectangle as four 16-bit numbers, low byte first (top 0, left 0,
    // bottom 8, right 32), then rowOffset in the same form. The rows follow at rowOffset, counted
    // from the start of the block.
    const uint8_t expected[10] = {0, 0, 0, 0, 8, 0, 32, 0, uint8_t(o->buffer.rowOffset),
                                  uint8_t(o->buffer.rowOffset >> 8)};
    EXPECT_EQ(std::memcmp(p, expected, 10), 0);
    // The first row: eight black pixels, one bit each, 1 black.
    EXPECT_EQ(p[o->buffer.rowOffset], 0xFF);
    EXPECT_EQ(p[o->buffer.rowOffset + 1], 0x00);
}

TEST_F(PixelClasses, CopyTransparentPaintsTheSetPixelsInTheColourOnly) {
    PixelBufferObject* o = Make(PortRect{0, 0, 8, 32}, 0);
    Paint(o, PortRect{2, 4, 6, 12});
    porttest::TestPort port(32, 8, 32);
    // The port's picture under the buffer: the left half blue.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) win::SetPixel(port.dc, x, y, win::RGB(0, 0, 255));
    const PortRect all{0, 0, 8, 32};
    const ColorValue foreBefore = GetPortForeColor(), backBefore = GetPortBackColor();
    Send<CopyTransparentMethod>(o, kSelCopyTransparent, &all, 0, 0, ColorValue(0x000000FF));   // red
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            const bool set = x >= 4 && x < 12 && y >= 2 && y < 6;
            // Unset pixels must leave the port as it was, blue in the left 16 columns and white
            // beyond. An opaque copy would fail around the rectangle, which lies wholly in the
            // blue half.
            const win::COLORREF want = set ? win::RGB(255, 0, 0) : x < 16 ? win::RGB(0, 0, 255) : win::RGB(255, 255, 255);
            ASSERT_EQ(win::GetPixel(port.dc, x, y), want) << x << "," << y;
        }
    // The copy needs colours of its own, but the port's must be back when it returns.
    EXPECT_EQ(GetPortForeColor(), foreBefore);
    EXPECT_EQ(GetPortBackColor(), backBefore);
}

TEST_F(PixelClasses, CopyThroughPatternUsesThePatternForTheCallOnly) {
    PixelBufferObject* o = Make(PortRect{0, 0, 8, 32}, 0);
    Paint(o, PortRect{0, 0, 8, 32});
    porttest::TestPort port(32, 8, 1);
    Pattern before;
    GetPortPenPattern(&before);
    const Pattern stripes{{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00}};
    const PortRect all{0, 0, 8, 32};
    Send<CopyThroughPatternMethod>(o, kSelCopyThroughPattern, &all, &stripes);
    const win::DWORD rop = TransferModeRop(kModeThroughPenPattern, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            // Pixels as 1 white: the source is black (0), the port white (1).
            const int p = (y & 1) ? 1 : 0;
            // Bits 16 to 23 of a raster operation are its truth table, indexed by pattern * 4 +
            // source * 2 + destination. Even rows have a black pattern (0) and read bit 1; odd
            // rows have a white one (1) and read bit 5.
            const int want = int((rop >> 16) >> (p * 4 + 0 * 2 + 1)) & 1;
            ASSERT_EQ(port.white(x, y) ? 1 : 0, want) << x << "," << y;
        }
    Pattern after;
    GetPortPenPattern(&after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(PixelClasses, PrintingDrawsTheExpandedRowsThroughAPixelMapHeader) {
    PixelBufferObject* o = Make(PortRect{0, 0, 16, 32}, 0);
    Paint(o, PortRect{3, 5, 7, 11});
    Send<PixelNoArgMethod>(o, kSelPixelBeginPrint);
    // Printing works from expanded rows in memory, so the live bitmap is given up for the time
    // being.
    EXPECT_EQ(o->buffer.state, kBufferExpanded);
    EXPECT_EQ(o->buffer.target, kTargetPrinting);
    EXPECT_EQ(Send<PixelNoArgMethod>(o, kSelHasPixelsToDraw), 1);
    {
        porttest::TestPort port(32, 16, 1);
        const PortRect all{0, 0, 16, 32};
        Send<PixelCopyMethod>(o, kSelCopy, &all, &all, int16_t(0));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                ASSERT_EQ(port.black(x, y), x >= 5 && x < 11 && y >= 3 && y < 7) << x << "," << y;
        // The header exists once the picture has been drawn for printing, and the end of printing
        // must remove it.
        EXPECT_NE(o->buffer.printHeader, nullptr);
    }
    Send<PixelNoArgMethod>(o, kSelPixelEndPrint);
    EXPECT_EQ(o->buffer.target, kTargetNormal);
    EXPECT_EQ(o->buffer.printHeader, nullptr);
    // Back on the screen the picture is the same.
    EXPECT_TRUE(IsBlack(ColorAt(o, 6, 4)));

    // A blank buffer printing has nothing to draw.
    PixelBufferObject* blank = Make(PortRect{0, 0, 16, 32}, 0);
    Send<PixelNoArgMethod>(blank, kSelPixelBeginPrint);
    EXPECT_EQ(Send<PixelNoArgMethod>(blank, kSelHasPixelsToDraw), 0);
    porttest::TestPort port(32, 16, 1);
    port.surface().fill(0);   // black, so that a drawn white picture would show
    const PortRect all{0, 0, 16, 32};
    Send<PixelCopyMethod>(blank, kSelCopy, &all, &all, int16_t(0));
    // All 512 pixels are still black, so nothing at all was drawn, not even white.
    EXPECT_EQ(port.blackCount(), 32 * 16);
    Send<PixelNoArgMethod>(blank, kSelPixelEndPrint);
}

TEST_F(PixelClasses, APackedPictureExpandsIntoRowsOfItsBounds) {
    PixelBufferObject* o = Make(PortRect{0, 0, 4, 32}, 0);
    Paint(o, PortRect{1, 0, 2, 32});
    Send<PixelNoArgMethod>(o, kSelCompress);
    ASSERT_NE(o->buffer.pixels, nullptr);
    // The result is a new handle that the caller frees; the packed pixels are only passed in.
    OwnedHandle rows(reinterpret_cast<Handle>(Send<ExpandPackedMethod>(o, kSelExpandPacked, o->buffer.pixels)));
    ASSERT_TRUE(rows);
    EXPECT_EQ(GetHandleSize(rows.get()), uint32_t(Send<PixelNoArgMethod>(o, kSelGetExpandedSize)));
    const uint8_t* p = static_cast<const uint8_t*>(HandleData(rows.get())) + o->buffer.rowOffset;
    const int32_t rowBytes = ExpandedRowBytes(&o->buffer);
    // Row 0 is white over its whole stride, padding included.
    for (int32_t i = 0; i < rowBytes; ++i) EXPECT_EQ(p[i], 0) << i;
    // 32 pixels at one bit fill 4 bytes; what follows in the stride lies outside the rectangle and
    // is not checked.
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(p[rowBytes + i], 0xFF) << i;
}

TEST_F(PixelClasses, TheBaseClassesSmallAnswers) {
    PixelBufferObject* o = Make(PortRect{0, 0, 4, 4}, 1);
    EXPECT_EQ(Send<PixelNoArgMethod>(o, kSelDrawStoredHook), 0);
    const PortRect in{1, 2, 3, 4};
    PortRect out{};
    // The base class maps a rectangle to itself.
    Send<MapRectMethod>(o, kSelMapRect, 0, &in, &out);
    EXPECT_TRUE(EqualPortRects(in, out));
    Send<PixelFlagMethod>(o, kSelSetForScreen, uint8_t(1));
    EXPECT_EQ(o->buffer.target, kTargetScreen);
    Send<PixelFlagMethod>(o, kSelSetForScreen, uint8_t(0));
    EXPECT_EQ(o->buffer.target, kTargetNormal);
    // Set directly in the buffer to reach the answer for this mode without making a new picture.
    // In mode 3 the image counts as shown reduced only while it holds no stored pixels.
    o->buffer.effectiveMode = 3;
    EXPECT_EQ(Send<PixelNoArgMethod>(o, kSelIsShownReduced), o->buffer.pixels == nullptr ? 1 : 0);
    o->buffer.effectiveMode = 1;
    EXPECT_EQ(Send<PixelNoArgMethod>(o, kSelIsShownReduced), 0);
}

TEST_F(PixelClasses, DepthsOfTheColourModes) {
    PixelBufferObject* o = Make(PortRect{0, 0, 4, 40}, 0);
    int16_t rowBytes = -1;
    // The 96 pixels of the bounds at one bit each make the 12 bytes per row.
    EXPECT_EQ(PixelDepthOfMode(&o->buffer.bits, 0, &rowBytes), 1);
    EXPECT_EQ(rowBytes, 12);   // 40 pixels have bounds of 96 at one bit
    // Without a bitmap the depth still follows from the mode, but the row size is set to 0,
    // replacing the 12 from before.
    EXPECT_EQ(PixelDepthOfMode(nullptr, 1, &rowBytes), 8);
    EXPECT_EQ(rowBytes, 0);
    // The row size may be left out by passing null.
    EXPECT_EQ(PixelDepthOfMode(nullptr, 2, nullptr), 4);
    EXPECT_EQ(PixelDepthOfMode(nullptr, 3, nullptr), 4);
    EXPECT_EQ(PixelZeroQuery(), 0);
}

TEST_F(PixelClasses, MemoryPressurePacksImagesThroughTheClass) {
    PixelBufferObject* o = Make(PortRect{0, 0, 16, 32}, 0);
    Paint(o, PortRect{0, 0, 4, 4});
    EXPECT_EQ(o->buffer.state, kBufferLive);
    // Sent to the class and not to an object, since the purge itself picks the buffer to pack.
    // Packing also gives up the bitmap, which is where the memory is won back.
    EXPECT_EQ(SendClass<PixelNoArgMethod>(PixelImageClass, kSelPurgeNextPixelBuffer), -1);
    EXPECT_EQ(o->buffer.state, kBufferPacked);
    EXPECT_EQ(o->buffer.bits.bitmap, 0);
    // A locked image is never packed by a purge.
    Send<LockPixelsMethod>(o, kSelLockPixels, static_cast<BitmapDescriptor*>(nullptr));
    EXPECT_EQ(SendClass<PixelNoArgMethod>(PixelImageClass, kSelPurgeNextPixelBuffer), 0);
    Send<PixelNoArgMethod>(o, kSelUnlock);
    // With the lock gone the image can be packed again, and 1 reports success.
    EXPECT_EQ(Send<PixelNoArgMethod>(o, kSelTryCompress), 1);
}

}  // namespace
