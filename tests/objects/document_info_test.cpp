// The info records of stacks, cards and backgrounds: defaults, setters,
// stored forms (known bytes and round trips), damaged parts and comparisons.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dictionary_test_support.h"
#include "objects/background_info.h"
#include "objects/card_info.h"
#include "objects/document_graphics.h"
#include "objects/stack_info.h"
#include "platform/util/handles.h"
#include "platform/util/string_handles.h"
#include "shell/class_table.h"
#include "support/counted_doubles.h"
#include "support/font_table_double.h"
#include "support/record_bytes.h"

using objects_test::Counted;
using objects_test::RegistryTest;
using objects_test::Text;

namespace {

// Each test builds a record with Make, changes it through Send, turns it into bytes with Stored
// and often feeds those bytes to a second record with Read. Expected bytes are written out by
// hand, so a change of the stored form fails here even if writer and reader still agree. Listen
// adds a listener whose announcements arrive in announced_, which is how a test tells a real
// change from a repeated value.
class DocumentInfoTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // The base fixture has just emptied the registry, so the class pointers below are filled
        // by this registration. A failed assertion leaves SetUp early and skips the test body, but
        // TearDown still runs.
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(StackInfoClass, nullptr);
        ASSERT_NE(CardInfoClass, nullptr);
        ASSERT_NE(BackgroundInfoClass, nullptr);
        // Arial and Symbol are the program's fonts 10 and 11.
        fonts_.fonts = {{"Arial", 0, 0x22}, {"Symbol", 2, 0x12}};
        previous_ = SetDocumentGraphics(test_support::FontTableDouble::Entries());
        changes_.Start();
    }
    // Undoes SetUp in reverse. Records and listeners go first, while their classes, the change
    // recorder and the font double are still in place; the base class, which frees the classes,
    // comes last.
    void TearDown() override {
        made_.ReleaseAll();
        listeners_.ReleaseAll();
        changes_.Stop();
        SetDocumentGraphics(previous_);
        RegistryTest::TearDown();
    }
    template <class T>
    T* Make(ClassRecord* cls) {
        return made_.Make<T>(cls);
    }
    // The listener object made by the recorder is kept in a list of its own, so TearDown releases
    // it after the records.
    void Listen(void* record) { listeners_.Keep(changes_.Listen(record)); }
    static std::vector<uint8_t> Stored(void* record, bool portable = false) {
        return test_support::StoredRecord(record, portable);
    }
    // Takes the bytes by value, so a test can read the same vector again or damage a copy of it.
    // The answer is the number of bytes used, or kRecordFailed.
    static uint32_t Read(void* record, std::vector<uint8_t> bytes, bool portable = false) {
        return test_support::ReadRecordBytes(record, std::move(bytes), portable);
    }
    static std::string Report(Handle report) { return test_support::ReportText(report); }
    // Lowest byte first: 17, 0, 0, 0 gives 17. The bytes are widened before the shift because a
    // byte of 0x80 or more shifted by 24 would not fit a signed int. The caller must make sure
    // that four bytes exist at that offset.
    static uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
               uint32_t(b[at + 3]) << 24;
    }

    test_support::FontTableDouble fonts_;
    const DocumentGraphics* previous_ = nullptr;
    test_support::ChangeRecorder changes_;
    // Must stay declared after changes_: members are initialised in declaration order and this
    // reference binds to a member of changes_.
    std::vector<test_support::Announcement>& announced_ = changes_.announced;
    test_support::MadeObjects made_;
    test_support::MadeObjects listeners_;
};

// The 16 bytes of an InfoRecord part with no label, flags as given.
std::vector<uint8_t> InfoPart(uint32_t flags, PortRect r = {0, 0, 0, 0}) {
    std::vector<uint8_t> b = {uint8_t(flags), uint8_t(flags >> 8), uint8_t(flags >> 16),
                              uint8_t(flags >> 24)};
    // Two bytes a side, low byte first, in the order top, left, bottom, right. A bottom of 342 is
    // 0x0156 and gives 0x56, 0x01. Going through uint16_t keeps the shift of a negative side free
    // of sign bits.
    for (int16_t v : {r.top, r.left, r.bottom, r.right}) {
        b.push_back(uint8_t(uint16_t(v)));
        b.push_back(uint8_t(uint16_t(v) >> 8));
    }
    // Four zero bytes stand for the empty label and bring the part to 4 + 8 + 4 = 16 bytes.
    b.insert(b.end(), {0, 0, 0, 0});
    return b;
}

