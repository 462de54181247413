// The bitmap parts' records on a real stack: BitI's tail and BOAD's pixel
// part in known bytes, round trips with pixels, records stored without
// pixels, damaged parts (an error and an empty picture), copies of values
// and their comparison, and the paint object's info part.
#include "parts/bitmap_object.h"

#include <cstring>

#include "graphics/color_model.h"
#include "graphics/shapes.h"
#include "parts/paint_object.h"
#include "parts_fixture.h"

namespace {

// Shortens record creation for the tests below: NewData hands back the result of NewHeld cast
// without a type check, so it is meant for BitmapDataClass alone.
class BitmapRecordsTest : public parts_test::PartsFixture {
protected:
    ObjectHandle New(ClassRecord* cls) { return NewHeld(cls); }
    BitmapData* NewData() { return static_cast<BitmapData*>(New(BitmapDataClass)); }
};

// Takes ints so that values such as 200 or 0xFF can be listed without casts; each is narrowed to
// its low eight bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(uint8_t(b));
    return out;
}

// Paints a black rectangle into a pixel image.
void PaintInto(PixelBufferObject* image, PortRect rect) {
    // A fatal assertion leaves only this helper, not the calling test, and works here only because
    // the function returns void. If the port cannot be set, nothing is painted and the caller's
    // later pixel checks fail.
    ASSERT_TRUE(SetPort(&image->buffer));
    SetPortNormalColors();
    DrawRectPaint(rect);
    ResetPort();
}

// Takes column before row, while PortPoint takes row before column. IsBlack(image, 8, 5) therefore
// looks at column 8 of row 5.
bool IsBlack(PixelBufferObject* image, int16_t h, int16_t v) {
    return GetPixelColorAt(&image->buffer, PortPoint{v, h}) == kPaletteBlack;
}

// Sizes the picture and the mask together. Rectangles are given as top, left, bottom, right, so
// {0, 0, 20, 40} is 20 rows of 40 columns.
void Resize(BitmapData* record, PortRect rect) { Send<BitmapRectMethod>(record, kSelSetRectangle, &rect); }

// ---- BitmapObjectInfo -------------------------------------------------------

TEST_F(BitmapRecordsTest, TheInfoTailInKnownBytes) {
    auto* info = static_cast<BitmapObjectInfo*>(New(BitmapObjectInfoClass));
    ASSERT_NE(info, nullptr);
    info->paletteFlag = 5;
    info->paletteFlagValid = 1;
    const std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    // Guards the iterator arithmetic on the next line, which would step before the start of a
    // shorter record.
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), Bytes({200, 0, 5, 1}));
    auto* copy = static_cast<BitmapObjectInfo*>(New(BitmapObjectInfoClass));
    EXPECT_EQ(parts_test::ReadBytes(copy, bytes), bytes.size());
    EXPECT_EQ(copy->paletteFlag, 5);
    EXPECT_EQ(copy->paletteFlagValid, 1);
    // Writing the copy again compares the whole record, including the leading bytes that the check
    // of the last four passes over.
    EXPECT_EQ(parts_test::RecordBytes(copy), bytes);
}

TEST_F(BitmapRecordsTest, AnInfoRecordWithoutItsTailReadsFlagZero) {
    auto* info = static_cast<BitmapObjectInfo*>(New(BitmapObjectInfoClass));
    info->paletteFlag = 9;
    info->paletteFlagValid = 1;
    std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    bytes.resize(bytes.size() - 4);
    auto* copy = static_cast<BitmapObjectInfo*>(New(BitmapObjectInfoClass));
    // A value other than the expected 0, so that the result below must come from the read and not
    // from the copy's initial state.
    copy->paletteFlag = 3;
    // A missing tail is no failure: the read ends at the shortened size, and both the flag and its
    // valid byte are reset.
    EXPECT_EQ(parts_test::ReadBytes(copy, bytes), bytes.size());
    EXPECT_EQ(copy->paletteFlag, 0);
    EXPECT_EQ(copy->paletteFlagValid, 0);
}

