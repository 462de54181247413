// The content records of card parts: the stored content with its known
// bytes, empty and damaged parts, taking over handles and values with and
// without a change, the class operations on additional-data values (also
// through the script engine's values) and comparisons.
#include <cstring>
#include <string>
#include <vector>

#include "dictionary_test_support.h"
#include "objects/part_data.h"
#include "platform/util/handles.h"
#include "script/script_value.h"
#include "shell/class_table.h"
#include "support/counted_doubles.h"
#include "support/record_bytes.h"

using objects_test::RegistryTest;

namespace {

// An empty string still gives a real handle of size 0, not null; the tests rely on that difference
// between empty content and no content. The caller owns the handle until it passes it on.
Handle HandleOf(const std::string& bytes) {
    Handle h = AllocHandle(uint32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
    return h;
}

// Null reads as "<null>" so that it can't be mistaken for an empty handle, which reads as "". The
// length comes from the handle, so zero bytes inside the content are kept.
std::string BytesOf(Handle h) {
    if (h == nullptr) return "<null>";
    return std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
}

// An additional-data subclass that counts its class operations, the way a
// subclass with handles inside its values would override them.
struct Counts {
    int cleared = 0;
    int disposed = 0;
};
// The two class operations below are plain functions with no access to the fixture, so they count
// through this pointer. It is only valid between SetUp and TearDown; an operation running outside
// that span would write through null.
Counts* g_counts = nullptr;

// Shrinks the value in place, because the caller goes on using the same handle. Emptying it to 0
// bytes, as the base class does, would lose the class name and send a later dispose to the base
// class.
intptr_t Counting_ClearAddData(ClassRecord* cls, Handle value) {
    ++g_counts->cleared;
    // Keeps its header: the value still names its class afterwards.
    ResizeHandle(value, kAddDataHeaderSize);
    (void)cls;
    return 0;
}
// This replaces the base operation without calling it, so it has to free the handle itself or the
// value would leak.
intptr_t Counting_DisposeAddData(ClassRecord*, Handle value) {
    ++g_counts->disposed;
    FreeHandle(value);
    return 0;
}

// Fixture with the two built-in record classes registered, a counting subclass of the
// additional-data class, and a recorder for announced changes. Objects from Make are released in
// TearDown; objects from NewObject are released by the test itself.
class PartDataTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // The built-in classes must exist before the counting class is made, since that names
        // AdditionalDataClass as its superclass.
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(PartDataClass, nullptr);
        ASSERT_NE(AdditionalDataClass, nullptr);
        changes_.Start();
        // The 2 passed to the class call below is the length of this array, so a further binding
        // needs both numbers raised. Operations not listed here are inherited from
        // AdditionalDataClass.
        MethodBinding counting[2] = {Bind<&Counting_ClearAddData>(kSelClearAddData),
                                     Bind<&Counting_DisposeAddData>(kSelDisposeAddData)};
        countingClass_ = _GTN_NEWCLASS2(ClassIdOf("TAdd"), AdditionalDataClass,
                                        kRecordObjectClassDataSize, 0, 2, sizeof(AdditionalData),
                                        0, nullptr, counting);
        ASSERT_NE(countingClass_, nullptr);
        g_counts = &counts_;
    }
    void TearDown() override {
        // Objects go first: a record of the counting class that still holds a value disposes it on
        // release, which runs Counting_DisposeAddData and needs g_counts. The classes must also
        // outlive their objects, so the base TearDown comes last.
        made_.ReleaseAll();
        changes_.Stop();
        g_counts = nullptr;
        RegistryTest::TearDown();
    }
    template <class T = void>
    T* Make(ClassRecord* cls) {
        return made_.Make<T>(cls);
    }
    // What the recorder returns for a listened record is kept with the made objects, so it lives
    // until TearDown.
    void Listen(void* record) { made_.Keep(changes_.Listen(record)); }
    static std::vector<uint8_t> Stored(void* record) { return test_support::StoredRecord(record); }
    static std::string Report(Handle report) { return test_support::ReportText(report); }
    // Setting the content marks the record modified, so the flag is cleared afterwards and a test
    // sees only the changes it makes itself. With "" the record gets an empty handle, not a
    // missing one.
    PartData* WithContent(const std::string& bytes) {
        auto* record = Make<PartData>(PartDataClass);
        SetPartDataHandle(record, HandleOf(bytes));
        RecordSetModified(record, false);
        return record;
    }

