// The records of text fields: the info record's defaults and known bytes,
// its switches and label style, older forms, damaged parts and the display
// format; the database and word-processing info records; the text record
// and the style-run record with its style values.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "objects/dictionary_test_support.h"
#include "parts/text_field_data.h"
#include "parts/text_field_info.h"
#include "text/style_runs.h"
#include "support/record_bytes.h"

using objects_test::RegistryTest;

namespace {

// Checks how text field records are kept in memory and stored as bytes, mostly by writing one
// record, reading the bytes into another and comparing the two. Some tests edit the bytes in
// between, to imitate older or damaged records, so they depend on the exact layout: the general
// parts, a flags word, the label block, then the format. A listener attached to a record collects
// the changes it announces, which shows whether a setter really changed something. The last tests
// do the same for the text and style records, and follow who owns the styles when values are
// copied and disposed.
bool FieldFlagOf(void* record, Selector getter) { return Send<FieldFlagGetMethod>(record, getter) != 0; }

// One change a record reported: the selector of the setter that caused it and the value sent
// along.
struct Announcement {
    Selector selector;
    intptr_t value;
};
// The listener is a plain function without access to the fixture, so it finds the running test's
// list through this pointer. It is null outside a test, and the listener then records nothing.
std::vector<Announcement>* g_announced = nullptr;

// Bound to kSelUpdate, the message a record sends to its dependents. It only takes notes, so
// listening does not affect the record.
intptr_t Listener_Update(ObjectHeader*, ObjectHandle, Selector selector, intptr_t value) {
    if (g_announced != nullptr) g_announced->push_back({selector, value});
    return 0;
}

// Registers the program's classes and a listener class for each test, and owns every object that
// Make creates, so the test bodies never release anything made that way.
class TextFieldRecordsTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // The class variables checked below are filled by this registration, so no record can be
        // made before it.
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(TextFieldInfoClass, nullptr);
        ASSERT_NE(WPFieldInfoClass, nullptr);
        ASSERT_NE(DBFieldInfoClass, nullptr);
        ASSERT_NE(TextFieldDataClass, nullptr);
        ASSERT_NE(WPFieldDataClass, nullptr);
        MethodBinding update[1] = {Bind<&Listener_Update>(kSelUpdate)};
        // A minimal class: an object header with no fields of its own, and the update method as
        // its only binding.
        listenerClass_ = _GTN_NEWCLASS2(ClassIdOf("TLsn"), _CTN_OBJECT, kObjectClassDataSize, 0, 1,
                                        sizeof(ObjectHeader), 0, nullptr, update);
        g_announced = &announced_;
    }
    void TearDown() override {
        // The objects go before the base tear-down takes away the registry their classes live in.
        for (void* object : made_) Release(object);
        // Cleared only after the releases, so that an update sent while an object is being
        // released still finds a list.
        g_announced = nullptr;
        RegistryTest::TearDown();
    }
    template <class T = TextFieldInfo>
    T* Make(ClassRecord* cls) {
        // T only chooses the type of the returned pointer. The class record passed in decides what
        // is really created, so the two must agree.
        auto* object = NewObject<T>(cls);
        EXPECT_NE(object, nullptr);
        made_.push_back(object);
        return object;
    }
    void Listen(void* record) {
        // The listener is created through Make as well, so it lives until tear-down like the
        // record it watches.
        ObjectHandle listener = Make<ObjectHeader>(listenerClass_);
        Send<DependentMethod>(record, kSelAddDependent, listener);
    }
    static std::vector<uint8_t> Stored(void* record, bool portable = false) {
        return test_support::StoredRecord(record, portable);
    }
    static uint32_t Read(void* record, std::vector<uint8_t> bytes, bool portable = false) {
        return test_support::ReadRecordBytes(record, std::move(bytes), portable);
    }

    ClassRecord* listenerClass_ = nullptr;
    std::vector<Announcement> announced_;
    // One reference for each object from Make, given up in tear-down.
    std::vector<void*> made_;
};

// The parts before the field's own: InfoRecord (16 bytes without label,
// help or user properties), ComponentInfo (16) and TextInfo (12).
constexpr uint32_t kFieldPartOffset = 16 + 16 + 12;

