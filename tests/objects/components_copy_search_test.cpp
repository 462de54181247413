// Copying and finding over real card parts in real stack files: test part
// classes derived from CardPart keep their content in PartData and a second
// value in an additional-data class that stores its bytes. A card with its
// own parts and a background with a shared and a per-card part travel from
// one stack into another through transfer handles; single parts are pasted;
// a stack is saved as a copy object by object; find walks the parts' stored
// content; damaged transfer handles are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "objects/background_object.h"
#include "objects/card_part.h"
#include "objects/component_base.h"
#include "objects/component_info.h"
#include "objects/document_graphics.h"
#include "objects/part_data.h"
#include "objects/stack_info.h"
#include "platform/util/errors.h"
#include "platform/util/handles.h"
#include "platform/util/string_handles.h"
#include "support/font_table_double.h"
#include "support/real_stack_fixture.h"
#include "stackdb/format/driver.h"
#include "stackdb/object_store.h"
#include "stackdb/text_search.h"

namespace {

using real_stack::Counted;
using real_stack::Text;

// ---- The program's font table: run-time number = position + 10


// ---- An additional-data class that stores its value's bytes

ClassRecord* g_addClass = nullptr;

// The size announced here must match what TAdd_WriteRecord puts out: the inherited part, then 4
// bytes for the length and the stored block. With no value, both stop after the inherited part.
// For the 13 bytes of a value, for example, the size is before + 4 + StoredBlockSize(13).
intptr_t TAdd_GetRecordSize(AdditionalData* self, uint8_t portable) {
    const uint32_t before =
        uint32_t(SendSuper<GetRecordSizeMethod>(g_addClass, self, kSelGetRecordSize, portable));
    if (self->value == nullptr) return before;
    return intptr_t(before + 4 + StoredBlockSize(GetHandleSize(self->value)));
}
// Lets the inherited method write first and carries on at the offset it returns. A failure there
// is passed on unchanged, and a missing value adds nothing, under the same condition as in
// TAdd_GetRecordSize. The length word holds the true byte count, not the size of the stored block,
// so that the reader can tell the value from its filling.
intptr_t TAdd_WriteRecord(AdditionalData* self, RecordBuffer* buffer, uint32_t offset,
                          uint8_t portable) {
    const uint32_t start = uint32_t(
        SendSuper<WriteRecordMethod>(g_addClass, self, kSelWriteRecord, buffer, offset, portable));
    if (start == kRecordFailed || self->value == nullptr) return start;
    RecordWriter out(buffer, start);
    const uint32_t n = GetHandleSize(self->value);
    out.U32(n);
    out.Block(HandleData(self->value), n);
    return out.Result();
}
// Reads back what TAdd_WriteRecord wrote. The inherited part is read first, and what it used is
// taken off the length, so that the reader cannot run past this record into the next one. The
// subtraction is unsigned: a start before offset would wrap to a large number and be refused by
// the same comparison.
intptr_t TAdd_ReadRecord(AdditionalData* self, const RecordBuffer* buffer, uint32_t offset,
                         uint32_t length, uint8_t portable) {
    const uint32_t start = uint32_t(SendSuper<ReadRecordMethod>(g_addClass, self, kSelReadRecord,
                                                                buffer, offset, length, portable));
    if (start == kRecordFailed || start - offset > length) return kRecordFailed;
    RecordReader in(buffer, start, length - (start - offset));
    uint32_t n = 0;
    // The count comes from the file, so it is held against the bytes left before anything is
    // allocated or copied.
    if (!in.U32(&n) || n > in.Remaining()) return kRecordFailed;
    const uint8_t* bytes = in.Take(n);
    // Steps over the filling between the value's own length and its stored block size, so that the
    // returned offset is the end of the block.
    in.Skip(StoredBlockSize(n) - n);
    Handle value = AllocHandle(n);
    if (value == nullptr) return kRecordFailed;
    // An empty value has nothing to copy, and memcpy is not called for it.
    if (n != 0) std::memcpy(HandleData(value), bytes, n);
    // The old value is given up only when the new one is complete. The earlier failure returns
    // therefore leave the object with the value it had.
    DisposeAddDataValue(self->value);
    self->value = value;
    return intptr_t(in.Result());
}

// ---- The test part classes

ClassRecord* g_fieldClass = nullptr;    // text and additional data
ClassRecord* g_buttonClass = nullptr;   // text only

// The ids stay the same when the class table is restarted, whereas the class pointers above are
// made anew by RegisterPartClasses. Tests that restart the classes compare by id while the classes
// are absent.
const ClassId kFieldId = ClassIdOf("TFld");
const ClassId kButtonId = ClassIdOf("TBtn");

// Copies the present value of g_addClass into the class data, so the additional-data class has to
// exist before this runs. The name literals are split after the length byte because "f" and "F"
// are hexadecimal digits: written in one piece, the escape would swallow them.
intptr_t Field_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.partDataClass = PartDataClass;
    data->persistent.parts.addDataClass = g_addClass;
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x05" "field"), nullptr,
                            nullptr, reinterpret_cast<const unsigned char*>("\x05" "Field"));
    return 0;
}
// Sets no additional-data class, so a button carries text only. The lower-case name is the one
// that shows up in default names such as "button id 7". The literals are split because "b" is a
// hexadecimal digit too.
intptr_t Button_InitClass(ClassRecord* cls) {
    ComponentClassDataOf(cls)->persistent.parts.partDataClass = PartDataClass;
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x06" "button"), nullptr,
                            nullptr, reinterpret_cast<const unsigned char*>("\x06" "Button"));
    return 0;
}

// The initialiser is a template argument because Bind needs it at compile time. It is bound as the
// class's override and also run once here on the new record, so the data classes are set before
// the first part is created. The override count of 1 must agree with the array.
template <intptr_t (*init)(ClassRecord*)>
ClassRecord* NewPartClass(ClassId id) {
    MethodBinding overrides[] = {Bind<init>(kSelInitClass)};
    ClassRecord* cls = _GTN_NEWCLASS2(id, CardPartClass, kComponentClassDataSize, 0, 1,
                                      sizeof(CardPart), 0, nullptr, overrides);
    if (cls != nullptr) init(cls);
    return cls;
}

// Copies the bytes out, so the result stays valid after the handle is freed. A null handle gives
// an empty vector: a failed copy then shows up as a block of size 0 instead of stopping the test.
std::vector<uint8_t> BytesOf(Handle h) {
    if (h == nullptr) return {};
    const auto* data = static_cast<const uint8_t*>(HandleData(h));
    return {data, data + GetHandleSize(h)};
}
// Goes by the handle's size and not by a terminating null, so carriage returns and null bytes in
// the content are kept.
std::string StringOf(Handle h) {
    const std::vector<uint8_t> b = BytesOf(h);
    return {b.begin(), b.end()};
}
// Makes a handle of exactly the text's length, without a terminator. It is null if the allocation
// fails; an empty text gives a handle of size 0.
Handle HandleOf(const std::string& text) {
    Handle h = AllocHandle(uint32_t(text.size()));
    if (h != nullptr && !text.empty()) std::memcpy(HandleData(h), text.data(), text.size());
    return h;
}
// Looks for the text as a run of raw bytes anywhere in a transfer block, whatever record it lies
// in. An empty text would be found in every block.
bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The object must not be null; callers check their pointers first.
uint32_t IdOf(ObjectHandle object) { return AsPersistent(object)->objectId; }

// What a part carries, read through the part's own operations.
struct PartState {
    // These are copies, so a state taken before CloseAll can still be compared with a part read
    // after the stack is reopened.
    std::string name;
    std::string content;
    std::string script;
    std::vector<uint8_t> addData;   // the value's bytes after its class header
    uint32_t backColor = 0, foreColor = 0, textColor = 0;
    intptr_t font = 0, size = 0, style = 0, align = 0;
    // Compares every field. A field added to the struct is therefore checked by all tests that
    // compare states, and StateOf has to fill it.
    bool operator==(const PartState&) const = default;
};

// Reads a part only through messages, so it works alike for parts just created, pasted and read
// from a file. It asks for copies of the content, the script and the additional value and frees
// them after taking their bytes; the part's own data is not touched.
PartState StateOf(ObjectHandle part) {
    PartState s;
    // One length byte and up to 255 characters.
    unsigned char name[256] = {0};
    Send<GetTextMethod>(part, kSelGetName, name);
    s.name = Text(name);
    Handle content = reinterpret_cast<Handle>(Send<PartCopyGetMethod>(part, kSelGetDataHandle, uint8_t(1)));
    s.content = StringOf(content);
    FreeHandle(content);
    Handle script = reinterpret_cast<Handle>(Send<GetScriptMethod>(part, kSelGetScript, uint8_t(1)));
    s.script = StringOf(script);
    FreeHandle(script);
    // Only some classes have additional data, and an instance may have none, so this is asked
    // before the value is fetched. Otherwise addData stays empty, as it does for a button.
    if (Send<LevelMethod>(part, kSelHasAddData) != 0) {
        Handle value = reinterpret_cast<Handle>(Send<PartCopyGetMethod>(part, kSelGetAddData, uint8_t(1)));
        std::vector<uint8_t> b = BytesOf(value);
        // Drops the class header that SetAddBytes left room for. A value shorter than the header
        // gives no bytes instead of a range that runs backwards.
        if (b.size() >= kAddDataHeaderSize) s.addData.assign(b.begin() + kAddDataHeaderSize, b.end());
        // An additional value is given up through its own disposal routine, not through FreeHandle
        // as the content and the script are.
        DisposeAddDataValue(value);
    }
    s.backColor = uint32_t(Send<GetColorMethod>(part, kSelGetBackColor));
    s.foreColor = uint32_t(Send<GetColorMethod>(part, kSelGetForeColor));
    s.textColor = uint32_t(Send<GetColorMethod>(part, kSelGetTextColor));
    s.font = Send<TextAttributeGetMethod>(part, kSelGetTextFont);
    s.size = Send<TextAttributeGetMethod>(part, kSelGetTextSize);
    s.style = Send<TextAttributeGetMethod>(part, kSelGetTextStyle);
    s.align = Send<TextAttributeGetMethod>(part, kSelGetTextAlign);
    return s;
}

// Lets a failed comparison print both states. Of the additional data only the size is shown, so
// two states can print alike and still differ in those bytes.
std::ostream& operator<<(std::ostream& os, const PartState& s) {
    return os << "{" << s.name << " \"" << s.content << "\" script \"" << s.script << "\" add "
              << s.addData.size() << " colours " << s.backColor << "/" << s.foreColor << "/"
              << s.textColor << " font " << s.font << " " << s.size << " " << s.style << " "
              << s.align << "}";
}

class ComponentsCopySearchTest : public real_stack::RealStackTest {
protected:
    // A fatal assertion in the base SetUp leaves only that function. Without the check the part
    // classes would be registered on top of a set-up that did not finish.
    void SetUp() override {
        RealStackTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterPartClasses();
        fonts_.SetNames({"Arial", "Symbol"});
        previous_ = SetDocumentGraphics(test_support::FontTableDouble::Entries());
    }
    // Kept apart from SetUp because a test that restarts the class table calls it again to get the
    // part classes back.
    void RegisterPartClasses() {
        MethodBinding addOverrides[] = {
            Bind<&TAdd_GetRecordSize>(kSelGetRecordSize),
            Bind<&TAdd_WriteRecord>(kSelWriteRecord),
            Bind<&TAdd_ReadRecord>(kSelReadRecord),
        };
        // This class must come before the field class, whose initialiser stores g_addClass. The 3
        // is the number of overrides; the value itself stays in the inherited object layout, so
        // the instance size is that of AdditionalData.
        g_addClass = _GTN_NEWCLASS2(ClassIdOf("TAdd"), AdditionalDataClass, kRecordObjectClassDataSize,
                                    0, 3, sizeof(AdditionalData), 0, nullptr, addOverrides);
        ASSERT_NE(g_addClass, nullptr);
        g_fieldClass = NewPartClass<&Field_InitClass>(kFieldId);
        g_buttonClass = NewPartClass<&Button_InitClass>(kButtonId);
        ASSERT_NE(g_fieldClass, nullptr);
        ASSERT_NE(g_buttonClass, nullptr);
    }
    // Runs the base tear-down under the test's font table and then puts the earlier one back,
    // before fonts_ is destroyed.
    void TearDown() override {
        RealStackTest::TearDown();
        SetDocumentGraphics(previous_);
    }