// ---- StackInfo --------------------------------------------------------------

TEST_F(DocumentInfoTest, NewStackInfoStoresEightBytesAfterTheInfoPart) {
    auto* info = Make<StackInfo>(StackInfoClass);
    EXPECT_EQ(Send<GetLevelMethod>(info, kSelGetUserLevel), 5);
    EXPECT_EQ(Send<GetPatternCountMethod>(info, kSelGetPatternCount), 40);
    std::vector<uint8_t> expected = InfoPart(kInfoVisible | kInfoStoredPartPresent);
    // The stack part starts with the version in byte 0, the font count in byte 2, the user level
    // in byte 4, the encryption level in byte 5 and the two flags in byte 6. Here that is version
    // 1, no fonts and the default level 5.
    expected.insert(expected.end(), {1, 0, 0, 0, 5, 0, 0, 0});
    EXPECT_EQ(Stored(info), expected);
    EXPECT_FALSE(RecordGetModified(info));
}

// Follows one pattern from its default to an own value and back. Setting answers 1 and announces
// the pattern number when the bytes differ; the same bytes again answer 0 and announce nothing, so
// the count of one below covers both calls.
TEST_F(DocumentInfoTest, PatternsAreStoredOnlyWhenTheyDifferFromTheDefaults) {
    auto* info = Make<StackInfo>(StackInfoClass);
    const uint8_t own[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Listen(info);
    EXPECT_EQ(Send<SetPatternMethod>(info, kSelSetPattern, own, int16_t(33)), 1);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetPattern);
    EXPECT_EQ(announced_[0].value, 33);
    EXPECT_EQ(Send<SetPatternMethod>(info, kSelSetPattern, own, int16_t(33)), 0);
    std::vector<uint8_t> bytes = Stored(info);
    // 328 is the 8 byte header plus 40 patterns of 8 bytes. The whole table is written as soon as
    // one pattern differs, and the flag is then clear: in a stack record a set flag means that the
    // patterns were left out.
    ASSERT_EQ(bytes.size(), 16u + 328u);
    EXPECT_EQ(U32At(bytes, 0) & kInfoStoredPartPresent, 0u);
    // Pattern 33 sits at 8 + 32 x 8 in the stack part; pattern 1 is all white.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 16 + 8 + 32 * 8, own, 8));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 16 + 8, kDefaultPatterns[0], 8));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 16 + 8 + 39 * 8, kDefaultPatterns[39], 8));

    // Round trip into a new record.
    auto* copy = Make<StackInfo>(StackInfoClass);
    EXPECT_EQ(Read(copy, bytes), bytes.size());
    uint8_t got[8];
    Send<GetPatternMethod>(copy, kSelGetPattern, got, int16_t(33));
    EXPECT_EQ(0, std::memcmp(got, own, 8));

    // Back to the default: 8 bytes again, bit 16 set.
    Send<SetPatternMethod>(info, kSelSetPattern, kDefaultPatterns[32], int16_t(33));
    bytes = Stored(info);
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_NE(U32At(bytes, 0) & kInfoStoredPartPresent, 0u);
}