// Lowest byte first, the byte order of the stored record.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
// The reverse of Put32. The caller makes sure that four bytes follow the offset.
uint32_t Get32(const std::vector<uint8_t>& b, uint32_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The field part of a new record: measured without graphics, a 12-point
// line is 16 high with ascent 12.
std::vector<uint8_t> DefaultFieldPart(uint32_t flags) {
    // Builds 24 bytes in stored order: the flags word (4), four 16-bit values (8), two single
    // bytes, the ascent (2) and two colours (8). The ascent therefore starts at offset 14, which a
    // later test relies on.
    std::vector<uint8_t> b;
    Put32(b, flags);
    Put16(b, 16);       // label line height
    Put16(b, 0xFFFF);   // label font: no stack gives no index
    Put16(b, 12);       // size
    Put16(b, 0);        // style
    b.push_back(1);     // centred
    b.push_back(24);
    Put16(b, 12);       // ascent
    // The label's text colour, followed by its background colour.
    Put32(b, 0x010000FF);
    Put32(b, 0x01000000);
    return b;
}

TEST_F(TextFieldRecordsTest, ANewFieldRecordHasTheDefaultsAndItsKnownBytes) {
    auto* info = Make(TextFieldInfoClass);
    EXPECT_EQ(InfoStyle(info), kFieldStyleRectangle);
    EXPECT_EQ(info->text.component.info.rectangle.right, 140);
    EXPECT_EQ(info->text.component.info.rectangle.bottom, 100);
    EXPECT_TRUE(InfoEnabled(info));
    EXPECT_TRUE(FieldFlagOf(info, kSelGetAutoScroll));
    EXPECT_TRUE(FieldFlagOf(info, kSelGetInsertCR));
    // Everything apart from auto scroll and insert CR starts switched off.
    for (Selector getter : {kSelGetShowLines, kSelGetWideMargins, kSelGetLockText, kSelGetAutoTab, kSelGetAllowTabs,
                            kSelGetWithKeyPressed, kSelGetDontWrap, kSelGetWithScrollChanged, kSelGetMultiFont,
                            kSelGetShowName, kSelGetFixedLineHeight, kSelGetAutoSelect, kSelGetMultipleLines})
        EXPECT_FALSE(FieldFlagOf(info, getter));
    EXPECT_FALSE(Send<FieldFlagGetMethod>(info, kSelGetHasFormat));
    const std::vector<uint8_t> bytes = Stored(info);
    // 44 bytes of general parts and 24 of the field's own, 68 in all: a new record has no format,
    // so nothing follows the block.
    ASSERT_EQ(bytes.size(), kFieldPartOffset + 24);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kFieldPartOffset, bytes.end()),
              DefaultFieldPart(kFieldFlagAutoScroll | kFieldFlagLabelFont | kFieldFlagLabelBlock));
    // The portable form adds the label font's description.
    EXPECT_EQ(RecordGetSize(info, true), RecordGetSize(info, false) + 36 + 36);
}