    // Passes an object that came with a reference on to the fixture and returns the same pointer.
    // Callers wrap the creating or finding call directly and test the result for null afterwards.
    ObjectHandle Keep(ObjectHandle object) {
        return Hold(reinterpret_cast<intptr_t>(object));
    }
    // Adds no reference: the pointer is the card's own link to its background.
    Background* BackgroundOf(Card* card) { return static_cast<Background*>(card->background); }
    // An empty name is passed as null. With -1 as the position, cards come to lie in the order
    // they are created, which the find tests rely on: cards_[1] is reported as card number 1. The
    // counted string is a temporary and lives until the call has returned.
    Card* NewCardOn(Stack* stack, Background* background, const std::string& name) {
        return Hold<Card>(Send<CreateSubObjectMethod>(stack, kSelCreateSubObject, CardClass,
                                                      reinterpret_cast<intptr_t>(background),
                                                      name.empty() ? nullptr : Counted(name).bytes, -1));
    }
    // An empty name is passed as null, and the part then goes by its default name, such as "button
    // id 7". The position -1 is used here as for cards.
    CardPart* NewCardPart(Card* card, ClassRecord* cls, const std::string& name) {
        return Hold<CardPart>(Send<intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t)>(
            card, kSelCreateSubObject, cls, intptr_t(0), name.empty() ? nullptr : Counted(name).bytes,
            int32_t(-1), uint8_t(0)));
    }
    // A card given makes the part per-card, with its instance on that card.
    CardPart* NewBackgroundPart(Background* background, Card* perCardOn, const std::string& name) {
        // Makes parts of the field class only. With a null card the part is shared, and its
        // content belongs to the background; with a card it gets separate content for each card,
        // and the instance returned is the one on the given card.
        return Hold<CardPart>(Send<intptr_t(ClassRecord*, ObjectHandle, const unsigned char*, int32_t, uint8_t)>(
            background, kSelCreateSubObject, g_fieldClass, static_cast<ObjectHandle>(perCardOn),
            Counted(name).bytes, int32_t(-1), uint8_t(0)));
    }
    // For a per-card part the card chooses which content the instance shows. For a shared part the
    // same object comes back whichever card is given. The null class means that a part of any
    // class will do.
    CardPart* BackgroundPart(Background* background, Card* through, uint32_t id) {
        return reinterpret_cast<CardPart*>(Keep(_GTN_GETBKGNDCCBYID(background, through, nullptr, id)));
    }
    // Searches the card's own parts only; a background part has to be asked for through
    // BackgroundPart.
    CardPart* CardPartById(Card* card, uint32_t id) {
        return reinterpret_cast<CardPart*>(Keep(_GTN_GETCARDCCBYID(card, nullptr, id)));
    }

    // The new handle goes to the part with the call and is not freed here, unlike the script's
    // handle in SetScript.
    static void SetContent(ObjectHandle part, const std::string& text) {
        Send<PartHandleSetMethod>(part, kSelSetDataHandle, HandleOf(text));
    }
    static void SetScript(ObjectHandle object, const std::string& text) {
        // The script record copies the text.
        Handle h = HandleOf(text);
        Send<SetScriptMethod>(object, kSelSetScript, h);
        FreeHandle(h);
    }
    // Stores bytes as an additional value of g_addClass. The value begins with a class header, so
    // room for it is allocated and the bytes are placed behind it; StateOf takes them from the
    // same place. For "perCardRuns" the size is the header plus 11.
    void SetAddBytes(ObjectHandle part, const std::string& bytes) {
        Handle value = NewAddDataValue(g_addClass, uint32_t(kAddDataHeaderSize + bytes.size()));
        ASSERT_NE(value, nullptr);
        std::memcpy(static_cast<uint8_t*>(HandleData(value)) + kAddDataHeaderSize, bytes.data(), bytes.size());
        Send<PartValueSetMethod>(part, kSelSetAddData, value);
    }
    // The font is a run-time number of the table installed at the moment: with the fixture's first
    // list, 10 is Arial and 11 is Symbol.
    static void SetText(ObjectHandle part, int16_t font, int16_t size, int16_t style, uint8_t align) {
        Send<TextAttributeSetMethod>(part, kSelSetTextFont, font);
        Send<TextAttributeSetMethod>(part, kSelSetTextSize, size);
        Send<TextAttributeSetMethod>(part, kSelSetTextStyle, style);
        Send<TextAlignSetMethod>(part, kSelSetTextAlign, align);
    }

    const DocumentGraphics* previous_ = nullptr;
    test_support::FontTableDouble fonts_{false};
};

// A fresh find of a pattern in normal mode from a card, wrapping.
bool FindFrom(ObjectHandle card, const std::string& pattern, FindResult* hit) {
    // Builds the request as a counted string, so the pattern may have at most 255 characters. The
    // search is not restricted to a class or a part, because the other fields stay zero.
    FindRequest r{};
    r.startCard = card;
    r.pattern[0] = uint8_t(pattern.size());
    std::memcpy(r.pattern + 1, pattern.data(), pattern.size());
    r.mode = kFindNormal;
    r.locatorKind = kLocateAny;
    r.scope = kScopeWrap;
    // Marks an earlier find as outdated, so that this one starts from the given card and does not
    // go on from the last hit.
    _GTN_SETFINDSTALE(true);
    return _GTN_FINDTEXTINSTACK(&r, hit);
}

// ---- Copy and paste of a card with its parts into another stack

struct SourceStack {
    // The object pointers are good only until CloseAll. What a test needs after that is held as
    // ids and states below.
    Stack* stack = nullptr;
    Background* background = nullptr;
    Card* first = nullptr;
    Card* copied = nullptr;      // the card that travels
    // Part ids as they are in the source stack. Pasted cards keep these ids for their parts, so
    // the same numbers find the parts in the other stack.
    uint32_t titleId = 0, noteId = 0, bodyId = 0, labelId = 0;
    // The states expected after a paste or a copy. A test that changes the font table takes a copy
    // and adjusts the font number before it compares.
    PartState title, note, body, label;
    std::string cardScript;
};

// Adds the stack that the copy tests start from. Each test calls BuildSource itself and then looks
// for a fatal failure, because an assertion inside the helper does not end the test that called
// it.
class ComponentsCopyTest : public ComponentsCopySearchTest {
protected:
    // A background with a shared "title" and a per-card "note"; three cards,
    // the third with its own field "body" and button "label".
    void BuildSource(SourceStack& s) {
        // Fills s step by step. The objects come first, then the save, and the expected states
        // last, so that they describe the parts as they stand after being written.
        s.stack = NewStack("a.stk");
        ASSERT_NE(s.stack, nullptr);
        s.first = FirstCard(s.stack);
        ASSERT_NE(s.first, nullptr);
        s.background = BackgroundOf(s.first);
        Card* second = NewCardOn(s.stack, s.background, "second");
        s.copied = NewCardOn(s.stack, s.background, "travelling");
        ASSERT_TRUE(second && s.copied);
        CardPart* title = NewBackgroundPart(s.background, nullptr, "title");
        CardPart* note = NewBackgroundPart(s.background, s.first, "note");
        ASSERT_TRUE(title && note);
        // Giving a card when the part was created is what made it per-card; the travelling card's
        // separate note depends on it.
        ASSERT_EQ(AsComponent(note)->perCard, 1);
        SetContent(title, "shared title words");
        Send<SetColorMethod>(title, kSelSetBackColor, 0x00C0D0E0u);
        SetText(title, 11, 18, 1, 1);   // Symbol
        SetScript(title, "on mouseUp\r  go next\rend mouseUp");
        Send<SetColorMethod>(note, kSelSetTextColor, 0x00FF0000u);
        SetScript(note, "on openField\r  beep\rend openField");
        SetContent(note, "note of the first card");
        // The same part seen through another card. Its content is set apart from the first card's,
        // and only this instance gets additional data. Tests can thus tell from the bytes which
        // card's note they were given.
        CardPart* there = BackgroundPart(s.background, s.copied, IdOf(note));
        ASSERT_NE(there, nullptr);
        SetContent(there, "note of the travelling card");
        SetAddBytes(there, "perCardRuns");

        CardPart* body = NewCardPart(s.copied, g_fieldClass, "body");
        CardPart* label = NewCardPart(s.copied, g_buttonClass, "label");
        ASSERT_TRUE(body && label);
        SetContent(body, "body text of the card");
        SetAddBytes(body, "styleRunBytes");
        Send<SetColorMethod>(body, kSelSetForeColor, 0x00102030u);
        Send<SetColorMethod>(body, kSelSetBackColor, 0x00405060u);
        // Fonts by number: 10 is Arial here and 11, used for the title, is Symbol. Using both lets
        // a later change of the table show whether each font is found again by its name.
        SetText(body, 10, 14, 2, 2);   // Arial
        SetScript(body, "on mouseUp\r  put 1 into x\rend mouseUp");
        SetContent(label, "press");
        SetScript(s.copied, "on openCard\r  show me\rend openCard");
        ASSERT_TRUE(_GTN_SAVESTACK(s.stack, 0, 0));

        s.titleId = IdOf(title);
        s.noteId = IdOf(note);
        s.bodyId = IdOf(body);
        s.labelId = IdOf(label);
        s.title = StateOf(title);
        // The info record and script belong to the part as a whole: read
        // them through the instance that changed them.
        s.note = StateOf(note);
        // The expected note is put together from two instances: colours, script and name from the
        // one on the first card, content and additional data from the one on the travelling card.
        // This is what the travelling card must show after a paste.
        const PartState content = StateOf(there);
        s.note.content = content.content;
        s.note.addData = content.addData;
        s.body = StateOf(body);
        s.label = StateOf(label);
        Handle cardScript = reinterpret_cast<Handle>(Send<GetScriptMethod>(s.copied, kSelGetScript, uint8_t(1)));
        s.cardScript = StringOf(cardScript);
        FreeHandle(cardScript);
        // Asks only that the script begins with the text given. The whole text read back is what
        // later comparisons use, so anything the script record keeps behind it is covered there.
        EXPECT_EQ(s.cardScript.rfind("on openCard\r  show me\rend openCard", 0), 0u);
        EXPECT_EQ(s.note.content, "note of the travelling card");
        EXPECT_EQ(s.body.font, 10);
        EXPECT_EQ(s.title.font, 11);
    }
};