    ClassRecord* countingClass_ = nullptr;
    test_support::ChangeRecorder changes_;
    // Refers into changes_, which therefore has to be declared before it.
    std::vector<test_support::Announcement>& announced_ = changes_.announced;
    // The test framework builds a new fixture for each test, so the counts start at 0 every time.
    Counts counts_;
    test_support::MadeObjects made_;
};

// ---- PartData: stored form --------------------------------------------------

TEST_F(PartDataTest, ContentIsStoredWithItsLengthAndPaddedToFour) {
    // Stored form: four length bytes, lowest first, then the content, then zeros up to a multiple
    // of four. "hello" takes 4 + 5 + 3 = 12 bytes; "abcd" already ends on a boundary and takes 8.
    // The length counts the content without the padding.
    const struct {
        std::string content;
        std::vector<uint8_t> stored;
    } cases[] = {
        {"hello", {5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
        {"abcd", {4, 0, 0, 0, 'a', 'b', 'c', 'd'}},
        {"a", {1, 0, 0, 0, 'a', 0, 0, 0}},
        {"abcdefg", {7, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 0}},
    };
    for (const auto& c : cases) {
        PartData* record = WithContent(c.content);
        EXPECT_EQ(RecordGetSize(record, false), c.stored.size()) << c.content;
        EXPECT_EQ(Stored(record), c.stored) << c.content;
        auto* copy = Make<PartData>(PartDataClass);
        // The table is const and the buffer needs writable bytes, so the read works on a copy.
        std::vector<uint8_t> bytes = c.stored;
        RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
        // Reading answers the offset after the part, padding included. With a start of 0 that
        // equals the stored size, while the content that comes back has no padding.
        EXPECT_EQ(RecordRead(copy, &buffer, 0, uint32_t(bytes.size()), false), bytes.size());
        EXPECT_EQ(BytesOf(GetPartDataHandle(copy, false)), c.content);
    }
}

TEST_F(PartDataTest, EmptyContentIsNotStored) {
    // No handle and an empty handle are different states in memory, but both have a stored size of
    // 0, so storing does not keep them apart.
    auto* none = Make<PartData>(PartDataClass);
    EXPECT_EQ(RecordGetSize(none, false), 0u);
    EXPECT_EQ(GetPartDataHandle(none, false), nullptr);
    PartData* empty = WithContent("");
    EXPECT_NE(GetPartDataHandle(empty, false), nullptr);
    EXPECT_EQ(RecordGetSize(empty, false), 0u);
    EXPECT_EQ(RecordGetSize(empty, true), 0u);
}

TEST_F(PartDataTest, ReadingAnEmptyContentLeavesAnEmptyHandle) {
    // The part starts 8 bytes into the block.
    std::vector<uint8_t> bytes = {9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 0, 0, 7, 7};
    RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
    auto* record = Make<PartData>(PartDataClass);
    // The part is only its zero length: start 8 plus 4 length bytes gives 12.
    EXPECT_EQ(RecordRead(record, &buffer, 8, 4, false), 12u);
    ASSERT_NE(GetPartDataHandle(record, false), nullptr);
    EXPECT_EQ(GetHandleSize(GetPartDataHandle(record, false)), 0u);
    // Into a record that had content: the handle is emptied.
    PartData* full = WithContent("something");
    EXPECT_EQ(RecordRead(full, &buffer, 8, 4, false), 12u);
    EXPECT_EQ(BytesOf(GetPartDataHandle(full, false)), "");
}

TEST_F(PartDataTest, WritingAfterAnOffsetAndReadingBack) {
    PartData* record = WithContent("abc\rdef");
    // The filler is not zero, so a zero in the last byte proves that the padding was written and
    // not merely skipped.
    std::vector<uint8_t> bytes(20, 0xEE);
    RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
    // Writing answers the end offset: 8 + 4 length bytes + 7 content bytes + 1 padding byte = 20.
    // The part itself is 12 bytes long, which is the size given to the read below.
    EXPECT_EQ(RecordWrite(record, &buffer, 8, false), 20u);
    EXPECT_EQ(bytes[8], 7);
    EXPECT_EQ(bytes[19], 0);   // padding
    // Writing is not a change to the record, so the flag stays as WithContent left it.
    EXPECT_FALSE(RecordGetModified(record));
    PartData* other = WithContent("old");
    EXPECT_EQ(RecordRead(other, &buffer, 8, 12, false), 20u);
    EXPECT_EQ(BytesOf(GetPartDataHandle(other, false)), "abc\rdef");
}

TEST_F(PartDataTest, DamagedPartsLeaveTheContentAlone) {
    PartData* record = WithContent("keep");
    // The last length is the largest 32-bit number. Adding the 4 length bytes to it in 32 bits
    // wraps round to 3, which would seem to fit into the 5 bytes given, so a bounds check must not
    // be made that way.
    const std::vector<std::vector<uint8_t>> damaged = {
        {},                               // no length
        {5, 0},                           // length cut short
        {5, 0, 0, 0, 'a', 'b'},           // fewer bytes than the length
        {0xFF, 0xFF, 0xFF, 0xFF, 'a'},    // a length past everything
    };
    for (std::vector<uint8_t> bytes : damaged) {
        // An empty vector may hand out a null pointer. Reserving a byte gives it storage, so the
        // first case is a block of length 0 and not a missing one.
        bytes.reserve(bytes.size() + 1);
        RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
        // The same record goes through all the cases, so a failed read must leave its content
        // whole for the next one too.
        EXPECT_EQ(RecordRead(record, &buffer, 0, uint32_t(bytes.size()), false), kRecordFailed);
        EXPECT_EQ(BytesOf(GetPartDataHandle(record, false)), "keep");
    }
}

TEST_F(PartDataTest, WithoutMemoryForTheContentTheRecordStaysWithout) {
    std::vector<uint8_t> bytes(4 + 100, 'x');
    // The first four bytes spell the length 100, lowest byte first; the remaining 100 bytes are
    // the content.
    bytes[0] = 100;
    bytes[1] = bytes[2] = bytes[3] = 0;
    RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
    auto* fresh = Make<PartData>(PartDataClass);
    PartData* full = WithContent("short");
    // Both records are set up before the limit applies. Only 16 more bytes are allowed, and giving
    // up the 5 bytes of "short" makes that 21 at most, still far below 100.
    SetHandleMemoryLimit(GetHandleMemoryInUse() + 16);
    // Unlike a damaged part, a part without room for its content still answers its end offset, 4 +
    // 100, so a caller can't tell from the result that the content is missing.
    EXPECT_EQ(RecordRead(fresh, &buffer, 0, uint32_t(bytes.size()), false), 104u);
    // The old content is lost here, whereas a damaged part leaves it in place.
    EXPECT_EQ(RecordRead(full, &buffer, 0, uint32_t(bytes.size()), false), 104u);
    SetHandleMemoryLimit(0);
    EXPECT_EQ(GetPartDataHandle(fresh, false), nullptr);
    EXPECT_EQ(GetPartDataHandle(full, false), nullptr);
    EXPECT_EQ(RecordGetSize(full, false), 0u);
}

// ---- PartData: taking handles over ------------------------------------------

TEST_F(PartDataTest, SetDataHandleWithEqualBytesFreesTheOfferedHandleSilently) {
    PartData* record = WithContent("same");
    Handle own = GetPartDataHandle(record, false);
    Listen(record);
    // Measured before the offered handle is made, so coming back to this number means that handle
    // was freed.
    const uint64_t before = GetHandleMemoryInUse();
    Handle offered = HandleOf("same");
    // Ownership passes with the call even when the record keeps its old handle, so offered must
    // not be used afterwards.
    SetPartDataHandle(record, offered);
    EXPECT_EQ(GetHandleMemoryInUse(), before);   // the offered handle is gone
    EXPECT_EQ(GetPartDataHandle(record, false), own);
    EXPECT_TRUE(announced_.empty());
    EXPECT_FALSE(RecordGetModified(record));
    // Offering its own handle changes nothing either.
    SetPartDataHandle(record, own);
    EXPECT_EQ(BytesOf(GetPartDataHandle(record, false)), "same");
    EXPECT_TRUE(announced_.empty());
}

TEST_F(PartDataTest, SetDataHandleWithNewBytesReplacesAndAnnounces) {
    PartData* record = WithContent("old text");
    Listen(record);
    const uint64_t before = GetHandleMemoryInUse();
    Handle offered = HandleOf("new");
    // The bytes differ, so the record keeps the offered handle itself and not a copy of it.
    SetPartDataHandle(record, offered);
    // The old 8 bytes are freed, the offered 3 kept.
    EXPECT_EQ(GetHandleMemoryInUse(), before - 8 + 3);
    EXPECT_EQ(GetPartDataHandle(record, false), offered);
    EXPECT_TRUE(RecordGetModified(record));
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetDataHandle);
    EXPECT_EQ(announced_[0].value, 0);
    // Taking the content away is a change too.
    SetPartDataHandle(record, nullptr);
    EXPECT_EQ(GetPartDataHandle(record, false), nullptr);
    EXPECT_EQ(announced_.size(), 2u);
    // Null over null is no change, so the count of announcements stays at 2.
    SetPartDataHandle(record, nullptr);
    EXPECT_EQ(announced_.size(), 2u);
}

TEST_F(PartDataTest, GetDataHandleCopiesOnlyWhenAsked) {
    PartData* record = WithContent("xyz");
    // Without a copy the record's own handle is handed out and must not be freed by the caller.
    // With one, the caller owns the new handle and frees it.
    Handle own = GetPartDataHandle(record, false);
    Handle copy = GetPartDataHandle(record, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, own);
    EXPECT_EQ(BytesOf(copy), "xyz");
    FreeHandle(copy);
    auto* none = Make<PartData>(PartDataClass);
    EXPECT_EQ(GetPartDataHandle(none, true), nullptr);
}

TEST_F(PartDataTest, SetDefaultAndFreeReleaseTheContent) {
    const uint64_t before = GetHandleMemoryInUse();
    // Made with NewObject because the test releases the record itself; Make would release it a
    // second time in TearDown.
    auto* record = NewObject<PartData>(PartDataClass);
    SetPartDataHandle(record, HandleOf("0123456789"));
    // Setting the defaults gives up the 10 bytes, and the release below gives up the 3 set
    // afterwards. If either step kept its handle, the final memory count would be higher than
    // before.
    RecordSetDefault(record);
    EXPECT_EQ(GetPartDataHandle(record, false), nullptr);
    SetPartDataHandle(record, HandleOf("abc"));
    Release(record);
    EXPECT_EQ(GetHandleMemoryInUse(), before);
}

TEST_F(PartDataTest, SharesDataHandleReadsTheClassFlag) {
    EXPECT_EQ(SendClass<SharesDataHandleMethod>(PartDataClass, kSelSharesDataHandle), 0);
    EXPECT_EQ(SendClass<SharesDataHandleMethod>(AdditionalDataClass, kSelSharesDataHandle), 0);
    // The subclass adds no methods, so the inherited one answers for it and has to look at the
    // flags of the class it was sent to.
    ClassRecord* sharing = _GTN_NEWCLASS2(ClassIdOf("TShr"), PartDataClass,
                                          kRecordObjectClassDataSize, 0, 0, sizeof(PartData), 0,
                                          nullptr, nullptr);
    RecordClassFlags(sharing) |= kRecordSharesDataHandle;
    EXPECT_EQ(SendClass<SharesDataHandleMethod>(sharing, kSelSharesDataHandle), 1);
    // Setting the flag on the subclass leaves its superclass as it was.
    EXPECT_EQ(SendClass<SharesDataHandleMethod>(PartDataClass, kSelSharesDataHandle), 0);
}

// ---- PartData: comparison ---------------------------------------------------

TEST_F(PartDataTest, CompareShowsTheFirstLinesOfDifferentContents) {
    // A report line is the field name, the first line of the other content, the first line of the
    // own content and a return: "one" against "two" gives "text,two,one\r". Missing content shows
    // as nothing between the separators, and empty against missing counts as equal.
    const struct {
        const char* own;     // null: no content
        const char* other;
        std::string report;
    } cases[] = {
        {nullptr, nullptr, "<none>"},
        {"same", "same", "<none>"},
        {"", nullptr, "<none>"},
        // Only the first lines are shown, although the contents differ.
        {"abc\rdef", "abc", "text,abc,abc\r"},
        {"hello", nullptr, "text,,hello\r"},
        {nullptr, "other\rmore", "text,other,\r"},
        {"one", "two", "text,two,one\r"},
    };
    for (const auto& c : cases) {
        auto* own = Make<PartData>(PartDataClass);
        auto* other = Make<PartData>(PartDataClass);
        // Null leaves the record without a handle, while "" gives it an empty one, so the table
        // can tell the two apart.
        if (c.own != nullptr) SetPartDataHandle(own, HandleOf(c.own));
        if (c.other != nullptr) SetPartDataHandle(other, HandleOf(c.other));
        EXPECT_EQ(Report(RecordCompare(own, other, nullptr, nullptr, ',')), c.report)
            << (c.own ? c.own : "null") << " / " << (c.other ? c.other : "null");
    }
}

TEST_F(PartDataTest, CompareCutsALongFirstLineAt255) {
    // There is no return in this content, so all 300 characters are its first line; 255 are shown
    // and 45 dropped.
    PartData* own = WithContent(std::string(300, 'a'));
    PartData* other = WithContent("b");
    EXPECT_EQ(Report(RecordCompare(own, other, nullptr, nullptr, ',')),
              "text,b," + std::string(255, 'a') + "\r");
}

// ---- AdditionalData -----------------------------------------------------------

TEST_F(PartDataTest, CompareAddDataOfMissingAndPresentValues) {
    Handle a = HandleOf("value");
    Handle same = HandleOf("value");
    Handle different = HandleOf("other");
    // Values are equal when their bytes are, whichever handles hold them. A missing value equals
    // only another missing one.
    const struct {
        Handle first, second;
        intptr_t equal;
    } cases[] = {
        {nullptr, nullptr, 1}, {nullptr, a, 0}, {a, nullptr, 0},
        {a, same, 1},          {a, different, 0}, {a, a, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SendClass<CompareAddDataMethod>(AdditionalDataClass, kSelCompareAddData,
                                                  c.first, c.second),
                  c.equal);
    EXPECT_TRUE(CompareAddDataValues(nullptr, nullptr));
    EXPECT_FALSE(CompareAddDataValues(nullptr, a));
    EXPECT_TRUE(CompareAddDataValues(a, same));
    // Comparing takes nothing over, so the handles are still the test's to free.
    FreeHandle(a);
    FreeHandle(same);
    FreeHandle(different);
}

TEST_F(PartDataTest, BaseClassOperationsOnValues) {
    Handle value = HandleOf("abcdef");
    // The base class treats a value as plain bytes, so it empties this one completely and needs no
    // class name in front.
    SendClass<ClearAddDataMethod>(AdditionalDataClass, kSelClearAddData, value);
    EXPECT_EQ(GetHandleSize(value), 0u);
    Handle source = HandleOf("source");
    // A null destination asks for a new handle, which comes back as an integer and has to be cast.
    auto copy = reinterpret_cast<Handle>(SendClass<DuplicateAddDataMethod>(
        AdditionalDataClass, kSelDuplicateAddData, source, Handle(nullptr)));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(BytesOf(copy), "source");
    // Into a destination: emptied, then given the source's bytes; answers 0.
    EXPECT_EQ(SendClass<DuplicateAddDataMethod>(AdditionalDataClass, kSelDuplicateAddData,
                                                source, value),
              0);
    EXPECT_EQ(BytesOf(value), "source");
    // Taken after the copies are made, so the only difference left is the 6 bytes of the disposed
    // copy of "source".
    const uint64_t before = GetHandleMemoryInUse();
    SendClass<DisposeAddDataMethod>(AdditionalDataClass, kSelDisposeAddData, copy);
    EXPECT_EQ(GetHandleMemoryInUse(), before - 6);
    FreeHandle(source);
    FreeHandle(value);
}

TEST_F(PartDataTest, ValuesNameTheClassThatManagesThem) {
    // The size includes the header that names the class, so a value of 12 has a handle of 12
    // bytes.
    Handle own = NewAddDataValue(countingClass_, 12);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(GetHandleSize(own), 12u);
    EXPECT_EQ(AddDataClassOf(own), countingClass_);
    const auto* bytes = static_cast<const uint8_t*>(HandleData(own));
    EXPECT_EQ(std::memcmp(bytes, "TAdd", 4), 0);
    // Too short, naming nothing, or naming a class outside the family: the base.
    Handle tiny = HandleOf("ab");
    Handle nothing = HandleOf("zzzzpayload");
    Handle stranger = NewAddDataValue(PartDataClass, 8);
    EXPECT_EQ(AddDataClassOf(tiny), AdditionalDataClass);
    EXPECT_EQ(AddDataClassOf(nothing), AdditionalDataClass);
    EXPECT_EQ(AddDataClassOf(stranger), AdditionalDataClass);
    EXPECT_EQ(AddDataClassOf(nullptr), AdditionalDataClass);

    // The helpers reach the named class's own operations.
    Handle destination = NewAddDataValue(countingClass_, 20);
    EXPECT_TRUE(CopyAddDataValue(own, destination));
    EXPECT_EQ(counts_.cleared, 1);
    EXPECT_EQ(GetHandleSize(destination), 12u);
    Handle copy = DuplicateAddDataValue(own);
    EXPECT_TRUE(CompareAddDataValues(copy, own));
    EXPECT_EQ(DuplicateAddDataValue(nullptr), nullptr);
    ClearAddDataValue(copy);
    EXPECT_EQ(counts_.cleared, 2);
    EXPECT_EQ(GetHandleSize(copy), kAddDataHeaderSize);
    // The cleared copy still has its header, so its disposal reaches the counting class as well.
    // Together with destination and own that makes 3; the null adds nothing.
    DisposeAddDataValue(copy);
    DisposeAddDataValue(destination);
    DisposeAddDataValue(own);
    DisposeAddDataValue(nullptr);
    EXPECT_EQ(counts_.disposed, 3);
    // These three are managed by the base class, which frees them without touching the count.
    DisposeAddDataValue(tiny);
    DisposeAddDataValue(nothing);
    DisposeAddDataValue(stranger);
    EXPECT_EQ(counts_.disposed, 3);
}

TEST_F(PartDataTest, SetAddDataTakesOverOrDisposesTheOfferedValue) {
    auto* record = Make<AdditionalData>(countingClass_);
    Listen(record);
    Handle first = NewAddDataValue(countingClass_, 8);
    SetAdditionalData(record, first);
    EXPECT_EQ(GetAdditionalData(record, false), first);
    EXPECT_TRUE(RecordGetModified(record));
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetAddData);
    EXPECT_EQ(announced_[0].value, 0);

    // An equal value is disposed through the record's class; nothing is announced.
    RecordSetModified(record, false);
    // Two new values of the same class and size compare equal, so the record keeps the first and
    // gets rid of this one. The disposal has to go through the class, since a subclass may own
    // handles inside its values.
    SetAdditionalData(record, NewAddDataValue(countingClass_, 8));
    EXPECT_EQ(counts_.disposed, 1);
    EXPECT_EQ(GetAdditionalData(record, false), first);
    EXPECT_EQ(announced_.size(), 1u);
    EXPECT_FALSE(RecordGetModified(record));

    // A different one replaces the old value, which is disposed.
    Handle second = NewAddDataValue(countingClass_, 16);
    SetAdditionalData(record, second);
    EXPECT_EQ(counts_.disposed, 2);
    EXPECT_EQ(GetAdditionalData(record, false), second);
    EXPECT_EQ(announced_.size(), 2u);

    // Copies are new values; without a value there is no copy.
    Handle copy = GetAdditionalData(record, true);
    // A copy belongs to the caller, who disposes it through its class and does not merely free the
    // handle.
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, second);
    EXPECT_TRUE(CompareAddDataValues(copy, second));
    DisposeAddDataValue(copy);
    auto* empty = Make<AdditionalData>(AdditionalDataClass);
    EXPECT_EQ(GetAdditionalData(empty, true), nullptr);
    EXPECT_EQ(GetAdditionalData(empty, false), nullptr);
}