TEST_F(TextFieldRecordsTest, EveryFlagHasItsBitAndEnableAndInsertCRAreStoredInverted) {
    // Each row gives the value that differs from the default and the bit it must set. Enable and
    // insert CR are on by default, so for them it is 0 that sets a bit.
    const struct {
        Selector setter;
        uint8_t value;
        uint32_t bit;
    } cases[] = {
        {kSelSetShowLines, 1, kFieldFlagShowLines},
        {kSelSetWideMargins, 1, kFieldFlagWideMargins},
        {kSelSetLockText, 1, kFieldFlagLockText},
        {kSelSetAutoTab, 1, kFieldFlagAutoTab},
        {kSelSetAllowTabs, 1, kFieldFlagAllowTabs},
        {kSelSetWithKeyPressed, 1, kFieldFlagWithKeyPressed},
        {kSelSetDontWrap, 1, kFieldFlagDontWrap},
        {kSelSetWithScrollChanged, 1, kFieldFlagWithScrollChanged},
        {kSelSetMultiFont, 1, kFieldFlagMultiFont},
        {kSelSetShowName, 1, kFieldFlagShowName},
        {kSelSetEnable, 0, kFieldFlagDisabled},
        {kSelSetInsertCR, 0, kFieldFlagNoInsertCR},
        {kSelSetFixedLineHeight, 1, kFieldFlagFixedLineHeight},
        {kSelSetAutoSelect, 1, kFieldFlagAutoSelect},
        {kSelSetMultipleLines, 1, kFieldFlagMultipleLines},
    };
    // The bits a new record already carries. Each case must add exactly one to them.
    const uint32_t base = kFieldFlagAutoScroll | kFieldFlagLabelFont | kFieldFlagLabelBlock;
    for (const auto& c : cases) {
        // A new record for each row, so bits from earlier rows cannot add up.
        auto* info = Make(TextFieldInfoClass);
        Listen(info);
        // All listeners write to the same list, so what earlier rows announced has to go.
        announced_.clear();
        // 1 - value is the default already in place. Setting it again answers 0, announces nothing
        // and leaves the record unmodified.
        EXPECT_EQ(Send<FieldFlagSetMethod>(info, c.setter, uint8_t(1 - c.value)), 0);
        EXPECT_TRUE(announced_.empty());
        EXPECT_FALSE(RecordGetModified(info));
        // A real change answers 1, marks the record modified and is announced exactly once, with
        // the setter's own selector and the new value.
        EXPECT_EQ(Send<FieldFlagSetMethod>(info, c.setter, c.value), 1);
        EXPECT_TRUE(RecordGetModified(info));
        ASSERT_EQ(announced_.size(), 1u);
        EXPECT_EQ(announced_[0].selector, c.setter);
        EXPECT_EQ(announced_[0].value, c.value);
        const std::vector<uint8_t> bytes = Stored(info);
        EXPECT_EQ(Get32(bytes, kFieldPartOffset), base | c.bit) << std::hex << c.bit;
        // And back.
        auto* back = Make(TextFieldInfoClass);
        ASSERT_EQ(Read(back, bytes), bytes.size());
        // Writing the copy again compares every stored byte, so a flag lost in reading would show
        // here as well.
        EXPECT_EQ(Stored(back), bytes);
    }
    // Enable false and insert CR true: bit 11 set, bit 12 clear.
    auto* info = Make(TextFieldInfoClass);
    // Only enable is changed. The two inverted flags have separate bits, and turning one off must
    // not disturb the other.
    Send<SetEnableMethod>(info, kSelSetEnable, uint8_t(0));
    const uint32_t word = Get32(Stored(info), kFieldPartOffset);
    EXPECT_NE(word & kFieldFlagDisabled, 0u);
    EXPECT_EQ(word & kFieldFlagNoInsertCR, 0u);
    EXPECT_FALSE(InfoEnabled(info));
}

TEST_F(TextFieldRecordsTest, TheLabelKeepsBothColoursAndAZeroAscentReadsAsThreeQuarters) {
    auto* info = Make(TextFieldInfoClass);
    TextStyleSpec spec{};
    spec.textColor = 0x00112233;
    // The flags say which members of the style count. Only the colour is applied, and the zeros in
    // the rest are ignored.
    spec.flags = kTextAttrColor;
    Listen(info);
    EXPECT_EQ(Send<TextStyleRecordSetMethod>(info, kSelSetTextStyleRecord, &spec), 1);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetTextStyleRecord);
    // The same style a second time changes nothing and answers 0.
    EXPECT_EQ(Send<TextStyleRecordSetMethod>(info, kSelSetTextStyleRecord, &spec), 0);
    // Assigned directly to the field, so the setter and its announcement are not involved. The
    // stored form must still carry it.
    info->labelBackColor = 0x00445566;
    std::vector<uint8_t> bytes = Stored(info);
    auto* back = Make(TextFieldInfoClass);
    ASSERT_EQ(Read(back, bytes), bytes.size());
    TextStyleSpec label{};
    Send<TextStyleRecordGetMethod>(back, kSelGetTextStyleRecord, &label);
    EXPECT_EQ(label.textColor, 0x00112233u);
    EXPECT_EQ(back->labelBackColor, 0x00445566u);
    // Reading the style back reports the label's full set of flags, although only the colour was
    // ever set.
    EXPECT_EQ(label.flags, kLabelStyleFlags);
    EXPECT_EQ(label.alignment, 1);

    // Ascent 0 in the block: line height 16 reads as ascent 12.
    bytes[kFieldPartOffset + 14] = 0;
    bytes[kFieldPartOffset + 15] = 0;
    auto* zero = Make(TextFieldInfoClass);
    ASSERT_EQ(Read(zero, bytes), bytes.size());
    EXPECT_EQ(zero->labelHeight, 16);
    // The missing ascent becomes three quarters of the line height: 16 * 3 / 4 = 12.
    EXPECT_EQ(zero->labelAscent, 12);
}