// Follows one card through its whole way: into transfer handles, into a second stack, through a
// save and a reopening under another font table, and at last through a find. The background goes
// first, since the card's paste needs a background in the target stack to lie on.
TEST_F(ComponentsCopyTest, CardTravelsWithItsPartsAndItsBackgroundIsReused) {
    SourceStack s;
    BuildSource(s);
    ASSERT_FALSE(HasFatalFailure());
    auto card = reinterpret_cast<Handle>(Send<SaveToHandleMethod>(s.copied, kSelSaveObjectToHandle));
    auto background = reinterpret_cast<Handle>(Send<SaveToHandleMethod>(s.background, kSelSaveObjectToHandle));
    ASSERT_TRUE(card && background);
    const std::vector<uint8_t> cardBytes = BytesOf(card);
    // Two own parts, one per-card block; the shared content is not in the card's handle.
    EXPECT_EQ(GetLE32(cardBytes.data() + kXferWord24), 2u);
    // The counts are read straight from the card's header. The byte searches that follow show
    // whose content went along: the card's handle holds the travelling note but not the first
    // card's, and shared text goes with the background.
    EXPECT_EQ(GetLE32(cardBytes.data() + kXferBackgroundCount), 2u);
    EXPECT_TRUE(Contains(cardBytes, "note of the travelling card"));
    EXPECT_FALSE(Contains(cardBytes, "note of the first card"));
    EXPECT_FALSE(Contains(cardBytes, "shared title words"));
    const std::vector<uint8_t> backgroundBytes = BytesOf(background);
    // The background's block is the reverse case: it holds the shared text and no card's note.
    EXPECT_TRUE(Contains(backgroundBytes, "shared title words"));
    EXPECT_FALSE(Contains(backgroundBytes, "note of the"));

    Stack* b = NewStack("b.stk");
    ASSERT_NE(b, nullptr);
    Card* bFirst = FirstCard(b);
    ASSERT_NE(bFirst, nullptr);
    // The new stack's own background and card hold the ids of the source's first ones.
    ASSERT_EQ(IdOf(bFirst->background), IdOf(s.background));
    // The next checks depend on this collision: the pasted background meets an id already in use
    // and must get a new one. The travelling card's id, on the other hand, must be free in the new
    // stack.
    ASSERT_EQ(IdOf(bFirst), IdOf(s.first));
    ASSERT_NE(IdOf(s.copied), IdOf(bFirst));

    // The background is pasted with 0 where the card's paste below passes its background. The
    // result carries a reference, which Keep hands to the fixture.
    auto* pastedBackground = reinterpret_cast<Background*>(Keep(reinterpret_cast<ObjectHandle>(
        Send<CreateFromHandleMethod>(b, kSelCreateSubObjectFromHandle, background, intptr_t(0), -1, -1))));
    ASSERT_NE(pastedBackground, nullptr);
    EXPECT_NE(IdOf(pastedBackground), IdOf(s.background));   // taken: renewed
    // The paste brings both parts of the background but no card.
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(pastedBackground), 0u);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(pastedBackground, nullptr), 2);
    // Still without cards, it is already equal to the copied one.
    ObjectHandle early = reinterpret_cast<ObjectHandle>(
        Send<CreateFromHandleMethod>(b, kSelCreateSubObjectFromHandle, background, intptr_t(0), -1, -1));
    // The same pointer comes back, not a second background. Although its id was renewed, the
    // pasted background is recognised as equal to the one in the handle.
    EXPECT_EQ(early, pastedBackground);
    // A reused background comes with a reference of its own, and the pointer is already held once,
    // so this one is given back at once.
    Release(early);
    // The stack's own background and the pasted one.
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(b), 2u);
    auto* pasted = reinterpret_cast<Card*>(Keep(reinterpret_cast<ObjectHandle>(Send<CreateFromHandleMethod>(
        b, kSelCreateSubObjectFromHandle, card, reinterpret_cast<intptr_t>(pastedBackground), -1, -1))));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(IdOf(pasted), IdOf(s.copied));   // free: kept
    EXPECT_EQ(pasted->background, pastedBackground);

    // Pasted again, the background is found equal and reused.
    ObjectHandle again = reinterpret_cast<ObjectHandle>(
        Send<CreateFromHandleMethod>(b, kSelCreateSubObjectFromHandle, background, intptr_t(0), -1, -1));
    EXPECT_EQ(again, pastedBackground);
    Release(again);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(b), 2u);
    // The same card pasted again while the first copy is there: a new id.
    ObjectHandle second = Keep(reinterpret_cast<ObjectHandle>(Send<CreateFromHandleMethod>(
        b, kSelCreateSubObjectFromHandle, card, reinterpret_cast<intptr_t>(pastedBackground), -1, -1)));
    // The handle is not used up by a paste and serves a second time.
    ASSERT_NE(second, nullptr);
    EXPECT_NE(IdOf(second), IdOf(s.copied));
    // The new stack's first card and the two pasted copies.
    EXPECT_EQ(_GTN_GETCARDCOUNT(b), 3u);
    // The ids are noted now because the pointers are of no use after CloseAll.
    const uint32_t pastedId = IdOf(pasted), secondId = IdOf(second), backgroundId = IdOf(pastedBackground);
    FreeHandle(card);
    FreeHandle(background);
    ASSERT_TRUE(_GTN_SAVESTACK(b, 0, 0));
    CloseAll();

    // Another run of the program, whose font table numbers the fonts differently.
    fonts_.SetNames({"Courier", "Symbol", "Arial"});
    // Under the new list Courier is 10, Symbol 11 and Arial 12.
    Stack* reopened = OpenStack("b.stk");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(reopened), 2u);
    EXPECT_EQ(_GTN_GETCARDCOUNT(reopened), 3u);
    // Found by the id it kept through the paste, the save and the reopening.
    auto* c = reinterpret_cast<Card*>(Keep(_GTN_GETCARDBYID(reopened, pastedId, nullptr)));
    ASSERT_NE(c, nullptr);
    auto* bg = static_cast<Background*>(c->background);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(IdOf(bg), backgroundId);
    unsigned char name[256];
    Send<GetTextMethod>(c, kSelGetName, name);
    EXPECT_EQ(Text(name), "travelling");
    Handle script = reinterpret_cast<Handle>(Send<GetScriptMethod>(c, kSelGetScript, uint8_t(1)));
    EXPECT_EQ(StringOf(script), s.cardScript);
    FreeHandle(script);

    // Arial has moved from 10 to 12, so the body's expected number changes. Symbol is at position
    // 1 in both lists and stays 11. Every other field must be the same as in the source.
    PartState body = s.body, title = s.title;
    body.font = 12;    // Arial, by name
    title.font = 11;   // Symbol, by name
    // The parts kept their ids as well, since nothing on the pasted card was using them.
    CardPart* pb = CardPartById(c, s.bodyId);
    CardPart* pl = CardPartById(c, s.labelId);
    ASSERT_TRUE(pb && pl);
    EXPECT_EQ(StateOf(pb), body);
    EXPECT_EQ(StateOf(pl), s.label);
    // Both background parts are fetched through the pasted card, so the note shows that card's
    // content and the title the shared one.
    CardPart* pn = BackgroundPart(bg, c, s.noteId);
    CardPart* pt = BackgroundPart(bg, c, s.titleId);
    ASSERT_TRUE(pn && pt);
    EXPECT_EQ(AsComponent(pn)->perCard, 1);
    EXPECT_EQ(AsComponent(pt)->perCard, 0);
    EXPECT_EQ(StateOf(pn), s.note);
    EXPECT_EQ(StateOf(pt), title);
    // The second copy carries its own per-card content; the shared one is there once.
    auto* c2 = reinterpret_cast<Card*>(Keep(_GTN_GETCARDBYID(reopened, secondId, nullptr)));
    ASSERT_NE(c2, nullptr);
    CardPart* pn2 = BackgroundPart(bg, c2, s.noteId);
    ASSERT_NE(pn2, nullptr);
    EXPECT_EQ(StateOf(pn2).content, "note of the travelling card");
    CardPart* pt2 = BackgroundPart(bg, c2, s.titleId);
    // Fetched through the second card, the shared title is the very same object; only the note has
    // an instance for each card.
    EXPECT_EQ(pt2, pt);

    // The pasted cards' texts are found, their signatures made when they were saved.
    Card* start = FirstCard(reopened);
    ASSERT_NE(start, nullptr);
    FindResult hit{};
    // The word stands in the per-card note, so the hit names a background part. Hits in the body
    // and in the title follow, one for each place where content can be stored.
    ASSERT_TRUE(FindFrom(start, "travelling", &hit));
    EXPECT_EQ(hit.objectId, s.noteId);
    EXPECT_EQ(hit.inBackgroundComponent, 1);
    ASSERT_TRUE(FindFrom(start, "body", &hit));
    EXPECT_EQ(hit.objectId, s.bodyId);
    EXPECT_EQ(hit.inBackgroundComponent, 0);
    ASSERT_TRUE(FindFrom(start, "words", &hit));
    EXPECT_EQ(hit.objectId, s.titleId);
    EXPECT_EQ(hit.onCard, 0);
    // For shared text there is no card to report, so where holds the background's id and not a
    // card number.
    EXPECT_EQ(hit.where, backgroundId);
    // The find keeps the record of its last hit. It is let go here, before the tear-down closes
    // the stack.
    ResetLastFind();
}

// A card copied, deleted and pasted back into its stack gets its id again,
// with its parts and its per-card content.
TEST_F(ComponentsCopyTest, DeletedCardPastedBackKeepsItsId) {
    // The order matters: the copy is made and the id noted while the card is still in the stack,
    // since both are needed after the deletion.
    SourceStack s;
    BuildSource(s);
    ASSERT_FALSE(HasFatalFailure());
    Handle h = _GTN_COPYCARD(s.copied);
    ASSERT_NE(h, nullptr);
    const uint32_t id = IdOf(s.copied);
    Retain(s.copied);   // the deletion gives up a reference
    ASSERT_TRUE(_GTN_DELETECARD(s.copied));
    EXPECT_EQ(_GTN_GETCARDCOUNT(s.stack), 2u);
    EXPECT_EQ(_GTN_GETCARDBYID(s.stack, id, nullptr), nullptr);
    // Pasted at position 1, between the two cards that are left, so that the directory check below
    // tells this place from both the first and the last.
    auto* back = reinterpret_cast<Card*>(Keep(_GTN_PASTECARD(s.stack, s.background, h, 1)));
    // The pasted card does not depend on the handle, which can go before the card is looked at.
    FreeHandle(h);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(IdOf(back), id);
    DirectoryPosition pos;
    // Looks the card up in the stack's directory and not in the object, to show that the entry
    // itself sits at the position asked for.
    ASSERT_TRUE(FindCardEntry(back, 0, &pos));
    EXPECT_EQ(pos.ordinal, 1u);
    CardPart* body = CardPartById(back, s.bodyId);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(StateOf(body), s.body);
    CardPart* note = BackgroundPart(s.background, back, s.noteId);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(StateOf(note).content, "note of the travelling card");
    // The stack must still be writable after a deletion and the return of the same id.
    ASSERT_TRUE(_GTN_SAVESTACK(s.stack, 0, 0));
}

