/*
 * Exercises the life of a pixel buffer: its aligned bounds and size limit, painting through its
 * port, packing, writing to and reading from records, purging under memory pressure and copying to
 * another port. The fixture makes buffers, paints black rectangles into them and captures their
 * expanded rows, which the tests compare before and after a change of state. A buffer moves
 * between live, packed and HyperCard states, and several tests check that state along with the
 * pixels, because a right picture in the wrong state would hide a missed packing or decoding.
 */
#include "graphics/pixel_buffers.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

#include "graphics/device_bitmaps.h"
#include "graphics/packed_rows.h"
#include "graphics/port_test_support.h"
#include "graphics/shapes.h"
#include "platform/util/memory_release.h"
#include "platform/util/owned_memory.h"
#include "support/shared_testdata.h"

namespace {

// Keeps the buffers of a test in one list. They are freed before StopPixelBuffers, and that runs
// before the drawing subsystem is taken down, the reverse of the order in SetUp.
class PixelBuffers : public porttest::GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        StartPixelBuffers();
    }
    void TearDown() override {
        for (PixelBuffer* b : made) FreePixelBuffer(b);
        StopPixelBuffers();
        GraphicsTest::TearDown();
    }
    PixelBuffer* Make(PortRect rect, int mode) {
        PixelBuffer* b = NewPixelBuffer();
        // Listed before the rectangle is set, so that TearDown frees it even when the test stops
        // early.
        made.push_back(b);
        SetRectangle(b, &rect, mode);
        return b;
    }
    // Paints a black rectangle into the buffer through its port.
    static void Paint(PixelBuffer* b, PortRect r) {
        // A failed ASSERT here leaves only Paint; the calling test goes on.
        ASSERT_TRUE(SetPort(b));
        DrawRectFill(r, StandardPattern(BlackPattern));
        ResetPort();
    }
    // Returns a copy of the expanded rows, so it outlives the captured handle. Its size follows
    // the aligned bounds, not the rectangle, and so includes the padding at the row ends.
    static std::vector<uint8_t> Rows(PixelBuffer* b) {
        LockPixels(b, nullptr);
        OwnedHandle rows(CapturePixels(b, nullptr, nullptr));
        Unlock(b);
        const uint8_t* p = static_cast<const uint8_t*>(HandleData(rows.get())) + b->rowOffset;
        return std::vector<uint8_t>(p, p + size_t(ExpandedRowBytes(b)) * RectHeight(b->bounds));
    }
    std::vector<PixelBuffer*> made;
};

TEST_F(PixelBuffers, BoundsAreAlignedAndRoundedOut) {
    PixelBuffer* b = Make(PortRect{0, 0, 10, 640}, 0);
    // 640 is already a multiple of 32, yet the bounds are a further 32 pixels wide.
    EXPECT_EQ(RectWidth(b->bounds), 672);
    EXPECT_EQ(b->bounds.left, 0);
    PixelBuffer* c = Make(PortRect{0, 5, 10, 21}, 1);
    EXPECT_EQ(c->bounds.left, 0);
    EXPECT_EQ(c->bounds.right, 24);
    PixelBuffer* g = Make(PortRect{0, -3, 4, 13}, 3);
    // The left edge is rounded down also below zero: -3 goes to -16, not to 0.
    EXPECT_EQ(g->bounds.left, -16);
    EXPECT_GE(g->bounds.right, 13);
}

TEST_F(PixelBuffers, RectanglesPastTheMillionPixelsAreCut) {
    PixelBuffer* b = Make(PortRect{0, 0, 1000, 2000}, 0);
    EXPECT_EQ(RectHeight(b->rect), 1000);
    // The probe skips SetRectangle and so keeps the full size. That gives the rowOffset of the
    // uncut rectangle, which counts against the pixel limit when the new width is worked out.
    PixelBuffer probe;
    probe.rect = PortRect{0, 0, 1000, 2000};
    probe.effectiveMode = 0;
    CalcBoundsRect(&probe);
    GetExpandedSize(&probe);
    EXPECT_EQ(RectWidth(b->rect), int((kMaxBufferPixels - int64_t(probe.rowOffset)) / 1000));
    // 5000 by 300 is 1.5 million pixels; here the height is cut and the width kept, so in both
    // cases the longer side gives way.
    PixelBuffer* tall = Make(PortRect{0, 0, 5000, 300}, 0);
    EXPECT_EQ(RectWidth(tall->rect), 300);
    EXPECT_LT(int64_t(RectHeight(tall->rect)) * 300, kMaxBufferPixels);
}

