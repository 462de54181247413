// Card parts over real stack files: a test part class derived from CardPart
// with PartData as its part-data class lies on cards and backgrounds; the
// tests switch background parts between shared and per-card content and
// count the stored copies, put content through the chunk classes, check
// layers, long names, the mouse messages, numbering past a picture, the
// per-card protection rule, the neutral answers of the base and the text
// attributes forwarded to the TextInfo record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "objects/background_object.h"
#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "objects/card_part.h"
#include "shell/class_table.h"
#include "objects/component_base.h"
#include "objects/component_info.h"
#include "objects/document_graphics.h"
#include "objects/object_messages.h"
#include "objects/part_data.h"
#include "objects/property_access.h"
#include "objects/stack_object.h"
#include "platform/util/handles.h"
#include "script/chunks.h"
#include "script/engine_imports.h"
#include "script/object_path.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "stackdb/object_store.h"
#include "support/counted.h"
#include "support/property_probe.h"
#include "support/message_recorder.h"
#include "support/real_stack_fixture.h"
#include "support/value_text.h"
#include "support/part_class_double.h"

namespace {

using test_support::Counted;
using test_support::Text;


// ---- Doubles: the message path and a dependent that counts announcements

std::vector<std::string>& g_messages = test_support::g_recordedMessages;

// Registered anew in SetUp for each test. Its one override is for kSelUpdate, so what reaches an
// instance through that selector ends up in g_updates.
ClassRecord* g_observerClass = nullptr;
// Holds the announced selectors in order of arrival. Tests clear it right before the step they
// judge, because creating a part or putting content may already have announced something.
std::vector<Selector> g_updates;
// Keeps just the selector, the third argument. The tests ask whether and how an announcement was
// made, not who sent it or with what value.
intptr_t Observer_Update(ObjectHandle, ObjectHandle, Selector selector, intptr_t) {
    g_updates.push_back(selector);
    return 0;
}

// ---- The test part classes

ClassRecord* g_partClass = nullptr;     // a CardPart with part data
// May be the registered canvas class or the double set up by Picture_InitClass, so tests may rely
// only on its class id and its place among the parts.
ClassRecord* g_pictureClass = nullptr;  // stands for the canvas class
ClassRecord* g_bareClass = nullptr;     // a CardPart without an info class
ClassRecord* g_countedClass = nullptr;  // counted on cards, with additional data
ClassRecord* g_styledClass = nullptr;   // part data and additional data
ClassRecord* g_textClass = nullptr;     // part data cut by TextChunk

// A null name ends the table. Row 0 is what a new part shows, as its style number starts at 0:
// reading the property gives "transparent".
const ValueTableEntry kStyles[] = {{"transparent", 0}, {"opaque", 1}, {"rectangle", 2}, {"shadow", 3}, {nullptr, 0}};

// Names a part-data class but no chunk class, so content of these parts goes through the inherited
// base chunk class, which handles only whole contents. Using one table for both style fields makes
// a style set by word read back as that same word.
intptr_t TestPart_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.partDataClass = PartDataClass;
    data->styleWords = kStyles;
    data->styleNames = kStyles;
    // The names are counted strings: the first byte is the length, so it must match the letters
    // after it, here 4 for "part". The expected long names `card part "c"` and `bkgnd part "b"`
    // are built from it.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x04part"), nullptr, nullptr,
                            reinterpret_cast<const unsigned char*>("\x04Part"));
    return 0;
}
// Sets names only and no part data, as the numbering test needs nothing of the picture but its
// position. Runs only if no canvas class is registered.
intptr_t Picture_InitClass(ClassRecord* cls) {
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x07picture"), nullptr, nullptr, nullptr);
    return 0;
}
// Names additional data but no part data. The compare test depends on this gap: asked to compare
// content, such a part reports nothing, while asked about additional data it reports that the
// other part has none.
intptr_t Counted_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.addDataClass = AdditionalDataClass;
    data->countedOnCards = 1;
    // The literal is split because "c" is a hex digit: written in one piece, the escape would read
    // on as \x07c and swallow the first letter of the name.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x07" "counted"), nullptr, nullptr, nullptr);
    return 0;
}
// Has both data classes, so styled text put into such a part is kept in two records, partData for
// the characters and addData for the styles.
intptr_t Styled_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.partDataClass = PartDataClass;
    data->persistent.parts.addDataClass = AdditionalDataClass;
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x06styled"), nullptr, nullptr, nullptr);
    return 0;
}
// TextChunkClass in place of the inherited chunk class is what lets expressions such as "word 2
// of" select, replace and delete pieces of the content.
intptr_t Text_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.partDataClass = PartDataClass;
    data->persistent.parts.chunkClass = TextChunkClass;
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x04text"), nullptr, nullptr, nullptr);
    return 0;
}
// CardPartClass brings TextInfoClass along, so the field has to be cleared here to get a part that
// has no info record to read from or write to.
intptr_t Bare_InitClass(ClassRecord* cls) {
    ComponentClassDataOf(cls)->persistent.parts.infoClass = nullptr;
    return 0;
}

using test_support::NewPartClass;