// A single part pasted on a card and on a background keeps its id where it
// is free, takes a new one (and its default name for it) where it is taken,
// and arrives with its records.
TEST_F(ComponentsCopyTest, SinglePartsPasteOnBothLayers) {
    // One block is pasted several times, and each time the target decides about the id: taken on
    // the card it came from, free in another stack. After that a shared part and a per-card part
    // go to a background, and an unnamed part shows what becomes of a default name.
    SourceStack s;
    BuildSource(s);
    ASSERT_FALSE(HasFatalFailure());
    CardPart* body = CardPartById(s.copied, s.bodyId);
    ASSERT_NE(body, nullptr);
    auto h = reinterpret_cast<Handle>(Send<SaveToHandleMethod>(body, kSelSaveObjectToHandle));
    ASSERT_NE(h, nullptr);
    // The class can be told from the handle alone, before anything is pasted.
    EXPECT_EQ(_GTN_GETCOPYCLASS(h), g_fieldClass);

    // On the card it came from: the id is taken.
    auto* again = reinterpret_cast<CardPart*>(Keep(reinterpret_cast<ObjectHandle>(
        Send<CreateFromHandleMethod>(s.copied, kSelCreateSubObjectFromHandle, h, intptr_t(0), -1, -1))));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(IdOf(again), s.bodyId);
    // PartState has no id, so the two parts can be equal although their ids differ.
    EXPECT_EQ(StateOf(again), s.body);   // a name of its own is kept
    // On another card of another stack: the id is free.
    Stack* b = NewStack("b.stk");
    ASSERT_NE(b, nullptr);
    Card* target = FirstCard(b);
    auto* there = reinterpret_cast<CardPart*>(Keep(reinterpret_cast<ObjectHandle>(
        Send<CreateFromHandleMethod>(target, kSelCreateSubObjectFromHandle, h, intptr_t(0), -1, -1))));
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(IdOf(there), s.bodyId);
    // A copy, because its font number is changed further down for the run with the other font
    // table.
    PartState expected = s.body;
    EXPECT_EQ(StateOf(there), expected);
    FreeHandle(h);

    // The shared background part pasted on the other stack's background.
    CardPart* title = BackgroundPart(s.background, s.first, s.titleId);
    ASSERT_NE(title, nullptr);
    Handle t = reinterpret_cast<Handle>(Send<SaveToHandleMethod>(title, kSelSaveObjectToHandle));
    ASSERT_NE(t, nullptr);
    Background* targetBackground = BackgroundOf(target);
    auto* pastedTitle = reinterpret_cast<CardPart*>(Keep(reinterpret_cast<ObjectHandle>(
        Send<CreateFromHandleMethod>(targetBackground, kSelCreateSubObjectFromHandle, t, intptr_t(0), -1, -1))));
    ASSERT_NE(pastedTitle, nullptr);
    // Pasted without a card, the part arrives shared, as it was in the source.
    EXPECT_EQ(AsComponent(pastedTitle)->perCard, 0);
    FreeHandle(t);
    // The per-card note, seen through the first card, pasted per-card on the target card.
    CardPart* note = BackgroundPart(s.background, s.first, s.noteId);
    ASSERT_NE(note, nullptr);
    Handle n = reinterpret_cast<Handle>(Send<SaveToHandleMethod>(note, kSelSaveObjectToHandle));
    ASSERT_NE(n, nullptr);
    // Here the target card is passed along, and the part becomes per-card with its instance on
    // that card.
    auto* pastedNote = reinterpret_cast<CardPart*>(Keep(reinterpret_cast<ObjectHandle>(Send<CreateFromHandleMethod>(
        targetBackground, kSelCreateSubObjectFromHandle, n, reinterpret_cast<intptr_t>(target), -1, -1))));
    ASSERT_NE(pastedNote, nullptr);
    EXPECT_EQ(AsComponent(pastedNote)->perCard, 1);
    FreeHandle(n);
    // Noted before CloseAll; pasted parts may have new ids, so the source's ids would not do for
    // the lookup.
    const uint32_t titleId = IdOf(pastedTitle), noteId = IdOf(pastedNote), thereId = IdOf(there);

    // A part named by its default name takes the default name of its new id.
    CardPart* unnamed = NewCardPart(s.copied, g_buttonClass, "");
    ASSERT_NE(unnamed, nullptr);
    unsigned char name[256];
    Send<GetTextMethod>(unnamed, kSelGetName, name);
    // The part was created without a name, so its name is made from its class name and its id.
    EXPECT_EQ(Text(name), "button id " + std::to_string(IdOf(unnamed)));
    Handle u = reinterpret_cast<Handle>(Send<SaveToHandleMethod>(unnamed, kSelSaveObjectToHandle));
    ASSERT_NE(u, nullptr);
    auto* renamed = reinterpret_cast<CardPart*>(Keep(reinterpret_cast<ObjectHandle>(
        Send<CreateFromHandleMethod>(s.copied, kSelCreateSubObjectFromHandle, u, intptr_t(0), -1, -1))));
    ASSERT_NE(renamed, nullptr);
    Send<GetTextMethod>(renamed, kSelGetName, name);
    // The copy has another id on the same card. Had the name been carried over as text, it would
    // still show the id of the part it was copied from.
    EXPECT_EQ(Text(name), "button id " + std::to_string(IdOf(renamed)));
    FreeHandle(u);

    ASSERT_TRUE(_GTN_SAVESTACK(b, 0, 0));
    CloseAll();
    fonts_.SetNames({"Courier", "Symbol", "Arial"});
    Stack* reopened = OpenStack("b.stk");
    ASSERT_NE(reopened, nullptr);
    Card* card = FirstCard(reopened);
    ASSERT_NE(card, nullptr);
    CardPart* p = CardPartById(card, thereId);
    ASSERT_NE(p, nullptr);
    // Arial is at position 2 of the new list and so has number 12; Symbol keeps 11.
    expected.font = 12;
    EXPECT_EQ(StateOf(p), expected);
    PartState title2 = s.title;
    title2.font = 11;
    CardPart* pt = BackgroundPart(BackgroundOf(card), card, titleId);
    ASSERT_NE(pt, nullptr);
    EXPECT_EQ(StateOf(pt), title2);
    CardPart* pn = BackgroundPart(BackgroundOf(card), card, noteId);
    ASSERT_NE(pn, nullptr);
    PartState note2 = s.note;
    // This note was copied through the first card. It therefore brings that card's text and no
    // additional data, which only the travelling card's instance had, while colour and script
    // belong to the part and stay as expected.
    note2.content = "note of the first card";
    note2.addData.clear();
    EXPECT_EQ(StateOf(pn), note2);
}

// Every part of every card, copied out as a transfer block, equal byte for
// byte in the stack's copy.
std::vector<std::vector<uint8_t>> PartBlocks(ObjectHandle stack) {
    // The order is fixed: card by card, first the background's parts as seen through that card,
    // then the card's own. A shared part is thus listed once for each card. The source stack gives
    // 3 x 2 + 2 = 8 blocks, and equal positions in two lists mean the same part.
    std::vector<std::vector<uint8_t>> blocks;
    const uint32_t cards = _GTN_GETCARDCOUNT(stack);
    for (uint32_t i = 0; i < cards; ++i) {
        ObjectHandle card = _GTN_GETCARDBYNUMBER(stack, int32_t(i), nullptr);
        if (!card) {
            // Reported without stopping, so that the remaining cards are still read; the caller's
            // comparison of sizes fails too.
            ADD_FAILURE() << "card " << i;
            continue;
        }
        ObjectHandle background = static_cast<Card*>(card)->background;
        const int32_t shared = _GTN_GETSUBOBJECTCOUNT(background, nullptr);
        for (int32_t k = 0; k < shared; ++k) {
            ObjectHandle c = _GTN_GETBKGNDCCBYNUMBER(background, card, nullptr, k);
            // A part that is missing or cannot be copied adds an empty block, so the blocks after
            // it keep their positions.
            Handle h = c ? _GTN_COPYCC(c) : nullptr;
            blocks.push_back(BytesOf(h));
            FreeHandle(h);
            Release(c);
        }
        const int32_t own = _GTN_GETSUBOBJECTCOUNT(card, nullptr);
        for (int32_t k = 0; k < own; ++k) {
            ObjectHandle c = _GTN_GETCARDCCBYNUMBER(card, nullptr, k);
            Handle h = c ? _GTN_COPYCC(c) : nullptr;
            blocks.push_back(BytesOf(h));
            FreeHandle(h);
            // Objects are released as the walk goes on and are not kept, so no part or card stays
            // referenced through this function.
            Release(c);
        }
        Release(card);
    }
    return blocks;
}

// The switches are set first and saved. The source is then reopened, so that the blocks used for
// comparison come from the file and not from objects still in memory.
TEST_F(ComponentsCopyTest, SavedCopyGivesBackEveryPartByteForByte) {
    SourceStack s;
    BuildSource(s);
    ASSERT_FALSE(HasFatalFailure());
    // A protected part is copied too, and its entry switches with it.
    CardPart* label = CardPartById(s.copied, s.labelId);
    ASSERT_NE(label, nullptr);
    // The protection is switched on before dontsearch is set, so the second switch is also seen to
    // work on a protected part.
    Send<SwitchMethod>(label, kSelSetCantModifyAllFlags, uint8_t(1));
    Send<PartFlagSetMethod>(label, kSelSetDontSearch, uint8_t(1));
    ASSERT_TRUE(_GTN_SETCARDDONTSEARCH(s.copied, 1));
    ASSERT_TRUE(_GTN_SETCARDMARKED(s.copied, 1));
    ASSERT_TRUE(_GTN_SETBKGNDDONTSEARCH(s.background, 1));
    ASSERT_TRUE(_GTN_SAVESTACK(s.stack, 0, 0));
    const uint32_t labelId = s.labelId, copiedId = IdOf(s.copied), firstId = IdOf(s.first);
    // What the file holds, read by a fresh run.
    CloseAll();
    Stack* source = OpenStack("a.stk");
    ASSERT_NE(source, nullptr);
    const std::vector<std::vector<uint8_t>> before = PartBlocks(source);
    // Two background parts on each of three cards, and two own parts on the last one.
    ASSERT_EQ(before.size(), 3u * 2u + 2u);
    // An empty block would stand for a copy that failed. Without this check two failures at the
    // same position would count as equal.
    for (const auto& b : before) EXPECT_GT(b.size(), kXferHeaderSize);

    // In its own format (a copy of the file) and object by object in another.
    static StackFormatDriver other;
    // A second format that takes all its functions from the built-in one and differs in its type
    // id only. The different id is enough to make the save go object by object. The variable is
    // static because its address is registered and has to stay valid after the test function
    // returns.
    other = *BuiltinStackFormat();
    other.typeId = ClassIdOf("TST3");
    ASSERT_NE(_GTN_REGISTERSTACKFORMAT(&other), nullptr);
    // Type 0 asks for the stack's own format; the next call names the other one.
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(source, 0, Counted(Path("same.stk")), nullptr));
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(source, other.typeId, Counted(Path("other.stk")), nullptr));
    CloseAll();

    for (const char* file : {"same.stk", "other.stk"}) {
        SCOPED_TRACE(file);
        // The second file is opened through its driver explicitly; OpenStack serves for the
        // built-in format.
        ObjectHandle copy = std::string(file) == "same.stk"
                                ? OpenStack(file)
                                : Keep(_GTN_OPENSTACKFILE(&other, StackClass, kOpenReadWrite, Counted(Path(file))));
        ASSERT_NE(copy, nullptr);
        const auto after = PartBlocks(copy);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); ++i) {
            if (after[i] == before[i]) continue;
            // Finds the first byte at which the two blocks part, so that the message says where to
            // look instead of printing both blocks.
            size_t k = 0;
            while (k < after[i].size() && k < before[i].size() && after[i][k] == before[i][k]) ++k;
            ADD_FAILURE() << "block " << i << " sizes " << before[i].size() << " " << after[i].size() << " differ at " << k;
        }
        ObjectHandle card = Keep(_GTN_GETCARDBYID(copy, copiedId, nullptr));
        ASSERT_NE(card, nullptr);
        // Looked up by its old id: the copy must keep card and part ids, as the block comparison
        // alone would not say on which card a part lies.
        ObjectHandle l = Keep(_GTN_GETCARDCCBYID(card, nullptr, labelId));
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(_GTN_GETCCDONTSEARCH(l));
        EXPECT_TRUE(_GTN_GETCARDDONTSEARCH(card));
        EXPECT_TRUE(_GTN_GETCARDMARKED(card));
        EXPECT_TRUE(_GTN_GETBKGNDDONTSEARCH(static_cast<Card*>(card)->background));
        ObjectHandle first = Keep(_GTN_GETCARDBYID(copy, firstId, nullptr));
        ASSERT_NE(first, nullptr);
        // The first card had no switch set. It shows that the flags were copied card by card and
        // not spread over the whole stack.
        EXPECT_FALSE(_GTN_GETCARDDONTSEARCH(first));
        EXPECT_FALSE(_GTN_GETCARDMARKED(first));
        // Found in the copy: the first card's note; the travelling card and
        // its background are not searched.
        FindResult hit{};
        // The word is in the first card's note, a per-card text, which stays searchable although
        // its background's own text is switched off.
        ASSERT_TRUE(FindFrom(first, "first", &hit));
        EXPECT_EQ(hit.where, 0u);
        EXPECT_FALSE(FindFrom(first, "travelling", &hit));
        EXPECT_FALSE(FindFrom(first, "words", &hit));
        // The hit's record is let go before the copy is closed; the next round opens another file.
        ResetLastFind();
        CloseAll();
    }
}

