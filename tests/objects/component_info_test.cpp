// The info records of card parts: defaults and their known bytes, setters
// and their announcements, the text-attribute rules, the stored parts in the
// ordinary and the portable form, damaged parts and comparisons.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dictionary_test_support.h"
#include "objects/component_info.h"
#include "objects/document_graphics.h"
#include "stackdb/contracts/persistent_object.h"
#include "objects/property_access.h"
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

// ---- A double of the graphics module: the font table, and measuring ----------

struct Graphics : test_support::FontTableDouble {
    // Counts calls to Measure. Making a text record measures too, so a test that checks this
    // number sets it back to 0 just before the step it watches.
    int measured = 0;
    bool measures = true;      // false: measureTextStyle left out
};
// DocumentGraphics entries are plain function pointers with no context argument, so Measure finds
// the fixture's double through this pointer. SetUp sets it before kMeasuring is installed; Measure
// dereferences it unchecked.
Graphics* g_graphics = nullptr;

// Lines are size + 4 high, one more in bold and in fonts from 11 on; the
// ascent is the size.
bool Measure(int16_t font, int16_t style, int16_t size, int16_t* lineHeight, int16_t* ascent) {
    // Worked numbers: font 1, plain, size 12 gives height 16 and ascent 12; font 11, style 3, size
    // 14 gives 14 + 4 + 1 + 1 = 20 and ascent 14. Many expected heights below rest on this sum, so
    // changing it changes them too.
    ++g_graphics->measured;
    *lineHeight = int16_t(size + 4 + (style & 1) + (font >= 11 ? 1 : 0));
    *ascent = size;
    return true;
}

// Font lookups go to the shared font double and the last entry to Measure, so both work from the
// same fixture object.
const DocumentGraphics kMeasuring = {&Graphics::FontNumberByName, &Graphics::GetFontEntry, &Graphics::ColorMode,
                                     &Measure};
// A copy of the table the font double itself offers, which knows nothing of Measure. It serves to
// look up fonts without this file's measuring.
const DocumentGraphics kFontsOnly = *Graphics::Entries();

// ---- A stack: its font operations go to a real stack info record ------------

StackInfo* g_stackInfo = nullptr;

// The receiving stack object is ignored and the request passed on to g_stackInfo, so a test must
// call MakeStack before a record with a stack is written in the ordinary form.
intptr_t Stack_GetFontIndex(void*, int16_t number) {
    return Send<GetFontIndexMethod>(g_stackInfo, kSelGetFontIndex, number);
}
// The way back, used when an ordinary part is read: the stored index becomes a font number of the
// running program.
intptr_t Stack_GetFontNumber(void*, int16_t index) {
    return Send<GetFontNumberMethod>(g_stackInfo, kSelGetFontNumber, index);
}

// ---- A part whose class names its styles -------------------------------------

const ValueTableEntry kStyleNames[] = {{"transparent", 0}, {"opaque", 1}, {"rectangle", 2},
                                       {nullptr, 0}};
// A method result is an intptr_t, so the table travels as a cast pointer. The entry with a null
// name ends it; a style such as 9 has no entry, which the compare test uses.
intptr_t Part_GetStyleNameTable(void*) { return reinterpret_cast<intptr_t>(kStyleNames); }

class ComponentInfoTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        // A fatal failure here keeps the test body from running, so the bodies can use the class
        // pointers without checking them again.
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(ComponentInfoClass, nullptr);
        ASSERT_NE(TextInfoClass, nullptr);
        g_graphics = &graphics_;
        // The double numbers fonts by position from 10, so Arial is 10 and Symbol is 11 in the
        // tests. Adding or reordering entries shifts those numbers and the heights that depend on
        // font 11.
        graphics_.fonts = {{"Arial", 0, 0x22}, {"Symbol", 2, 0x12}};
        // The table that was in force is kept so that TearDown can put it back; otherwise later
        // tests would call into a fixture that no longer exists.
        previous_ = SetDocumentGraphics(&kMeasuring);
        changes_.Start();
        MethodBinding fonts[2] = {Bind<&Stack_GetFontIndex>(kSelGetFontIndex),
                                  Bind<&Stack_GetFontNumber>(kSelGetFontNumber)};
        // Instances are bare persistent objects with no font data of their own; the two bound
        // methods are what a text record needs from its stack. The method count 2 has to match the
        // array.
        stackClass_ = _GTN_NEWCLASS2(ClassIdOf("TStk"), _CTN_OBJECT, kObjectClassDataSize, 2, 0,
                                     sizeof(PersistentObject), 0, fonts, nullptr);
        MethodBinding names[1] = {Bind<&Part_GetStyleNameTable>(kSelGetStyleNameTable)};
        // Stands for the holder passed to RecordCompare, which is asked for the words of the style
        // numbers.
        partClass_ = _GTN_NEWCLASS2(ClassIdOf("TPrt"), _CTN_OBJECT, kObjectClassDataSize, 1, 0,
                                    sizeof(ObjectHeader), 0, names, nullptr);
    }
    void TearDown() override {
        // The steps run in the reverse order of SetUp. Objects go first, while their classes, the
        // change recorder and the graphics table are still in place.
        made_.ReleaseAll();
        changes_.Stop();
        g_stackInfo = nullptr;
        SetDocumentGraphics(previous_);
        // Cleared only after the previous table is back, so kMeasuring is no longer installed when
        // Measure would find a null pointer.
        g_graphics = nullptr;
        RegistryTest::TearDown();
    }
    // With no type given the result is an untyped pointer, which serves as an ObjectHandle. The
    // object belongs to made_ and is released in TearDown, so a test must not release it itself.
    template <class T = void>
    T* Make(ClassRecord* cls) {
        return made_.Make<T>(cls);
    }
    // The listener is handed to made_ as well, so it stays alive until TearDown and keeps
    // recording for the rest of the test.
    void Listen(void* record) { made_.Keep(changes_.Listen(record)); }
    // A stack with a font table of its own, for the records to belong to.
    ObjectHandle MakeStack() {
        // There is one g_stackInfo for the whole test: a second call would send the font requests
        // of earlier stacks to the new table as well.
        g_stackInfo = Make<StackInfo>(StackInfoClass);
        return Make(stackClass_);
    }
    // The ordinary form stores a font as an index into the stack's table; the portable form
    // appends a font description instead.
    static std::vector<uint8_t> Stored(void* record, bool portable = false) {
        return test_support::StoredRecord(record, portable);
    }
    // Answers the number of bytes taken, or kRecordFailed for a damaged part. The bytes are taken
    // by value, so a test can read the same vector several times or alter it in between.
    static uint32_t Read(void* record, std::vector<uint8_t> bytes, bool portable = false) {
        return test_support::ReadRecordBytes(record, std::move(bytes), portable);
    }
    // Records that agree give an empty text; otherwise each difference is one entry ended by a
    // carriage return.
    static std::string Report(Handle report) { return test_support::ReportText(report); }

    Graphics graphics_;
    const DocumentGraphics* previous_ = nullptr;
    ClassRecord* stackClass_ = nullptr;
    ClassRecord* partClass_ = nullptr;
    test_support::ChangeRecorder changes_;
    // A short name for the recorder's list. It must stay declared after changes_, because members
    // are initialised in the order of their declaration.
    std::vector<test_support::Announcement>& announced_ = changes_.announced;
    test_support::MadeObjects made_;
};