// SetUp registers the test classes and installs the message recorder but makes no stack. A test
// that needs cards calls MakeStack first, since stack_, background_, card1_ and card2_ are null
// until then. Objects passed to Hold are left to the fixture to let go.
class ComponentBaseTest : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        RealStackTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the class registration would go on with a half-made fixture.
        if (HasFatalFailure()) return;
        ASSERT_NE(ComponentBaseClass, nullptr);
        ASSERT_NE(CardPartClass, nullptr);
        ASSERT_NE(PartDataClass, nullptr);
        // The init function is a template argument, so each test class gets its own settings when
        // it is registered. The four-letter ids have to differ from each other to keep the classes
        // apart.
        g_partClass = NewPartClass<&TestPart_InitClass>(ClassIdOf("TPrt"));
        // The program's canvas class once it is registered, else a stand-in.
        g_pictureClass = _GTN_GETCLASSPTR(kClassIdCanvas);
        // The double is registered under the canvas id itself, so code that recognises the picture
        // by class id meets the same id in both cases.
        if (g_pictureClass == nullptr) g_pictureClass = NewPartClass<&Picture_InitClass>(kClassIdCanvas);
        g_bareClass = NewPartClass<&Bare_InitClass>(ClassIdOf("TBar"));
        g_countedClass = NewPartClass<&Counted_InitClass>(ClassIdOf("TCnt"));
        g_styledClass = NewPartClass<&Styled_InitClass>(ClassIdOf("TSty"));
        g_textClass = NewPartClass<&Text_InitClass>(ClassIdOf("TTxt"));
        ASSERT_NE(g_partClass, nullptr);
        MethodBinding observerOverrides[] = {Bind<&Observer_Update>(kSelUpdate)};
        g_observerClass = _GTN_NEWCLASS2(ClassIdOf("TObs"), _CTN_OBJECT, kObjectClassDataSize, 0, 1,
                                         sizeof(ObjectHeader), 0, nullptr, observerOverrides);
        g_messages.clear();
        g_updates.clear();
        // Installed last, after both lists are emptied, so that each test starts with an empty
        // record.
        SetObjectMessageSender(&test_support::RecordSystemMessage);
    }
    // CloseAll comes first, while the message sender is still installed. The current card and the
    // sender outlive a test, so both are reset here; otherwise the next test would start with a
    // pointer to a card of a closed stack.
    void TearDown() override {
        CloseAll();
        SetThisCardObject(nullptr);
        SetObjectMessageSender(nullptr);
        RealStackTest::TearDown();
    }

    // A new stack with its first card and background; a second card on it.
    void MakeStack() {
        const std::string path = (folder_ / "parts.stk").string();
        // Creating a stack answers its first card, not the stack. Stack and background are then
        // reached from that card. The temporary Counted lives until the end of the full
        // expression, so its bytes stay valid for the whole send.
        auto* card = reinterpret_cast<Card*>(
            SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, Counted(path).bytes));
        ASSERT_NE(card, nullptr);
        Hold(card);
        card1_ = card;
        stack_ = static_cast<Stack*>(card->base.owner);
        background_ = static_cast<Background*>(card->background);
        // The stack is the receiver and the background an argument, so card2_ shares background_
        // with card1_. The per-card tests need exactly this: two cards over one background part.
        card2_ = Hold<Card>(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, CardClass,
                                                        reinterpret_cast<intptr_t>(background_),
                                                        static_cast<const unsigned char*>(nullptr), -1));
        ASSERT_NE(card2_, nullptr);
    }
    // The receiver is the card, which puts the part on the card layer. Returns null if creation
    // fails, so callers assert on the result before they use it.
    CardPart* NewCardPart(Card* card, ClassRecord* cls, const std::string& name) {
        return Hold<CardPart>(Send<intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t)>(
            card, kSelCreateSubObject, cls, intptr_t(0), Counted(name).bytes, int32_t(-1), uint8_t(0)));
    }
    // The receiver is the background, and the card goes along as the second argument. Because of
    // that card the new part has perCard set to 1, and its first content belongs to the card given
    // here.
    CardPart* NewBackgroundPart(Card* through, const std::string& name) {
        return Hold<CardPart>(Send<intptr_t(ClassRecord*, ObjectHandle, const unsigned char*, int32_t, uint8_t)>(
            background_, kSelCreateSubObject, g_partClass, static_cast<ObjectHandle>(through), Counted(name).bytes,
            int32_t(-1), uint8_t(0)));
    }
    // Answers 1 if the part switched and 0 if it did not, either because it was already shared or
    // because the card given belongs to another background. With shared false and no card, the
    // part picks a card itself.
    static intptr_t Share(CardPart* part, bool shared, Card* card = nullptr) {
        return Send<PartSetSharedDataMethod>(part, kSelSetSharedData, uint8_t(shared ? 1 : 0),
                                             static_cast<ObjectHandle>(card), uint8_t(0));
    }
    // Asks for number 0 of g_partClass as seen from the given card. Numbers start at 0, so this is
    // the intended part only as long as the background has a single part of that class.
    CardPart* BackgroundPartOn(Card* card) {
        return Hold<CardPart>(reinterpret_cast<intptr_t>(_GTN_GETBKGNDCCBYNUMBER(background_, card, g_partClass, 0)));
    }

    // Puts text "into" the part, whole or at the given chunk, and returns the error number, 0 for
    // success. The error is saved first so that the value is freed on failure too.
    static int32_t Put(ObjectHandle part, const std::string& text, ChunkList* chunk = nullptr) {
        ScriptValue value{kValueNone, {}, nullptr};
        SetValueBytes(&value, text.data(), uint32_t(text.size()), false);
        const int32_t error = int32_t(Send<PartSetDataMethod>(part, kSelSetData, static_cast<const ScriptValue*>(&value),
                                                             chunk, uint16_t(IntoPrepositionId())));
        FreeValue(&value);
        return error;
    }
    // Reads the whole content as text. An error is dropped unless the caller passes a place for
    // it, so an empty string alone does not tell empty content from a failed read.
    static std::string Content(ObjectHandle part, int32_t* error = nullptr) {
        ScriptValue value{kValueNone, {}, nullptr};
        const int32_t e = int32_t(Send<PartGetDataMethod>(part, kSelGetData, &value, static_cast<ChunkList*>(nullptr)));
        if (error != nullptr) *error = e;
        uint32_t n = 0;
        const unsigned char* chars = ValueChars(&value, &n);
        // The characters are copied out before FreeValue, because chars may point into storage
        // that belongs to the value.
        std::string text(reinterpret_cast<const char*>(chars), n);
        FreeValue(&value);
        return text;
    }
    // Returns nothing because ASSERT_NE can only be used in a void function. A failure here ends
    // this helper and marks the test as failed.
    void Save() { ASSERT_NE(Send<intptr_t(uint16_t, uint16_t)>(stack_, kSelSaveObject, uint16_t(0), uint16_t(0)), 0); }

    // Stored text-data entries of the part: the background's shared ones
    // and the per-card ones of both cards.
    uint32_t StoredTextCopies() {
        // Adds up the background's entries and those of both cards. Content stored once gives 1 +
        // 0 + 0 while it is shared and 0 + 1 + 0 while it lies on card1_; a switch that copied
        // instead of moving would give 2.
        uint32_t count = 0;
        // A missing directory counts as no entries. The flag tells the two kinds of text directory
        // apart: false here for the shared one of the background, true below for the per-card one.
        if (BlockRecord* d = _GTN_GETTEXTDATADIR(StoreRecordOf(background_), false, false, 0))
            count += _GTN_DIRCOUNTREFS(d, 0);
        for (Card* card : {card1_, card2_})
            if (BlockRecord* d = _GTN_GETTEXTDATADIR(StoreRecordOf(card), true, false, 0))
                count += _GTN_DIRCOUNTREFS(d, 0);
        return count;
    }

    static int16_t Id(const std::string& name) { return LookupObjectProperty(Counted(name)); }
    static int32_t Set(ObjectHandle o, const std::string& property, const std::string& value) {
        return test_support::SetProperty(o, property, value);
    }
    static std::string Get(ObjectHandle o, const std::string& property) { return test_support::GetProperty(o, property); }

    Stack* stack_ = nullptr;
    Background* background_ = nullptr;
    Card* card1_ = nullptr;
    Card* card2_ = nullptr;
};

// ---- Shared and per-card content ------------------------------------------------

TEST_F(ComponentBaseTest, SwitchingBetweenSharedAndPerCardKeepsOneStoredCopy) {
    // Goes the full way from per-card to shared and back. The count must be 1 after each step and
    // the text must survive, which shows that switching moves the entry and leaves nothing behind
    // in the old place.
    MakeStack();
    // Made through a card, a background part starts with content per card.
    CardPart* part = NewBackgroundPart(card1_, "notes");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetSharedData), 0);
    EXPECT_EQ(Put(part, "hello"), 0);
    // The count is taken from the directories in the store, so each step is saved before it is
    // counted.
    Save();
    EXPECT_EQ(StoredTextCopies(), 1u);

    EXPECT_EQ(Share(part, true), 1);
    EXPECT_EQ(part->perCard, 0);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetSharedData), 1);
    Save();
    EXPECT_EQ(StoredTextCopies(), 1u);
    EXPECT_EQ(Content(part), "hello");
    // Nothing was ever put in through card 2, so "hello" can reach it only from the shared copy.
    EXPECT_EQ(Content(BackgroundPartOn(card2_)), "hello");

    EXPECT_EQ(Share(part, false, card1_), 1);
    EXPECT_EQ(part->perCard, 1);
    Save();
    EXPECT_EQ(StoredTextCopies(), 1u);
    EXPECT_EQ(Content(part), "hello");
}

// Two instances of one background part differ in object, content and parent card, but agree in id,
// name, rectangle, colours and script, because those come from records held once for the part.
TEST_F(ComponentBaseTest, PerCardInstancesAreDistinctObjectsWithOneInfoRecord) {
    MakeStack();
    CardPart* part = NewBackgroundPart(card1_, "notes");
    ASSERT_NE(part, nullptr);
    // The fields run top, left, bottom, right, so the checks below expect 10 as top and 40 as
    // right when the rectangle is read through the other instance.
    const PortRect rect{10, 20, 30, 40};
    Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
    ASSERT_EQ(part->perCard, 1);
    EXPECT_EQ(Put(part, "first card"), 0);
    Save();

    // Asked for only after the first card's content is saved. It still reads as empty, as card 2
    // has no entry of its own and does not fall back to the other card's text.
    CardPart* second = BackgroundPartOn(card2_);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, part);
    EXPECT_EQ(second->perCard, 1);
    EXPECT_EQ(Send<intptr_t()>(second, kSelGetID), Send<intptr_t()>(part, kSelGetID));
    EXPECT_EQ(Content(second), "");
    EXPECT_EQ(Content(part), "first card");
    unsigned char name[256] = {};
    Send<GetTextMethod>(second, kSelGetName, name);
    EXPECT_EQ(Text(name), "notes");
    PortRect seen{};
    Send<InfoGetRectMethod>(second, kSelGetRectangle, &seen);
    EXPECT_EQ(seen.top, 10);
    EXPECT_EQ(seen.right, 40);
    // One live info record: what one instance changes, the other shows.
    ObjectHandle info = Hold(Send<FlagGetterMethod>(part, kSelGetInfoObject, uint8_t(1)));
    ASSERT_NE(info, nullptr);
    // Compares the pointers, not the values: both instances must hand out the very same live
    // record. Two loaded copies with equal fields would pass a value check and drift apart at the
    // next change.
    EXPECT_EQ(Hold(Send<FlagGetterMethod>(second, kSelGetInfoObject, uint8_t(1))), info);
    EXPECT_EQ(Send<PartColorSetMethod>(second, kSelSetTextColor, uint32_t(0x00123456)), 0);
    EXPECT_EQ(Send<PartColorGetMethod>(part, kSelGetTextColor), 0x00123456);
    // And one script.
    ObjectHandle script = Hold(Send<FlagGetterMethod>(part, kSelGetScriptObject, uint8_t(1)));
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(Hold(Send<FlagGetterMethod>(second, kSelGetScriptObject, uint8_t(1))), script);
    // The one info record is the background's; no card holds one.
    BlockRecord* backgroundInfo = _GTN_GETINFODIR(StoreRecordOf(background_), false);
    ASSERT_NE(backgroundInfo, nullptr);
    EXPECT_EQ(_GTN_DIRCOUNTREFS(backgroundInfo, 0), 1u);
    for (Card* card : {card1_, card2_}) {
        BlockRecord* cardInfo = _GTN_GETINFODIR(StoreRecordOf(card), false);
        // A card without an info directory and one with an empty directory both count as 0 here,
        // since either way the card holds no info record.
        EXPECT_EQ(cardInfo != nullptr ? _GTN_DIRCOUNTREFS(cardInfo, 0) : 0u, 0u);
    }
    // Each shows the card it stands for.
    EXPECT_EQ(Hold(Send<ObjectGetterMethod>(part, kSelGetParentObject)), static_cast<void*>(card1_));
    EXPECT_EQ(Hold(Send<ObjectGetterMethod>(second, kSelGetParentObject)), static_cast<void*>(card2_));
}

