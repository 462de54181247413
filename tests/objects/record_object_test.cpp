/*
 * Checks how records are stored as bytes, how the root record class behaves, and how differences
 * between two records are put into words. The first tests drive RecordWriter and RecordReader over
 * small byte arrays and look at padding, byte order and what happens at the end of the buffer. The
 * fixture tests then send the record protocol to a bare RecordObject, which has no fields of its
 * own to store. The last group appends entries to a report handle and compares the finished text,
 * where equal values must leave no trace.
 */
#include <cstring>
#include <string>
#include <vector>

#include "dictionary_test_support.h"
#include "stackdb/contracts/record_object.h"
#include "objects/property_access.h"
#include "objects/record_reports.h"
#include "platform/util/string_handles.h"
#include "shell/class_table.h"

using objects_test::Counted;
using objects_test::RegistryTest;

namespace {

class RecordObjectTest : public RegistryTest {
protected:
    // The base fixture has to be set up before the classes are registered, and the classes before
    // a record can be made. RecordObjectClass is filled in by that registration, hence the check
    // in between.
    void SetUp() override {
        RegistryTest::SetUp();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(RecordObjectClass, nullptr);
        record_ = NewObject<RecordObject>(RecordObjectClass);
        ASSERT_NE(record_, nullptr);
    }
    // Releases the record before the base fixture takes down what it was built on.
    void TearDown() override {
        Release(record_);
        RegistryTest::TearDown();
    }
    RecordObject* record_ = nullptr;
};

// ---- Alignment rule -------------------------------------------------------

struct AlignmentRow {
    uint32_t n;
    uint32_t stringSize;   // counted string of n characters
    uint32_t blockSize;    // byte block of n bytes
};

// Both sizes are rounded up to a multiple of 4, but a string also counts its length byte. For n =
// 4 the string needs 5 bytes and takes 8, while the block fits exactly in 4. An empty string still
// takes 4 bytes and an empty block none.
const AlignmentRow kAlignment[] = {
    {0, 4, 0}, {1, 4, 4}, {2, 4, 4}, {3, 4, 4}, {4, 8, 4},
    {5, 8, 8}, {6, 8, 8}, {7, 8, 8}, {8, 12, 8}, {9, 12, 12},
};

TEST(RecordAlignment, StringAndBlockSizes) {
    for (const AlignmentRow& row : kAlignment) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(StoredStringSize(row.n), row.stringSize);
        EXPECT_EQ(StoredBlockSize(row.n), row.blockSize);
    }
    // The longest counted string, 255 characters and the length byte, fills 256 bytes with no
    // padding.
    EXPECT_EQ(StoredStringSize(255), 256u);
}

TEST(RecordAlignment, WriterPadsWithZerosAndReaderSkipsThePadding) {
    for (const AlignmentRow& row : kAlignment) {
        SCOPED_TRACE(row.n);
        const std::string text(row.n, 'x');
        // The 0xEE fill tells padding that was written as zero from bytes that were never touched.
        // The largest row ends at 4 + 12 + 12 = 28, well inside the 64 bytes.
        std::vector<uint8_t> bytes(64, 0xEE);
        RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
        RecordWriter writer(&buffer, 4);
        writer.CountedString(Counted(text));
        // The literal has nine letters, as many as the largest row copies, so a row with n above 9
        // needs a longer one.
        writer.Block("abcdefghi", row.n);
        ASSERT_FALSE(writer.Failed());
        EXPECT_EQ(writer.Offset(), 4 + row.stringSize + row.blockSize);
        EXPECT_EQ(bytes[4], row.n);
        // The length byte is at 4 and the characters follow from 5, so padding begins at 5 + n.
        // For n = 1 that is bytes 6 and 7.
        for (uint32_t i = 5 + row.n; i < 4 + row.stringSize; ++i) EXPECT_EQ(bytes[i], 0) << i;
        for (uint32_t i = row.n; i < row.blockSize; ++i)
            EXPECT_EQ(bytes[4 + row.stringSize + i], 0) << i;
        EXPECT_EQ(bytes[writer.Offset()], 0xEE);   // nothing written past the fields

        // The reader is allowed exactly the bytes of the two fields, so taking too much for either
        // one would make it fail.
        RecordReader reader(&buffer, 4, row.stringSize + row.blockSize);
        unsigned char read[256] = {};
        ASSERT_TRUE(reader.CountedString(read));
        EXPECT_EQ(objects_test::Text(read), text);
        const uint8_t* block = reader.Take(StoredBlockSize(row.n));
        // For an empty block there is nothing to point at, so a null pointer is accepted there and
        // must not be compared.
        ASSERT_TRUE(block != nullptr || row.n == 0);
        if (row.n != 0) {
            EXPECT_EQ(std::memcmp(block, "abcdefghi", row.n), 0);
        }
        EXPECT_EQ(reader.Result(), 4 + row.stringSize + row.blockSize);
    }
}