TEST_F(TextFieldRecordsTest, LabelStyleSettersToggleMeasureAndKeepPositiveSizes) {
    auto* info = Make(TextFieldInfoClass);
    TextStyleSpec spec{};
    spec.style = 1;
    // With the toggle flag the style bit is flipped rather than set, so the first call turns it on
    // and the same call again turns it off.
    spec.flags = kTextAttrStyle | kTextAttrToggleStyle;
    Send<TextStyleRecordSetMethod>(info, kSelSetTextStyleRecord, &spec);
    EXPECT_EQ(info->labelStyle, 1);
    Send<TextStyleRecordSetMethod>(info, kSelSetTextStyleRecord, &spec);
    EXPECT_EQ(info->labelStyle, 0);
    // Starts from an empty style, or the toggle flags above would be applied along with the size.
    spec = TextStyleSpec{};
    spec.size = 24;
    spec.flags = kTextAttrSize;
    Send<TextStyleRecordSetMethod>(info, kSelSetTextStyleRecord, &spec);
    EXPECT_EQ(info->labelSize, 24);
    // The same proportion as the default, where 12 points give a height of 16: 24 points give 32,
    // with an ascent of 24.
    EXPECT_EQ(info->labelHeight, 32);   // measured again: a third taller
    EXPECT_EQ(info->labelAscent, 24);
    // A size of 0 is not taken, and the setter answers 0 as it does when nothing changes.
    spec.size = 0;
    EXPECT_EQ(Send<TextStyleRecordSetMethod>(info, kSelSetTextStyleRecord, &spec), 0);
    spec = TextStyleSpec{};
    // A height given outright is kept as it is, with no measuring. The alignment is signed, and -1
    // must survive.
    spec.lineHeight = 40;
    spec.alignment = -1;
    spec.flags = kTextAttrHeight | kTextAttrAlign;
    Send<TextStyleRecordSetMethod>(info, kSelSetTextStyleRecord, &spec);
    EXPECT_EQ(info->labelHeight, 40);
    EXPECT_EQ(info->labelAlign, -1);
}

TEST_F(TextFieldRecordsTest, AnOlderRecordWithoutTheLabelBlockReadsWithTheDefaults) {
    auto* info = Make(TextFieldInfoClass);
    std::vector<uint8_t> bytes = Stored(info);
    // Cuts off the whole field part and puts back only a flags word. The label block bit is not in
    // that word, so the reader must not expect the 24-byte form.
    bytes.resize(kFieldPartOffset);
    Put32(bytes, kFieldFlagLockText | kFieldFlagShowName);
    auto* back = Make(TextFieldInfoClass);
    // Values that are not the defaults, so the checks below show that reading an old record resets
    // the label instead of leaving what was there.
    back->labelAlign = 0;
    back->labelBackColor = 7;
    EXPECT_EQ(Read(back, bytes), bytes.size());
    EXPECT_TRUE(FieldFlagOf(back, kSelGetLockText));
    EXPECT_TRUE(FieldFlagOf(back, kSelGetShowName));
    // A new record has auto scroll on, but the word read has the bit clear, and the stored word
    // wins.
    EXPECT_FALSE(FieldFlagOf(back, kSelGetAutoScroll));
    EXPECT_EQ(back->labelAlign, 1);
    EXPECT_EQ(back->labelBackColor, 0x01000000u);
    EXPECT_EQ(back->labelHeight, 16);
}