// Answering 0 means that nothing was switched. The test also makes sure that such a request does
// not mark the background for writing.
TEST_F(ComponentBaseTest, SettingSharedOnASharedPartAnswersFalseAndLeavesTheStore) {
    MakeStack();
    CardPart* part = NewBackgroundPart(card1_, "shared");
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(Share(part, true), 1);
    Save();
    // The record has to be unmodified at this point, or the same check after the repeated request
    // would say nothing about that request.
    ASSERT_FALSE(IsRecordModified(StoreRecordOf(background_)));
    EXPECT_EQ(Send<PartSetSharedDataMethod>(part, kSelSetSharedData, uint8_t(1), static_cast<ObjectHandle>(nullptr),
                                            uint8_t(0)),
              0);
    EXPECT_EQ(part->perCard, 0);
    EXPECT_FALSE(IsRecordModified(StoreRecordOf(background_)));
}

// StoreRecordOf(part) shows where the content lives: the background's record while shared, a
// card's record while per card. The steps follow the choice of card when none is given: the
// current card if it fits, else the first card of the background.
TEST_F(ComponentBaseTest, PerCardWithoutACardTakesTheCurrentOrTheFirstCard) {
    MakeStack();
    // Made through the second card on purpose. When the part later lands on card1_, that is the
    // first-card rule at work and not a memory of the card it was created through.
    CardPart* part = NewBackgroundPart(card2_, "notes");
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(Share(part, true), 1);
    EXPECT_EQ(StoreRecordOf(part), StoreRecordOf(background_));
    // No current card: the first card of the background.
    ASSERT_EQ(Send<PartSetSharedDataMethod>(part, kSelSetSharedData, uint8_t(0), static_cast<ObjectHandle>(nullptr),
                                            uint8_t(0)),
              1);
    EXPECT_EQ(StoreRecordOf(part), StoreRecordOf(card1_));
    // Back to shared, because the next case needs a real switch to per-card content.
    ASSERT_EQ(Send<PartSetSharedDataMethod>(part, kSelSetSharedData, uint8_t(1), static_cast<ObjectHandle>(nullptr),
                                            uint8_t(0)),
              1);
    // The card scripts run on.
    SetThisCardObject(card2_);
    ASSERT_EQ(Send<PartSetSharedDataMethod>(part, kSelSetSharedData, uint8_t(0), static_cast<ObjectHandle>(nullptr),
                                            uint8_t(0)),
              1);
    // card2_ is not the first card, so this result can come only from the current card set above.
    EXPECT_EQ(StoreRecordOf(part), StoreRecordOf(card2_));
    ASSERT_EQ(Share(part, true), 1);

    // A card of another background cannot hold the part's content: nothing
    // moves and the part says so.
    auto* other = Hold<Background>(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, BackgroundClass,
                                                              intptr_t(0), static_cast<const unsigned char*>(nullptr), -1));
    ASSERT_NE(other, nullptr);
    auto* stranger = Hold<Card>(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, CardClass,
                                                           reinterpret_cast<intptr_t>(other),
                                                           static_cast<const unsigned char*>(nullptr), -1));
    ASSERT_NE(stranger, nullptr);
    // A card named outright is refused with 0 and not replaced by another one. That differs from
    // an unsuitable current card, which is passed over in favour of the first card, as the last
    // step shows.
    EXPECT_EQ(Share(part, false, stranger), 0);
    EXPECT_EQ(part->perCard, 0);
    EXPECT_EQ(StoreRecordOf(part), StoreRecordOf(background_));
    // The card scripts run on is of another background: the first card of the part's.
    SetThisCardObject(stranger);
    ASSERT_EQ(Share(part, false), 1);
    EXPECT_EQ(StoreRecordOf(part), StoreRecordOf(card1_));
}

// ---- Content --------------------------------------------------------------------

TEST_F(ComponentBaseTest, SettingAnEqualValueAnnouncesNothing) {
    // An equal put has to stay silent in two ways: no update reaches the observer and the
    // part-data record is not marked modified, so a later save has nothing new to write for it.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "field");
    ASSERT_NE(part, nullptr);
    ObjectHandle observer = Hold(reinterpret_cast<intptr_t>(NewObject(g_observerClass)));
    Send<DependentMethod>(part, kSelAddDependent, observer);
    EXPECT_EQ(Put(part, "abc"), 0);
    // Shows that the observer is connected. Without this, the empty list after the second put
    // would prove nothing.
    EXPECT_FALSE(g_updates.empty());
    Save();
    ASSERT_NE(part->partData, nullptr);
    // Saving has taken the modified mark off the record, so a mark found after the second put
    // would have to come from that put.
    EXPECT_FALSE(RecordGetModified(part->partData));
    g_updates.clear();
    EXPECT_EQ(Put(part, "abc"), 0);
    EXPECT_TRUE(g_updates.empty());
    EXPECT_FALSE(RecordGetModified(part->partData));
    EXPECT_EQ(Content(part), "abc");
    // The tests that add an observer take it off again before the fixture closes the objects.
    Send<DependentMethod>(part, kSelRemoveDependent, observer);
}

TEST_F(ComponentBaseTest, ContentGoesThroughTheChunkClass) {
    // g_partClass keeps the base chunk class, so this test shows its limits: whole contents and
    // "into" only. The limits are reported as errors, one for a chunk list and another for a
    // different put mode.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "field");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Content(part), "");
    EXPECT_EQ(Put(part, "one two"), 0);
    EXPECT_EQ(Content(part), "one two");
    // The base chunk class takes contents only whole.
    ChunkList* chunk = NewChunkList();
    ChunkSpecifier spec{};
    spec.chunkType = 1;
    spec.dimension = kChunkNumberRange;
    // A range from 1 to 1 asks for a single item. Even that is refused, for putting and for
    // reading alike, as the base class does not divide contents at all.
    spec.bounds.range = {1, 1};
    AddChunkSpec(chunk, spec);
    EXPECT_EQ(Put(part, "x", chunk), kErrUnknownChunk);
    ScriptValue value{kValueNone, {}, nullptr};
    EXPECT_EQ(Send<PartGetDataMethod>(part, kSelGetData, &value, chunk), kErrUnknownChunk);
    // The same variable is filled again below, so what it holds is freed first.
    FreeValue(&value);
    FreeChunkList(chunk);
    // A put mode other than "into" is not the base chunk class's.
    SetValueBytes(&value, "y", 1, false);
    EXPECT_EQ(Send<PartSetDataMethod>(part, kSelSetData, static_cast<const ScriptValue*>(&value),
                                      static_cast<ChunkList*>(nullptr), uint16_t(AfterPrepositionId())),
              45);
    FreeValue(&value);
    // Numbers go in as their text; empty empties.
    SetValueInteger(&value, 42, false);
    EXPECT_EQ(Send<PartSetDataMethod>(part, kSelSetData, static_cast<const ScriptValue*>(&value),
                                      static_cast<ChunkList*>(nullptr), uint16_t(IntoPrepositionId())),
              0);
    // The integer 42 was stored as the two characters "42"; reading it back gives text, not a
    // number.
    EXPECT_EQ(Content(part), "42");
    EXPECT_EQ(Put(part, ""), 0);
    EXPECT_EQ(Content(part), "");
    // Stored and read back from the file.
    EXPECT_EQ(Put(part, "kept"), 0);
    Save();
    // Drops the loaded records, so the next read has to fetch the content from the file. This
    // works only after the save above; before it the file would not yet hold "kept".
    EXPECT_EQ(Send<ReleaseRecordsMethod>(part, kSelReleaseRecords, uint8_t(1)), 1);
    EXPECT_EQ(Content(part), "kept");
    // With the flag set the part hands out a copy that the caller must free. Its size is 4 for
    // "kept": the text is stored without a closing zero or a length byte.
    Handle copy = reinterpret_cast<Handle>(Send<PartCopyGetMethod>(part, kSelGetDataHandle, uint8_t(1)));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetHandleSize(copy), 4u);
    FreeHandle(copy);
}