// The 16 bytes of an InfoRecord part with no label.
std::vector<uint8_t> InfoPart(uint32_t flags) {
    // Flags are stored low byte first, whatever the byte order of the machine running the test.
    std::vector<uint8_t> b = {uint8_t(flags), uint8_t(flags >> 8), uint8_t(flags >> 16),
                              uint8_t(flags >> 24)};
    // Four flag bytes and twelve zeros make 16, so the component part starts at offset 16 and the
    // text part at 32. The tests that patch or cut bytes count on these offsets.
    b.insert(b.end(), 12, 0);
    return b;
}

// Three colours of four bytes each, low byte first: back 0x01000000, then fore and text
// 0x010000FF. The style takes one byte and three zero bytes fill the part up to 16.
std::vector<uint8_t> DefaultComponentPart(uint8_t style) {
    return {0x00, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x01, 0xFF, 0x00, 0x00, 0x01,
            style, 0x00, 0x00, 0x00};
}

void Append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// ---- ComponentInfo ------------------------------------------------------------

TEST_F(ComponentInfoTest, NewComponentInfoStoresItsDefaultsInSixteenBytes) {
    auto* info = Make<ComponentInfo>(ComponentInfoClass);
    // Written out as numbers, so that a change of the default constants shows here; other tests
    // compare with the constants and would follow such a change.
    EXPECT_EQ(InfoBackColor(info), 0x01000000u);
    EXPECT_EQ(InfoForeColor(info), 0x010000FFu);
    EXPECT_EQ(InfoTextColor(info), 0x010000FFu);
    EXPECT_EQ(InfoStyle(info), 0);
    EXPECT_TRUE(InfoEnabled(info));
    EXPECT_EQ(info->bound, 0);
    // 16 bytes of info part and 16 of component part. Both forms have the same size because there
    // is no font to describe at this level.
    EXPECT_EQ(RecordGetSize(info, false), 32u);
    EXPECT_EQ(RecordGetSize(info, true), 32u);
    std::vector<uint8_t> expected = InfoPart(kInfoVisible);
    Append(expected, DefaultComponentPart(0));
    EXPECT_EQ(Stored(info), expected);
}

TEST_F(ComponentInfoTest, TheClassDefaultStyleGoesIntoNewRecords) {
    // The subclass gets class data of its own, so the default style set on it does not reach
    // ComponentInfoClass, which still answers 0.
    ClassRecord* sub = _GTN_NEWCLASS2(ClassIdOf("TCIn"), ComponentInfoClass,
                                      kComponentInfoClassDataSize, 0, 0, sizeof(ComponentInfo), 0,
                                      nullptr, nullptr);
    ASSERT_NE(sub, nullptr);
    SendClass<SetDefaultStyleMethod>(sub, kSelSetDefaultStyle, uint8_t(7));
    EXPECT_EQ(SendClass<GetDefaultStyleMethod>(sub, kSelGetDefaultStyle), 7);
    EXPECT_EQ(SendClass<GetDefaultStyleMethod>(ComponentInfoClass, kSelGetDefaultStyle), 0);
    // The class default is copied into a record when it is made, so it has to be set before this
    // line.
    auto* info = Make<ComponentInfo>(sub);
    EXPECT_EQ(InfoStyle(info), 7);
    std::vector<uint8_t> expected = InfoPart(kInfoVisible);
    Append(expected, DefaultComponentPart(7));
    EXPECT_EQ(Stored(info), expected);
    // The getter sign-extends.
    SendClass<SetDefaultStyleMethod>(sub, kSelSetDefaultStyle, uint8_t(0xFE));
    // The byte 0xFE is read as a signed number: 254 - 256 = -2.
    EXPECT_EQ(SendClass<GetDefaultStyleMethod>(sub, kSelGetDefaultStyle), -2);
    // SetDefault goes back to the class's defaults.
    Send<SetColorMethod>(info, kSelSetBackColor, 0x00123456u);
    // The style becomes the class's present default, -2, and not the 7 the record was made with.
    // The colour shows that a value changed through a setter is dropped too.
    RecordSetDefault(info);
    EXPECT_EQ(InfoBackColor(info), kDefaultBackColor);
    EXPECT_EQ(InfoStyle(info), -2);
}