// ---- Reader and writer ----------------------------------------------------

TEST(RecordFields, LittleEndianKnownBytes) {
    uint8_t bytes[12] = {};
    RecordBuffer buffer{bytes, sizeof bytes};
    RecordWriter writer(&buffer, 0);
    writer.U32(0x11223344);
    writer.I16(-2);
    writer.U16(0xA1B2);
    writer.U8(0x7F);
    writer.Zeros(3);
    // Result gives the offset after the last field: 4 + 2 + 2 + 1 + 3 = 12.
    ASSERT_EQ(writer.Result(), 12u);
    const uint8_t expected[12] = {0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xB2, 0xA1, 0x7F, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 12), 0);

    RecordReader reader(&buffer, 0, 12);
    uint32_t u32 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    uint8_t u8 = 0;
    EXPECT_TRUE(reader.U32(&u32));
    EXPECT_TRUE(reader.I16(&i16));
    EXPECT_TRUE(reader.U16(&u16));
    EXPECT_TRUE(reader.U8(&u8));
    EXPECT_EQ(u32, 0x11223344u);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0xA1B2);
    EXPECT_EQ(u8, 0x7F);
}

TEST(RecordFields, PatchFillsAFieldWrittenEarlier) {
    uint8_t bytes[8] = {};
    RecordBuffer buffer{bytes, sizeof bytes};
    RecordWriter writer(&buffer, 0);
    writer.U32(0);
    writer.U32(7);
    // Patching goes back to an offset already written and stores the low byte first, so 0xCAFE
    // becomes FE CA.
    writer.PatchU32(0, 0xCAFE);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0xCA);
    EXPECT_FALSE(writer.Failed());
    // Four bytes from offset 6 would end at 10, but only 8 were written. The refused patch marks
    // the whole writer as failed.
    writer.PatchU32(6, 1);   // reaches past what was written
    EXPECT_TRUE(writer.Failed());
}

// Reads that would leave the bytes available fail, and every later read too.
struct ShortRead {
    const char* what;
    uint32_t bufferSize;
    uint32_t offset;
    uint32_t length;
};

// Both limits count, the buffer's size and the length allowed for the part. In the first row the
// length of 100 does not help, because only three bytes exist; in the second the buffer is large
// enough, but only three bytes may be used.
const ShortRead kShortReads[] = {
    {"u32 with three bytes in the buffer", 3, 0, 100},
    {"u32 with three bytes allowed", 16, 0, 3},
    {"u32 at the buffer's end", 16, 16, 4},
    {"offset past the buffer", 16, 17, 0},
};