// An additional-data value of the base class with four bytes after its header.
Handle StyleValue(uint32_t word) {
    // The size given includes the header, so four payload bytes need kAddDataHeaderSize + 4, and
    // the word starts right behind the header. Null is passed on if there is no memory.
    Handle value = NewAddDataValue(AdditionalDataClass, kAddDataHeaderSize + 4);
    if (value != nullptr) std::memcpy(static_cast<uint8_t*>(HandleData(value)) + kAddDataHeaderSize, &word, 4);
    return value;
}
uint32_t StyleWord(Handle value) {
    uint32_t word = 0;
    // A missing or too short value gives 0 instead of a read past its end. The tests store only
    // non-zero words, so 0 cannot be taken for a match.
    if (value != nullptr && GetHandleSize(value) >= kAddDataHeaderSize + 4)
        std::memcpy(&word, static_cast<uint8_t*>(HandleData(value)) + kAddDataHeaderSize, 4);
    return word;
}

// Text and styles are put as one value but kept in two records. The test checks that both arrive,
// that a reader gets its own copy of the styles, and that a change in the styles alone counts as a
// change.
TEST_F(ComponentBaseTest, ContentCarriesItsAdditionalData) {
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_styledClass, "styled");
    ASSERT_NE(part, nullptr);
    ObjectHandle observer = Hold(reinterpret_cast<intptr_t>(NewObject(g_observerClass)));
    Send<DependentMethod>(part, kSelAddDependent, observer);
    // Puts the fixed text "abc" with the given style word. The text and style handles go over to
    // the value, so freeing the value is all the cleaning up done here.
    auto put = [&](uint32_t word) {
        ScriptValue value{kValueNone, {}, nullptr};
        Handle text = AllocHandle(3);
        std::memcpy(HandleData(text), "abc", 3);
        SetValueStyledText(&value, text, StyleValue(word), TextChunkClass, false);
        const int32_t error = int32_t(Send<PartSetDataMethod>(part, kSelSetData, static_cast<const ScriptValue*>(&value),
                                                             static_cast<ChunkList*>(nullptr), uint16_t(IntoPrepositionId())));
        FreeValue(&value);
        return error;
    };
    EXPECT_EQ(put(0x11223344), 0);
    EXPECT_FALSE(g_updates.empty());
    ASSERT_NE(part->addData, nullptr);
    // With false this is the handle the record itself works with, not a copy, so it is not freed
    // here. The check below relies on it to show that the part hands out a different handle.
    Handle own = GetAdditionalData(part->addData, false);
    EXPECT_EQ(StyleWord(own), 0x11223344u);
    ScriptValue got{kValueNone, {}, nullptr};
    EXPECT_EQ(Send<PartGetDataMethod>(part, kSelGetData, &got, static_cast<ChunkList*>(nullptr)), 0);
    EXPECT_EQ(StyleWord(static_cast<Handle>(got.payload.text.additionalData)), 0x11223344u);
    EXPECT_NE(static_cast<Handle>(got.payload.text.additionalData), own);   // a copy of its own
    FreeValue(&got);
    // The same value again changes nothing and announces nothing.
    g_updates.clear();
    // The word is the same but sits in a newly made handle, so equality must be judged by the
    // bytes and not by the handle.
    EXPECT_EQ(put(0x11223344), 0);
    EXPECT_TRUE(g_updates.empty());
    // The text is still "abc" and only the style word differs. This must be announced, so
    // comparing the text alone would not be enough.
    EXPECT_EQ(put(0x55667788), 0);
    EXPECT_FALSE(g_updates.empty());
    EXPECT_EQ(StyleWord(GetAdditionalData(part->addData, false)), 0x55667788u);
    EXPECT_EQ(Content(part), "abc");
    // Without a record the offered value is disposed (the sanitizer watches).
    Send<DependentMethod>(part, kSelRemoveDependent, observer);
    // g_partClass names no additional-data class, so this part has no record that could take the
    // styles. The value still passes to the part with the call, and a later read answers 0.
    CardPart* plain = NewCardPart(card1_, g_partClass, "plain");
    ASSERT_NE(plain, nullptr);
    Send<PartValueSetMethod>(plain, kSelSetAddData, StyleValue(1));
    EXPECT_EQ(Send<PartCopyGetMethod>(plain, kSelGetAddData, uint8_t(1)), 0);
}

// A chunk list read from script text such as "word 2 of".
ChunkList* ParseChunks(const std::string& words) {
    // The scanner needs more than the chunk words. "word 2 of" becomes "word 2 of x", then 13 to
    // end the line and 0 to end the text, so that something follows "of".
    std::vector<unsigned char> text(words.begin(), words.end());
    text.push_back(' ');
    text.push_back('x');
    text.push_back(13);
    text.push_back(0);
    StartScanning(text.data());
    ChunkList* list = nullptr;
    // The scanner is reading from the local vector, so ClearScanner must run before this function
    // returns. Catching the error here makes sure of that; the caller sees a failed parse as null.
    try {
        list = ParseChunkChain(nullptr, true, false);
    } catch (const ScriptError&) {
        list = nullptr;
    }
    ClearScanner();
    return list;
}

// One chunk list serves all steps. It describes "word 2" and not a fixed place in the text, so it
// is worked out anew against the content at each call.
TEST_F(ComponentBaseTest, ChunksOfTheContentThroughTheClassChunkClass) {
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_textClass, "words");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Put(part, "one two three"), 0);
    ChunkList* second = ParseChunks("word 2 of");
    ASSERT_NE(second, nullptr);
    ScriptValue value{kValueNone, {}, nullptr};
    EXPECT_EQ(Send<PartGetDataMethod>(part, kSelGetData, &value, second), 0);
    uint32_t n = 0;
    const unsigned char* chars = ValueChars(&value, &n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chars), n), "two");
    FreeValue(&value);
    // Word 2 of "one two three" is replaced by a text of another length. Afterwards the same list
    // stands for "2", which the deletion below then removes.
    EXPECT_EQ(Put(part, "2", second), 0);
    EXPECT_EQ(Content(part), "one 2 three");
    // The flag goes to the chunk class: without it only the word goes.
    EXPECT_EQ(Send<PartDeleteDataMethod>(part, kSelDeleteData, second, uint8_t(0)), 0);
    EXPECT_EQ(Content(part), "one  three");
    // Put back in full, as word 2 of the shortened text would now be "three".
    EXPECT_EQ(Put(part, "one two three"), 0);
    EXPECT_EQ(Send<PartDeleteDataMethod>(part, kSelDeleteData, second, uint8_t(1)), 0);
    EXPECT_EQ(Content(part), "one three");
    FreeChunkList(second);
    // The base chunk class deletes nothing.
    CardPart* whole = NewCardPart(card1_, g_partClass, "whole");
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(Put(whole, "kept"), 0);
    // The answer is 0 although nothing was removed, so 0 here means no error and not that
    // something was deleted.
    EXPECT_EQ(Send<PartDeleteDataMethod>(whole, kSelDeleteData, static_cast<ChunkList*>(nullptr), uint8_t(0)), 0);
    EXPECT_EQ(Content(whole), "kept");
}

TEST_F(ComponentBaseTest, APartWithoutPartDataHasEmptyContent) {
    // CardPartClass itself names no part-data class. Putting content into such a part is accepted
    // without an error and the text is dropped, so callers cannot learn from the answer whether it
    // was kept.
    MakeStack();
    CardPart* part = NewCardPart(card1_, CardPartClass, "plain");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Put(part, "dropped"), 0);
    EXPECT_EQ(Content(part), "");
    EXPECT_EQ(Send<PartCopyGetMethod>(part, kSelGetDataHandle, uint8_t(1)), 0);
    // A handle offered to a part without part data is freed (the sanitizer
    // would report it otherwise).
    Send<PartHandleSetMethod>(part, kSelSetDataHandle, AllocHandle(3));
}

// ---- Layers, names, numbers ---------------------------------------------------------