TEST_F(TextFieldRecordsTest, DamagedRecordsAreRefusedAndChangeNothing) {
    auto* info = Make(TextFieldInfoClass);
    // The first byte of a format is its length, here 28, as in the other format strings below.
    unsigned char format[256] = {28};
    format[2] = '@';
    format[3] = 1;
    ASSERT_EQ(Send<FieldFormatSetMethod>(info, kSelSetFormat, format), 1);
    const std::vector<uint8_t> bytes = Stored(info);
    // Every cut short of the whole record fails: the block, the format.
    for (uint32_t cut : {uint32_t(kFieldPartOffset + 2), uint32_t(kFieldPartOffset + 10),
                         uint32_t(kFieldPartOffset + 24), uint32_t(bytes.size() - 4)}) {
        auto* back = Make(TextFieldInfoClass);
        // A mark that the stored record does not have. If it survives, the failed read changed
        // nothing before it gave up.
        back->showLines = 1;
        std::vector<uint8_t> shortened(bytes.begin(), bytes.begin() + cut);
        EXPECT_EQ(Read(back, shortened), kRecordFailed) << cut;
        EXPECT_EQ(back->showLines, 1) << cut;
        EXPECT_EQ(back->format, nullptr) << cut;
    }
    // A format's length byte that claims more than the record holds.
    std::vector<uint8_t> lying = bytes;
    // The length byte claims 200 bytes of text, while only 31 bytes follow it.
    lying[kFieldPartOffset + 24] = 200;
    auto* back = Make(TextFieldInfoClass);
    EXPECT_EQ(Read(back, lying), kRecordFailed);
}

TEST_F(TextFieldRecordsTest, AFormatOf28BytesTakes32AndRoundTrips) {
    auto* info = Make(TextFieldInfoClass);
    unsigned char format[256] = {};
    format[0] = 28;
    // Varied contents, so a shifted or shortened copy would be noticed.
    for (int i = 1; i <= 28; ++i) format[i] = uint8_t('a' + i % 20);
    format[2] = '@';
    format[3] = 0;   // a number
    Listen(info);
    // The first call stores the format and answers 1. The same format again, or a null pointer,
    // answers 0, and the single announcement below confirms that neither counted as a change.
    EXPECT_EQ(Send<FieldFormatSetMethod>(info, kSelSetFormat, format), 1);
    EXPECT_EQ(Send<FieldFormatSetMethod>(info, kSelSetFormat, format), 0);
    EXPECT_EQ(Send<FieldFormatSetMethod>(info, kSelSetFormat, static_cast<const unsigned char*>(nullptr)), 0);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetFormat);
    EXPECT_TRUE(Send<FieldFlagGetMethod>(info, kSelGetHasFormat));
    const std::vector<uint8_t> bytes = Stored(info);
    // The length byte and 28 characters make 29 bytes, filled up to 32 so that the record stays a
    // multiple of four.
    EXPECT_EQ(bytes.size(), kFieldPartOffset + 24 + 32);
    EXPECT_NE(Get32(bytes, kFieldPartOffset) & kFieldFlagFormat, 0u);
    EXPECT_EQ(bytes[kFieldPartOffset + 24], 28);
    auto* back = Make(TextFieldInfoClass);
    ASSERT_EQ(Read(back, bytes), bytes.size());
    unsigned char read[256] = {};
    Send<FieldFormatGetMethod>(back, kSelGetFormat, read);
    // 29 bytes are compared: the length byte and the 28 after it.
    EXPECT_EQ(std::memcmp(read, format, 29), 0);
    EXPECT_EQ(Stored(back), bytes);
    // Kind 3 ("none") counts as no format.
    format[3] = 3;
    // The setter stores this format too; only the question whether there is one is answered with
    // no.
    Send<FieldFormatSetMethod>(info, kSelSetFormat, format);
    EXPECT_FALSE(Send<FieldFlagGetMethod>(info, kSelGetHasFormat));
    // The portable form keeps it too, with the label font's description.
    const std::vector<uint8_t> portable = Stored(info, true);
    auto* again = Make(TextFieldInfoClass);
    ASSERT_EQ(Read(again, portable, true), portable.size());
    EXPECT_EQ(Stored(again, true), portable);
}