TEST_F(PartDataTest, FreeAndSetDefaultDisposeThroughTheRecordClass) {
    // Not made with Make, since releasing it is part of the test.
    auto* record = NewObject<AdditionalData>(countingClass_);
    SetAdditionalData(record, NewAddDataValue(countingClass_, 8));
    // The record disposes its value and stays usable: it takes a second value afterwards, which
    // the release then disposes, for a total of 2.
    RecordSetDefault(record);
    EXPECT_EQ(counts_.disposed, 1);
    EXPECT_EQ(GetAdditionalData(record, false), nullptr);
    SetAdditionalData(record, NewAddDataValue(countingClass_, 8));
    Release(record);
    EXPECT_EQ(counts_.disposed, 2);
}

TEST_F(PartDataTest, AdditionalDataStoresNothingOfItsOwn) {
    auto* record = Make<AdditionalData>(AdditionalDataClass);
    // The record takes any handle as its value, even one without a class header.
    SetAdditionalData(record, HandleOf("not stored"));
    EXPECT_EQ(RecordGetSize(record, false), 0u);
    std::vector<uint8_t> bytes(8, 0);
    RecordBuffer buffer{bytes.data(), 8};
    // Both calls answer the start offset 4 unchanged, so no bytes are written or consumed, and
    // reading leaves the value in memory alone.
    EXPECT_EQ(RecordWrite(record, &buffer, 4, false), 4u);
    EXPECT_EQ(RecordRead(record, &buffer, 4, 4, false), 4u);
    EXPECT_EQ(BytesOf(GetAdditionalData(record, false)), "not stored");
}