TEST_F(ComponentBaseTest, CardAndBackgroundPartsAnswerTheirLayer) {
    // Layer 1 stands for the card and 0 for the background, and kSelIsBkgndObject answers the
    // opposite of it. The layer also picks the first word of the long name and decides whether
    // sharedData is allowed.
    MakeStack();
    CardPart* onCard = NewCardPart(card1_, g_partClass, "c");
    CardPart* onBackground = NewBackgroundPart(card1_, "b");
    ASSERT_NE(onCard, nullptr);
    ASSERT_NE(onBackground, nullptr);
    EXPECT_EQ(Send<intptr_t()>(onCard, kSelGetLayer), 1);
    EXPECT_EQ(Send<intptr_t()>(onCard, kSelIsBkgndObject), 0);
    EXPECT_EQ(Send<intptr_t()>(onBackground, kSelGetLayer), 0);
    EXPECT_EQ(Send<intptr_t()>(onBackground, kSelIsBkgndObject), 1);
    unsigned char name[256] = {};
    Send<GetLongNameMethod>(onCard, kSelGetLongName, uint8_t(0), int16_t(0), name);
    EXPECT_EQ(Text(name), "card part \"c\"");
    Send<GetLongNameMethod>(onBackground, kSelGetLongName, uint8_t(0), int16_t(0), name);
    EXPECT_EQ(Text(name), "bkgnd part \"b\"");
    Send<GetLongNameMethod>(onCard, kSelGetLongName, uint8_t(1), int16_t(1), name);
    const std::string longName = Text(name);
    // The ids are given out by the store, so only the fixed pieces are checked: the start of the
    // name by rfind at position 0, and the "of card id" link further on.
    EXPECT_EQ(longName.rfind("card part id ", 0), 0u) << longName;
    EXPECT_NE(longName.find(" of card id "), std::string::npos) << longName;
    // A part on a card has no choice between shared and per-card content, so both reading and
    // setting the property end in error 157. A background part takes the same property, with
    // "false" at first because it was made through a card.
    EXPECT_EQ(Get(onCard, "shareddata"), "error 157");
    EXPECT_EQ(Set(onCard, "shareddata", "false"), 157);
    EXPECT_EQ(Get(onBackground, "shareddata"), "false");
    EXPECT_EQ(Set(onBackground, "shareddata", "true"), 0);
    EXPECT_EQ(Get(onBackground, "shareddata"), "true");
}

// Numbers start at 0, and the flag chooses the row: 1 counts all parts, 0 only those of the same
// class. At first picture is 0, a is 1 and b is 2. Asking for 0 moves b to 1, just past the
// picture, and a to 2.
TEST_F(ComponentBaseTest, NumberZeroAmongAllStaysBehindThePicture) {
    MakeStack();
    CardPart* picture = NewCardPart(card1_, g_pictureClass, "pict");
    CardPart* first = NewCardPart(card1_, g_partClass, "a");
    CardPart* second = NewCardPart(card1_, g_partClass, "b");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Send<GetNumberMethod>(second, kSelGetNumber, uint8_t(1)), 2);
    Send<SetNumberMethod>(second, kSelSetNumber, int32_t(0), uint8_t(1));
    EXPECT_EQ(Send<GetNumberMethod>(second, kSelGetNumber, uint8_t(1)), 1);
    EXPECT_EQ(Send<GetNumberMethod>(picture, kSelGetNumber, uint8_t(1)), 0);
    // Among the parts of its class the number is taken as given.
    Send<SetNumberMethod>(first, kSelSetNumber, int32_t(0), uint8_t(0));
    // Within its class the order was b, a, so the part had number 1 before this. The picture is of
    // another class and does not count here, so 0 can be reached.
    EXPECT_EQ(Send<GetNumberMethod>(first, kSelGetNumber, uint8_t(0)), 0);
}

// ---- Events -----------------------------------------------------------------------------

TEST_F(ComponentBaseTest, MouseEventsBecomeScriptMessages) {
    // The click count matters only for the press: 2 on the left and 3 on the right button give the
    // double-click message. Holding the button down with a count of 2 still gives the plain
    // message.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "button");
    ASSERT_NE(part, nullptr);
    const struct {
        Selector event;
        int16_t clicks;
        const char* message;
    } cases[] = {
        {kSelMouseDown, 1, "mousedown"},         {kSelMouseDown, 2, "mousedoubleclick"},
        {kSelMouseStillDown, 1, "mousestilldown"}, {kSelMouseUp, 1, "mouseup"},
        {kSelRMouseDown, 1, "rmousedown"},       {kSelRMouseDown, 3, "rmousedoubleclick"},
        {kSelRMouseStillDown, 2, "rmousestilldown"}, {kSelRMouseUp, 1, "rmouseup"},
    };
    for (const auto& c : cases) {
        // Emptied in each round so that the size check means exactly one message for one event,
        // and so that messages from creating the part do not count.
        g_messages.clear();
        Send<PartNotifyEventMethod>(part, kSelNotifyEvent, c.event, c.clicks);
        ASSERT_EQ(g_messages.size(), 1u) << c.message;
        EXPECT_EQ(g_messages[0], c.message);
    }
    g_messages.clear();
    Send<PartNotifyEventMethod>(part, kSelNotifyEvent, kSelDelete, int16_t(0));
    // Deletion comes in through the same event call but is checked more loosely than the mouse:
    // only the first message is fixed, and others may follow it.
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages[0], "deleteobject");
}

// ---- Protection ----------------------------------------------------------------------

TEST_F(ComponentBaseTest, APerCardInstanceTakesItsCardsLevel) {
    // The level tells where protection comes from: 0 for none, 1 for the part's own flag or, with
    // per-card content, its card's, and 2 for the background's flag on a shared part. One part of
    // each kind shows that each listens only to the place where its content lives.
    MakeStack();
    CardPart* part = NewBackgroundPart(card1_, "notes");
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->perCard, 1);
    CardPart* shared = NewBackgroundPart(card1_, "shared");
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(Share(shared, true), 1);
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyData), 0);
    Send<FlagSetMethod>(card1_, kSelSetCantModifyDataFlag, uint8_t(1));
    EXPECT_EQ(Send<LevelMethod>(card1_, kSelGetCantModifyData), 1);
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyData), 1);
    EXPECT_EQ(Send<LevelMethod>(shared, kSelGetCantModifyData), 0);
    // Taken off again so that the background's flag below is tested by itself.
    Send<FlagSetMethod>(card1_, kSelSetCantModifyDataFlag, uint8_t(0));
    // The background's protection reaches its shared parts, not the per-card ones.
    Send<FlagSetMethod>(background_, kSelSetCantModifyDataFlag, uint8_t(1));
    EXPECT_EQ(Send<LevelMethod>(shared, kSelGetCantModifyData), 2);
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyData), 0);
    // Its own bit counts first.
    Send<FlagSetMethod>(part, kSelSetCantModifyDataFlag, uint8_t(1));
    // The card's flag is off and the background's does not reach per-card content, so this 1 can
    // come only from the part's own flag.
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyData), 1);
}

// A protected part can still be changed in memory, but the change is not written and disappears
// when protection ends. Code that clears the flag must therefore expect the content to go back to
// the stored one.
TEST_F(ComponentBaseTest, ClearingProtectionDropsChangesMadeWhileProtected) {
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "locked");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Put(part, "saved"), 0);
    // There is no Save between the first put and this step, yet the test expects "saved" to come
    // back in the end. Content put before protection has to be secured by the time the flag is
    // set.
    Send<FlagSetMethod>(part, kSelSetCantModifyDataFlag, uint8_t(1));
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyDataFlag), 1);
    // Answers 0: under protection the put itself is no error, and only the writing is held back.
    EXPECT_EQ(Put(part, "unsaved"), 0);
    Save();   // the protected content is not written
    Send<FlagSetMethod>(part, kSelSetCantModifyDataFlag, uint8_t(0));
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyDataFlag), 0);
    EXPECT_EQ(Content(part), "saved");

    // This one selector sets or clears the info flag and the data flag together, so both are
    // checked in each direction.
    Send<FlagSetMethod>(part, kSelSetCantModifyAllFlags, uint8_t(1));
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyInfoFlag), 1);
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyDataFlag), 1);
    Send<FlagSetMethod>(part, kSelSetCantModifyAllFlags, uint8_t(0));
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyInfoFlag), 0);
    EXPECT_EQ(Send<LevelMethod>(part, kSelGetCantModifyDataFlag), 0);
}

// ---- Neutral answers, properties, class operations -------------------------------------