// Rebuilt through a copy made object by object and compacted, the stack
// gives back every part as it was, in memory and reopened.
TEST_F(ComponentsCopyTest, RebuiltStackKeepsEveryPart) {
    SourceStack s;
    BuildSource(s);
    ASSERT_FALSE(HasFatalFailure());
    CloseAll();
    Stack* source = OpenStack("a.stk");
    ASSERT_NE(source, nullptr);
    const std::vector<std::vector<uint8_t>> before = PartBlocks(source);
    ASSERT_EQ(before.size(), 8u);
    // The names are sorted because a directory is listed in no fixed order. The list is taken
    // before and after the rebuild and compared as a whole.
    auto filesNow = [this] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The same copy in another format, not compacted: its file holds free space.
    static StackFormatDriver other;
    other = *BuiltinStackFormat();
    other.typeId = ClassIdOf("TST6");
    ASSERT_NE(_GTN_REGISTERSTACKFORMAT(&other), nullptr);
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(source, other.typeId, Counted(Path("plain.stk")), nullptr));
    uint32_t plainFree = 0;
    {
        // This object is not handed to the fixture, so it is closed, taken off the list of open
        // stacks and released by hand before the file is measured.
        ObjectHandle plain = _GTN_OPENSTACKFILE(&other, StackClass, kOpenReadWrite, Counted(Path("plain.stk")));
        ASSERT_NE(plain, nullptr);
        plainFree = _GTN_GETSTACKFREESIZE(plain);
        _GTN_CLOSESTACKFILE(plain);
        _GTN_REMOVEOPENSTACK(plain, true);
        Release(plain);
    }
    // Without free space in the plain copy, the later check on the file length would say nothing
    // about compaction.
    ASSERT_GT(plainFree, 0u);
    const uint64_t plainLength = std::filesystem::file_size(Path("plain.stk"));
    // Taken after plain.stk was written, so that only files left behind by the rebuild can make a
    // difference.
    const std::vector<std::string> filesBefore = filesNow();
    Retain(source);   // the rebuild takes the caller's reference over
    // The callback below captures nothing and can reach only static data, so the list of codes is
    // static. It is emptied first because it would otherwise keep the codes of an earlier run of
    // the test.
    static std::vector<uint16_t> codes;
    codes.clear();
    // Each stage of the copy reports a code. The false returned here lets the work go on, as the
    // list running to kCopyEnded shows.
    ObjectHandle rebuilt = Keep(_GTN_REBUILDSTACK(source, [](uint16_t code, uintptr_t) {
        codes.push_back(code);
        return false;
    }));
    ASSERT_NE(rebuilt, nullptr);
    // One background and three cards give one and three "done" codes, each group after its own
    // "next" code. The list also shows that the end is reported once, after the resources.
    EXPECT_EQ(codes, (std::vector<uint16_t>{kCopyStarted, kCopyBackgroundsNext, kCopyBackgroundDone,
                                            kCopyCardsNext, kCopyCardDone, kCopyCardDone, kCopyCardDone,
                                            kCopyResourcesNext, kCopyEnded}));
    // The stack keeps its path; no temporary file is left beside it.
    unsigned char path[256] = {0};
    Send<GetPathMethod>(rebuilt, kSelGetPath, path, uint8_t(0));
    EXPECT_EQ(Text(path), Path("a.stk"));
    EXPECT_EQ(filesNow(), filesBefore);
    // The copy was compacted: its free space is gone from the file.
    EXPECT_EQ(_GTN_GETSTACKFREESIZE(rebuilt), 0u);
    // The same objects written without compaction give plainLength. Taking away exactly the free
    // space means that nothing else was lost or added.
    EXPECT_EQ(std::filesystem::file_size(Path("a.stk")), plainLength - plainFree);
    // Compared twice: here with the stack the rebuild gave back, and below with what a fresh
    // opening reads from the file.
    EXPECT_EQ(PartBlocks(rebuilt), before);
    CloseAll();
    Stack* reopened = OpenStack("a.stk");
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(PartBlocks(reopened), before);
}

// A background pasted and left without cards keeps its parts in a copy
// made object by object.
TEST_F(ComponentsCopyTest, CardlessBackgroundKeepsItsPartsInACopy) {
    // With no card to reach the parts through, a copy made object by object has to carry them by
    // another way. The test checks both the parts and that no card is left over from it.
    SourceStack s;
    BuildSource(s);
    ASSERT_FALSE(HasFatalFailure());
    Handle transfer = _GTN_COPYBKGND(s.background);
    ASSERT_NE(transfer, nullptr);
    Stack* b = NewStack("b.stk");
    ASSERT_NE(b, nullptr);
    ObjectHandle pasted = Keep(_GTN_PASTEBKGND(b, transfer, -1));
    ASSERT_NE(pasted, nullptr);
    ASSERT_EQ(_GTN_GETBKGNDCARDCOUNT(pasted), 0u);
    const uint32_t id = IdOf(pasted);
    // The block used for comparison is made from the pasted background and not from the source,
    // since the paste may have given it a new id.
    Handle before = _GTN_COPYBKGND(pasted);
    ASSERT_NE(before, nullptr);
    const std::vector<uint8_t> expected = BytesOf(before);
    FreeHandle(before);
    FreeHandle(transfer);
    ASSERT_TRUE(_GTN_SAVESTACK(b, 0, 0));
    // Static for the same reason as in the other copy tests, and with a type id of its own so that
    // the registrations do not meet.
    static StackFormatDriver other;
    other = *BuiltinStackFormat();
    other.typeId = ClassIdOf("TST4");
    ASSERT_NE(_GTN_REGISTERSTACKFORMAT(&other), nullptr);
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(b, other.typeId, Counted(Path("c.stk")), nullptr));
    CloseAll();
    ObjectHandle copy = Keep(_GTN_OPENSTACKFILE(&other, StackClass, kOpenReadWrite, Counted(Path("c.stk"))));
    ASSERT_NE(copy, nullptr);
    // The new stack's own background and the pasted one; its single card belongs to the first.
    EXPECT_EQ(_GTN_GETBKGNDCOUNT(copy), 2u);
    EXPECT_EQ(_GTN_GETCARDCOUNT(copy), 1u);   // no temporary card left
    ObjectHandle bg = Keep(_GTN_GETBKGNDBYID(copy, id));
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(_GTN_GETBKGNDCARDCOUNT(bg), 0u);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(bg, nullptr), 2);
    Handle after = _GTN_COPYBKGND(bg);
    ASSERT_NE(after, nullptr);
    // Byte equality covers the background's own records and both parts in one comparison.
    EXPECT_EQ(BytesOf(after), expected);
    FreeHandle(after);
}

// Opened by a program without the part classes, the parts are
// placeholders; a copy made object by object keeps their class ids and
// their stored parts, so that the program with the classes reads them all.
TEST_F(ComponentsCopyTest, PlaceholdersKeepTheirClassAndPartsInACopy) {
    // Three stages: the blocks are noted with the classes present, the copy is made without them,
    // and it is read again after they are registered. The first and the last list must agree.
    SourceStack s;
    BuildSource(s);
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t copiedId = IdOf(s.copied), bodyId = s.bodyId;
    CloseAll();
    Stack* source = OpenStack("a.stk");
    ASSERT_NE(source, nullptr);
    const std::vector<std::vector<uint8_t>> before = PartBlocks(source);
    ASSERT_EQ(before.size(), 8u);

    RestartClasses();   // without the part classes
    // Makes sure that the classes are really gone; otherwise ordinary parts would be copied and
    // the test would prove nothing.
    ASSERT_EQ(_GTN_GETCLASSPTR(kFieldId), nullptr);
    source = OpenStack("a.stk");
    ASSERT_NE(source, nullptr);
    ObjectHandle card = Keep(_GTN_GETCARDBYID(source, copiedId, nullptr));
    ASSERT_NE(card, nullptr);
    ObjectHandle body = Keep(_GTN_GETCARDCCBYID(card, nullptr, bodyId));
    ASSERT_NE(body, nullptr);
    // A placeholder is itself of another class, so the class it stands for is asked for with a
    // message. The id read from the file must be that of the field.
    ASSERT_TRUE(Send<LevelMethod>(body, kSelGetRealClassID) == intptr_t(kFieldId));
    static StackFormatDriver other;
    other = *BuiltinStackFormat();
    other.typeId = ClassIdOf("TST5");
    ASSERT_NE(_GTN_REGISTERSTACKFORMAT(&other), nullptr);
    ASSERT_TRUE(_GTN_SAVESTACKCOPY(source, other.typeId, Counted(Path("c.stk")), nullptr));
    // Still placeholders of the same classes in the copy.
    ObjectHandle copy = Keep(_GTN_OPENSTACKFILE(&other, StackClass, kOpenReadWrite, Counted(Path("c.stk"))));
    ASSERT_NE(copy, nullptr);
    ObjectHandle copiedCard = Keep(_GTN_GETCARDBYID(copy, copiedId, nullptr));
    ASSERT_NE(copiedCard, nullptr);
    ObjectHandle copiedBody = Keep(_GTN_GETCARDCCBYID(copiedCard, nullptr, bodyId));
    ASSERT_NE(copiedBody, nullptr);
    EXPECT_EQ(Send<LevelMethod>(copiedBody, kSelGetRealClassID), intptr_t(kFieldId));

    RestartClasses();
    RegisterPartClasses();
    // The restart emptied the table of formats as well as that of classes, so the driver is
    // registered a second time.
    ASSERT_NE(_GTN_REGISTERSTACKFORMAT(&other), nullptr);
    copy = Keep(_GTN_OPENSTACKFILE(&other, StackClass, kOpenReadWrite, Counted(Path("c.stk"))));
    ASSERT_NE(copy, nullptr);
    const std::vector<std::vector<uint8_t>> after = PartBlocks(copy);
    ASSERT_EQ(after.size(), before.size());
    // Equal blocks mean that the content and the additional data passed through a program that
    // could not interpret them.
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << "part block " << i;
    copiedCard = Keep(_GTN_GETCARDBYID(copy, copiedId, nullptr));
    ASSERT_NE(copiedCard, nullptr);
    copiedBody = Keep(_GTN_GETCARDCCBYID(copiedCard, nullptr, bodyId));
    ASSERT_NE(copiedBody, nullptr);
    // The pointer is the one made by the second registration, so the part is now a real field and
    // not a placeholder.
    EXPECT_EQ(ClassOf(copiedBody), g_fieldClass);
    PartState body2 = s.body;
    // The font table was not changed in this test, so Arial still has number 10.
    body2.font = 10;
    EXPECT_EQ(StateOf(copiedBody), body2);
}