TEST(RecordFields, ShortReadsFailAndStayFailed) {
    for (const ShortRead& row : kShortReads) {
        SCOPED_TRACE(row.what);
        // Filled with ones, so a read that wrongly went ahead would change value from 0xABCD.
        std::vector<uint8_t> bytes(row.bufferSize, 1);
        RecordBuffer buffer{bytes.data(), row.bufferSize};
        RecordReader reader(&buffer, row.offset, row.length);
        uint32_t value = 0xABCD;
        EXPECT_FALSE(reader.U32(&value));
        EXPECT_EQ(value, 0xABCDu);
        uint8_t byte = 9;
        // In the first two rows a single byte would still fit. It is refused because the earlier
        // failure sticks, and the output variable keeps its old value.
        EXPECT_FALSE(reader.U8(&byte));
        EXPECT_EQ(byte, 9);
        EXPECT_EQ(reader.Result(), kRecordFailed);
    }
}

TEST(RecordFields, CountedStringLongerThanTheBytesFails) {
    // The length byte claims 200 characters, the part holds 8 bytes.
    uint8_t bytes[8] = {200, 'a', 'b', 'c', 'd', 'e', 'f', 'g'};
    RecordBuffer buffer{bytes, sizeof bytes};
    RecordReader reader(&buffer, 0, sizeof bytes);
    unsigned char read[256] = {};
    EXPECT_FALSE(reader.CountedString(read));
    // The length byte must not reach the caller's buffer when the characters behind it are
    // missing.
    EXPECT_EQ(read[0], 0);
    // Padding counts: 4 characters need 8 bytes, 7 are there.
    uint8_t padded[7] = {4, 'a', 'b', 'c', 'd', 0, 0};
    RecordBuffer paddedBuffer{padded, sizeof padded};
    RecordReader paddedReader(&paddedBuffer, 0, sizeof padded);
    EXPECT_FALSE(paddedReader.CountedString(read));
}

TEST(RecordFields, WriterNeverPassesTheBuffer) {
    uint8_t bytes[8];
    std::memset(bytes, 0xEE, sizeof bytes);
    // The array has 8 bytes but the buffer admits to 6, so a write past the limit would land in
    // memory the test owns and can inspect.
    RecordBuffer buffer{bytes, 6};
    RecordWriter writer(&buffer, 0);
    writer.U32(1);
    // Needs bytes 4 to 7. The field is refused whole, so bytes 4 and 5 keep their fill although
    // they lie inside the buffer. The single byte after it would fit at 4 and is refused as well.
    writer.U32(2);   // does not fit
    writer.U8(3);    // nothing after a failure
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(writer.Result(), kRecordFailed);
    EXPECT_EQ(bytes[4], 0xEE);
    EXPECT_EQ(bytes[5], 0xEE);
}

// ---- The root's protocol ----------------------------------------------------

TEST_F(RecordObjectTest, BareRecordIsEmptyAndClearsModifiedOnWriteAndRead) {
    EXPECT_EQ(RecordGetSize(record_, false), 0u);
    EXPECT_EQ(RecordGetSize(record_, true), 0u);
    uint8_t bytes[16] = {};
    RecordBuffer buffer{bytes, sizeof bytes};
    for (uint32_t offset : {0u, 4u, 12u}) {
        // Set again before the read, because the write has just cleared it; otherwise the second
        // check would prove nothing.
        RecordSetModified(record_, true);
        // A record with no fields gives back the offset it was handed, which is where a following
        // part would begin.
        EXPECT_EQ(RecordWrite(record_, &buffer, offset, false), offset);
        EXPECT_FALSE(RecordGetModified(record_));
        RecordSetModified(record_, true);
        EXPECT_EQ(RecordRead(record_, &buffer, offset, 16 - offset, false), offset);
        EXPECT_FALSE(RecordGetModified(record_));
    }
}