TEST_F(ComponentInfoTest, ColourSettersAnswerWhetherTheyChangedAndAnnounce) {
    const struct {
        Selector setter;
        Selector getter;
        // The value a new record already holds, so the first call of each round sets what is there
        // and must count as no change.
        uint32_t stored;
    } cases[] = {
        {kSelSetBackColor, kSelGetBackColor, kDefaultBackColor},
        {kSelSetForeColor, kSelGetForeColor, kDefaultForeColor},
        {kSelSetTextColor, kSelGetTextColor, kDefaultTextColor},
    };
    for (const auto& c : cases) {
        // Each round needs a fresh record: the modified mark must still be clear when the
        // unchanged value is set.
        auto* info = Make<ComponentInfo>(ComponentInfoClass);
        Listen(info);
        // The list is shared by the rounds, so what the previous round announced has to go before
        // this one is checked.
        announced_.clear();
        EXPECT_EQ(Send<SetColorMethod>(info, c.setter, c.stored), 0);
        EXPECT_TRUE(announced_.empty());
        EXPECT_FALSE(RecordGetModified(info));
        EXPECT_EQ(Send<SetColorMethod>(info, c.setter, 0x00336699u), 1);
        EXPECT_EQ(uint32_t(Send<GetColorMethod>(info, c.getter)), 0x00336699u);
        EXPECT_TRUE(RecordGetModified(info));
        ASSERT_EQ(announced_.size(), 1u);
        // The announcement carries the selector of the setter that was called, which is how a
        // listener tells the three colours apart.
        EXPECT_EQ(announced_[0].selector, c.setter);
        EXPECT_EQ(announced_[0].value, 0x00336699);
    }
}

TEST_F(ComponentInfoTest, StyleIsSignExtendedWhenReadAndAnnounced) {
    auto* info = Make<ComponentInfo>(ComponentInfoClass);
    Listen(info);
    EXPECT_EQ(Send<SetStyleMethod>(info, kSelSetStyle, uint8_t(0)), 0);
    EXPECT_TRUE(announced_.empty());
    // 0xFF fits the stored byte unchanged; it is the getter and the announcement that widen it
    // with its sign to -1. A listener therefore sees the same number as InfoStyle answers.
    EXPECT_EQ(Send<SetStyleMethod>(info, kSelSetStyle, uint8_t(0xFF)), 1);
    EXPECT_EQ(InfoStyle(info), -1);
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetStyle);
    EXPECT_EQ(announced_[0].value, -1);
}

TEST_F(ComponentInfoTest, EnableIsTheInverseOfTheDisabledBit) {
    auto* info = Make<ComponentInfo>(ComponentInfoClass);
    Listen(info);
    // Already enabled: nothing happens.
    EXPECT_EQ(Send<SetEnableMethod>(info, kSelSetEnable, uint8_t(1)), 0);
    EXPECT_TRUE(announced_.empty());
    EXPECT_FALSE(RecordGetModified(info));

    EXPECT_EQ(Send<SetEnableMethod>(info, kSelSetEnable, uint8_t(0)), 1);
    EXPECT_FALSE(InfoEnabled(info));
    // Switching enable off sets a bit, so a record whose flags lack the bit counts as enabled.
    EXPECT_EQ(info->info.flags & kInfoDisabled, kInfoDisabled);
    EXPECT_TRUE(RecordGetModified(info));
    ASSERT_EQ(announced_.size(), 1u);
    EXPECT_EQ(announced_[0].selector, kSelSetEnable);
    EXPECT_EQ(announced_[0].value, 0);
    // Disabling twice answers 0 and adds no announcement: a setter reports changes, not calls.
    EXPECT_EQ(Send<SetEnableMethod>(info, kSelSetEnable, uint8_t(0)), 0);
    EXPECT_EQ(announced_.size(), 1u);

    // The bit is stored with the flags and read back.
    std::vector<uint8_t> bytes = Stored(info);
    // Flags are stored low byte first, so byte 2 holds bits 16 to 23 and the value 0x02 there
    // stands for the flag 0x00020000.
    EXPECT_EQ(bytes[2], 0x02);
    auto* copy = Make<ComponentInfo>(ComponentInfoClass);
    EXPECT_EQ(Read(copy, bytes), bytes.size());
    // The copy was enabled when made, so the disabled state can have come only from the bytes.
    EXPECT_FALSE(InfoEnabled(copy));

    EXPECT_EQ(Send<SetEnableMethod>(info, kSelSetEnable, uint8_t(1)), 1);
    EXPECT_TRUE(InfoEnabled(info));
    EXPECT_EQ(announced_.back().value, 1);
}

TEST_F(ComponentInfoTest, VisualInfoTakesTheVisibleBitAndTheRectangle) {
    auto* info = Make<ComponentInfo>(ComponentInfoClass);
    const PortRect r{10, 20, 110, 220};
    Send<InfoSetRectMethod>(info, kSelSetRectangle, &r);
    int viewMarker = 0;
    VisualInfo visual{};
    visual.view = &viewMarker;
    // Filler that neither expected value matches, so the checks below prove that both bytes are
    // written rather than left as they were.
    visual.visible = 0xEE;
    visual.reserved = 0xEE;
    Send<GetVisualInfoMethod>(info, kSelGetVisualInfo, &visual);
    // The view belongs to the caller: the record fills in the other fields and leaves this pointer
    // alone.
    EXPECT_EQ(visual.view, &viewMarker);
    EXPECT_EQ(visual.visible, 1);
    EXPECT_EQ(visual.reserved, 0);
    EXPECT_TRUE(EqualPortRects(visual.rectangle, r));
    Send<InfoFlagSetMethod>(info, kSelSetVisible, uint8_t(0));
    Send<GetVisualInfoMethod>(info, kSelGetVisualInfo, &visual);
    EXPECT_EQ(visual.visible, 0);
}