// A placeholder does not travel through a transfer handle, nor does a
// block of a class the program does not have.
TEST_F(ComponentsCopyTest, PlaceholdersAndUnknownClassesStayOutOfTransferHandles) {
    // The blocks are made while the classes exist and kept across the restart. They then serve for
    // the opposite direction: pasting parts whose class the program does not know.
    SourceStack s;
    BuildSource(s);
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t copiedId = IdOf(s.copied), bodyId = s.bodyId, titleId = s.titleId;
    CardPart* body = CardPartById(s.copied, bodyId);
    ASSERT_NE(body, nullptr);
    Handle bodyBlock = _GTN_COPYCC(body);
    Handle cardBlock = _GTN_COPYCARD(s.copied);
    ASSERT_TRUE(bodyBlock && cardBlock);
    CloseAll();

    RestartClasses();   // without the part classes
    Stack* source = OpenStack("a.stk");
    ASSERT_NE(source, nullptr);
    auto* card = reinterpret_cast<Card*>(Keep(_GTN_GETCARDBYID(source, copiedId, nullptr)));
    ASSERT_NE(card, nullptr);
    ObjectHandle placeholder = Keep(_GTN_GETCARDCCBYID(card, nullptr, bodyId));
    ASSERT_NE(placeholder, nullptr);
    ASSERT_EQ(Send<LevelMethod>(placeholder, kSelGetRealClassID), intptr_t(kFieldId));
    EXPECT_EQ(_GTN_COPYCC(placeholder), nullptr);
    // The card and its background are of known classes, but each holds a placeholder, and the copy
    // is refused as a whole instead of leaving that part out.
    EXPECT_EQ(_GTN_COPYCARD(card), nullptr);
    EXPECT_EQ(_GTN_COPYBKGND(card->background), nullptr);
    ObjectHandle title = Keep(_GTN_GETBKGNDCCBYID(card->background, card, nullptr, titleId));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(_GTN_COPYCC(title), nullptr);
    // The placeholders' stored texts are still found, under their real class.
    FindResult hit{};
    ASSERT_TRUE(FindFrom(card, "body", &hit));
    EXPECT_EQ(hit.objectId, bodyId);
    // The hit reports the class the placeholder stands for, so a find restricted to a class id
    // means the same with and without the class.
    EXPECT_EQ(hit.classId, kFieldId);
    ASSERT_TRUE(FindFrom(card, "travelling", &hit));
    EXPECT_EQ(hit.classId, kFieldId);
    EXPECT_EQ(hit.inBackgroundComponent, 1);
    ResetLastFind();

    // Blocks made while the classes were there are not pasted as parts.
    const int32_t own = _GTN_GETSUBOBJECTCOUNT(card, nullptr);
    // Refused on the card and on the background; the count afterwards shows that no empty part was
    // left behind.
    EXPECT_EQ(_GTN_PASTECARDCC(card, bodyBlock, -1), nullptr);
    EXPECT_EQ(_GTN_PASTEBKGNDCC(card->background, nullptr, bodyBlock, -1), nullptr);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(card, nullptr), own);
    Stack* b = NewStack("b.stk");
    ASSERT_NE(b, nullptr);
    Card* first = FirstCard(b);
    ASSERT_NE(first, nullptr);
    // A whole card is treated differently from a single part: it is made, and only the parts of
    // unknown classes are dropped. Its script shows that the card's own records were read.
    ObjectHandle pasted = Keep(_GTN_PASTECARD(b, first->background, cardBlock, -1));
    ASSERT_NE(pasted, nullptr);   // the card itself, without the parts of unknown classes
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(pasted, nullptr), 0);
    Handle script = reinterpret_cast<Handle>(Send<GetScriptMethod>(pasted, kSelGetScript, uint8_t(1)));
    EXPECT_EQ(StringOf(script), s.cardScript);
    FreeHandle(script);
    FreeHandle(bodyBlock);
    FreeHandle(cardBlock);
}

// ---- Damaged transfer handles that hold parts

struct Damage {
    // One way of damaging a good block: cut it to keep bytes, or overwrite the 32-bit word at at
    // with value. The text names the case in a failure message.
    const char* what;
    uint32_t keep;     // bytes kept (0: all)
    uint32_t at;       // u32 overwritten (~0u: none)
    uint32_t value;
};

// Each damage is applied to a fresh copy of a good block, and after each refusal the counts must
// be as before: a paste that fails halfway may leave nothing behind. Blocks that are framed
// correctly but hold nonsense inside come last, and there the part is made.
TEST_F(ComponentsCopyTest, DamagedTransferHandlesWithPartsAreRefused) {
    SourceStack s;
    BuildSource(s);
    ASSERT_FALSE(HasFatalFailure());
    Handle good = _GTN_COPYCARD(s.copied);
    ASSERT_NE(good, nullptr);
    const std::vector<uint8_t> bytes = BytesOf(good);
    FreeHandle(good);
    const uint32_t size = uint32_t(bytes.size());
    // The first part begins behind the card's header, name, info and script. The offset is worked
    // out from the sizes in the block itself, so the table below stays right if a record changes
    // its length.
    const uint32_t first = kXferHeaderSize + GetLE32(bytes.data() + kXferNameLength) +
                           GetLE32(bytes.data() + kXferInfoSize) + GetLE32(bytes.data() + kXferScriptSize);
    // The part's header begins with the size of its block. The next part follows after that header
    // and that many bytes.
    const uint32_t firstSize = GetLE32(bytes.data() + first);
    const uint32_t second = first + kXferComponentHeaderSize + firstSize;
    const uint32_t inner = first + kXferComponentHeaderSize;   // the first part's own block
    const uint32_t none = ~0u;
    // The cuts fall in each layer: the card's header, a part's header, its content, the gap
    // between parts and the last block. The size rows go past the end by much and by one. A size
    // of 0xFFFFFFF0 is for sums: 0xFFFFFFF0 + 0x20 wraps to 0x10, which would pass a plain
    // comparison with the block's length. The remaining rows change a count, a flag or a class id
    // and leave the sizes right.
    const Damage damages[] = {
        {"cut in the card's header", 20, none, 0},
        {"cut inside the first part's header", inner + 12, none, 0},
        {"cut inside the first part's content", second - 6, none, 0},
        {"cut after the first part", second, none, 0},
        {"cut inside the last block", size - 3, none, 0},
        {"part block larger than the handle", 0, first, size},
        {"part block larger by one", 0, first, firstSize + 1},
        {"per-card word neither 0 nor 1", 0, first + 4, 7},
        {"part's name length not a multiple of 4", 0, inner + kXferNameLength, 5},
        {"part's name length beyond its block", 0, inner + kXferNameLength, 256},
        {"part's info size beyond its block", 0, inner + kXferInfoSize, firstSize},
        {"part's text size wraps", 0, inner + kXferWord20, 0xFFFFFFF0u},
        {"part's additional size wraps", 0, inner + kXferWord24, 0xFFFFFFFFu},
        {"part claiming to be a card", 0, inner + kXferClassId, kClassIdCard},
        {"part claiming to be a background", 0, inner + kXferClassId, kClassIdBackground},
        {"more own parts counted than present", 0, kXferWord24, 40},
        {"card's info size beyond the handle", 0, kXferInfoSize, size},
        {"card's class id a part's", 0, kXferClassId, kFieldId},
    };
    // All of the pastes below must leave this number unchanged.
    const uint32_t cards = _GTN_GETCARDCOUNT(s.stack);
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> damaged = bytes;
        if (d.keep) damaged.resize(d.keep);
        if (d.at != none) {
            // Makes sure that the overwritten word lies wholly inside the block, so the test does
            // not write outside its own vector.
            ASSERT_LE(d.at + 4, damaged.size());
            PutLE32(damaged.data() + d.at, d.value);
        }
        Handle h = AllocHandle(uint32_t(damaged.size()));
        std::memcpy(HandleData(h), damaged.data(), damaged.size());
        ObjectHandle made = _GTN_PASTECARD(s.stack, s.background, h, -1);
        EXPECT_EQ(made, nullptr);
        // Counts only if a paste went through against expectation: its reference is given back and
        // the loop goes on to the next row.
        Release(made);
        EXPECT_EQ(_GTN_GETCARDCOUNT(s.stack), cards);
        FreeHandle(h);
    }

    // A single part's block: damaged, it is refused on both layers.
    CardPart* body = CardPartById(s.copied, s.bodyId);
    ASSERT_NE(body, nullptr);
    Handle one = _GTN_COPYCC(body);
    ASSERT_NE(one, nullptr);
    const std::vector<uint8_t> part = BytesOf(one);
    FreeHandle(one);
    const uint32_t partSize = uint32_t(part.size());
    // The row "empty" keeps 1 byte, because 0 in that field means the whole block.
    const Damage partDamages[] = {
        {"empty", 1, none, 0},
        {"header only, cut", kXferHeaderSize - 1, none, 0},
        {"cut in its content", partSize - 5, none, 0},
        {"name beyond the block", 0, kXferNameLength, partSize},
        {"script size beyond the block", 0, kXferScriptSize, partSize},
        {"text size beyond the block", 0, kXferWord20, partSize},
        {"a card's class id", 0, kXferClassId, kClassIdCard},
    };
    // Checked once after all rows; a part left behind by one of them would show in either count.
    const int32_t ownCount = _GTN_GETSUBOBJECTCOUNT(s.copied, nullptr);
    const int32_t sharedCount = _GTN_GETSUBOBJECTCOUNT(s.background, nullptr);
    for (const Damage& d : partDamages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> damaged = part;
        if (d.keep) damaged.resize(d.keep);
        if (d.at != none) PutLE32(damaged.data() + d.at, d.value);
        Handle h = AllocHandle(uint32_t(damaged.size()));
        std::memcpy(HandleData(h), damaged.data(), damaged.size());
        // Each block is tried on the three ways a part can arrive: on the card, on the background
        // per card, and on the background shared.
        EXPECT_EQ(_GTN_PASTECARDCC(s.copied, h, -1), nullptr);
        EXPECT_EQ(_GTN_PASTEBKGNDCC(s.background, s.copied, h, -1), nullptr);
        EXPECT_EQ(_GTN_PASTEBKGNDCC(s.background, nullptr, h, -1), nullptr);
        FreeHandle(h);
    }
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(s.copied, nullptr), ownCount);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(s.background, nullptr), sharedCount);

    // A card pasted on another stack's background, a per-card part on a card
    // of another background: refused.
    Handle whole = _GTN_COPYCARD(s.copied);
    ASSERT_NE(whole, nullptr);
    Stack* b = NewStack("b.stk");
    ASSERT_NE(b, nullptr);
    Card* foreign = FirstCard(b);
    ASSERT_NE(foreign, nullptr);
    // An intact block now meets targets that do not fit together. The background must belong to
    // the stack pasted into, so both ways of mixing the two stacks are refused.
    EXPECT_EQ(_GTN_PASTECARD(b, s.background, whole, -1), nullptr);
    EXPECT_EQ(_GTN_PASTECARD(s.stack, foreign->background, whole, -1), nullptr);
    EXPECT_EQ(_GTN_PASTECARD(s.stack, s.copied, whole, -1), nullptr);   // a card is no background
    EXPECT_EQ(_GTN_GETCARDCOUNT(s.stack), cards);
    EXPECT_EQ(_GTN_GETCARDCOUNT(b), 1u);
    FreeHandle(whole);
    Handle single = _GTN_COPYCC(body);
    ASSERT_NE(single, nullptr);
    // A per-card part needs a card that lies on the background it is pasted on; the two calls
    // cross card and background in both directions.
    EXPECT_EQ(_GTN_PASTEBKGNDCC(s.background, foreign, single, -1), nullptr);
    EXPECT_EQ(_GTN_PASTEBKGNDCC(foreign->background, s.copied, single, -1), nullptr);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(s.background, nullptr), sharedCount);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(foreign->background, nullptr), 0);
    FreeHandle(single);

    // Records filled with garbage inside a correctly framed block: the part
    // is made with what could be read, nothing crashes.
    const uint32_t nameLength = GetLE32(part.data() + kXferNameLength);
    uint32_t at = kXferHeaderSize + nameLength;
    // Relies on the four size words standing side by side in the header in the order of the
    // records they describe: info, script, text, additional data. In round 2, for example, the
    // third word gives the text's length.
    for (int which = 0; which < 4; ++which) {
        const uint32_t length = GetLE32(part.data() + kXferInfoSize + 4 * uint32_t(which));
        SCOPED_TRACE(which);
        for (uint8_t fill : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x80)}) {
            std::vector<uint8_t> garbage = part;
            // Only the record's bytes change. The header's sizes stay true, so the framing checks
            // pass and the record's own reader has to cope with the content.
            std::memset(garbage.data() + at, fill, length);
            Handle g = AllocHandle(uint32_t(garbage.size()));
            std::memcpy(HandleData(g), garbage.data(), garbage.size());
            ObjectHandle made = _GTN_PASTECARDCC(s.copied, g, -1);
            ObjectHandle onBackground = _GTN_PASTEBKGNDCC(s.background, s.copied, g, -1);
            FreeHandle(g);
            EXPECT_NE(made, nullptr);
            EXPECT_NE(onBackground, nullptr);
            // The state is read and thrown away: the point is that each getter runs on whatever
            // the damaged record left. A second copy then does the same for the writing side. The
            // references are given back here, as these parts are not handed to the fixture.
            for (ObjectHandle o : {made, onBackground}) {
                if (o == nullptr) continue;
                StateOf(o);
                Handle again = _GTN_COPYCC(o);
                EXPECT_NE(again, nullptr);
                FreeHandle(again);
                Release(o);
            }
        }
        // Moves on to the next record only after all three fillings were tried on this one.
        at += length;
    }
    // The parts made from garbage are still in the stack, so this save has to write them all.
    ASSERT_TRUE(_GTN_SAVESTACK(s.stack, 0, 0));

    // Damage inside a record the block frames correctly: the part is made,
    // the damaged record is not taken, nothing crashes.
    std::vector<uint8_t> lying = part;
    // The text is the third record, behind the header, the name, the info and the script.
    const uint32_t textAt = kXferHeaderSize + GetLE32(part.data() + kXferNameLength) +
                            GetLE32(part.data() + kXferInfoSize) + GetLE32(part.data() + kXferScriptSize);
    // The largest positive 32-bit number: a check for negative lengths would let it pass, so the
    // length has to be held against the record's size.
    PutLE32(lying.data() + textAt, 0x7FFFFFFFu);   // the content's own length
    Handle h = AllocHandle(uint32_t(lying.size()));
    std::memcpy(HandleData(h), lying.data(), lying.size());
    auto* made = reinterpret_cast<CardPart*>(Keep(_GTN_PASTECARDCC(s.copied, h, -1)));
    FreeHandle(h);
    ASSERT_NE(made, nullptr);
    PartState state = StateOf(made);
    // The content is empty because its length was refused. Script and colour come from other
    // records of the same block and must have arrived whole.
    EXPECT_EQ(state.content, "");
    EXPECT_EQ(state.script, s.body.script);
    EXPECT_EQ(state.foreColor, s.body.foreColor);
}