TEST_F(PartDataTest, ScriptValuesDisposeAndCopyTheirAdditionalDataThroughItsClass) {
    ScriptValue value{};
    SetValueEmpty(&value, false);
    Handle data = NewAddDataValue(countingClass_, 8);
    // The script value takes over both the text and the data, so the test frees neither itself.
    SetValueStyledText(&value, HandleOf("styled"), data, nullptr, false);
    ScriptValue copy{};
    SetValueEmpty(&copy, false);
    // The copy gets its own duplicate of the additional data. If both values shared one handle,
    // freeing them would dispose it twice.
    CopyValue(&copy, &value, false);
    ASSERT_NE(copy.payload.text.additionalData, nullptr);
    EXPECT_NE(copy.payload.text.additionalData, static_cast<ObjectHandle>(data));
    EXPECT_TRUE(CompareAddDataValues(static_cast<Handle>(copy.payload.text.additionalData), data));
    FreeValue(&value);
    FreeValue(&copy);
    // One disposal for each of the two values, both through the class named in the data's header.
    EXPECT_EQ(counts_.disposed, 2);
}

TEST_F(PartDataTest, RowsOfTheTwoClasses) {
    EXPECT_EQ(PartDataClass->classId, ClassIdOf("PDAT"));
    EXPECT_EQ(PartDataClass->superclass, RecordObjectClass);
    EXPECT_EQ(AdditionalDataClass->classId, ClassIdOf("ADAT"));
    EXPECT_EQ(AdditionalDataClass->superclass, RecordObjectClass);
    // Only methods a class brings itself count here, not inherited ones; a selector dropped from a
    // class's table makes its check fail.
    for (Selector s : {kSelSetDataHandle, kSelGetDataHandle, kSelSharesDataHandle, kSelInit,
                       kSelFree, kSelSetDefault, kSelGetRecordSize, kSelWriteRecord,
                       kSelReadRecord, kSelCompare})
        EXPECT_TRUE(_GTN_CLASSIMPLEMENTSMETHOD(PartDataClass, s));
    for (Selector s : {kSelSetAddData, kSelGetAddData, kSelSharesDataHandle, kSelClearAddData,
                       kSelDisposeAddData, kSelCompareAddData, kSelDuplicateAddData, kSelInit,
                       kSelFree, kSelSetDefault})
        EXPECT_TRUE(_GTN_CLASSIMPLEMENTSMETHOD(AdditionalDataClass, s));
    // The additional-data class leaves the stored size to its superclass, which fits its records
    // having a stored size of 0.
    EXPECT_FALSE(_GTN_CLASSIMPLEMENTSMETHOD(AdditionalDataClass, kSelGetRecordSize));
}

}  // namespace