TEST_F(ComponentInfoTest, ComponentPartRoundTripsAndShortPartsChangeNothing) {
    auto* info = Make<ComponentInfo>(ComponentInfoClass);
    Send<SetColorMethod>(info, kSelSetBackColor, 0x00102030u);
    Send<SetColorMethod>(info, kSelSetForeColor, 0x01000023u);
    Send<SetColorMethod>(info, kSelSetTextColor, 0x00FFFFFFu);
    Send<SetStyleMethod>(info, kSelSetStyle, uint8_t(4));
    std::vector<uint8_t> bytes = Stored(info);
    ASSERT_EQ(bytes.size(), 32u);
    const std::vector<uint8_t> part(bytes.begin() + 16, bytes.end());
    // Each colour comes out low byte first, so 0x00102030 becomes 30 20 10 00. The top byte is
    // kept as well: the fore colour ends in 01, the other two in 00.
    EXPECT_EQ(part, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x00, 0x23, 0x00, 0x00, 0x01, 0xFF,
                                          0xFF, 0xFF, 0x00, 0x04, 0x00, 0x00, 0x00}));
    // Bytes 13 to 15 are not read.
    bytes[29] = 0x55;
    // The part starts at 16, so its style byte is at 28 and offsets 29 and 31 fall into the filler
    // after it. Rubbish there must not disturb the style or the count of bytes read.
    bytes[31] = 0x66;
    auto* copy = Make<ComponentInfo>(ComponentInfoClass);
    EXPECT_EQ(Read(copy, bytes), 32u);
    EXPECT_EQ(InfoBackColor(copy), 0x00102030u);
    EXPECT_EQ(InfoForeColor(copy), 0x01000023u);
    EXPECT_EQ(InfoTextColor(copy), 0x00FFFFFFu);
    EXPECT_EQ(InfoStyle(copy), 4);
    // Reading fills the fields without marking the record as modified, unlike the setters.
    EXPECT_FALSE(RecordGetModified(copy));

    auto* other = Make<ComponentInfo>(ComponentInfoClass);
    // The cuts leave no component part, just its first colour, and all but its last byte. With 20
    // bytes the back colour is complete and still not taken, so the length has to be checked
    // before any field is stored.
    for (size_t cut : {size_t(16), size_t(20), size_t(31)}) {
        std::vector<uint8_t> shortPart(bytes.begin(), bytes.begin() + long(cut));
        EXPECT_EQ(Read(other, shortPart), kRecordFailed) << cut;
        EXPECT_EQ(InfoBackColor(other), kDefaultBackColor) << cut;
        EXPECT_EQ(InfoStyle(other), 0) << cut;
    }
}

TEST_F(ComponentInfoTest, CompareIgnoresThePaletteFlagAndNamesStyles) {
    auto* a = Make<ComponentInfo>(ComponentInfoClass);
    auto* b = Make<ComponentInfo>(ComponentInfoClass);
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')), "");
    // Palette entry 5 and RGB 0x000005 are the same colour here.
    Send<SetColorMethod>(a, kSelSetTextColor, 0x01000005u);
    Send<SetColorMethod>(b, kSelSetTextColor, 0x00000005u);
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')), "");
    Send<SetColorMethod>(b, kSelSetBackColor, 0x00000007u);
    Send<SetColorMethod>(b, kSelSetForeColor, 0x010000FEu);
    // The second record's value comes before the first's: back is 7 in b and 0 in a, fore is 0xFE
    // = 254 in b and 0xFF = 255 in a. The colours are reported without their top byte, and the
    // equal text colours add nothing.
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')),
              "backcolor,7,0\rforecolor,254,255\r");

    auto* c = Make<ComponentInfo>(ComponentInfoClass);
    auto* d = Make<ComponentInfo>(ComponentInfoClass);
    Send<SetStyleMethod>(c, kSelSetStyle, uint8_t(2));
    ObjectHandle part = Make(partClass_);
    // The style of d, 0, comes first as "transparent", then that of c, 2, as "rectangle". The
    // separator is the one passed in.
    EXPECT_EQ(Report(RecordCompare(c, d, part, part, ';')), "style;transparent;rectangle\r");
    // A value without a word, and a holder without a table, give empty texts.
    Send<SetStyleMethod>(d, kSelSetStyle, uint8_t(9));
    EXPECT_EQ(Report(RecordCompare(c, d, part, part, ',')), "style,,rectangle\r");
    EXPECT_EQ(Report(RecordCompare(c, d, nullptr, nullptr, ',')), "style,,\r");
    // An object whose class has no style name table, to show that the holder need not answer the
    // request.
    ObjectHandle plain = Make(changes_.ListenerClass());
    EXPECT_EQ(Report(RecordCompare(c, d, plain, plain, ',')), "style,,\r");
}

TEST_F(ComponentInfoTest, FreeOfABoundRecordWithoutAStoreDetachesNothing) {
    // Made without the fixture's Make because the test releases it itself; with Make, TearDown
    // would release it a second time.
    auto* info = NewObject<ComponentInfo>(ComponentInfoClass);
    ASSERT_NE(info, nullptr);
    // The mark is set by hand, so the record claims to be bound although no store holds it.
    // Releasing it must cope with that.
    info->bound = 1;
    // SetDefault leaves the stack database's mark alone.
    RecordSetDefault(info);
    EXPECT_EQ(info->bound, 1);
    Release(info);   // detaching a record that no store holds is a no-op
}

// ---- TextInfo -------------------------------------------------------------------

TEST_F(ComponentInfoTest, NewTextInfoIsMeasuredFromTheClassDefaults) {
    auto* info = Make<TextInfo>(TextInfoClass);
    TextStyleSpec spec{};
    // A filler value; the getter reports what it filled in through its result and not through this
    // field.
    spec.flags = 0xBEEF;
    EXPECT_EQ(GetInfoTextAttributes(info, &spec), kTextAttrAll);
    EXPECT_EQ(spec.font, 1);
    EXPECT_EQ(spec.size, 12);
    EXPECT_EQ(spec.style, 0);
    EXPECT_EQ(spec.alignment, 0);
    EXPECT_EQ(spec.textColor, kDefaultTextColor);
    EXPECT_EQ(spec.lineHeight, 16);   // 12 + 4
    EXPECT_EQ(spec.ascent, 12);
    EXPECT_EQ(spec.flags, 0xBEEF);   // left alone
    // The text part adds 12 bytes to the 32 before it. The portable form adds a font description
    // of 36 more: 32 + 12 + 36 = 80.
    EXPECT_EQ(RecordGetSize(info, false), 44u);
    EXPECT_EQ(RecordGetSize(info, true), 80u);
}

TEST_F(ComponentInfoTest, WithoutMeasuringALineIsAThirdTallerThanTheSize) {
    // With no graphics table the height falls back to size * 4 / 3 with the fraction dropped: 10
    // gives 13, 9 gives 12. Zero and negative sizes give 0 for both results.
    SetDocumentGraphics(nullptr);
    const struct {
        int16_t size, height, ascent;
    } cases[] = {{12, 16, 12}, {9, 12, 9}, {24, 32, 24}, {10, 13, 10}, {0, 0, 0}, {-3, 0, 0}};
    for (const auto& c : cases) {
        // Starting from -1 shows that the zeros expected for sizes 0 and -3 are really written.
        int16_t height = -1;
        int16_t ascent = -1;
        MeasureTextStyle(1, 0, c.size, &height, &ascent);
        EXPECT_EQ(height, c.height) << c.size;
        EXPECT_EQ(ascent, c.ascent) << c.size;
    }
    // Must be made while the table is still unset, since a new text record works out its metrics
    // at once: 12 * 4 / 3 = 16.
    auto* info = Make<TextInfo>(TextInfoClass);
    EXPECT_EQ(info->textHeight, 16);
    EXPECT_EQ(info->textAscent, 12);
}