// Pattern numbers run from 1 to 40, so 0, 41 and -1 lie just outside. The getter fills the buffer
// with 0xFF for them, and the buffer starts as zeros to prove that it was written. The setter
// answers 0 and leaves the record unmodified.
TEST_F(DocumentInfoTest, PatternNumbersOutsideTheTable) {
    auto* info = Make<StackInfo>(StackInfoClass);
    const uint8_t own[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    for (int16_t number : {int16_t(0), int16_t(41), int16_t(-1)}) {
        uint8_t got[8] = {};
        Send<GetPatternMethod>(info, kSelGetPattern, got, number);
        for (uint8_t b : got) EXPECT_EQ(b, 0xFF) << number;
        EXPECT_EQ(Send<SetPatternMethod>(info, kSelSetPattern, own, number), 0) << number;
    }
    EXPECT_FALSE(RecordGetModified(info));
    uint8_t got[8];
    Send<GetPatternMethod>(info, kSelGetPattern, got, int16_t(15));
    EXPECT_EQ(0, std::memcmp(got, kDefaultPatterns[14], 8));
}

TEST_F(DocumentInfoTest, LevelsAndFlags) {
    auto* info = Make<StackInfo>(StackInfoClass);
    Listen(info);
    // 5 is already the default level, so this call changes nothing: no modified mark and no
    // announcement.
    EXPECT_EQ(Send<SetLevelMethod>(info, kSelSetUserLevel, int16_t(5)), 0);
    EXPECT_FALSE(RecordGetModified(info));
    EXPECT_TRUE(announced_.empty());
    EXPECT_EQ(Send<SetLevelMethod>(info, kSelSetUserLevel, int16_t(2)), 1);
    EXPECT_EQ(Send<SetLevelMethod>(info, kSelSetEncryptionLevel, int16_t(3)), 1);
    // The flag setters answer 0 even though the flag changes, unlike the level setters, so the
    // proof of the change is the stored byte and the values read from the copy.
    EXPECT_EQ(Send<SetStackFlagMethod>(info, kSelSetCantAbort, uint8_t(1)), 0);
    EXPECT_EQ(Send<SetStackFlagMethod>(info, kSelSetCantPeek, uint8_t(1)), 0);
    EXPECT_TRUE(RecordGetModified(info));
    ASSERT_EQ(announced_.size(), 2u);   // the flags are not announced
    EXPECT_EQ(announced_[0].selector, kSelSetUserLevel);
    EXPECT_EQ(announced_[0].value, 2);
    EXPECT_EQ(announced_[1].selector, kSelSetEncryptionLevel);
    const std::vector<uint8_t> bytes = Stored(info);
    const std::vector<uint8_t> part(bytes.begin() + 16, bytes.end());
    // Level 2, encryption level 3, then 3 for both flags set at once.
    EXPECT_EQ(part, (std::vector<uint8_t>{1, 0, 0, 0, 2, 3, 3, 0}));

    auto* copy = Make<StackInfo>(StackInfoClass);
    ASSERT_EQ(Read(copy, bytes), bytes.size());
    EXPECT_EQ(Send<GetLevelMethod>(copy, kSelGetUserLevel), 2);
    EXPECT_EQ(Send<GetLevelMethod>(copy, kSelGetEncryptionLevel), 3);
    EXPECT_EQ(Send<GetStackFlagMethod>(copy, kSelGetCantAbort), 1);
    EXPECT_EQ(Send<GetStackFlagMethod>(copy, kSelGetCantPeek), 1);
    // A re-read of a part with the flags clear clears them.
    Send<SetStackFlagMethod>(info, kSelSetCantAbort, uint8_t(0));
    ASSERT_EQ(Read(copy, Stored(info)), bytes.size());
    EXPECT_EQ(Send<GetStackFlagMethod>(copy, kSelGetCantAbort), 0);
    EXPECT_EQ(Send<GetStackFlagMethod>(copy, kSelGetCantPeek), 1);
}

TEST_F(DocumentInfoTest, FontBlockOfArialAndSymbol) {
    auto* info = Make<StackInfo>(StackInfoClass);
    // Asking for the index of a font that is not in the table adds it. Number 10 becomes entry 0
    // and 11 becomes entry 1, and the record counts as modified although the call looks like a
    // getter.
    EXPECT_EQ(Send<GetFontIndexMethod>(info, kSelGetFontIndex, int16_t(10)), 0);
    EXPECT_EQ(Send<GetFontIndexMethod>(info, kSelGetFontIndex, int16_t(11)), 1);
    EXPECT_TRUE(RecordGetModified(info));
    RecordSetModified(info, false);
    // A number already in the table: its index, nothing modified.
    EXPECT_EQ(Send<GetFontIndexMethod>(info, kSelGetFontIndex, int16_t(11)), 1);
    EXPECT_FALSE(RecordGetModified(info));
    EXPECT_EQ(info->fontCount, 2);

    const std::vector<uint8_t> bytes = Stored(info);
    // S = 2 x 2 + 6 + 7 = 17; the block occupies 4 + 20 bytes.
    ASSERT_EQ(bytes.size(), 16u + 8u + 24u);
    const std::vector<uint8_t> header(bytes.begin() + 16, bytes.begin() + 24);
    EXPECT_EQ(header, (std::vector<uint8_t>{1, 0, 2, 0, 5, 0, 0, 0}));
    EXPECT_EQ(U32At(bytes, 24), 17u);
    const std::vector<uint8_t> block(bytes.begin() + 28, bytes.begin() + 28 + 17);
    // Two bytes for each font come first, the same two values that SetUp gave the font double,
    // followed by the names as counted strings. The 17 bytes are padded to 20 in the stored part.
    const std::vector<uint8_t> expected = {0,   0x22, 2,   0x12, 5,   'A', 'r', 'i', 'a',
                                           'l', 6,    'S', 'y',  'm', 'b', 'o', 'l'};
    EXPECT_EQ(block, expected);

    // Round trip: the numbers are looked up again by name.
    auto* copy = Make<StackInfo>(StackInfoClass);
    ASSERT_EQ(Read(copy, bytes), bytes.size());
    EXPECT_EQ(copy->fontCount, 2);
    EXPECT_FALSE(RecordGetModified(copy));
    // The counter starts again here so that it covers just the lookups below. Two requests for
    // entry 1 cost one lookup by name, because the number is kept after the first.
    fonts_.byNameCalls = 0;
    EXPECT_EQ(Send<GetFontNumberMethod>(copy, kSelGetFontNumber, int16_t(1)), 11);
    EXPECT_EQ(Send<GetFontNumberMethod>(copy, kSelGetFontNumber, int16_t(1)), 11);
    EXPECT_EQ(fonts_.byNameCalls, 1);
    EXPECT_EQ(Send<GetFontNumberMethod>(copy, kSelGetFontNumber, int16_t(0)), 10);
    EXPECT_EQ(Send<GetFontNumberMethod>(copy, kSelGetFontNumber, int16_t(2)), 0);
    EXPECT_EQ(Send<GetFontNumberMethod>(copy, kSelGetFontNumber, int16_t(-1)), 0);
    EXPECT_FALSE(RecordGetModified(copy));
    // Looking up font numbers must leave no trace in the record, neither the modified mark nor a
    // changed byte.
    EXPECT_EQ(Stored(copy), bytes);
}

TEST_F(DocumentInfoTest, PortableFormKeepsTheCountButNoFontBlock) {
    auto* info = Make<StackInfo>(StackInfoClass);
    Send<GetFontIndexMethod>(info, kSelGetFontIndex, int16_t(10));
    const std::vector<uint8_t> bytes = Stored(info, true);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[18], 1);   // the count
    auto* copy = Make<StackInfo>(StackInfoClass);
    // The stored count is 1 but no block follows, so the reader has to leave the table empty
    // instead of taking over the count.
    ASSERT_EQ(Read(copy, bytes, true), 24u);
    EXPECT_EQ(copy->fontCount, 0);
    EXPECT_EQ(copy->fontTable, nullptr);
}