// ---- Find over the parts' content

struct FindCase {
    // A row with found false uses only the pattern and the mode; the fields behind are not looked
    // at.
    const char* pattern;
    uint16_t mode;
    bool found;
    uint32_t where;          // card number, or ~0u: the background
    uint8_t inBackground;
    const char* part;        // "title", "note", "body", "label", "needle"...
    // The range is half open, counted from 0 in the part's content: in "alpha cards" the word
    // "cards" is 6 to 11.
    uint32_t start, end;
};

// Builds one stack whose texts are chosen so that each pattern points to a single part, and starts
// every search from the first card. Positions and card numbers in the tables of the tests follow
// from the contents set here.
class ComponentsFindTest : public ComponentsCopySearchTest {
protected:
    // One background with a shared "title" and a per-card "note"; three
    // cards with own parts: card 1 field "body" and button "label", card 2
    // field "body" and a field "hidden" that is not searched, card 3 field
    // "body".
    void SetUp() override {
        ComponentsCopySearchTest::SetUp();
        if (HasFatalFailure()) return;
        stack_ = NewStack("find.stk");
        ASSERT_NE(stack_, nullptr);
        cards_[0] = FirstCard(stack_);
        ASSERT_NE(cards_[0], nullptr);
        background_ = BackgroundOf(cards_[0]);
        // Cards are made without names, so that no card name can be taken for the source of a hit.
        cards_[1] = NewCardOn(stack_, background_, "");
        cards_[2] = NewCardOn(stack_, background_, "");
        ASSERT_TRUE(cards_[1] && cards_[2]);
        CardPart* title = NewBackgroundPart(background_, nullptr, "title");
        CardPart* note = NewBackgroundPart(background_, cards_[0], "note");
        ASSERT_TRUE(title && note);
        SetContent(title, "Shared heading text");
        ids_["title"] = IdOf(title);
        ids_["note"] = IdOf(note);
        const char* notes[] = {"alpha cards", "beta words", "gamma rays"};
        for (int i = 0; i < 3; ++i) {
            // One part, three instances: each card gets a note of its own under the same object
            // id. A hit therefore needs the card number as well to say which note was meant.
            CardPart* n = BackgroundPart(background_, cards_[i], IdOf(note));
            ASSERT_NE(n, nullptr);
            SetContent(n, notes[i]);
        }
        const char* bodies[] = {"the quick brown fox", "cardigan jumper", "needle in a haystack"};
        for (int i = 0; i < 3; ++i) {
            CardPart* b = NewCardPart(cards_[i], g_fieldClass, "body");
            ASSERT_NE(b, nullptr);
            SetContent(b, bodies[i]);
            // The cards' fields are all named "body" but are separate parts, so they are filed as
            // body1 to body3, by card counted from 1.
            ids_["body" + std::to_string(i + 1)] = IdOf(b);
        }
        CardPart* label = NewCardPart(cards_[0], g_buttonClass, "label");
        CardPart* hidden = NewCardPart(cards_[1], g_fieldClass, "hidden");
        ASSERT_TRUE(label && hidden);
        SetContent(label, "press here");
        SetContent(hidden, "secret needle");
        // Its text has the word "needle" in common with card 3's body. A find that ignored the
        // flag would stop here first, as card 2 comes earlier.
        Send<PartFlagSetMethod>(hidden, kSelSetDontSearch, uint8_t(1));
        ASSERT_EQ(Send<PartFlagGetMethod>(hidden, kSelGetDontSearch), 1);
        ids_["label"] = IdOf(label);
        ids_["hidden"] = IdOf(hidden);
        // Saving puts the texts into the file for the tests that reopen the stack. The two find
        // settings after it are shared by the whole program, so they are set anew for each test.
        ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
        _GTN_SETFINDSTALE(true);
        _GTN_SETSEARCHBKGNDDATA(true);
    }
    void TearDown() override {
        // The last hit is let go while the stack is still open; the base tear-down closes it.
        ResetLastFind();
        ComponentsCopySearchTest::TearDown();
    }

    // A request without restriction that begins on the first card and ends with the last one.
    // Tests change single fields of the result. The length byte limits the pattern to 255
    // characters.
    FindRequest Request(const std::string& pattern, uint16_t mode) {
        FindRequest r{};
        r.startCard = cards_[0];
        r.pattern[0] = uint8_t(pattern.size());
        std::memcpy(r.pattern + 1, pattern.data(), pattern.size());
        r.mode = mode;
        r.locatorKind = kLocateAny;
        r.scope = kScopeStopAtEnd;
        return r;
    }

    Stack* stack_ = nullptr;
    Background* background_ = nullptr;
    Card* cards_[3] = {};
    // The tests look ids up with [], which adds a missing name with the id 0. A misspelt name
    // therefore shows as a failed comparison with 0.
    std::map<std::string, uint32_t> ids_;
};

TEST_F(ComponentsFindTest, EachModeFindsTheExpectedPartAndRange) {
    const uint32_t bg = ~0u;
    // In normal mode each word of the pattern matches beginnings of words, and the range covers
    // the word found for the first: "ca" gives "cards", 6 to 11, and "quick fox" gives "quick", 4
    // to 9. Character mode also looks inside words: "igan" in "cardigan" is 4 to 8. String mode
    // crosses the space: "ck br" in "the quick brown fox" is 7 to 12. Whole mode needs the words
    // side by side, so "quick fox" fails there.
    const FindCase cases[] = {
        {"ca", kFindNormal, true, 0, 1, "note", 6, 11},          // per-card "cards", whole word
        {"heading", kFindNormal, true, bg, 1, "title", 7, 14},   // the background's own text
        {"quick fox", kFindNormal, true, 0, 0, "body1", 4, 9},
        {"ca", kFindWord, false, 0, 0, "", 0, 0},
        {"brown", kFindWord, true, 0, 0, "body1", 10, 15},
        {"igan", kFindChars, true, 1, 0, "body2", 4, 8},
        {"igan", kFindNormal, false, 0, 0, "", 0, 0},
        {"quick brown", kFindWhole, true, 0, 0, "body1", 4, 15},
        {"quick fox", kFindWhole, false, 0, 0, "", 0, 0},
        {"ck br", kFindString, true, 0, 0, "body1", 7, 12},
        {"ere", kFindString, true, 0, 0, "label", 7, 10},
        {"RAYS", kFindNormal, true, 2, 1, "note", 6, 10},
        {"secret", kFindNormal, false, 0, 0, "", 0, 0},           // only in the unsearched part
        {"needle", kFindNormal, true, 2, 0, "body3", 0, 6},       // the unsearched one skipped
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " mode " + std::to_string(c.mode));
        // Without this each row would go on from the hit of the row before.
        _GTN_SETFINDSTALE(true);
        FindRequest r = Request(c.pattern, c.mode);
        FindResult hit{};
        ASSERT_EQ(_GTN_FINDTEXTINSTACK(&r, &hit), c.found);
        if (!c.found) continue;
        const std::string part = c.part;
        EXPECT_EQ(hit.objectId, ids_[part]);
        EXPECT_EQ(hit.classId, part.rfind("label", 0) == 0 ? kButtonId : kFieldId);
        EXPECT_EQ(hit.start, c.start);
        EXPECT_EQ(hit.end, c.end);
        EXPECT_EQ(hit.inBackgroundComponent, c.inBackground);
        // In shared text the hit names the background by its id; elsewhere it gives a card number
        // counted from 0.
        if (c.where == bg) {
            EXPECT_EQ(hit.onCard, 0);
            EXPECT_EQ(hit.where, IdOf(background_));
        } else {
            EXPECT_EQ(hit.onCard, 1);
            EXPECT_EQ(hit.where, c.where);
        }
    }
}

TEST_F(ComponentsFindTest, RepeatedFindWalksThroughEveryPart) {
    // "a" in normal mode: every word starting with a, in walk order.
    FindRequest r = Request("a", kFindNormal);
    // Wrapping lets the walk come back to the start, which is how the loop below knows that it has
    // seen everything.
    r.scope = kScopeWrap;
    std::vector<std::pair<uint32_t, uint32_t>> hits;   // (object id, start)
    FindResult hit{};
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &hit));
    hits.push_back({hit.objectId, hit.start});
    // Ten rounds are far more than the two hits expected; the limit ends the test should the walk
    // fail to return to its start.
    for (int i = 0; i < 10; ++i) {
        FindRequest again = Request("a", kFindNormal);
        again.scope = kScopeRepeat;
        again.startCard = cards_[0];
        if (!_GTN_FINDTEXTINSTACK(&again, &hit)) break;
        // The card number is part of the test because a per-card note has the same object id on
        // every card. Id and start alone could take card 2's note for the first hit.
        if (hit.objectId == hits.front().first && hit.start == hits.front().second &&
            hit.where == 0)
            break;
        hits.push_back({hit.objectId, hit.start});
    }
    // Words beginning with "a": "alpha" of card 1's note, then "a" of card 3's
    // body; the next repeat comes back to the first.
    ASSERT_EQ(hits.size(), 2u);
    // In "needle in a haystack" the word "a" starts at 10; "haystack" does not count because its
    // "a" is not at the beginning.
    EXPECT_EQ(hits[0], (std::pair<uint32_t, uint32_t>{ids_["note"], 0}));
    EXPECT_EQ(hits[1], (std::pair<uint32_t, uint32_t>{ids_["body3"], 10}));
}