TEST_F(ComponentInfoTest, DefaultTextPartWithoutAStackHasNoFontIndex) {
    auto* info = Make<TextInfo>(TextInfoClass);
    std::vector<uint8_t> expected = InfoPart(kInfoVisible);
    Append(expected, DefaultComponentPart(0));
    // Two bytes each, low byte first: height 16, font index -1 because there is no stack to ask,
    // size 12 and style 0. Then come one byte of alignment with a zero after it, and ascent 12.
    Append(expected, {16, 0, 0xFF, 0xFF, 12, 0, 0, 0, 0, 0, 12, 0});
    EXPECT_EQ(Stored(info), expected);
    // Read back without a stack: the class's default font.
    auto* copy = Make<TextInfo>(TextInfoClass);
    // Any font but the default would do; it proves that the 1 below was put there by reading.
    copy->textFont = 11;
    EXPECT_EQ(Read(copy, expected), expected.size());
    EXPECT_EQ(copy->textFont, 1);
}

TEST_F(ComponentInfoTest, OrdinaryWriteStoresTheFontsIndexInTheStacksTable) {
    ObjectHandle stack = MakeStack();
    auto* symbol = Make<TextInfo>(TextInfoClass);
    auto* arial = Make<TextInfo>(TextInfoClass);
    // The record reaches the font table through this field. Without it the index would be stored
    // as -1, as in the test above.
    symbol->component.info.record.stack = stack;
    arial->component.info.record.stack = stack;
    TextStyleSpec spec{};
    spec.font = 11;
    // The mask names the font alone, so the zeros in the other fields of spec are ignored.
    SetInfoTextAttributes(symbol, kTextAttrFont, &spec);
    spec.font = 10;
    SetInfoTextAttributes(arial, kTextAttrFont, &spec);

    // Storing is what enters a font in the table, so swapping these two lines would swap the
    // indexes expected below.
    std::vector<uint8_t> symbolBytes = Stored(symbol);
    std::vector<uint8_t> arialBytes = Stored(arial);
    // Symbol came first into the table, Arial second.
    EXPECT_EQ(symbolBytes[34], 0);
    EXPECT_EQ(symbolBytes[35], 0);
    EXPECT_EQ(arialBytes[34], 1);
    EXPECT_EQ(arialBytes[35], 0);
    EXPECT_EQ(g_stackInfo->fontCount, 2);
    // Writing again finds the fonts already there.
    Stored(symbol);
    EXPECT_EQ(g_stackInfo->fontCount, 2);

    auto* copy = Make<TextInfo>(TextInfoClass);
    copy->component.info.record.stack = stack;
    // The later index is read first, to show that the font is found by its index and not by the
    // order of reading.
    EXPECT_EQ(Read(copy, arialBytes), arialBytes.size());
    EXPECT_EQ(copy->textFont, 10);
    EXPECT_EQ(Read(copy, symbolBytes), symbolBytes.size());
    EXPECT_EQ(copy->textFont, 11);
    EXPECT_EQ(copy->textHeight, symbol->textHeight);
    EXPECT_EQ(copy->textAscent, symbol->textAscent);
}

TEST_F(ComponentInfoTest, PortableWriteCarriesTheFontDescription) {
    ObjectHandle stack = MakeStack();
    auto* info = Make<TextInfo>(TextInfoClass);
    info->component.info.record.stack = stack;
    TextStyleSpec spec{};
    spec.font = 11;
    spec.size = 18;
    spec.style = 2;
    spec.alignment = -1;
    SetInfoTextAttributes(info, kTextAttrFont | kTextAttrSize | kTextAttrStyle | kTextAttrAlign,
                          &spec);
    std::vector<uint8_t> bytes = Stored(info, true);
    ASSERT_EQ(bytes.size(), 80u);
    std::vector<uint8_t> part(bytes.begin() + 32, bytes.end());
    // Height is 18 + 4 + 1 for font 11, since style 2 lacks the bold bit. The index stays -1 in
    // this form, and alignment -1 is the byte 0xFF. From byte 12 on comes the description: the
    // font's two numbers, 2 and 0x12, the length of the name, and the name.
    std::vector<uint8_t> expected = {23, 0, 0xFF, 0xFF, 18, 0, 2, 0, 0xFF, 0, 18, 0,
                                     2, 0x12, 6, 'S', 'y', 'm', 'b', 'o', 'l'};
    // The 12 fixed bytes and the 36 of the description; what the name leaves free is zero.
    expected.resize(48, 0);
    EXPECT_EQ(part, expected);
    // The portable form leaves the stack's table alone.
    EXPECT_EQ(g_stackInfo->fontCount, 0);

    // Read in another program whose table knows the font under another number.
    graphics_.fonts = {{"Courier", 0, 0x31}, {"Times", 0, 0x12}, {"Symbol", 2, 0x12}};
    auto* copy = Make<TextInfo>(TextInfoClass);
    EXPECT_EQ(Read(copy, bytes, true), 80u);
    // Symbol is now third in the list, hence 10 + 2. It is found by its description, not by the
    // number 11 it had when written.
    EXPECT_EQ(copy->textFont, 12);
    EXPECT_EQ(copy->textSize, 18);
    EXPECT_EQ(copy->textStyle, 2);
    TextStyleSpec back{};
    GetInfoTextAttributes(copy, &back);
    // The single stored byte 0xFF is widened with its sign on the way out, so the caller gets back
    // the -1 that was set.
    EXPECT_EQ(back.alignment, -1);
    // A font new to the program is entered in its table.
    bytes[44 + 4] = 'X';
    EXPECT_EQ(Read(copy, bytes, true), 80u);
    // The description starts at 44 and its name at 47, so byte 48 is the second letter. The
    // changed name matches none of the three fonts and is added as the fourth, number 13.
    EXPECT_EQ(copy->textFont, 13);
    EXPECT_EQ(graphics_.fonts.back().name, "SXmbol");
    // A description without a name gives the class's default font.
    std::fill(bytes.begin() + 44, bytes.end(), 0);
    EXPECT_EQ(Read(copy, bytes, true), 80u);
    EXPECT_EQ(copy->textFont, 1);
    // The portable form cut short is a damaged part.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 60);
    // The 60 bytes hold the whole fixed part with size 18 but just 16 bytes of the description. A
    // size still at 9 afterwards shows that nothing of the text part was taken.
    copy->textSize = 9;
    EXPECT_EQ(Read(copy, cut, true), kRecordFailed);
    EXPECT_EQ(copy->textSize, 9);
}