TEST_F(DocumentInfoTest, DamagedStackPartsLeaveTheSettingsAlone) {
    auto* info = Make<StackInfo>(StackInfoClass);
    Send<GetFontIndexMethod>(info, kSelGetFontIndex, int16_t(10));
    Send<GetFontIndexMethod>(info, kSelGetFontIndex, int16_t(11));
    Send<SetLevelMethod>(info, kSelSetUserLevel, int16_t(1));
    const std::vector<uint8_t> good = Stored(info);
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        size_t cut;
    };
    // In the good bytes the block size is at 24, the two font entries at 28 and the names at 32.
    // Size 3 is below the 4 bytes of entries. The names take 6 + 7 = 13 bytes, so a first name of
    // length 13 needs 14 with its length byte. A cut of 0 means that one byte is patched instead.
    const Case cases[] = {
        {"cut in the header", 0, 0, 20},
        {"cut in the font block", 0, 0, 36},
        {"size past the part", 24, 0x7F, 0},
        {"size below the entries", 24, 3, 0},
        {"a name longer than the names block", 32, 13, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.cut != 0) bytes.resize(c.cut);
        else bytes[c.at] = c.value;
        auto* copy = Make<StackInfo>(StackInfoClass);
        EXPECT_EQ(Read(copy, bytes), kRecordFailed) << c.what;
        EXPECT_EQ(copy->fontCount, 0) << c.what;
        // The good bytes hold level 1, so finding the default 5 shows that a failed read did not
        // apply the header before it noticed the damage.
        EXPECT_EQ(copy->userLevel, 5) << c.what;
    }
    // Another version: settings but no font table.
    std::vector<uint8_t> other = good;
    // Byte 16 is the first byte of the stack part, the version. With 2 there the header is still
    // used, but reading stops after 16 + 8 = 24 bytes.
    other[16] = 2;
    auto* copy = Make<StackInfo>(StackInfoClass);
    EXPECT_EQ(Read(copy, other), 24u);
    EXPECT_EQ(copy->userLevel, 1);
    EXPECT_EQ(copy->fontCount, 0);
}