TEST_F(BitmapRecordsTest, AFlagWithoutItsValidByteIsNotReported) {
    auto* info = static_cast<BitmapObjectInfo*>(New(BitmapObjectInfoClass));
    info->paletteFlag = 7;
    info->paletteFlagValid = 0;
    VisualInfo visual{};
    // Filled beforehand so that the 0 expected below proves the method writes the field even when
    // there is no valid flag to report.
    visual.reserved = 0xEE;
    Send<GetVisualInfoMethod>(info, kSelGetVisualInfo, &visual);
    EXPECT_EQ(visual.reserved, 0);
    info->paletteFlagValid = 1;
    Send<GetVisualInfoMethod>(info, kSelGetVisualInfo, &visual);
    EXPECT_EQ(visual.reserved, 7);
}

TEST_F(BitmapRecordsTest, SetPaletteFlagFollowsTheRecordRule) {
    auto* info = static_cast<BitmapObjectInfo*>(New(BitmapObjectInfoClass));
    // Setting the value the record already has returns 0 and a real change returns 1. The setter
    // leaves the valid byte alone, so a flag set this way is still not reported as valid.
    EXPECT_EQ(Send<PaletteFlagSetMethod>(info, kSelSetPaletteFlag, uint8_t(0)), 0);
    EXPECT_EQ(Send<PaletteFlagSetMethod>(info, kSelSetPaletteFlag, uint8_t(2)), 1);
    EXPECT_EQ(info->paletteFlag, 2);
    EXPECT_EQ(info->paletteFlagValid, 0);   // untouched
    EXPECT_TRUE(RecordGetModified(info));
}

// ---- BitmapData ---------------------------------------------------------------

TEST_F(BitmapRecordsTest, AnEmptyRecordInKnownBytes) {
    BitmapData* record = NewData();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(RecordPicture(record), nullptr);
    ASSERT_NE(RecordMask(record), nullptr);
    EXPECT_EQ(record->colorMode, GetDrawingColorMode());
    const std::vector<uint8_t> bytes = parts_test::RecordBytes(record);
    // The marker, both flags, then two empty pixel-map records, mask first.
    const uint8_t mode = uint8_t(RecordPicture(record)->buffer.dataMode);
    // The 36 bytes are a marker word of 1, a flags word of 3 and two 16-byte headers. In each
    // header the colour mode stands at offset 4 and the rectangle fills the last eight bytes; the
    // damaged records further down rely on these offsets.
    EXPECT_EQ(bytes, Bytes({1, 0, 3, 0,                                              //
                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,          // mask
                            0, 0, 0, 0, mode, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));   // picture
}

TEST_F(BitmapRecordsTest, PixelsRoundTripByteForByte) {
    BitmapData* record = NewData();
    Resize(record, PortRect{0, 0, 20, 40});
    PaintInto(RecordPicture(record), PortRect{2, 3, 6, 9});
    PaintInto(RecordMask(record), PortRect{2, 3, 6, 9});
    const std::vector<uint8_t> bytes = parts_test::RecordBytes(record);
    // An empty record takes 36 bytes, so anything longer shows that pixel data was stored as well.
    ASSERT_GT(bytes.size(), 36u);
    BitmapData* copy = NewData();
    EXPECT_EQ(parts_test::ReadBytes(copy, bytes), bytes.size());
    // Setting the same rectangle again must keep the pixels that were read; the final byte
    // comparison would fail if it cleared them.
    Resize(copy, PortRect{0, 0, 20, 40});
    EXPECT_TRUE(IsBlack(RecordPicture(copy), 3, 2));
    EXPECT_TRUE(IsBlack(RecordPicture(copy), 8, 5));
    // The bottom and right edges are exclusive: {2, 3, 6, 9} paints rows 2 to 5 and columns 3 to
    // 8, so column 8 is black and column 9 is not.
    EXPECT_FALSE(IsBlack(RecordPicture(copy), 9, 5));
    EXPECT_TRUE(IsBlack(RecordMask(copy), 8, 5));
    EXPECT_FALSE(IsBlack(RecordMask(copy), 2, 2));
    // A null result means that no difference was found; otherwise the comparison returns a handle
    // with a report, which the caller must free.
    EXPECT_EQ(RecordCompare(record, copy, nullptr, nullptr, 13), nullptr);
    EXPECT_EQ(parts_test::RecordBytes(copy), bytes);
}

TEST_F(BitmapRecordsTest, DifferentPicturesReportAdddata) {
    BitmapData* a = NewData();
    BitmapData* b = NewData();
    Resize(a, PortRect{0, 0, 10, 10});
    Resize(b, PortRect{0, 0, 10, 10});
    PaintInto(RecordPicture(a), PortRect{1, 1, 3, 3});
    Handle report = RecordCompare(a, b, nullptr, nullptr, 13);
    ASSERT_NE(report, nullptr);
    // The string is built with the handle's size rather than up to a terminating zero, so the
    // check also covers the report's exact length.
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(report)), GetHandleSize(report)), "adddata\r");
    FreeHandle(report);
}