TEST_F(TextFieldRecordsTest, BothScrollingStylesAreRefusedWhileAutotabIsSet) {
    const struct {
        // Styles 4 and 7 are the scrolling ones. Each is tried with autotab on and off, and styles
        // 1 and 6 show that autotab does not block the others.
        uint8_t autoTab;
        uint8_t style;
        bool taken;
    } cases[] = {
        {1, 4, false}, {1, 7, false}, {1, 1, true}, {1, 6, true}, {0, 4, true}, {0, 7, true},
    };
    for (const auto& c : cases) {
        auto* info = Make(TextFieldInfoClass);
        // Autotab has to be set before the style, because it is the style setter that refuses the
        // combination.
        Send<FieldFlagSetMethod>(info, kSelSetAutoTab, c.autoTab);
        EXPECT_EQ(Send<SetStyleMethod>(info, kSelSetStyle, c.style) != 0, c.taken) << int(c.style);
        // A refused style leaves the one a new record starts with.
        EXPECT_EQ(InfoStyle(info), c.taken ? c.style : kFieldStyleRectangle) << int(c.style);
    }
}

TEST_F(TextFieldRecordsTest, ComparisonNamesTheChangedSettings) {
    auto* a = Make(TextFieldInfoClass);
    auto* b = Make(TextFieldInfoClass);
    Send<FieldFlagSetMethod>(b, kSelSetLockText, uint8_t(1));
    Send<FieldFlagSetMethod>(b, kSelSetShowName, uint8_t(1));
    b->labelSize = 9;
    unsigned char format[256] = {3, '#', '@', 0};
    Send<FieldFormatSetMethod>(b, kSelSetFormat, format);
    // The caller owns the report and frees it. It is not read as a terminated string, so its
    // length comes from the handle.
    Handle report = RecordCompare(b, a, nullptr, nullptr, ',');
    ASSERT_NE(report, nullptr);
    // Copied before the handle is freed, since the checks below still need the text.
    const std::string text(static_cast<const char*>(HandleData(report)), GetHandleSize(report));
    FreeHandle(report);
    for (const char* word : {"locktext", "showname", "labeltext size", "format"})
        EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    // A setting that is equal in both records must not be mentioned.
    EXPECT_EQ(text.find("showlines"), std::string::npos);
}

// ---- The variants' info records ---------------------------------------------------

TEST_F(TextFieldRecordsTest, TheDatabaseRecordHasItsDefaultsAndReadsTheTrailingFormat) {
    auto* info = Make(DBFieldInfoClass);
    EXPECT_EQ(info->text.component.info.rectangle.right, 140);
    EXPECT_EQ(info->text.component.info.rectangle.bottom, 18);
    EXPECT_EQ(InfoStyle(info), kFieldStyleRectangle);
    // These defaults differ from the plain field's, where the first three are off and insert CR is
    // on.
    EXPECT_TRUE(FieldFlagOf(info, kSelGetWithKeyPressed));
    EXPECT_TRUE(FieldFlagOf(info, kSelGetDontWrap));
    EXPECT_TRUE(FieldFlagOf(info, kSelGetAutoTab));
    EXPECT_FALSE(FieldFlagOf(info, kSelGetInsertCR));

    // An older record: the format after the part, 5 bytes rounded up to 8.
    auto* plain = Make(TextFieldInfoClass);
    // A plain field's record serves as the older form: its flags word does not announce a format,
    // yet one will follow the part.
    std::vector<uint8_t> bytes = Stored(plain);
    const size_t part = bytes.size();
    // Length 4 and four characters take 5 bytes. The last three are filler with values that would
    // be noticed if they were taken for part of the format.
    const uint8_t trailing[] = {4, '#', '@', 0, 1, 0xAA, 0xBB, 0xCC};
    bytes.insert(bytes.end(), std::begin(trailing), std::end(trailing));
    auto* back = Make(DBFieldInfoClass);
    // The offset returned lies after the filler, so whatever follows in a file would be read from
    // the right place.
    EXPECT_EQ(Read(back, bytes), part + 8);
    unsigned char read[256] = {};
    Send<FieldFormatGetMethod>(back, kSelGetFormat, read);
    EXPECT_EQ(read[0], 4);
    EXPECT_EQ(read[4], 1);
    // The plain record stored insert CR as on. Reading it into a database record switches it off.
    EXPECT_FALSE(FieldFlagOf(back, kSelGetInsertCR));
    // The adjustments made while reading do not count as a change by the user of the record.
    EXPECT_FALSE(RecordGetModified(back));

    // The format is never read past the record: a length beyond it fails,
    // a form that ends at the record's end is taken.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(part) + 3);
    auto* damaged = Make(DBFieldInfoClass);
    EXPECT_EQ(Read(damaged, cut), kRecordFailed);
    // Ends right after the format, without filler. That is accepted, and the offset is then the
    // end of the record.
    std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + long(part) + 5);
    auto* whole = Make(DBFieldInfoClass);
    EXPECT_EQ(Read(whole, exact), exact.size());
}