TEST_F(ComponentInfoTest, StoredFontDescriptionsCutLongNames) {
    // The third font in the list, so its number is 12. The name is longer than a description can
    // hold.
    graphics_.fonts.push_back({std::string(40, 'N'), 1, 2});
    uint8_t description[kFontDescriptionSize];
    std::memset(description, 0xEE, sizeof description);
    StoreFontDescription(12, description);
    EXPECT_EQ(description[0], 1);
    EXPECT_EQ(description[1], 2);
    // The first three bytes leave 36 - 3 = 33 for the name, and the length byte gives the
    // shortened length, not 40. The name may fill the field to its end, with no closing zero.
    EXPECT_EQ(description[2], 33);
    for (uint32_t i = 3; i < kFontDescriptionSize; ++i) EXPECT_EQ(description[i], 'N') << i;
    // A number the graphics do not know, and no graphics at all: zeros.
    StoreFontDescription(99, description);
    EXPECT_EQ(std::vector<uint8_t>(description, description + kFontDescriptionSize),
              std::vector<uint8_t>(kFontDescriptionSize, 0));
    SetDocumentGraphics(nullptr);
    // The buffer is already all zeros from the step before, so one byte is set to show that it is
    // cleared again.
    description[5] = 7;
    StoreFontDescription(10, description);
    EXPECT_EQ(description[5], 0);
    const uint8_t arial[kFontDescriptionSize] = {0, 0x22, 5, 'A', 'r', 'i', 'a', 'l'};
    // With no graphics there is no font table to search or extend, and -1 says so.
    EXPECT_EQ(FontNumberFromDescription(arial), -1);
    SetDocumentGraphics(&kFontsOnly);
    // The same bytes find their font once a table is there; looking up a description does not need
    // the measuring function of this file.
    EXPECT_EQ(FontNumberFromDescription(arial), 10);
}

TEST_F(ComponentInfoTest, AscentZeroIsThreeQuartersOfTheHeight) {
    const struct {
        // Three quarters are rounded up: 17 gives 12.75 and so 13, 3 gives 2.25 and so 3. The last
        // row shows that an ascent other than 0 is kept as stored.
        int16_t height, storedAscent, ascent;
    } cases[] = {{16, 0, 12}, {17, 0, 13}, {3, 0, 3}, {0, 0, 0}, {16, 9, 9}};
    for (const auto& c : cases) {
        auto* info = Make<TextInfo>(TextInfoClass);
        std::vector<uint8_t> bytes = Stored(info);
        // Height and ascent are patched in their low bytes at the start and the end of the text
        // part, so the rows must stay below 256.
        bytes[32] = uint8_t(c.height);
        bytes[33] = 0;
        bytes[42] = uint8_t(c.storedAscent);
        bytes[43] = 0;
        EXPECT_EQ(Read(info, bytes), bytes.size());
        // The stored height counts, though measuring size 12 would give 16: reading does not
        // measure again.
        EXPECT_EQ(info->textHeight, c.height);
        EXPECT_EQ(info->textAscent, c.ascent) << c.height << " " << c.storedAscent;
    }
}

// One row: the record starts as new (font 1, style 0 unless given, size 12,
// height 16, ascent 12, alignment 0) and gets one SetTextAttributes.
struct AttributeCase {
    const char* what;
    int16_t startStyle;
    // The rows write the bits as numbers: 0x01 font, 0x02 style, 0x04 size, 0x08 text colour, 0x20
    // alignment, 0x40 height, 0x100 toggle the style, 0x200 ascent.
    uint16_t mask;
    // Filled by position: font, style, size, alignment, text colour, line height, ascent, flags.
    // Fields the mask does not name may hold anything.
    TextStyleSpec spec;
    // Whether the call counts as a change. That decides three things together: the modified mark,
    // the announcement, and whether the flags of spec are overwritten.
    bool changes;
    bool measures;
    int16_t font, style, size, height, ascent;
    // The record keeps alignment as an unsigned byte, so -1 is expected as 0xFF and 0x0101 as 1.
    uint8_t align;
    uint32_t color;
};