TEST_F(ComponentBaseTest, TheBaseAnswersNeutrally) {
    // These are the answers a part class inherits if it overrides nothing: error numbers where an
    // action cannot be done, fixed values elsewhere. Classes rely on them, so changing one changes
    // each class without its own override.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "p");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetSelectedData), kErrNoSelectedData);
    EXPECT_EQ(Send<intptr_t()>(part, kSelSetSelectedData), kErrNoSelectedData);
    EXPECT_EQ(Send<intptr_t()>(part, kSelSelectData), kErrNoDataSelection);
    EXPECT_EQ(Send<intptr_t()>(part, kSelExport), kErrNoExportFilter);
    EXPECT_EQ(Send<PartCanEditMethod>(part, kSelCanEditData, uint8_t(1)), 1);
    EXPECT_EQ(Send<intptr_t()>(part, kSelCanPaint), 0);
    EXPECT_EQ(Send<intptr_t()>(part, kSelCanUseColors), 1);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetDataFormat), 1);
    Handle h = AllocHandle(1);
    // The handle passed in comes back as the answer, so it still belongs to the caller, who frees
    // it.
    EXPECT_EQ(Send<PartTextRangeMethod>(part, kSelGetTextRange, int32_t(0), int32_t(1), h), reinterpret_cast<intptr_t>(h));
    FreeHandle(h);
    // Filled with "abc" beforehand, so a length byte of 0 afterwards shows that the call really
    // wrote an empty string.
    unsigned char text[256] = {3, 'a', 'b', 'c'};
    Send<PartChunkDescMethod>(part, kSelGetChunkDesc, int32_t(0), int32_t(1), text);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetVCard), 0);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetViewCount), 0);

    EXPECT_EQ(SendClass<intptr_t()>(g_partClass, kSelGetHelpContextID), kComponentHelpContextId);
    EXPECT_EQ(SendClass<intptr_t()>(g_partClass, kSelGetDefaultLayer), 1);
    int16_t word = 0;
    SendClass<ClassWordOutMethod>(g_partClass, kSelGetPartClassWord, &word);
    EXPECT_EQ(word, kComponentClassWord);
    uint32_t tool = 0;
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uintptr_t module = 1;
    SendClass<ClassToolInfoMethod>(g_partClass, kSelGetToolInfo, &tool, &module, &word);
    EXPECT_EQ(tool, kComponentToolId);
    EXPECT_EQ(module, 0u);
    EXPECT_EQ(SendClass<intptr_t()>(g_partClass, kSelNewCompanionObject), 0);
    // Set through a part but read through its class: the find selection is not tied to one
    // instance. The range comes back as 3 to 7, and selectionWord, which starts at 0, must have
    // been written to become -1.
    Send<PartFindSelectionMethod>(part, kSelSetFindSelection, uint32_t(3), uint32_t(7));
    uint32_t from = 0, to = 0;
    int16_t selectionWord = 0;
    SendClass<ClassSelectionGetMethod>(g_partClass, kSelGetSelectionInfo, &from, &to, &selectionWord);
    EXPECT_EQ(from, 3u);
    EXPECT_EQ(to, 7u);
    EXPECT_EQ(selectionWord, -1);
}

TEST_F(ComponentBaseTest, PropertiesInTheirOrder) {
    // The properties come from several places: the part's own words, its info record, the text
    // attributes and finally the persistent object. A single get or set call has to find each of
    // them.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "p");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Get(part, "style"), "transparent");
    EXPECT_EQ(Set(part, "style", "\"shadow\""), 0);
    EXPECT_EQ(Get(part, "style"), "shadow");
    // The table does have a row numbered 2, but the style property takes words only, so a number
    // is refused.
    EXPECT_EQ(Set(part, "style", "2"), kErrStyleExpected);
    EXPECT_EQ(Get(part, "enabled"), "true");
    // "enable" and "enabled" are two words for one switch: what is set through the first is read
    // through the second.
    EXPECT_EQ(Set(part, "enable", "false"), 0);
    EXPECT_EQ(Get(part, "enabled"), "false");
    EXPECT_EQ(Set(part, "dontsearch", "true"), 0);
    EXPECT_EQ(Get(part, "dontsearch"), "true");
    // Neither "true" nor "false", so the switch refuses it with error 63.
    EXPECT_EQ(Set(part, "dontsavedata", "maybe"), 63);
    EXPECT_EQ(Set(part, "dontsaveinfo", "true"), 0);
    EXPECT_EQ(Get(part, "dontsaveinfo"), "true");
    EXPECT_EQ(Set(part, "backcolor", "12"), 0);
    EXPECT_EQ(Get(part, "backcolor"), "12");
    EXPECT_EQ(Set(part, "textsize", "18"), 0);
    EXPECT_EQ(Get(part, "textsize"), "18");
    EXPECT_EQ(Set(part, "textalign", "right"), 0);
    EXPECT_EQ(Get(part, "textalign"), "right");
    // Then those of every persistent object.
    EXPECT_EQ(Get(part, "cantdelete"), "false");
}

// Looks only at class data and therefore makes no stack. The values are the defaults that classes
// derived from the component base start from.
TEST_F(ComponentBaseTest, ClassDataAfterInitClass) {
    ComponentClassData* data = ComponentClassDataOf(ComponentBaseClass);
    // The mask checks the three bits of 0x43, that is 0x40, 0x02 and 0x01, and leaves the other
    // flags open.
    EXPECT_EQ(data->persistent.parts.classFlags & 0x43, 0x43);
    EXPECT_EQ(data->persistent.parts.infoClass, ComponentInfoClass);
    EXPECT_EQ(data->persistent.parts.scriptClass, _GTN_GETCLASSPTR(kClassIdClassScript));
    // Card parts replace the plain info class with the one that has text attributes. The text
    // getters and setters tested further down need that record.
    EXPECT_EQ(ComponentClassDataOf(CardPartClass)->persistent.parts.infoClass, TextInfoClass);
    EXPECT_EQ(data->toolId, 1000u);
    EXPECT_EQ(data->helpContextId, 10);
    EXPECT_EQ(data->classWord, 20);
    EXPECT_EQ(data->defaultLayer, 1);
    EXPECT_EQ(data->countedOnCards, 0);
    EXPECT_EQ(data->styleWords, nullptr);
    // The order must follow ComponentPropertyWord, because the loop uses the same index for this
    // list, for propertyIds and for the enum.
    const char* words[] = {"style", "shareddata", "dontsavedata", "dontsaveinfo", "dontsearch", "enable", "enabled"};
    for (int i = 0; i < kComponentPropertyWordCount; ++i) {
        EXPECT_EQ(int16_t(data->propertyIds[i]), Id(words[i])) << words[i];
        EXPECT_EQ(ComponentPropertyId(ComponentPropertyWord(i)), Id(words[i]));
    }
    ASSERT_NE(data->persistent.ownPropertyIds, nullptr);
    // Seven words with a two-byte id each make 14 bytes. A further property word changes this
    // number as well as the list above.
    EXPECT_EQ(GetHandleSize(data->persistent.ownPropertyIds), 14u);
    EXPECT_EQ(int16_t(data->styleClassPropertyId), InternClassPropertyName(Counted("style")));
}

TEST_F(ComponentBaseTest, CardsCountThePartsOfCountedClasses) {
    MakeStack();
    // The counter is compared with its value before the step, so the test does not depend on what
    // a new card starts with. Only the class whose init function sets countedOnCards raises it.
    const int16_t before = card1_->componentCounter;
    ASSERT_NE(NewCardPart(card1_, g_partClass, "not counted"), nullptr);
    EXPECT_EQ(card1_->componentCounter, before);
    ASSERT_NE(NewCardPart(card1_, g_countedClass, "counted"), nullptr);
    EXPECT_EQ(card1_->componentCounter, before + 1);
}