TEST_F(TextFieldRecordsTest, TheWordProcessingRecordIsMultifontAfterReading) {
    auto* info = Make(WPFieldInfoClass);
    EXPECT_TRUE(FieldFlagOf(info, kSelGetMultiFont));
    auto* plain = Make(TextFieldInfoClass);
    const std::vector<uint8_t> bytes = Stored(plain);
    // Makes sure the bytes themselves do not ask for multifont, so the result below can only come
    // from the record's class.
    ASSERT_EQ(Get32(bytes, kFieldPartOffset) & kFieldFlagMultiFont, 0u);
    auto* back = Make(WPFieldInfoClass);
    // A new record already has this set, so it is cleared to show that reading sets it.
    back->multiFont = 0;
    ASSERT_EQ(Read(back, bytes), bytes.size());
    EXPECT_TRUE(FieldFlagOf(back, kSelGetMultiFont));
}

// ---- The content records ------------------------------------------------------------

TEST_F(TextFieldRecordsTest, TheTextRecordAlwaysHoldsAHandleAndSharesIt) {
    auto* data = Make<PartData>(TextFieldDataClass);
    ASSERT_NE(data->content, nullptr);
    // New text has an empty handle, not a null one, so callers can ask for its size without a
    // check.
    EXPECT_EQ(GetHandleSize(data->content), 0u);
    // The very same handle is returned, not a copy: a change made through it changes the record.
    EXPECT_EQ(GetPartDataHandle(data, false), data->content);
    EXPECT_EQ(SendClass<SharesDataHandleMethod>(TextFieldDataClass, kSelSharesDataHandle), 1);
    // Empty text takes no bytes at all in the record, not even a length.
    EXPECT_EQ(RecordGetSize(data, false), 0u);
    // Going back to the defaults must leave a handle in place as well.
    RecordSetDefault(data);
    ASSERT_NE(data->content, nullptr);
    // Its stored form is the part data's.
    ResizeHandle(data->content, 5);
    std::memcpy(HandleData(data->content), "hello", 5);
    const std::vector<uint8_t> bytes = Stored(data);
    // A 4-byte length, five characters and three zeros up to the next multiple of four. The length
    // counts the text alone.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}));
    auto* back = Make<PartData>(TextFieldDataClass);
    Handle before = back->content;
    ASSERT_EQ(Read(back, bytes), bytes.size());
    EXPECT_EQ(back->content, before);   // read in place
    EXPECT_EQ(GetHandleSize(back->content), 5u);
}

// Styles for ten characters in two runs: the first four keep the given style and the rest use a
// copy with face 1. The tests hand the record to a style value, which owns it from then on.
StyleRecord* TwoRunStyles() {
    TextStyleSpec spec{};
    spec.font = 3;
    spec.size = 12;
    spec.lineHeight = 16;
    spec.ascent = 12;
    StyleRecord* styles = TextEditNewStyleRecord(10, &spec);
    // Copied from the first entry, so the two styles differ only in the face.
    RunStyle bold = styles->table[0].style;
    bold.face = 1;
    styles->table.push_back({1, bold});
    // A new record already has a run at 0 and a closing one, so the new run goes between them to
    // keep the starts in rising order. It begins at character 4 and uses table entry 1. That makes
    // three runs.
    styles->runs.insert(styles->runs.begin() + 1, StyleRun{4, 1});
    // Each table entry counts the runs that use it: one each here.
    styles->table[0].useCount = 1;
    return styles;
}