TEST_F(DocumentInfoTest, StackInfoCompareReportsLevelsAndFlags) {
    auto* a = Make<StackInfo>(StackInfoClass);
    auto* b = Make<StackInfo>(StackInfoClass);
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')), "");
    Send<SetLevelMethod>(b, kSelSetUserLevel, int16_t(2));
    Send<SetStackFlagMethod>(b, kSelSetCantPeek, uint8_t(1));
    const uint8_t own[8] = {1};
    Send<SetPatternMethod>(b, kSelSetPattern, own, int16_t(3));   // not compared
    // A report line gives the value of the second record before that of the first: b has level 2
    // and a has 5. Lines end in a carriage return.
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')),
              "userlevel,2,5\rcantpeek,true,false\r");
}

TEST_F(DocumentInfoTest, SetDefaultDropsFontsAndSettings) {
    auto* info = Make<StackInfo>(StackInfoClass);
    Send<GetFontIndexMethod>(info, kSelGetFontIndex, int16_t(10));
    Send<SetLevelMethod>(info, kSelSetUserLevel, int16_t(1));
    RecordSetDefault(info);
    EXPECT_EQ(info->fontCount, 0);
    EXPECT_EQ(info->fontTable, nullptr);
    EXPECT_EQ(info->userLevel, 5);
}

// ---- CardInfo ---------------------------------------------------------------

TEST_F(DocumentInfoTest, CardInfoStoresItsTargetOnlyWhenThereIsOne) {
    auto* info = Make<CardInfo>(CardInfoClass);
    // Without a target the record is the 16 byte info part alone, and the flag is clear. Here a
    // set flag means that a part follows, the opposite of the stack record.
    EXPECT_EQ(Stored(info), InfoPart(kInfoVisible));
    Listen(info);
    EXPECT_EQ(Send<SetHelpTextTargetMethod>(info, kSelSetHelpTextTarget, Counted("fld 3").bytes),
              1);
    EXPECT_EQ(Send<SetHelpTextTargetMethod>(info, kSelSetHelpTextTarget, Counted("fld 3").bytes),
              0);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetHelpTextTarget);
    std::vector<uint8_t> expected = InfoPart(kInfoVisible | kInfoStoredPartPresent);
    // The counted string takes 6 bytes and is padded with zeros to 8.
    expected.insert(expected.end(), {5, 'f', 'l', 'd', ' ', '3', 0, 0});
    const std::vector<uint8_t> bytes = Stored(info);
    EXPECT_EQ(bytes, expected);
    auto* copy = Make<CardInfo>(CardInfoClass);
    ASSERT_EQ(Read(copy, bytes), bytes.size());
    unsigned char text[256] = {};
    Send<GetHelpTextTargetMethod>(copy, kSelGetHelpTextTarget, text);
    EXPECT_EQ(Text(text), "fld 3");
    EXPECT_EQ(Report(RecordCompare(copy, info, nullptr, nullptr, ',')), "");
    Send<SetHelpTextTargetMethod>(copy, kSelSetHelpTextTarget, Counted("").bytes);
    EXPECT_EQ(Report(RecordCompare(copy, info, nullptr, nullptr, ',')),
              "helptexttarget,fld 3\r");
    // Cut short: the bit promises a string that is not there.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 18);
    EXPECT_EQ(Read(copy, cut), kRecordFailed);
}