TEST_F(BitmapRecordsTest, ARecordWithoutItsMarkerReadsEmpty) {
    // No bytes at all, a first word of 7 and a first word of 0 all lack the marker 1. Such input
    // counts as a record without a bitmap part, not as a damaged one, so the read returns 0 and
    // leaves usable empty images.
    for (const std::vector<uint8_t>& bytes : {Bytes({}), Bytes({7, 0, 3, 0}), Bytes({0, 0})}) {
        BitmapData* record = NewData();
        const uint32_t end = parts_test::ReadBytes(record, bytes);
        EXPECT_EQ(end, 0u) << bytes.size();   // nothing consumed
        ASSERT_NE(RecordPicture(record), nullptr);
        EXPECT_TRUE(EmptyPortRect(RecordPicture(record)->buffer.rect));
        EXPECT_EQ(record->colorMode, GetDrawingColorMode());
    }
}

// A damaged part is an error, and the record is left with empty images.
TEST_F(BitmapRecordsTest, DamagedPartsGiveAnErrorAndAnEmptyPicture) {
    BitmapData* good = NewData();
    Resize(good, PortRect{0, 0, 16, 32});
    PaintInto(RecordPicture(good), PortRect{0, 0, 8, 8});
    const std::vector<uint8_t> sound = parts_test::RecordBytes(good);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"marker alone", Bytes({1, 0})});
    cases.push_back({"flags without records", Bytes({1, 0, 3, 0})});
    cases.push_back({"cut in the mask's header", Bytes({1, 0, 2, 0, 0, 0, 0})});
    // The picture's record follows the mask's, so cutting the last eight bytes damages the picture
    // after the mask has been passed.
    std::vector<uint8_t> cut(sound.begin(), sound.end() - 8);
    cases.push_back({"cut in the picture's data", cut});
    std::vector<uint8_t> longer = sound;
    // The mask's header begins at byte 4, right after the marker and the flags. Filling its first
    // two bytes sets the low sixteen bits of the length to 65535.
    longer[4] = 0xFF;   // the mask's data length past the record
    longer[5] = 0xFF;
    cases.push_back({"data length past the end", longer});
    std::vector<uint8_t> mode = sound;
    // Byte 8 is offset 4 in the mask's header, the same place where the empty record above shows
    // the picture's mode.
    mode[8] = 9;   // the mask's colour mode
    cases.push_back({"unknown colour mode", mode});
    // A flags word of 2 announces the mask alone, so one 16-byte header follows. Its rectangle
    // ends at row and column 0x7FFF, which is 32767.
    std::vector<uint8_t> huge = Bytes({1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F, 0xFF, 0x7F});
    cases.push_back({"a rectangle no image may hold", huge});
    // The rectangle reads top 10, left 10, bottom 0, right 0.
    std::vector<uint8_t> inverted = Bytes({1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 10, 0, 0, 0, 0, 0});
    cases.push_back({"an inverted rectangle", inverted});
    for (const Case& c : cases) {
        BitmapData* record = NewData();
        Resize(record, PortRect{0, 0, 16, 32});
        // Both this old picture and the one in the sound record are black at column 1, row 1. A
        // pixel that is not black after the failure therefore shows that neither old nor partly
        // read pixels remain.
        PaintInto(RecordPicture(record), PortRect{0, 0, 4, 4});
        EXPECT_EQ(parts_test::ReadBytes(record, c.bytes), kRecordFailed) << c.what;
        ASSERT_NE(RecordPicture(record), nullptr) << c.what;
        ASSERT_NE(RecordMask(record), nullptr) << c.what;
        EXPECT_FALSE(IsBlack(RecordPicture(record), 1, 1)) << c.what;
        EXPECT_FALSE(IsBlack(RecordMask(record), 1, 1)) << c.what;
    }
}