TEST_F(TextFieldRecordsTest, EmptyStyleDataIsNotWrittenAndStyleRunsRoundTrip) {
    auto* data = Make<AdditionalData>(WPFieldDataClass);
    ASSERT_TRUE(IsStyleValue(data->value));
    EXPECT_EQ(StyleValueRecord(data->value), nullptr);
    // Without styles there is nothing to store, in either form, so an untouched field adds no
    // bytes.
    EXPECT_EQ(RecordGetSize(data, false), 0u);
    EXPECT_EQ(RecordGetSize(data, true), 0u);

    Send<SetStyleHandleMethod>(data, kSelSetStyleHandle, TwoRunStyles());
    ASSERT_NE(StyleValueRecord(data->value), nullptr);
    // Both forms must round-trip, and each must be read in the form it was written.
    for (bool portable : {false, true}) {
        const std::vector<uint8_t> bytes = Stored(data, portable);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(bytes.size() % 4, 0u);
        // The stored styles begin with this four-letter id, which the reader checks.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "WPAD");
        auto* back = Make<AdditionalData>(WPFieldDataClass);
        ASSERT_EQ(Read(back, bytes, portable), bytes.size()) << portable;
        StyleRecord* read = StyleValueRecord(back->value);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->runs.size(), 3u);
        EXPECT_EQ(read->runs[1].start, 4);
        EXPECT_EQ(read->table[1].style.face, 1);
        EXPECT_EQ(Stored(back, portable), bytes);
        // A damaged record: another id, or a cut style block.
        std::vector<uint8_t> wrong = bytes;
        // One wrong letter in the id is enough for the record to be refused.
        wrong[0] = 'X';
        auto* refused = Make<AdditionalData>(WPFieldDataClass);
        EXPECT_EQ(Read(refused, wrong, portable), kRecordFailed);
        // Keeps the id and eight more bytes, so the id is accepted and the style block runs short.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 12);
        EXPECT_EQ(Read(refused, cut, portable), kRecordFailed);
        // After both failed reads the value is as empty as when it was made.
        EXPECT_EQ(StyleValueRecord(refused->value), nullptr);
    }
}

TEST_F(TextFieldRecordsTest, StyleValuesDuplicateAndDisposeTheirStyles) {
    Handle value = NewStyleValue();
    ASSERT_NE(value, nullptr);
    SetStyleValueRecord(value, TwoRunStyles());
    // The value alone tells which class of data it belongs to.
    EXPECT_EQ(AddDataClassOf(value), WPFieldDataClass);
    Handle copy = DuplicateAddDataValue(value);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(StyleValueRecord(copy), nullptr);
    // The copy has a style record of its own. Sharing one would leave the original with freed
    // styles once the copy is cleared below.
    EXPECT_NE(StyleValueRecord(copy), StyleValueRecord(value));
    EXPECT_EQ(StyleValueRecord(copy)->runs.size(), 3u);
    // Clearing drops the styles but keeps the value itself, which still has to be disposed.
    ClearAddDataValue(copy);
    EXPECT_EQ(StyleValueRecord(copy), nullptr);
    DisposeAddDataValue(copy);

    // A value owning a plain scrap copies the scrap.
    StyleScrap scrap = {{0, StyleValueRecord(value)->table[0].style}, {4, StyleValueRecord(value)->table[1].style}};
    Handle plain = NewStyleValueWithScrap(scrap);
    ASSERT_NE(plain, nullptr);
    // Such a value carries the scrap in place of a style record, and the two are asked for
    // separately.
    EXPECT_EQ(StyleValueRecord(plain), nullptr);
    Handle plainCopy = DuplicateAddDataValue(plain);
    StyleScrap back;
    ASSERT_TRUE(StyleValueScrap(plainCopy, &back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].start, 4u);
    // Each value is disposed once, copies included, because none of them shares its contents with
    // another.
    DisposeAddDataValue(plainCopy);
    DisposeAddDataValue(plain);
    DisposeAddDataValue(value);
}

}  // namespace