TEST_F(RecordObjectTest, SetModifiedWithAnyNonzeroByte) {
    const struct {
        uint8_t flag;
        intptr_t answer;
    } rows[] = {{0, 0}, {1, 1}, {2, 1}, {0x80, 1}, {0xFF, 1}, {0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(int(row.flag));
        Send<SetModifiedMethod>(record_, kSelSetModified, row.flag);
        EXPECT_EQ(Send<GetModifiedMethod>(record_, kSelGetModified), row.answer);
        // No other state bit may change along with the modified bit.
        EXPECT_EQ(record_->stateFlags & ~kRecordModified, 0);
    }
}

TEST_F(RecordObjectTest, NewRecordIsUnboundAndNotModified) {
    EXPECT_EQ(record_->storeRecord, nullptr);
    EXPECT_EQ(record_->stack, nullptr);
    EXPECT_EQ(record_->stateFlags, 0);
    EXPECT_EQ(record_->reserved, 0);
    // This single reference is the one that TearDown releases.
    EXPECT_EQ(record_->header.referenceCount, 1);
}

TEST_F(RecordObjectTest, SetDefaultUnbindsABoundRecord) {
    // Serves only as a non-null address for both pointers. It is no real block record, so the test
    // relies on RecordSetDefault dropping the pointers without looking through them.
    int stackStandIn = 0;
    record_->storeRecord = reinterpret_cast<BlockRecord*>(&stackStandIn);
    record_->stack = &stackStandIn;
    RecordSetModified(record_, true);
    RecordSetDefault(record_);
    EXPECT_EQ(record_->storeRecord, nullptr);
    EXPECT_EQ(record_->stack, nullptr);
    EXPECT_FALSE(RecordGetModified(record_));
}

TEST_F(RecordObjectTest, CompareOfTheRootReportsNothing) {
    RecordObject* other = NewObject<RecordObject>(RecordObjectClass);
    ASSERT_NE(other, nullptr);
    // Null, rather than an empty report, means there was nothing to tell, so there is no handle to
    // free.
    EXPECT_EQ(RecordCompare(record_, other, nullptr, nullptr, 0), nullptr);
    Release(other);
}

TEST_F(RecordObjectTest, ClassRowAndMethodTables) {
    EXPECT_EQ(RecordObjectClass->classId, kClassIdRecordObject);
    EXPECT_EQ(RecordObjectClass->superclass, _CTN_OBJECT);
    EXPECT_EQ(_GTN_GETCLASSPTR(kClassIdRecordObject), RecordObjectClass);
    auto* vars = static_cast<RecordObjectClassVariables*>(ClassVariables(RecordObjectClass));
    EXPECT_EQ(vars->objectVariable, 0);
    EXPECT_EQ(vars->recordVariable, 0);
    // Nine selectors, matching the seven new operations and two overrides counted below. A method
    // added to the class changes those counts.
    for (Selector s : {kSelSetDefault, kSelGetRecordSize, kSelWriteRecord, kSelReadRecord,
                       kSelSetModified, kSelGetModified, kSelCompare, kSelInit, kSelInitClass})
        EXPECT_TRUE(_GTN_CLASSIMPLEMENTSMETHOD(RecordObjectClass, s)) << s;
    const BuiltinClass* row = FindClassRow(BuiltinClassTable(), kClassIdRecordObject);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->newOperationCount, 7);
    EXPECT_EQ(row->overrideCount, 2);
    // The row's counts and the registration's lists are separate values and have to agree.
    EXPECT_EQ(row->registration->newOperations.size(), 7u);
    EXPECT_EQ(row->registration->overrides.size(), 2u);
}

}  // namespace

// ---- Report helpers of record comparisons ---------------------------------