TEST_F(PixelBuffers, AllWhiteBufferPacksToAnEmptyRecord) {
    PixelBuffer* b = Make(PortRect{0, 0, 40, 64}, 0);
    // Asking for the size comes first; the fields checked next are those of the buffer after that
    // call.
    EXPECT_EQ(GetRecordSize(b), kPixelRecordHeaderSize);
    EXPECT_EQ(b->pixels, nullptr);
    EXPECT_TRUE(EmptyPortRect(b->storedRect));
    OwnedHandle record(AllocHandle(0));
    EXPECT_EQ(WriteRecord(b, record.get(), 0), 16u);
}

TEST_F(PixelBuffers, PaintedPicturesRoundTripThroughTheirRecord) {
    for (int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        PixelBuffer* a = Make(PortRect{0, 0, 30, 50}, mode);
        Paint(a, PortRect{3, 4, 20, 17});
        // Captured before the record is written, to show at the end that packing and comparing did
        // not change the picture.
        const std::vector<uint8_t> before = Rows(a);
        OwnedHandle record(AllocHandle(0));
        const uint32_t end = WriteRecord(a, record.get(), 0);
        EXPECT_EQ(end % 4, 0u);
        EXPECT_EQ(end, GetHandleSize(record.get()));
        EXPECT_EQ(a->state, kBufferPacked);
        PixelBuffer* b = NewPixelBuffer();
        made.push_back(b);
        ASSERT_EQ(ReadRecord(b, record.get(), 0), end);
        EXPECT_EQ(b->state, kBufferPacked);
        // Painted alike, made differently: equal.
        PixelBuffer* c = Make(PortRect{0, 0, 30, 50}, mode);
        Paint(c, PortRect{3, 4, 20, 17});
        EXPECT_TRUE(Compare(a, c));
        // A single pixel more must be enough to make the pictures differ.
        Paint(c, PortRect{25, 40, 26, 41});
        EXPECT_FALSE(Compare(a, c));
        EXPECT_EQ(Rows(a), before);
    }
}

TEST_F(PixelBuffers, DamagedRecordsAreRefused) {
    OwnedHandle record(AllocHandle(20));
    uint8_t* p = static_cast<uint8_t*>(HandleData(record.get()));
    // A 20-byte record has only 4 bytes left after its 16-byte header.
    p[0] = 200;   // more data than the record holds
    PixelBuffer* b = NewPixelBuffer();
    made.push_back(b);
    EXPECT_EQ(ReadRecord(b, record.get(), 0), 0u);
    // From offset 10 not even a whole header is left.
    EXPECT_EQ(ReadRecord(b, record.get(), 10), 0u);
    // A stream that does not decode leaves the picture white.
    std::memset(p, 0, 20);
    p[0] = 4;
    p[8 + 4] = 8, p[8 + 6] = 32;   // stored rectangle 0, 0, 8, 32
    p[16] = 0x7F;
    // The sizes agree (16 + 4 = 20), so the record is accepted; the bad stream matters only once
    // the pixels are needed, and locking must still succeed.
    ASSERT_EQ(ReadRecord(b, record.get(), 0), 20u);
    EXPECT_TRUE(LockPixels(b, nullptr));
    Unlock(b);
    for (uint8_t v : Rows(b)) EXPECT_EQ(v, 0);
}

TEST_F(PixelBuffers, HyperCardRecordDecodesOnFirstUseAndIsWrittenBackPacked) {
    auto folder = testdata::Folder("woba");
    auto bin = testdata::ReadBytes(folder / "row-classes.bin");
    auto pbm = testdata::ReadBytes(folder / "row-classes.pbm");
    if (bin.empty()) GTEST_SKIP() << "no reference data in " << folder;
    // 8 rows of 8 bytes: a 64-pixel picture.
    OwnedHandle record(AllocHandle(uint32_t(16 + ((bin.size() + 3) & ~size_t(3)))));
    uint8_t* p = static_cast<uint8_t*>(HandleData(record.get()));
    // The length is set through its first byte alone, so the stream has to stay under 256 bytes.
    p[0] = uint8_t(bin.size());
    p[6] = kPixelRecordHyperCard;
    p[8 + 4] = 8, p[8 + 6] = 64;
    std::memcpy(p + 16, bin.data(), bin.size());
    PixelBuffer* b = NewPixelBuffer();
    made.push_back(b);
    ASSERT_NE(ReadRecord(b, record.get(), 0), 0u);
    EXPECT_EQ(b->state, kBufferHyperCard);
    std::vector<uint8_t> rows = Rows(b);
    // Counted from the end, which leaves out the header of the PBM file: 8 rows of 8 bytes.
    const std::vector<uint8_t> expected(pbm.end() - 64, pbm.end());
    const int32_t rowBytes = ExpandedRowBytes(b);
    // The captured rows may be wider than the 8 bytes of the reference, so each is found by
    // rowBytes and only its first 8 bytes are compared.
    for (int y = 0; y < 8; ++y)
        EXPECT_TRUE(std::equal(expected.begin() + y * 8, expected.begin() + y * 8 + 8, rows.begin() + y * rowBytes))
            << "row " << y;
    OwnedHandle out(AllocHandle(0));
    ASSERT_NE(WriteRecord(b, out.get(), 0), 0u);
    EXPECT_EQ(static_cast<uint8_t*>(HandleData(out.get()))[6], 0);   // packed rows now
}