TEST_F(ComponentBaseTest, CompareReportsContentAndMissingAdditionalData) {
    // The number passed to kSelCompare selects what is compared: 3 is the content and 4 the
    // additional data. A result of 0 means there is nothing to report; anything else is a text
    // handle that the caller must free.
    MakeStack();
    CardPart* a = NewCardPart(card1_, g_partClass, "a");
    CardPart* b = NewCardPart(card1_, g_partClass, "b");
    CardPart* c = NewCardPart(card1_, g_countedClass, "c");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Put(a, "abc\rdef"), 0);
    EXPECT_EQ(Put(b, "abc"), 0);
    auto text = [](intptr_t report) {
        Handle h = reinterpret_cast<Handle>(report);
        std::string t = h != nullptr ? std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h)) : "";
        FreeHandle(h);
        return t;
    };
    // The contents differ only after the return: "abc\rdef" against "abc". The report shows just
    // the first line of each, so both columns read "abc" although a difference was found. The
    // given comma separates the columns and a return ends the line.
    EXPECT_EQ(text(Send<PartCompareMethod>(a, kSelCompare, static_cast<ObjectHandle>(b), int16_t(3), uint8_t(','))),
              "text,abc,abc\r");
    EXPECT_EQ(Send<PartCompareMethod>(a, kSelCompare, static_cast<ObjectHandle>(b), int16_t(1), uint8_t(',')), 0);
    // g_partClass has no additional-data class, so there is nothing to compare on this side.
    // Below, the part that does have one reports that the other lacks it.
    EXPECT_EQ(Send<PartCompareMethod>(a, kSelCompare, static_cast<ObjectHandle>(b), int16_t(4), uint8_t(',')), 0);
    EXPECT_EQ(Send<PartCompareMethod>(a, kSelCompare, static_cast<ObjectHandle>(b), int16_t(9), uint8_t(',')), 0);
    const std::string missing =
        text(Send<PartCompareMethod>(c, kSelCompare, static_cast<ObjectHandle>(a), int16_t(4), uint8_t(',')));
    EXPECT_EQ(missing.rfind("adddata,no additional data", 0), 0u) << missing;
    // A class without part data compares no content.
    EXPECT_EQ(Send<PartCompareMethod>(c, kSelCompare, static_cast<ObjectHandle>(a), int16_t(3), uint8_t(',')), 0);
}

// Opens no file. It puts the file name into the content, so the test can see that the handler ran
// and which name it was given.
bool ImportTestText(const unsigned char* fileName, ScriptValue* content) {
    const std::string text = "from " + Text(fileName);
    SetValueBytes(content, text.data(), uint32_t(text.size()), true);
    return true;
}

TEST_F(ComponentBaseTest, FiltersOfThePartClass) {
    // Follows one import filter from registration to use. The first flag selects the direction: 1
    // counts the import filters and 0 the export filters, so registering one raises only the first
    // count from 0 to 1.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "target");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(SendClass<intptr_t(uint8_t)>(g_partClass, kSelGetFilterCount, uint8_t(1)), 0);
    // A null file name asks in general whether the class can import. The answer is 0 before the
    // registration and 1 after it.
    EXPECT_EQ(Send<intptr_t(const unsigned char*)>(part, kSelCanImport, static_cast<const unsigned char*>(nullptr)), 0);
    EXPECT_EQ(SendClass<intptr_t(uint8_t, const unsigned char*, const unsigned char*, ComponentImportHandler)>(
                  g_partClass, kSelRegisterFilterProc, uint8_t(1), static_cast<const unsigned char*>(Counted("Text")),
                  static_cast<const unsigned char*>(Counted("TXT")), &ImportTestText),
              0);
    EXPECT_EQ(SendClass<intptr_t(uint8_t)>(g_partClass, kSelGetFilterCount, uint8_t(1)), 1);
    EXPECT_EQ(SendClass<intptr_t(uint8_t)>(g_partClass, kSelGetFilterCount, uint8_t(0)), 0);
    // Just large enough for "TXT": one length byte and three letters. A longer tag would need a
    // larger buffer here and in the calls below.
    unsigned char tag[4] = {};
    // Registered as "Text" but looked up as "text", so case does not matter. Here 0 means found,
    // while kSelImport below answers 1 for success; the two must not be read alike.
    EXPECT_EQ(SendClass<intptr_t(uint8_t, const unsigned char*, unsigned char*)>(
                  g_partClass, kSelGetFilter, uint8_t(1), static_cast<const unsigned char*>(Counted("text")), tag),
              0);
    EXPECT_EQ(Text(tag), "TXT");
    unsigned char name[32] = {};
    EXPECT_EQ(SendClass<intptr_t(uint8_t, int32_t, unsigned char*, unsigned char*)>(
                  g_partClass, kSelGetFilterInfo, uint8_t(1), int32_t(0), name, tag),
              reinterpret_cast<intptr_t>(&ImportTestText));
    EXPECT_EQ(Text(name), "Text");
    EXPECT_EQ(Send<intptr_t(const unsigned char*)>(part, kSelCanImport, static_cast<const unsigned char*>(nullptr)), 1);
    EXPECT_EQ(Send<intptr_t(const unsigned char*)>(part, kSelCanExport, static_cast<const unsigned char*>(nullptr)), 0);
    unsigned char filter[32] = {4, 'T', 'e', 'x', 't'};
    // The file need not exist, since the handler uses only its name. The filter is chosen by the
    // counted string "Text", and the result goes into the part through the usual "into" mode.
    EXPECT_EQ((Send<intptr_t(ChunkList*, uint16_t, const unsigned char*, unsigned char*)>(
                  part, kSelImport, static_cast<ChunkList*>(nullptr), uint16_t(IntoPrepositionId()),
                  static_cast<const unsigned char*>(Counted("notes.txt")), filter)),
              1);
    EXPECT_EQ(Content(part), "from notes.txt");
    // The component base itself has no filter of its own.
    EXPECT_EQ(SendClass<intptr_t(uint8_t)>(ComponentBaseClass, kSelGetFilterCount, uint8_t(1)), 0);
}

TEST_F(ComponentBaseTest, MarkingDataChangedAnnouncesARedraw) {
    // Two marks are involved: the one on the part-data record and dataModified on the part itself.
    // The bits passed to kSelMarkDataChanged choose the records, while the redraw is announced
    // whatever the bits are.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "p");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(Put(part, "x"), 0);
    Save();
    ASSERT_NE(part->partData, nullptr);
    ASSERT_FALSE(RecordGetModified(part->partData));
    // Saving deals with the record's mark; the part's own mark is reset separately, so that the 1
    // found below must come from the marking.
    Send<PartFlagSetMethod>(part, kSelResetDataModified, uint8_t(0));
    EXPECT_EQ(part->dataModified, 0);
    ObjectHandle observer = Hold(reinterpret_cast<intptr_t>(NewObject(g_observerClass)));
    Send<DependentMethod>(part, kSelAddDependent, observer);
    g_updates.clear();
    Send<PartMarkChangedMethod>(part, kSelMarkDataChanged, uint32_t(kMarkPartData), intptr_t(0));
    EXPECT_TRUE(RecordGetModified(part->partData));
    EXPECT_EQ(part->dataModified, 1);
    ASSERT_EQ(g_updates.size(), 1u);
    EXPECT_EQ(g_updates[0], kSelInvalidateViewRect);
    // Without the bit the record stays as it is; the views still redraw.
    Save();
    Send<PartMarkChangedMethod>(part, kSelMarkDataChanged, uint32_t(kMarkAddData), intptr_t(0));
    EXPECT_FALSE(RecordGetModified(part->partData));
    // The list was not emptied in between, so 2 is the first announcement plus one for this call.
    EXPECT_EQ(g_updates.size(), 2u);
    Send<DependentMethod>(part, kSelRemoveDependent, observer);
}

TEST_F(ComponentBaseTest, DeletingAPartRemovesItsEntry) {
    MakeStack();
    CardPart* keep = NewCardPart(card1_, g_partClass, "keep");
    ASSERT_NE(keep, nullptr);
    // Created by hand because NewCardPart would pass the part to Hold. The reference returned here
    // is given up to kSelDelete below, so the fixture must not keep it.
    auto* gone = reinterpret_cast<CardPart*>(Send<intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t)>(
        card1_, kSelCreateSubObject, g_partClass, intptr_t(0), Counted("gone").bytes, int32_t(-1), uint8_t(0)));
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(card1_, g_partClass), 2);
    // Emptied here so that the first message found afterwards is from the deletion and not from
    // creating the parts.
    g_messages.clear();
    // The deletion takes over the caller's reference.
    EXPECT_EQ(Send<OperationMethod>(gone, kSelDelete), 1);
    EXPECT_EQ(_GTN_GETSUBOBJECTCOUNT(card1_, g_partClass), 1);
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages[0], "deleteobject");
    EXPECT_EQ(Send<GetNumberMethod>(keep, kSelGetNumber, uint8_t(0)), 0);
}