namespace {

// Takes over the report: the handle is freed here and must not be used afterwards. The text has no
// closing zero, so its length comes from the handle size.
std::string ReportText(Handle report) {
    std::string text(static_cast<const char*>(HandleData(report)), GetHandleSize(report));
    FreeHandle(report);
    return text;
}

TEST(RecordReports, FlagNumberAndBooleanEntries) {
    Handle report = AllocHandle(0);
    // The mask picks the bit to compare. Both 5 and 1 have bit 1 set, so no entry is made even
    // though the numbers differ.
    ReportFlagChange(report, 0x05, 0x01, 0x01, Counted("same"), 0);
    // Flag entries print the second number's bit first: bit 4 is missing in 1 and set in 5, which
    // gives "false,true". The number and boolean helpers print in argument order. A separator of 0
    // means a comma.
    ReportFlagChange(report, 0x05, 0x01, 0x04, Counted("own set"), 0);
    ReportFlagChange(report, 0x00, 0x08, 0x08, Counted("other set"), ';');
    ReportNumberChange(report, 7, 7, Counted("n"), 0);
    ReportNumberChange(report, -3, 12, Counted("n"), 0);
    // 1 and 2 both count as true, so this is no change.
    ReportBooleanChange(report, 1, 2, Counted("b"), 0);
    ReportBooleanChange(report, 0, 2, Counted("b"), 0);
    EXPECT_EQ(ReportText(report),
              "own set,false,true\rother set;true;false\rn,-3,12\rb,false,true\r");
}

TEST(RecordReports, NamedValueCharacterAndHandleTextEntries) {
    static const ValueTableEntry kWords[] = {{"left", 0}, {"center", 1}, {"right", -1}, {nullptr, 0}};
    Handle report = AllocHandle(0);
    ReportNamedValueChange(report, 1, 1, kWords, Counted("same"), 0);
    ReportNamedValueChange(report, 0, -1, kWords, Counted("align"), 0);
    // 7 has no word in the table and appears as digits beside "center".
    ReportNamedValueChange(report, 1, 7, kWords, Counted("align"), 0);
    ReportCharChange(report, 'a', 'a', Counted("c"), ',');
    // A character equal to the separator would split the entry wrongly, so a space is printed in
    // its place.
    ReportCharChange(report, 'a', ',', Counted("c"), ',');
    Handle one = AllocHandle(3);
    Handle two = AllocHandle(3);
    std::memcpy(HandleData(one), "abc", 3);
    std::memcpy(HandleData(two), "abc", 3);
    // The two handles differ but their bytes are equal, so it is the contents that decide. Nothing
    // is added until the last byte changes.
    ReportHandleTextChange(report, one, two, Counted("h"), 0);
    std::memcpy(HandleData(two), "abd", 3);
    ReportHandleTextChange(report, one, two, Counted("h"), 0);
    EXPECT_EQ(ReportText(report), "align,left,right\ralign,center,7\rc,a, \rh,abc,abd\r");
    FreeHandle(one);
    FreeHandle(two);
}

TEST(RecordReports, TextEntries) {
    const struct {
        const char* other;   // null: no text
        const char* own;
        const char* entry;   // null: none
    } rows[] = {
        {nullptr, nullptr, nullptr},
        {"Same", "sAME", nullptr},
        {"a", "b", "t,a,b\r"},
        {"gone", nullptr, "t,gone\r"},
        {nullptr, "new", "t,new\r"},
        {"", "", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.entry != nullptr ? row.entry : "none");
        Handle other = nullptr;
        Handle own = nullptr;
        // An empty text may leave the handle null here, which would look the same as a row with no
        // text at all.
        if (row.other != nullptr) ReplaceStringHandle(&other, Counted(row.other));
        if (row.own != nullptr) ReplaceStringHandle(&own, Counted(row.own));
        // Empty texts are held as handles of their own.
        if (row.other != nullptr && other == nullptr) other = NewStringHandle(Counted(""));
        if (row.own != nullptr && own == nullptr) own = NewStringHandle(Counted(""));
        Handle report = AllocHandle(0);
        ReportTextChange(report, other, own, Counted("t"), 0);
        EXPECT_EQ(ReportText(report), row.entry != nullptr ? row.entry : "");
        // ReportTextChange leaves both texts with the caller, so they are freed here; the report
        // itself was already freed by ReportText.
        FreeHandle(other);
        FreeHandle(own);
    }
}

}  // namespace