TEST_F(PixelBuffers, PurgesPackOneUnlockedBufferAtATime) {
    PixelBuffer* a = Make(PortRect{0, 0, 20, 32}, 0);
    PixelBuffer* b = Make(PortRect{0, 0, 20, 32}, 0);
    Paint(a, PortRect{1, 1, 5, 5});
    Paint(b, PortRect{1, 1, 5, 5});
    LockPixels(b, nullptr);
    // -1 reports that a buffer was packed, 0 that there was none to pack.
    EXPECT_EQ(PurgeNextPixelBuffer(), -1);
    EXPECT_EQ(a->state, kBufferPacked);
    EXPECT_EQ(a->bits.bitmap, 0);
    EXPECT_EQ(b->state, kBufferLive);
    EXPECT_EQ(PurgeNextPixelBuffer(), 0);   // a holds nothing live, b is locked
    Unlock(b);
    // Through the registered releaser of level 1.
    MemoryReleaser purge = GetMemoryReleaser(0, 1);
    ASSERT_NE(purge, nullptr);
    bool found = false;
    // Null slots are skipped and the walk ends at the marker value. It calls each releaser it
    // meets, since the place of the pixel buffers' own in the list is not fixed here.
    for (int i = 0; GetMemoryReleaser(i, 1) != kPastLastReleaser; ++i)
        if (GetMemoryReleaser(i, 1) && GetMemoryReleaser(i, 1)(0) == kReleasedAll) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(b->state, kBufferPacked);
}

TEST_F(PixelBuffers, CopyDrawsThePictureIntoTheCurrentPort) {
    PixelBuffer* a = Make(PortRect{0, 0, 16, 32}, 0);
    Paint(a, PortRect{2, 3, 6, 9});
    // Packed first, so that Copy has to start from the packed form.
    Compress(a);
    porttest::TestPort port(32, 16, 32);
    Copy(a, PortRect{0, 0, 16, 32}, PortRect{0, 0, 16, 32}, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(port.black(x, y), x >= 3 && x < 9 && y >= 2 && y < 6) << x << "," << y;
}

}  // namespace

namespace {

// Ports opened inside one another (a picture, then a one-bit image, as a
// fill through a mask does) give every buffer's bitmap back to its own:
// each can then be deleted.
TEST_F(PixelBuffers, NestedPortsSelectEachBitmapOutAgain) {
    struct Case {
        int outerMode, innerMode;
    };
    for (const Case& c : {Case{1, 0}, Case{0, 0}, Case{0, 1}, Case{1, 1}}) {
        PixelBuffer* outer = Make(PortRect{0, 0, 40, 60}, c.outerMode);
        PixelBuffer* inner = Make(PortRect{0, 0, 20, 30}, c.innerMode);
        ASSERT_TRUE(SetPort(outer));
        ASSERT_TRUE(SetPort(inner));
        ResetPort();
        ResetPort();
        // The handle is kept aside because the descriptor gives it up on release. GDI does not
        // delete a bitmap that is still selected into a device context, so an object type of 0
        // afterwards proves that it was selected out.
        const win::HBITMAP bitmap = DescriptorBitmap(&outer->bits);
        ASSERT_NE(bitmap, nullptr) << c.outerMode << c.innerMode;
        ReleaseDescriptorBitmap(&outer->bits);
        EXPECT_EQ(win::GetObjectType(bitmap), 0) << "still selected somewhere: " << c.outerMode << c.innerMode;
    }
}

}  // namespace