TEST_F(BitmapRecordsTest, ACopiedValueReadBackReproducesBothImagesAndTheMode) {
    BitmapData* source = NewData();
    Resize(source, PortRect{0, 0, 12, 12});
    // The source gets mode 0 and the target mode 1, so the 0 found in the target at the end can
    // only have come with the value.
    Send<BitmapModeSetMethod>(source, kSelSetColorMode, int16_t(0));
    PaintInto(RecordPicture(source), PortRect{1, 1, 4, 4});
    PaintInto(RecordMask(source), PortRect{5, 5, 8, 8});
    Handle copy = GetAdditionalData(source, true);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(IsBitmapValue(copy));
    EXPECT_NE(BitmapValueStoredPart(copy), nullptr);
    // The copy carries the images in stored form and has no live picture object.
    EXPECT_EQ(static_cast<BitmapValue*>(HandleData(copy))->picture, nullptr);
    BitmapData* target = NewData();
    Send<BitmapModeSetMethod>(target, kSelSetColorMode, int16_t(1));
    SetAdditionalData(target, copy);   // taken over
    Resize(target, PortRect{0, 0, 12, 12});
    EXPECT_EQ(target->colorMode, 0);
    EXPECT_TRUE(IsBlack(RecordPicture(target), 2, 2));
    // The picture and the mask were painted in separate areas. Column 6, row 6 is black in the
    // mask only, so this pair of checks would catch the two images being swapped.
    EXPECT_FALSE(IsBlack(RecordPicture(target), 6, 6));
    EXPECT_TRUE(IsBlack(RecordMask(target), 6, 6));
    EXPECT_TRUE(RecordGetModified(target));
}

TEST_F(BitmapRecordsTest, CompareAddDataOfCopiesIsUnequalOfEmptyValuesEqual) {
    BitmapData* source = NewData();
    Handle a = GetAdditionalData(source, true);
    Handle b = GetAdditionalData(source, true);
    // The two copies come from the same unchanged record and still compare unequal: while stored
    // parts are present, equal content is not enough.
    EXPECT_FALSE(CompareAddDataValues(a, b));
    BitmapValue* x = static_cast<BitmapValue*>(HandleData(a));
    BitmapValue* y = static_cast<BitmapValue*>(HandleData(b));
    FreeHandle(x->stored);
    FreeHandle(y->stored);
    // The stored handles have just been freed, so the pointers must be cleared before the values
    // are compared and disposed of, or they would be left dangling.
    x->stored = y->stored = nullptr;
    EXPECT_TRUE(CompareAddDataValues(a, b));
    EXPECT_TRUE(CompareAddDataValues(nullptr, nullptr));
    EXPECT_FALSE(CompareAddDataValues(a, nullptr));
    DisposeAddDataValue(a);
    DisposeAddDataValue(b);
}