TEST_F(ComponentInfoTest, SetTextAttributesFollowsTheMaskRules) {
    const uint32_t kRed = 0x01000023;
    // Toggling 2 onto style 1 gives 3, and bold makes the height 12 + 4 + 1 = 17. A height bit in
    // the mask turns measuring off even when the height itself is 0 and ignored: size 18 is
    // stored, while 16 and 12 remain from before. A mask with font and style that names the values
    // already there measures nothing.
    const AttributeCase cases[] = {
        {"toggle style 1 on style 1 clears it", 1, 0x102, {1, 1, 12, 0, 0, 0, 0, 0}, true, true,
         1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"toggle style 2 on style 1 adds it", 1, 0x102, {1, 2, 12, 0, 0, 0, 0, 0}, true, true,
         1, 3, 12, 17, 12, 0, kDefaultTextColor},
        {"toggle with style 0 replaces", 1, 0x102, {1, 0, 12, 0, 0, 0, 0, 0}, true, true,
         1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"the same style changes nothing", 1, 0x02, {1, 1, 12, 0, 0, 0, 0, 0}, false, false,
         1, 1, 12, 17, 12, 0, kDefaultTextColor},
        {"a new style is stored", 0, 0x02, {1, 5, 12, 0, 0, 0, 0, 0}, true, true,
         1, 5, 12, 17, 12, 0, kDefaultTextColor},
        {"toggle bit alone does nothing", 0, 0x100, {1, 5, 12, 0, 0, 0, 0, 0}, false, false,
         1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"size 0 is ignored", 0, 0x04, {1, 0, 0, 0, 0, 0, 0, 0}, false, false,
         1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"negative size is ignored", 0, 0x04, {1, 0, -5, 0, 0, 0, 0, 0}, false, false,
         1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"a new size is measured", 0, 0x04, {1, 0, 18, 0, 0, 0, 0, 0}, true, true,
         1, 0, 18, 22, 18, 0, kDefaultTextColor},
        {"a font change re-measures", 0, 0x01, {11, 0, 12, 0, 0, 0, 0, 0}, true, true,
         11, 0, 12, 17, 12, 0, kDefaultTextColor},
        {"the same font changes nothing", 0, 0x01, {1, 3, 30, 0, 0, 0, 0, 0}, false, false,
         1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"a positive height is set without measuring", 0, 0x44, {1, 0, 18, 0, 0, 30, 0, 0},
         true, false, 1, 0, 18, 30, 12, 0, kDefaultTextColor},
        {"height 0 is ignored", 0, 0x40, {1, 0, 12, 0, 0, 0, 0, 0}, false, false,
         1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"height 0 with a size skips measuring", 0, 0x44, {1, 0, 18, 0, 0, 0, 0, 0}, true,
         false, 1, 0, 18, 16, 12, 0, kDefaultTextColor},
        {"the measured metrics unchanged", 0, 0x01 | 0x02, {1, 0, 12, 0, 0, 0, 0, 0}, false,
         false, 1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"the text colour", 0, 0x08, {1, 0, 12, 0, kRed, 0, 0, 0}, true, false,
         1, 0, 12, 16, 12, 0, kRed},
        {"alignment by its low byte", 0, 0x20, {1, 0, 12, 0x0101, 0, 0, 0, 0}, true, false,
         1, 0, 12, 16, 12, 1, kDefaultTextColor},
        {"alignment whose low byte is the same", 0, 0x20, {1, 0, 12, 0x0100, 0, 0, 0, 0}, false,
         false, 1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"right alignment", 0, 0x20, {1, 0, 12, -1, 0, 0, 0, 0}, true, false,
         1, 0, 12, 16, 12, 0xFF, kDefaultTextColor},
        {"an empty mask", 0, 0, {11, 1, 30, 1, kRed, 40, 0, 0}, false, false,
         1, 0, 12, 16, 12, 0, kDefaultTextColor},
        {"ascent is for reading only", 0, 0x200, {1, 0, 12, 0, 0, 0, 30, 0}, false, false,
         1, 0, 12, 16, 12, 0, kDefaultTextColor},
    };
    for (const AttributeCase& c : cases) {
        auto* info = Make<TextInfo>(TextInfoClass);
        // The style goes in through the setter, so that the height is measured to match it. The
        // row "the same style changes nothing" expects the 17 this produces.
        if (c.startStyle != 0) {
            TextStyleSpec start{};
            start.style = c.startStyle;
            SetInfoTextAttributes(info, kTextAttrStyle, &start);
        }
        // Setting the start style marks the record as modified, so the mark is cleared before the
        // call under test.
        RecordSetModified(info, false);
        Listen(info);
        announced_.clear();
        // Making the record and setting its start style have measured already; only the next call
        // is to be counted.
        graphics_.measured = 0;
        // A copy, because the setter writes the mask into the flags of the spec it is given and
        // the rows are constant.
        TextStyleSpec spec = c.spec;
        spec.flags = 0xBEEF;
        SetInfoTextAttributes(info, c.mask, &spec);
        EXPECT_EQ(info->textFont, c.font) << c.what;
        EXPECT_EQ(info->textStyle, c.style) << c.what;
        EXPECT_EQ(info->textSize, c.size) << c.what;
        EXPECT_EQ(info->textHeight, c.height) << c.what;
        EXPECT_EQ(info->textAscent, c.ascent) << c.what;
        EXPECT_EQ(info->textAlign, c.align) << c.what;
        EXPECT_EQ(info->component.textColor, c.color) << c.what;
        EXPECT_EQ(graphics_.measured != 0, c.measures) << c.what;
        if (c.changes) {
            EXPECT_TRUE(RecordGetModified(info)) << c.what;
            // On a change the caller's spec comes back with the mask that was applied, which is
            // what a listener reads from it.
            EXPECT_EQ(spec.flags, c.mask) << c.what;
            ASSERT_EQ(announced_.size(), 1u) << c.what;
            EXPECT_EQ(announced_[0].selector, kSelSetTextAttributes) << c.what;
            // The announcement passes the address of the caller's own spec, so a listener must not
            // keep the pointer beyond the caller's use of it.
            EXPECT_EQ(announced_[0].value, reinterpret_cast<intptr_t>(&spec)) << c.what;
        } else {
            EXPECT_FALSE(RecordGetModified(info)) << c.what;
            EXPECT_EQ(spec.flags, 0xBEEF) << c.what;
            EXPECT_TRUE(announced_.empty()) << c.what;
        }
    }
}