TEST_F(ComponentBaseTest, VisualInfoAndSwitchesGoToTheirPlaces) {
    // Checks that each value ends up where it belongs: the rectangle in the visual info,
    // dontSaveData in a field of the part, and colours and style behind their getters.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "p");
    ASSERT_NE(part, nullptr);
    const PortRect rect{1, 2, 3, 4};
    Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
    VisualInfo info{};
    // Filled in by the caller before the call and expected to be unchanged after it, while the
    // other fields are written by the part. The rectangle {1, 2, 3, 4} gives 3 as its bottom.
    info.view = part;
    Send<PartVisualInfoMethod>(part, kSelGetVisualInfo, &info);
    EXPECT_EQ(info.view, static_cast<ObjectHandle>(part));
    EXPECT_EQ(info.visible, 1);
    EXPECT_EQ(info.rectangle.bottom, 3);
    EXPECT_EQ(Set(part, "dontsavedata", "true"), 0);
    EXPECT_EQ(part->dontSaveData, 1);
    EXPECT_EQ(Get(part, "dontsavedata"), "true");
    EXPECT_EQ(Set(part, "dontsavedata", "false"), 0);
    EXPECT_EQ(part->dontSaveData, 0);
    EXPECT_EQ(Send<PartColorSetMethod>(part, kSelSetForeColor, uint32_t(0x00112233)), 0);
    EXPECT_EQ(Send<PartColorGetMethod>(part, kSelGetForeColor), 0x00112233);
    EXPECT_EQ(Send<PartFlagSetMethod>(part, kSelSetEnable, uint8_t(1)), 0);   // already enabled
    // The answer tells whether the switch changed, not its new state: a new part is enabled, so
    // setting 1 gives 0 and setting 0 gives 1.
    EXPECT_EQ(Send<PartFlagSetMethod>(part, kSelSetEnable, uint8_t(0)), 1);
    EXPECT_EQ(Send<PartFlagGetMethod>(part, kSelGetEnable), 0);
    // The style number is signed and must come back as -2, not as 254. It is also not checked
    // against the style table, which has no such row.
    Send<PartStyleSetMethod>(part, kSelSetStyle, int8_t(-2));
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetStyle), -2);
}

TEST_F(ComponentBaseTest, TheDefaultViewWatchesThePart) {
    // The view class has to be registered for a part to make its default view, so its absence is
    // reported before a stack is made.
    ClassRecord* componentView = _GTN_GETCLASSPTR(kClassIdComponentView);
    ASSERT_NE(componentView, nullptr);
    // The number of views goes from 0 to 1 and back to 0 over the life of one view. The part finds
    // its views among those that watch it.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "viewed");
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(SendClass<intptr_t()>(g_partClass, kSelGetViewClass), reinterpret_cast<intptr_t>(componentView));
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetViewCount), 0);
    auto* view = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(part, kSelNewDefaultView));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(_GTN_ISCLASS(view, componentView));
    Send<OperationMethod>(view, kSelCloseChanges);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetViewCount), 1);
    auto* first = reinterpret_cast<ObjectHandle>(Send<AViewMethod>(part, kSelGetAView, uint8_t(0)));
    EXPECT_EQ(first, view);
    // kSelGetAView hands out a further reference, which is given back at once. If it were kept,
    // releasing the view below would not end it and the last count would not reach 0.
    Release(first);
    // Without a card view above it the part has none.
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetVCard), 0);
    // This is the reference from kSelNewDefaultView. The view goes away with it, which shows that
    // the part does not keep its views alive.
    Release(view);
    EXPECT_EQ(Send<intptr_t()>(part, kSelGetViewCount), 0);
}

// ---- Text attributes -------------------------------------------------------------------

TEST_F(ComponentBaseTest, TextAttributesForwardToTheTextInfo) {
    // The part stores no text attributes itself; each setter passes the value to the info record
    // and each getter reads it there. Values that make no sense are dropped on the way without an
    // announcement.
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "t");
    ASSERT_NE(part, nullptr);
    // Goes in as the unsigned byte 0xFF and comes out as -1, so the alignment is kept as a signed
    // byte.
    Send<TextAlignSetMethod>(part, kSelSetTextAlign, uint8_t(0xFF));
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextAlign), -1);
    Send<TextAttributeSetMethod>(part, kSelSetTextSize, int16_t(14));
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextSize), 14);
    ObjectHandle observer = Hold(reinterpret_cast<intptr_t>(NewObject(g_observerClass)));
    Send<DependentMethod>(part, kSelAddDependent, observer);
    g_updates.clear();
    // Sizes of zero or below are ignored: 14 stays in force and the observer hears nothing, so
    // callers get no sign that the value was refused.
    for (int16_t size : {int16_t(0), int16_t(-3)}) {
        Send<TextAttributeSetMethod>(part, kSelSetTextSize, size);
        EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextSize), 14);
    }
    EXPECT_TRUE(g_updates.empty());
    Send<TextAttributeSetMethod>(part, kSelSetTextHeight, int16_t(21));
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextHeight), 21);
    EXPECT_FALSE(g_updates.empty());
    Send<TextAttributeSetMethod>(part, kSelSetTextStyle, int16_t(3));
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextStyle), 3);
    Send<TextAttributeSetMethod>(part, kSelSetTextFont, int16_t(4));
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextFont), 4);
    Send<DependentMethod>(part, kSelRemoveDependent, observer);
}

// Gives line height and ascent that depend on both font and size in different ways, so a test can
// tell from the results which values were passed and that the two were not swapped.
bool MeasureDouble(int16_t font, int16_t, int16_t size, int16_t* lineHeight, int16_t* ascent) {
    *lineHeight = int16_t(size + 3 * font);
    *ascent = int16_t(size + font);
    return true;
}

TEST_F(ComponentBaseTest, ANewFontIsMeasuredAndAGivenHeightIsNot) {
    // Static because only its address is installed. Just the measuring entry is filled, so the
    // test must not reach the other three.
    static const DocumentGraphics graphics = {nullptr, nullptr, nullptr, &MeasureDouble};
    // Puts the earlier graphics back in its destructor, which runs even when a failed ASSERT
    // leaves the test early. Otherwise later tests would go on using the measuring double.
    struct Installed {
        const DocumentGraphics* before;
        ~Installed() { SetDocumentGraphics(before); }
    } installed{SetDocumentGraphics(&graphics)};
    MakeStack();
    CardPart* part = NewCardPart(card1_, g_partClass, "t");
    ASSERT_NE(part, nullptr);
    Send<TextAttributeSetMethod>(part, kSelSetTextSize, int16_t(10));
    Send<TextAttributeSetMethod>(part, kSelSetTextFont, int16_t(5));
    // With font 5 and size 10 the double gives 10 + 3 * 5 = 25 as line height and 10 + 5 = 15 as
    // ascent.
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextHeight), 25);
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextAscent), 15);
    Send<TextAttributeSetMethod>(part, kSelSetTextHeight, int16_t(40));
    // The given 40 replaces the measured 25, while the ascent stays at 15: setting a height does
    // not measure again.
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextHeight), 40);
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextAscent), 15);
    TextStyleSpec spec{};
    uint16_t mask = 0;
    Send<GetTextAttributesMethod>(part, kSelGetTextAttributes, &mask, &spec);
    EXPECT_EQ(mask, kTextAttrAll);
    EXPECT_EQ(spec.font, 5);
    EXPECT_EQ(spec.size, 10);
    // Several at once through the record.
    spec = TextStyleSpec{};
    spec.style = 1;
    spec.alignment = 1;
    // The mask names style and alignment only. The zeros left in the other fields of spec are
    // therefore not meant as values for font or size.
    Send<SetTextAttributesMethod>(part, kSelSetTextAttributes, uint16_t(kTextAttrStyle | kTextAttrAlign), &spec);
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextStyle), 1);
    EXPECT_EQ(Send<TextAttributeGetMethod>(part, kSelGetTextAlign), 1);
}

// The part is made on its own, without a stack or a card, and its class has no info class. Setters
// must cope with the missing record and getters must answer 0, not fail.
TEST_F(ComponentBaseTest, WithoutAnInfoRecordEveryGetterAnswersZero) {
    CardPart* part = Hold(NewObject<CardPart>(g_bareClass));
    ASSERT_NE(part, nullptr);
    Send<TextAttributeSetMethod>(part, kSelSetTextSize, int16_t(14));
    // The text size of 14 set above had no record to go to, so it reads as 0 like the others.
    for (Selector getter : {kSelGetTextFont, kSelGetTextStyle, kSelGetTextSize, kSelGetTextAlign, kSelGetTextHeight,
                            kSelGetTextAscent, kSelGetBackColor, kSelGetForeColor, kSelGetTextColor, kSelGetStyle,
                            kSelGetEnable})
        EXPECT_EQ(Send<intptr_t()>(part, getter), 0) << getter;
    // The protection setters change nothing.
    Send<FlagSetMethod>(part, kSelSetCantModifyDataFlag, uint8_t(1));
    // Even when asked with the flag set, the part answers null, as there is no info class from
    // which a record could be made.
    EXPECT_EQ(Send<FlagGetterMethod>(part, kSelGetInfoObject, uint8_t(1)), 0);
}

}  // namespace