TEST_F(ComponentsFindTest, RestrictionToOnePartByNumberNameMiddleAndLast) {
    struct Case {
        const char* what;
        const char* pattern;
        ClassId cls;
        uint16_t kind;
        // Counted from 0 within the class and anew on each card, so field 0 is the body on every
        // card.
        uint32_t number;      // by number
        const char* name;     // by name
        // Chooses the layer: 0 for the cards' own parts, 1 for the background's.
        uint8_t background;
        bool found;
        const char* part;
        uint32_t where;
    };
    // Card 2 decides the rows for middle and last: of its two fields the body counts as the middle
    // one and the hidden field as the last, so "jumper" is found by the first locator and not by
    // the second. On the background the title is field 0 and the note field 1. Names are compared
    // without regard to case, as "BODY" shows, and a part flagged dontsearch stays out even when
    // it is named directly.
    const Case cases[] = {
        {"button 0 on the cards", "here", kButtonId, kLocateByNumber, 0, nullptr, 0, true, "label", 0},
        {"field 0 holds no here", "here", kFieldId, kLocateByNumber, 0, nullptr, 0, false, "", 0},
        {"field 0 of card 3", "needle", kFieldId, kLocateByNumber, 0, nullptr, 0, true, "body3", 2},
        {"field 1: the unsearched one", "needle", kFieldId, kLocateByNumber, 1, nullptr, 0, false, "", 0},
        {"field named body", "needle", kFieldId, kLocateByName, 0, "body", 0, true, "body3", 2},
        {"field named BODY", "jumper", kFieldId, kLocateByName, 0, "BODY", 0, true, "body2", 1},
        {"field named hidden", "secret", kFieldId, kLocateByName, 0, "hidden", 0, false, "", 0},
        {"no such name", "fox", kFieldId, kLocateByName, 0, "nothing", 0, false, "", 0},
        {"last field", "jumper", kFieldId, kLocateLast, 0, nullptr, 0, false, "", 0},
        {"middle field", "jumper", kFieldId, kLocateMiddle, 0, nullptr, 0, true, "body2", 1},
        {"background field 1 by number", "beta", kFieldId, kLocateByNumber, 1, nullptr, 1, true, "note", 1},
        {"background field note by name", "gamma", kFieldId, kLocateByName, 0, "note", 1, true, "note", 2},
        {"card fields do not hold the notes", "beta", kFieldId, kLocateAny, 0, nullptr, 0, false, "", 0},
        {"background fields: not the bodies", "jumper", kFieldId, kLocateAny, 0, nullptr, 1, false, "", 0},
        {"by id", "fox", kFieldId, kLocateById, 0, nullptr, 0, true, "body1", 0},
        // A shared background part's text is the background's own.
        {"shared background field by name", "heading", kFieldId, kLocateByName, 0, "title", 1, true, "title", ~0u},
        {"shared background field by number", "heading", kFieldId, kLocateByNumber, 0, nullptr, 1, true, "title", ~0u},
        {"any background field", "heading", kFieldId, kLocateAny, 0, nullptr, 1, true, "title", ~0u},
        {"the per-card field holds no heading", "heading", kFieldId, kLocateByName, 0, "note", 1, false, "", 0},
        {"card fields hold no heading", "heading", kFieldId, kLocateAny, 0, nullptr, 0, false, "", 0},
        {"no background button", "heading", kButtonId, kLocateAny, 0, nullptr, 1, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _GTN_SETFINDSTALE(true);
        FindRequest r = Request(c.pattern, kFindNormal);
        r.restrictionClass = c.cls;
        r.locatorKind = c.kind;
        r.backgroundFlag = c.background;
        Handle name = nullptr;
        if (c.kind == kLocateByName) {
            name = AllocHandle(256);
            // The name travels as a handle holding a full counted string of 256 bytes, and the
            // locator field carries that handle as a number. For the other kinds the same field
            // holds an id or a position.
            std::memcpy(HandleData(name), Counted(c.name).bytes, 256);
            r.locator = reinterpret_cast<uintptr_t>(name);
        } else if (c.kind == kLocateById) {
            r.locator = ids_["body1"];
        } else {
            r.locator = c.number;
        }
        FindResult hit{};
        EXPECT_EQ(_GTN_FINDTEXTINSTACK(&r, &hit), c.found);
        // Freed before the early continue, so rows that find nothing give the handle back too.
        FreeHandle(name);
        if (!c.found) continue;
        EXPECT_EQ(hit.objectId, ids_[c.part]);
        EXPECT_EQ(hit.classId, c.cls);
        EXPECT_EQ(hit.onCard, c.where == ~0u ? 0 : 1);
        EXPECT_EQ(hit.where, c.where == ~0u ? IdOf(background_) : c.where);
        EXPECT_EQ(hit.inBackgroundComponent, c.background);
    }
}

// Background parts flagged dontsearch: a shared one's text and a per-card
// one's texts on every card are skipped, restricted to them or not; a
// restricted find repeated after a hit in shared text finds nothing more.
TEST_F(ComponentsFindTest, DontSearchBackgroundPartsAndRepeatInSharedText) {
    FindResult hit{};
    // "text" begins at 15 in "Shared heading text": six letters, a space, seven letters and
    // another space come before it.
    FindRequest r = Request("text", kFindNormal);
    r.restrictionClass = kFieldId;
    r.backgroundFlag = 1;
    r.locatorKind = kLocateAny;
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &hit));
    EXPECT_EQ(hit.objectId, ids_["title"]);
    EXPECT_EQ(hit.start, 15u);
    // Only the scope changes. The word occurs once in the shared text, and the text is not offered
    // again for the other cards on the same background.
    FindRequest again = r;
    again.scope = kScopeRepeat;
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&again, &hit));

    CardPart* title = BackgroundPart(background_, cards_[0], ids_["title"]);
    // The flag is set through the second card's instance but belongs to the part. The patterns
    // below cover the notes of all three cards, so the other instances must be skipped as well.
    CardPart* note = BackgroundPart(background_, cards_[1], ids_["note"]);
    ASSERT_TRUE(title && note);
    Send<PartFlagSetMethod>(title, kSelSetDontSearch, uint8_t(1));
    Send<PartFlagSetMethod>(note, kSelSetDontSearch, uint8_t(1));
    for (const char* pattern : {"heading", "beta", "alpha", "rays"}) {
        SCOPED_TRACE(pattern);
        _GTN_SETFINDSTALE(true);
        FindRequest plain = Request(pattern, kFindNormal);
        EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&plain, &hit));
        _GTN_SETFINDSTALE(true);
        // The restriction names exactly the class and layer of the flagged parts, so this find
        // shows that asking for them does not override the flag.
        FindRequest restricted = plain;
        restricted.restrictionClass = kFieldId;
        restricted.backgroundFlag = 1;
        EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&restricted, &hit));
    }
    // The cards' own parts are still searched.
    _GTN_SETFINDSTALE(true);
    FindRequest body = Request("jumper", kFindWord);
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&body, &hit));
    EXPECT_EQ(hit.objectId, ids_["body2"]);
}

// Content changed through the part and not yet saved is what find sees.
TEST_F(ComponentsFindTest, UnsavedContentOfALivePartIsFound) {
    CardPart* body = CardPartById(cards_[1], ids_["body2"]);
    ASSERT_NE(body, nullptr);
    // No save follows, so the file still holds the old text. The find must take the live object's
    // content and give up "cardigan", which only the stored copy has.
    SetContent(body, "freshly typed words");
    FindRequest r = Request("freshly", kFindNormal);
    FindResult hit{};
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &hit));
    EXPECT_EQ(hit.objectId, ids_["body2"]);
    EXPECT_EQ(hit.where, 1u);
    _GTN_SETFINDSTALE(true);
    FindRequest old = Request("cardigan", kFindNormal);
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&old, &hit));
    // The same for the per-card content of a background part.
    CardPart* note = BackgroundPart(background_, cards_[2], ids_["note"]);
    ASSERT_NE(note, nullptr);
    // Only the third card's note is changed. Card number 2 and start 6 in "delta waves" show that
    // the live text was matched with the right card.
    SetContent(note, "delta waves");
    _GTN_SETFINDSTALE(true);
    FindRequest perCard = Request("waves", kFindWord);
    ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&perCard, &hit));
    EXPECT_EQ(hit.objectId, ids_["note"]);
    EXPECT_EQ(hit.where, 2u);
    EXPECT_EQ(hit.inBackgroundComponent, 1);
    EXPECT_EQ(hit.start, 6u);
    // A part switched to dontsearch through its property is skipped at once.
    Send<PartFlagSetMethod>(body, kSelSetDontSearch, uint8_t(1));
    _GTN_SETFINDSTALE(true);
    FindRequest again = Request("freshly", kFindNormal);
    EXPECT_FALSE(_GTN_FINDTEXTINSTACK(&again, &hit));
}

// A stack just opened holds no record but its first card's: the walk reads
// the others from the file, and keeps the record of a hit for the caller.
TEST_F(ComponentsFindTest, FindOverRecordsReadFromTheFile) {
    // The pointers in stack_, background_ and cards_ are not used after this; the test works with
    // the objects it opens itself. The ids in ids_ remain valid because they are stored in the
    // file.
    CloseAll();
    Stack* stack = OpenStack("find.stk");
    ASSERT_NE(stack, nullptr);
    Card* first = FirstCard(stack);
    ASSERT_NE(first, nullptr);
    struct Case { const char* pattern; uint16_t mode; uint32_t where; const char* part; };
    const Case cases[] = {
        {"haystack", kFindWord, 2, "body3"},
        {"rays", kFindWhole, 2, "note"},
        {"jump", kFindNormal, 1, "body2"},
        {"heading", kFindNormal, ~0u, "title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        _GTN_SETFINDSTALE(true);
        FindRequest r = Request(c.pattern, c.mode);
        // Takes the place of the first card that Request put in, which belonged to the stack
        // closed above.
        r.startCard = first;
        FindResult hit{};
        ASSERT_TRUE(_GTN_FINDTEXTINSTACK(&r, &hit));
        EXPECT_EQ(hit.objectId, ids_[c.part]);
        if (c.where != ~0u) {
            EXPECT_EQ(hit.where, c.where);
            // The hit's card binds, and its part shows the text found.
            auto* card = reinterpret_cast<Card*>(Keep(_GTN_GETCARDBYNUMBER(stack, int32_t(hit.where), nullptr)));
            ASSERT_NE(card, nullptr);
            // The same id number is looked up on the layer the hit names, since card parts and
            // background parts are reached by different calls.
            ObjectHandle part = hit.inBackgroundComponent
                                    ? Keep(_GTN_GETBKGNDCCBYID(card->background, card, nullptr, hit.objectId))
                                    : Keep(_GTN_GETCARDCCBYID(card, nullptr, hit.objectId));
            ASSERT_NE(part, nullptr);
            const std::string content = StateOf(part).content;
            // Checked before the content is cut, so that a range beyond the text fails here and
            // not inside substr.
            ASSERT_LE(hit.end, content.size());
            // The range must begin with the pattern but may be longer: "jump" in normal mode gives
            // the whole word "jumper".
            EXPECT_EQ(content.substr(hit.start, hit.end - hit.start).find(c.pattern), 0u) << content;
        } else {
            EXPECT_EQ(hit.onCard, 0);
        }
    }
}

}  // namespace