TEST_F(ComponentInfoTest, MeasuringIsAskedOnlyWhenFontStyleOrSizeChanged) {
    // One record goes through all the rows, so their order matters. The third row sets style 1;
    // the fourth goes back to 0 but gives height 25, so nothing is measured. The fifth repeats
    // size 12, which is no change.
    auto* info = Make<TextInfo>(TextInfoClass);
    const struct {
        uint16_t mask;
        TextStyleSpec spec;
        int measured;
    } cases[] = {
        {0x08, {1, 0, 12, 0, 0x00112233u, 0, 0, 0}, 0},
        {0x20, {1, 0, 12, 2, 0, 0, 0, 0}, 0},
        {0x02, {1, 1, 12, 0, 0, 0, 0, 0}, 1},
        {0x42, {1, 0, 12, 0, 0, 25, 0, 0}, 0},
        {0x04, {1, 0, 12, 0, 0, 0, 0, 0}, 0},
        {0x05, {10, 0, 14, 0, 0, 0, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        graphics_.measured = 0;
        TextStyleSpec spec = c.spec;
        SetInfoTextAttributes(info, c.mask, &spec);
        // The last row changes font and size together and still measures once, after both are
        // stored.
        EXPECT_EQ(graphics_.measured, c.measured) << c.mask;
    }
}

TEST_F(ComponentInfoTest, TextColourSetThroughAttributesIsAnnouncedAsAttributes) {
    auto* info = Make<TextInfo>(TextInfoClass);
    Listen(info);
    TextStyleSpec spec{};
    spec.textColor = 0x00ABCDEF;
    SetInfoTextAttributes(info, kTextAttrColor, &spec);
    EXPECT_EQ(InfoTextColor(info), 0x00ABCDEFu);
    ASSERT_EQ(announced_.size(), 1u);
    // The selector is not kSelSetTextColor, so a listener that follows the text colour has to
    // watch both announcements.
    EXPECT_EQ(announced_[0].selector, kSelSetTextAttributes);
}

TEST_F(ComponentInfoTest, TextPartRoundTripsEveryAttribute) {
    ObjectHandle stack = MakeStack();
    auto* info = Make<TextInfo>(TextInfoClass);
    info->component.info.record.stack = stack;
    TextStyleSpec spec{10, 5, 24, 1, 0x01000010u, 0, 0, 0};
    // 0x2F names font, style, size, text colour and alignment. The height is left out, so it is
    // measured: 24 + 4 + 1 = 29.
    SetInfoTextAttributes(info, 0x2F, &spec);
    Send<SetColorMethod>(info, kSelSetBackColor, 0x00112233u);
    std::vector<uint8_t> bytes = Stored(info);
    auto* copy = Make<TextInfo>(TextInfoClass);
    copy->component.info.record.stack = stack;
    EXPECT_EQ(Read(copy, bytes), bytes.size());
    TextStyleSpec a{};
    TextStyleSpec b{};
    GetInfoTextAttributes(info, &a);
    GetInfoTextAttributes(copy, &b);
    // The flags field can be compared along with the rest because the getter leaves it alone and
    // both specs started at zero.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_EQ(InfoBackColor(copy), 0x00112233u);
    EXPECT_EQ(Report(RecordCompare(copy, info, nullptr, nullptr, ',')), "");
    // Cut inside the text part: nothing of it is taken.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
    auto* other = Make<TextInfo>(TextInfoClass);
    // Two bytes are missing, the ascent at the end of the text part. The size 24 before it is
    // complete in the bytes, yet the record keeps its 12.
    EXPECT_EQ(Read(other, cut), kRecordFailed);
    EXPECT_EQ(other->textSize, 12);
}

TEST_F(ComponentInfoTest, TextCompareReportsEachAttributeInOrder) {
    auto* a = Make<TextInfo>(TextInfoClass);
    auto* b = Make<TextInfo>(TextInfoClass);
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')), "");
    TextStyleSpec spec{11, 3, 14, -1, 0, 0, 0, 0};
    SetInfoTextAttributes(b, 0x27, &spec);
    TextStyleSpec own{10, 0, 12, 1, 0, 0, 0, 0};
    // The mask 0x21 takes font and alignment and nothing else. Font 10 adds nothing to the height,
    // so a stays at 16.
    SetInfoTextAttributes(a, 0x21, &own);
    // Measured: b is 14 + 4 + bold + font 11 = 20 high with ascent 14; a is 16 and 12.
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')),
              "textheight,20,16\rtextsize,14,12\rtextascent,14,12\rtextstyle,bold,italic,plain\r"
              "textfont,Symbol,Arial\rtextalign,right,center\r");
    // A font the graphics cannot name reads as its number.
    a->textFont = 40;
    b->textFont = 41;
    // The fields are set directly, so nothing is measured or announced. With the other text fields
    // made equal, the font is the one difference left to report.
    a->textHeight = b->textHeight;
    a->textSize = b->textSize;
    a->textAscent = b->textAscent;
    a->textStyle = b->textStyle;
    a->textAlign = b->textAlign;
    EXPECT_EQ(Report(RecordCompare(a, b, nullptr, nullptr, ',')), "textfont,41,40\r");
}

TEST_F(ComponentInfoTest, RowsOfTheTwoClasses) {
    EXPECT_EQ(ComponentInfoClass->classId, ClassIdOf("CINF"));
    EXPECT_EQ(ComponentInfoClass->superclass, InfoRecordClass);
    EXPECT_EQ(TextInfoClass->classId, ClassIdOf("CTXI"));
    // The chain from InfoRecord through ComponentInfo to TextInfo is also the order of the stored
    // parts: 16 bytes, 16 bytes, then the text part.
    EXPECT_EQ(TextInfoClass->superclass, ComponentInfoClass);
    EXPECT_EQ(_GTN_GETCLASSPTR(ClassIdOf("CTXI")), TextInfoClass);
    for (Selector s : {kSelGetBackColor, kSelGetEnable, kSelGetForeColor, kSelGetStyle,
                       kSelGetTextColor, kSelGetVisualInfo, kSelSetBackColor, kSelSetEnable,
                       kSelSetForeColor, kSelSetStyle, kSelSetTextColor, kSelSetDefaultStyle,
                       kSelGetDefaultStyle})
        EXPECT_TRUE(_GTN_CLASSIMPLEMENTSMETHOD(ComponentInfoClass, s));
    for (Selector s : {kSelSetTextAttributes, kSelGetTextAttributes, kSelCompare, kSelInit,
                       kSelSetDefault, kSelGetRecordSize, kSelWriteRecord, kSelReadRecord,
                       kSelInitClass})
        EXPECT_TRUE(_GTN_CLASSIMPLEMENTSMETHOD(TextInfoClass, s));
    // These class values are what a new text record starts from, and the font is also the fallback
    // when a part being read yields none.
    const TextInfoClassVariables& defaults = TextInfoClassVariablesOf(TextInfoClass);
    EXPECT_EQ(defaults.defaultTextFont, 1);
    EXPECT_EQ(defaults.defaultTextSize, 12);
    EXPECT_EQ(defaults.defaultTextStyle, 0);
    EXPECT_EQ(defaults.defaultTextAlign, 0);
}

}  // namespace