// ---- BackgroundInfo ---------------------------------------------------------

TEST_F(DocumentInfoTest, BackgroundInfoDefaultsAndColour) {
    auto* info = Make<BackgroundInfo>(BackgroundInfoClass);
    EXPECT_EQ(info->info.rectangle.bottom, 342);
    EXPECT_EQ(info->info.rectangle.right, 512);
    EXPECT_EQ(Send<GetBackColorMethod>(info, kSelGetBackColor), 0x01000000);
    std::vector<uint8_t> expected =
        InfoPart(kInfoVisible | kInfoStoredPartPresent, PortRect{0, 0, 342, 512});
    // The default colour 0x01000000, low byte first.
    expected.insert(expected.end(), {0, 0, 0, 1});
    EXPECT_EQ(Stored(info), expected);
    Listen(info);
    EXPECT_EQ(Send<SetBackColorMethod>(info, kSelSetBackColor, 0x00123456u), 1);
    EXPECT_EQ(Send<SetBackColorMethod>(info, kSelSetBackColor, 0x00123456u), 0);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].value, 0x00123456);
    auto* copy = Make<BackgroundInfo>(BackgroundInfoClass);
    const std::vector<uint8_t> bytes = Stored(info);
    ASSERT_EQ(Read(copy, bytes), bytes.size());
    EXPECT_EQ(copy->backColor, 0x00123456u);
}

TEST_F(DocumentInfoTest, BackgroundPartWithoutTheColourField) {
    auto* info = Make<BackgroundInfo>(BackgroundInfoClass);
    Send<SetBackColorMethod>(info, kSelSetBackColor, 0x00FF0000u);
    // With the flag clear no colour follows. The reader then has to put the default back, not keep
    // the 0x00FF0000 set above; storing again writes the colour, 16 + 4 = 20 bytes.
    const std::vector<uint8_t> old = InfoPart(kInfoVisible, PortRect{0, 0, 100, 200});
    ASSERT_EQ(Read(info, old), 16u);
    EXPECT_EQ(info->backColor, kDefaultBackColor);
    EXPECT_EQ(Stored(info).size(), 20u);
}

TEST_F(DocumentInfoTest, BackgroundCompareIgnoresThePaletteFlag) {
    auto* a = Make<BackgroundInfo>(BackgroundInfoClass);
    auto* b = Make<BackgroundInfo>(BackgroundInfoClass);
    // The two values differ in the top byte alone, which the comparison leaves out, so both count
    // as 5.
    Send<SetBackColorMethod>(a, kSelSetBackColor, 0x01000005u);
    Send<SetBackColorMethod>(b, kSelSetBackColor, 0x00000005u);
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')), "");
    Send<SetBackColorMethod>(b, kSelSetBackColor, 0x00000006u);
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')), "backcolor,6,5\r");
}

// The class table states how many new operations and overrides a class has, and the registration
// lists them. Adding an operation to one without the other fails here.
TEST_F(DocumentInfoTest, RowsOfTheThreeRecords) {
    for (ClassId id : {kClassIdStackInfo, kClassIdCardInfo, kClassIdBackgroundInfo}) {
        const BuiltinClass* row = FindClassRow(BuiltinClassTable(), id);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->registration, nullptr);
        EXPECT_EQ(row->registration->newOperations.size(), size_t(row->newOperationCount));
        EXPECT_EQ(row->registration->overrides.size(), size_t(row->overrideCount));
    }
}

}  // namespace