TEST_F(BitmapRecordsTest, SetRectangleMovesTheRectangleToTheOrigin) {
    BitmapData* record = NewData();
    Resize(record, PortRect{30, 40, 50, 100});
    // The size is kept and the position dropped: 50 - 30 gives 20 rows and 100 - 40 gives 60
    // columns.
    EXPECT_TRUE(EqualPortRects(RecordPicture(record)->buffer.rect, (PortRect{0, 0, 20, 60})));
    EXPECT_TRUE(EqualPortRects(RecordMask(record)->buffer.rect, (PortRect{0, 0, 20, 60})));
    EXPECT_EQ(RecordMask(record)->buffer.mode, 0);
}

TEST_F(BitmapRecordsTest, SetColorModeFollowsTheRecordRule) {
    BitmapData* record = NewData();
    // A new record takes its mode from the current drawing mode, so the mode is first brought to a
    // known 0. The modified mark is then cleared, which lets the repeated set show that it changes
    // nothing.
    Send<BitmapModeSetMethod>(record, kSelSetColorMode, int16_t(0));
    RecordSetModified(record, false);
    EXPECT_EQ(Send<BitmapModeSetMethod>(record, kSelSetColorMode, int16_t(0)), 0);
    EXPECT_FALSE(RecordGetModified(record));
    EXPECT_EQ(Send<BitmapModeSetMethod>(record, kSelSetColorMode, int16_t(2)), 1);
    EXPECT_EQ(Send<intptr_t()>(record, kSelGetColorMode), 2);
    EXPECT_EQ(RecordPicture(record)->buffer.mode, 2);
    EXPECT_TRUE(RecordGetModified(record));
}

// ---- PaintObjectInfo ------------------------------------------------------------

TEST_F(BitmapRecordsTest, ThePaintObjectPartInKnownBytes) {
    auto* info = static_cast<PaintObjectInfo*>(New(PaintObjectInfoClass));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->hiliteColor, kInverseHilite);
    EXPECT_EQ(info->pattern, 12);
    info->autoHilite = 1;
    info->hilite = 0;
    info->pattern = 3;
    info->hiliteColor = 0x01000023;
    const std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    // The tail begins with the four bytes of the bitmap info's own tail, here with no palette
    // flag. The hilite settings and the pattern follow, then the colour with its low byte first,
    // so 0x01000023 is stored as 0x23, 0, 0, 1.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 12, bytes.end()),
              Bytes({200, 0, 0, 0, 1, 0, 3, 0, 0x23, 0, 0, 1}));
    // The flags word records that a colour is present; on reading, it decides whether the last
    // four bytes are expected.
    EXPECT_NE(info->bitmap.component.info.flags & kHoldsHiliteColor, 0u);
    auto* copy = static_cast<PaintObjectInfo*>(New(PaintObjectInfoClass));
    EXPECT_EQ(parts_test::ReadBytes(copy, bytes), bytes.size());
    EXPECT_EQ(copy->autoHilite, 1);
    EXPECT_EQ(copy->pattern, 3);
    EXPECT_EQ(copy->hiliteColor, 0x01000023u);
    EXPECT_EQ(parts_test::RecordBytes(copy), bytes);
}

TEST_F(BitmapRecordsTest, APaintObjectStoredBeforeTheHiliteColourHilitesByInversion) {
    auto* info = static_cast<PaintObjectInfo*>(New(PaintObjectInfoClass));
    info->hiliteColor = 0x01000023;
    std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    // Clear flag bit 16 (the flags word leads the record) and drop the colour.
    bytes[2] &= uint8_t(~0x01);
    // The colour is the last field of the record, so removing four bytes takes away exactly that.
    bytes.resize(bytes.size() - 4);
    auto* copy = static_cast<PaintObjectInfo*>(New(PaintObjectInfoClass));
    // Neither the stored colour nor the expected one, so kInverseHilite below must have been set
    // by the read.
    copy->hiliteColor = 5;
    EXPECT_EQ(parts_test::ReadBytes(copy, bytes), bytes.size());
    EXPECT_EQ(copy->hiliteColor, kInverseHilite);
    // With the flag and no colour, the part is damaged.
    bytes[2] |= 0x01;
    EXPECT_EQ(parts_test::ReadBytes(copy, bytes), kRecordFailed);
}

}  // namespace
