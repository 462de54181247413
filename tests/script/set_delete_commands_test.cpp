// The set and delete commands over a real stack file: properties of cards
// and of the card class, the engine's global properties, and the deletion
// of cards, backgrounds, user property names, variables, files and chunks,
// with their errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "objects/background_object.h"
#include "stackdb/codec/block_codec.h"
#include "objects/card_object.h"
#include "objects/card_part.h"
#include "objects/component_base.h"
#include "objects/part_data.h"
#include "stackdb/contracts/class_ids.h"
#include "shell/class_table.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/stack_object.h"
#include "platform/sys/config_folder.h"
#include "platform/util/files.h"
#include "platform/util/handles.h"
#include "script/chunks.h"
#include "script/engine_imports.h"
#include "script/evaluator_services.h"
#include "script/message_box.h"
#include "script/number_format.h"
#include "script/object_path.h"
#include "script/property_references.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "script/script_runtime.h"
#include "script/script_value.h"
#include "script/set_delete_commands.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_imports.h"
#include "support/counted.h"
#include "support/real_stack_fixture.h"
#include "support/part_class_double.h"

namespace {

using test_support::Counted;


// The import table and the reference environment take plain function pointers, which cannot reach
// members of the fixture, so the current stack and this card are kept here. SetUp fills both and
// TearDown sets them back to null; with null the two functions below answer null.
Stack* g_stack = nullptr;
Card* g_card = nullptr;

// Retains before it answers, so each call hands out one more reference, which the receiver has to
// release. The same holds for ThisCardDouble.
ObjectHandle CurrentStackDouble() {
    if (g_stack != nullptr) Retain(g_stack);
    return g_stack;
}
ObjectHandle ThisCardDouble() {
    if (g_card != nullptr) Retain(g_card);
    return g_card;
}

// Runs script lines against a real stack in the test's folder. The stack starts with one card,
// which is both "card 1" and this card, so a test can change it by command and check it directly
// through g_card.
class SetDeleteTest : public real_stack::RealStackTest {
protected:
    // The same function goes into the import table and into environment_, so the store and the
    // script references agree on which stack is current.
    void AdjustImports(KevaImportTable* imports) override { imports->getCurrentStack = &CurrentStackDouble; }
    void SetUp() override {
        RealStackTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so the failure has to be
        // asked for here before its folder and its other state are used.
        if (HasFatalFailure()) return;
        SetCurrentStackFolder(Counted(folder_.string()));
        environment_ = ReferenceEnvironment{};
        environment_.thisCard = &ThisCardDouble;
        environment_.currentStack = &CurrentStackDouble;
        // Only the address of the member is handed over, so environment_ has to stay in place
        // until TearDown sets the environment back to null.
        SetReferenceEnvironment(&environment_);
        stack_ = NewStack(Path("Main.sta"));
        ASSERT_NE(stack_, nullptr);
        g_stack = stack_;
        // Numbers in the object message count from 0, those in scripts from 1: CardNumber(0) is
        // the card that a command line calls "card 1".
        g_card = CardNumber(0);
        ASSERT_NE(g_card, nullptr);
        SetThisCardObject(g_card);
    }
    // The order matters: the environment, this card and the two globals are cleared before
    // CloseAll, so no reference lookup can hand out an object of this test while its stacks are
    // being closed. The base class comes last, as it was set up first.
    void TearDown() override {
        ClearPendingError();
        SetReferenceEnvironment(nullptr);
        SetThisCardObject(nullptr);
        g_card = nullptr;
        g_stack = nullptr;
        CloseAll();
        CloseAllScriptFiles();
        SetCurrentStackFolder(nullptr);
        RealStackTest::TearDown();
    }

    Stack* NewStack(const std::string& path) { return NewStackAt(path, false); }
    // The new background is passed to Hold, unlike the cards of NewCard, so the fixture keeps its
    // reference until the objects are closed.
    Background* NewBackground() {
        return Hold<Background>(Send<CreateSubObjectMethod>(stack_, kSelCreateSubObject, BackgroundClass,
                                                            intptr_t(0), static_cast<const unsigned char*>(nullptr),
                                                            -1));
    }
    // Cards made here are not held: deleting one takes its last reference.
    void NewCard(Background* background) {
        // The background travels as a plain integer argument of the message. The created card
        // comes back with a reference for the caller, which is released at once, so that the stack
        // alone decides how long the card lives.
        ObjectHandle card = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
            stack_, kSelCreateSubObject, CardClass, reinterpret_cast<intptr_t>(background),
            static_cast<const unsigned char*>(nullptr), -1));
        // A failure here leaves only NewCard and the test itself runs on, which is why tests that
        // build on the new cards also check Count.
        ASSERT_NE(card, nullptr);
        Release(card);
    }
    Card* CardNumber(int32_t number) {
        return Hold<Card>(Send<SubObjectByNumberMethod>(stack_, kSelGetSubObjectByNumber, CardClass, intptr_t(0),
                                                        number));
    }
    int32_t Count(ClassRecord* classRecord) {
        return int32_t(Send<SubObjectCountMethod>(stack_, kSelGetSubObjectCount, classRecord));
    }

    // A command line: 0 or the error id.
    static int32_t Run(const std::string& line) { return RunCommandText(line); }
    // The text of a variable of the message box's level.
    static std::string Variable(const std::string& name) {
        // Starts as an empty value, so it can be passed to the getter. Three cases answer
        // "<missing>": no variable access, an error from the getter, or a name that is not found.
        // A variable that exists but cannot be turned into text gives "" instead, so the two
        // results mean different things.
        ScriptValue value{kValueNone, {}, nullptr};
        bool found = false;
        const VariableAccess* access = GetVariableAccess();
        if (access == nullptr || access->get(Counted(name), nullptr, &value, &found) != 0 || !found)
            return "<missing>";
        std::string text;
        if (ValueToText(&value)) {
            // The characters are counted, not ended by a zero, and they belong to the value. They
            // have to be copied into text before DiscardValue.
            uint32_t n = 0;
            const unsigned char* chars = ValueChars(&value, &n);
            text.assign(reinterpret_cast<const char*>(chars), n);
        }
        DiscardValue(&value);
        return text;
    }
    static std::string Name(ObjectHandle object) {
        // The name comes as a counted string: one length byte, then up to 255 characters, hence
        // 256 bytes. "Alpha" is a 5 followed by five letters. As the buffer starts zeroed, a
        // getter that writes nothing gives "".
        unsigned char name[256] = {};
        Send<GetTextMethod>(object, kSelGetName, name);
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }

    ReferenceEnvironment environment_{};
    Stack* stack_ = nullptr;
};

// ---- set ---------------------------------------------------------------------------

TEST_F(SetDeleteTest, SetTheNameOfACardAndIntoInPlaceOfTo) {
    EXPECT_EQ(Run("set the name of card 1 to \"Alpha\""), 0);
    EXPECT_EQ(Name(g_card), "Alpha");
    // The wrong word is found before the setter runs, so the name is still "Alpha" afterwards. The
    // next line shows that "the" may be left out.
    EXPECT_EQ(Run("set the name of card 1 into \"Beta\""), kErrToExpected);
    EXPECT_EQ(Name(g_card), "Alpha");
    EXPECT_EQ(Run("set name of card 1 to \"Gamma\""), 0);
    EXPECT_EQ(Name(g_card), "Gamma");
    // The owner may be the value of a variable.
    EXPECT_EQ(Run("put \"card 1\" into which"), 0);
    EXPECT_EQ(Run("set the name of which to \"Delta\""), 0);
    EXPECT_EQ(Name(g_card), "Delta");
}

TEST_F(SetDeleteTest, ErrorsOfThePropertyReference) {
    const struct {
        const char* line;
        int32_t error;
    } cases[] = {
        {"set the zork of card 1 to 3", kErrPropertyExpected},
        {"set zork to 3", kErrPropertyExpected},
        {"set the to 3", kErrPropertyExpected},
        {"set 12 to 3", kErrPropertyExpected},
        // A known property word: the owner is what is missing.
        {"set the name of button 1 to \"x\"", kErrObjectExpected},
        {"set the name of card 7 to \"x\"", kErrObjectExpected},
        {"set the name to \"x\"", kErrObjectExpected},
        {"set the name of \"nothing here\" to \"x\"", kErrObjectExpected},
        {"set the script of class zork to \"x\"", kErrObjectExpected},
        {"set the itemdelimiter into \";\"", kErrToExpected},
        // The setters' own errors come back.
        {"set the short name of card 1 to \"x\"", 68},
        {"set the numberformat to \"0.0x\"", kErrIllegalNumberFormat},
        {"set the short itemdelimiter to \";\"", 68},
        // The owner's chunks reach its setter, which takes none.
        {"set the name of char 1 of card 1 to \"x\"", kErrUnknownChunkName},
        {"set the name of word 2 of line 1 of card 1 to \"x\"", kErrUnknownChunkName},
    };
    // All rows run against the same card, so the name check after the loop covers every line at
    // once: had any of them reached the name setter successfully, the name would no longer be
    // empty.
    for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.error) << c.line;
    EXPECT_EQ(Name(g_card), "");
}

// Each statement stops one step further along, and the error names the piece that should have come
// next. For "delete property" that is first the name, then "of", then the class.
TEST_F(SetDeleteTest, BareAndCutOffStatements) {
    const struct {
        const char* line;
        int32_t error;
    } cases[] = {
        {"set", kErrPropertyExpected},
        {"set the", kErrPropertyExpected},
        {"set the name of", kErrObjectExpected},
        {"set the name of card 1", kErrToExpected},
        {"set the name of card 1 to", kErrOperandExpected},
        {"delete", kErrObjectExpected},
        {"delete variable", kErrVariableNameExpected},
        {"delete property", kErrOperandExpected},
        {"delete property \"p\"", kErrOfExpected},
        {"delete property \"p\" of", kErrClassNameExpected},
        {"delete file", kErrOperandExpected},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.error) << c.line;
    // A bare or cut-off delete must not fall back on some default object; the only card is still
    // there.
    EXPECT_EQ(Count(CardClass), 1);
}

TEST_F(SetDeleteTest, AClassOwnerGoesToTheClassLevelSetter) {
    // Remembered before the command, so that the comparison below shows that setting a class
    // property leaves no reference to the card behind.
    const int32_t before = static_cast<ObjectHeader*>(static_cast<void*>(g_card))->referenceCount;
    EXPECT_EQ(Run("set the script of class card to \"on mouseUp\""), 0);
    // The getter hands over a handle that the caller owns, so the test frees it once the text has
    // been compared.
    Handle script = reinterpret_cast<Handle>(SendClass<GetScriptMethod>(CardClass, kSelGetClassScript, uint8_t(1)));
    ASSERT_NE(script, nullptr);
    // Only the first ten characters are compared, the length of "on mouseUp"; whatever the setter
    // may put after them is left open.
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(script)), GetHandleSize(script)).substr(0, 10),
              "on mouseUp");
    FreeHandle(script);
    // The card's own script is untouched and no card was resolved.
    EXPECT_EQ(static_cast<ObjectHeader*>(static_cast<void*>(g_card))->referenceCount, before);
    EXPECT_EQ(Run("set the id of class card to 5"), kErrNotChangeable);
}

TEST_F(SetDeleteTest, GlobalPropertiesAreSetAndReadBack) {
    EXPECT_EQ(Run("set the itemdelimiter to \";\""), 0);
    EXPECT_EQ(GetItemDelimiter(), ';');
    EXPECT_EQ(Run("put the itemdelimiter into d"), 0);
    EXPECT_EQ(Variable("d"), ";");
    // Shows that the delimiter is really used and not just stored: with ";" the text has three
    // items and the second is "b". With a comma as delimiter it would be a single item.
    EXPECT_EQ(Run("put item 2 of \"a;b;c\" into i"), 0);
    EXPECT_EQ(Variable("i"), "b");

    // The pattern is parsed into a format, here two digits after the point that are filled up with
    // zeros, yet it reads back as the text that was written. The later "0.#" checks the same way
    // back for an optional digit.
    EXPECT_EQ(Run("set the numberformat to \"0.00\""), 0);
    EXPECT_EQ(GetScriptNumberFormat().fractionDigits, 2);
    EXPECT_TRUE(GetScriptNumberFormat().zeroFill);
    EXPECT_EQ(Run("put the numberformat into f"), 0);
    EXPECT_EQ(Variable("f"), "0.00");
    // The application's name may be written as the owner.
    EXPECT_EQ(Run("set numberformat of tarn to \"0.#\""), 0);
    EXPECT_EQ(Run("put the numberformat into f"), 0);
    EXPECT_EQ(Variable("f"), "0.#");

    EXPECT_EQ(Run("set the formatvariables to true"), 0);
    EXPECT_TRUE(GetFormatVariables());
    EXPECT_EQ(Run("put the formatvariables into v"), 0);
    EXPECT_EQ(Variable("v"), "true");
    // A value that is not a boolean is refused before anything is stored, so the flag keeps the
    // true of the line above.
    EXPECT_EQ(Run("set the formatvariables to 3"), kErrBooleanExpected);
    EXPECT_TRUE(GetFormatVariables());
    EXPECT_EQ(Run("set the formatvariables to false"), 0);
    EXPECT_FALSE(GetFormatVariables());
}

TEST_F(SetDeleteTest, ObjectPropertiesAreReadAsOperands) {
    EXPECT_EQ(Run("set the cantdelete of card 1 to true"), 0);
    EXPECT_EQ(Run("put the cantdelete of card 1 into c"), 0);
    EXPECT_EQ(Variable("c"), "true");
    // Buttons are a part class of the program; card 1 has none.
    EXPECT_EQ(Run("put the name of button 1 into c"), kErrObjectDoesNotExist);
    // "button" is a class word even without any button on the card, so the object is what is
    // missing; "gizmo" is no class word, so no object is recognised at all.
    EXPECT_EQ(Run("put the name of gizmo 1 into c"), kErrObjectExpected);
    // Reading names the missing card in its error, while set answers kErrObjectExpected for the
    // same card 7. Changing the shared lookup has to keep both answers.
    EXPECT_EQ(Run("put the name of card 7 into c"), kErrCardDoesNotExist);
}

// ---- property references and class names -----------------------------------------

// Scans a text and runs a reader over it; the text stays alive meanwhile.
struct Scanned {
    std::vector<unsigned char> bytes;
    // The return ends the line for the scanner and the zero ends the text for Rest. Scanning
    // starts only after both are added, because push_back may move the bytes and would leave the
    // scanner with an old address.
    explicit Scanned(const std::string& text) : bytes(text.begin(), text.end()) {
        bytes.push_back(13);
        bytes.push_back(0);
        StartScanning(bytes.data());
    }
    // The body of a destructor runs before the members are destroyed, so the scanner lets go of
    // the text while the bytes still exist.
    ~Scanned() { ClearScanner(); }
    // What is left to read, from the current token.
    std::string Rest() const {
        // Reads up to the closing zero and takes off the return added by the constructor. When
        // everything has been consumed the token starts at that return, so the answer is "".
        const unsigned char* start = TokenStart();
        if (start == nullptr) return "";
        std::string rest(reinterpret_cast<const char*>(start));
        if (!rest.empty() && rest.back() == '\r') rest.pop_back();
        return rest;
    }
};

TEST_F(SetDeleteTest, PropertyReferencesAreRead) {
    // The word "property" is also syntax in front of a property name. Registering it as a property
    // of its own lets the cases tell the two uses apart: "the property of card 1" means this one,
    // "the property textsize of card 1" means textsize.
    RegisterObjectProperty(Counted("property"), nullptr, nullptr);
    const int16_t name = LookupObjectProperty(Counted("name"));
    const int16_t property = LookupObjectProperty(Counted("property"));
    const int16_t textsize = LookupObjectProperty(Counted("textsize"));
    const int16_t script = FindClassPropertyWord(Counted("script"));
    const int16_t itemdelimiter = LookupApplicationProperty(Counted("itemdelimiter"));
    const int16_t shortWord = LookupModifierWord(Counted("short"));
    // A lookup answers a negative number for an unknown word. Without these checks a missing word
    // could pass unnoticed as the -1 that stands for "none" in the table below.
    ASSERT_GE(name, 0);
    ASSERT_GE(textsize, 0);
    ASSERT_GE(script, 0);
    ASSERT_GE(itemdelimiter, 0);
    ASSERT_GE(shortWord, 0);
    const struct {
        const char* text;
        int32_t answer;
        int16_t kind;
        int16_t id;
        // The id of a word such as "short" before the property name, or -1 without one. It is kept
        // even when the reference breaks off, as in "the short".
        int16_t modifier;
        // The text left for the next reader: for an object property the owner, with "of" or "in"
        // already consumed; for a class property the words from "class" on. A null pointer means
        // that the position is not checked, as after a partial reference.
        const char* rest;
    } cases[] = {
        {"the itemdelimiter", kPropertyRead, kApplicationPropertyReference, itemdelimiter, -1, ""},
        {"itemdelimiter of tarn to 3", kPropertyRead, kApplicationPropertyReference, itemdelimiter, -1, "to 3"},
        {"the name of card 1", kPropertyRead, kObjectPropertyReference, name, -1, "card 1"},
        {"the short name in card 1", kPropertyRead, kObjectPropertyReference, name, shortWord, "card 1"},
        {"the property of card 1", kPropertyRead, kObjectPropertyReference, property, -1, "card 1"},
        {"the property textsize of card 1", kPropertyRead, kObjectPropertyReference, textsize, -1, "card 1"},
        {"the script of class card", kPropertyRead, kClassPropertyReference, script, -1, "class card"},
        {"the name to 3", kPartialPropertyReference, kObjectPropertyReference, name, -1, nullptr},
        {"the short", kPartialPropertyReference, kObjectPropertyReference, -1, shortWord, nullptr},
        {"the zork of card 1", kPartialPropertyReference, kObjectPropertyReference, -1, -1, nullptr},
        {"the 12", kPartialPropertyReference, kObjectPropertyReference, -1, -1, nullptr},
        {"zork of card 1", kNotAPropertyReference, kObjectPropertyReference, -1, -1, nullptr},
        {"12", kNotAPropertyReference, kObjectPropertyReference, -1, -1, nullptr},
    };
    for (const auto& c : cases) {
        // Has to live through the whole pass, as the scanner reads straight from its bytes. The
        // next pass starts with a fresh one.
        Scanned scanned(c.text);
        ParsedProperty parsed;
        EXPECT_EQ(ParsePropertyReference(&parsed), c.answer) << c.text;
        EXPECT_EQ(parsed.propertyId, c.id) << c.text;
        EXPECT_EQ(parsed.modifier, c.modifier) << c.text;
        // The kind only counts for a complete reference; in the other rows the value is a filler.
        if (c.answer == kPropertyRead) {
            EXPECT_EQ(parsed.kind, c.kind) << c.text;
        }
        if (c.rest != nullptr) {
            EXPECT_EQ(scanned.Rest(), c.rest) << c.text;
        }
        EXPECT_EQ(CountChunkSpecs(parsed.chunks), 0) << c.text;
        FreeChunkList(parsed.chunks);
    }
    // The owner's chunk chain comes with an object property.
    Scanned scanned("the textsize of word 2 of line 1 of card 1");
    ParsedProperty parsed;
    EXPECT_EQ(ParsePropertyReference(&parsed), kPropertyRead);
    EXPECT_EQ(CountChunkSpecs(parsed.chunks), 2);
    EXPECT_EQ(scanned.Rest(), "card 1");
    FreeChunkList(parsed.chunks);
}

TEST_F(SetDeleteTest, ClassNames) {
    const struct {
        const char* text;
        ClassRecord* expected;
        const char* rest;
    } cases[] = {
        {"class card", CardClass, ""},
        {"class background of this stack", BackgroundClass, "of this stack"},
        {"class stack", StackClass, ""},
        {"card", nullptr, "card"},
        {"class zork", nullptr, "class zork"},
        {"class", nullptr, "class"},
    };
    // A successful read consumes exactly the class name, and a failed one puts the scanner back:
    // after "class zork" the word "class" is still to be read, so the caller can try another
    // meaning.
    for (const auto& c : cases) {
        Scanned scanned(c.text);
        EXPECT_EQ(ParseClassName(), c.expected) << c.text;
        EXPECT_EQ(scanned.Rest(), c.rest) << c.text;
    }
    // A class name of two words that begins like "class card", so the reader has to prefer the
    // longer name. The class may be absent in this program; the check is then skipped.
    ClassRecord* cardWindow = _GTN_GETCLASSPTR(kClassIdCardWindow);
    if (cardWindow != nullptr) {
        Scanned scanned("class card window");
        EXPECT_EQ(ParseClassName(), cardWindow);
    }
    {
        // A string is evaluated, and its text is then read as a class name, much as a variable may
        // hold "card 1" as an owner.
        Scanned scanned("\"class stack\"");
        EXPECT_EQ(ResolveClassNameOrValue(), StackClass);
    }
    {
        // When the value does not lead to a class, the whole expression is left unread, with the
        // scanner back at its first quote.
        Scanned scanned("\"stack\" & x");
        EXPECT_EQ(ResolveClassNameOrValue(), nullptr);
        EXPECT_EQ(scanned.Rest(), "\"stack\" & x");
    }
    {
        Scanned scanned("zork");
        // Starts as a real class on purpose: only then does the null below prove that a failed
        // read clears the answer.
        ClassRecord* found = CardClass;
        EXPECT_EQ(TryParseClassName(&found), kErrSyntaxError);
        EXPECT_EQ(found, nullptr);
    }
}

TEST_F(SetDeleteTest, UserPropertiesOfTheStacksTable) {
    BlockRecord* record = StoreRecordOf(stack_);
    ASSERT_NE(record, nullptr);
    // Without the keep flag the name leaves the vocabulary with the table's entry.
    ASSERT_GE(_GTN_NAMETABLEADD(record, kClassIdCard, 0, Counted("colour"), nullptr), 0);
    // The entry in the stack's table is enough to make "colour" a property word for set and for
    // put. The second set, without "the", replaces the value.
    EXPECT_EQ(Run("set the colour of card 1 to \"red\""), 0);
    EXPECT_EQ(Run("put the colour of card 1 into c"), 0);
    EXPECT_EQ(Variable("c"), "red");
    EXPECT_EQ(Run("set colour of card 1 to \"blue\""), 0);
    EXPECT_EQ(Run("put the colour of card 1 into c"), 0);
    EXPECT_EQ(Variable("c"), "blue");
    // Once the name is gone, the word is no property any more.
    EXPECT_EQ(Run("delete property \"colour\" of class card"), 0);
    EXPECT_EQ(Run("set the colour of card 1 to \"green\""), kErrPropertyExpected);
    EXPECT_EQ(Run("put the script of class card into s"), 0);
    EXPECT_EQ(Variable("s"), "");
}

TEST_F(SetDeleteTest, AUserPropertyBecomesKnownWhenItsStackIsLoaded) {
    const std::string other = Path("Other.sta");
    {
        auto* card = reinterpret_cast<ObjectHandle>(
            SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, Counted(other).bytes));
        ASSERT_NE(card, nullptr);
        // Creating a stack answers a card, and the stack is that card's owner. It is retained here
        // because it is still needed after the card has been released, for removing its cards from
        // the cache.
        ObjectHandle stack = static_cast<Card*>(card)->base.owner;
        Retain(stack);
        ASSERT_GE(_GTN_NAMETABLEADD(StoreRecordOf(stack), kClassIdCard, 1, Counted("shade"), nullptr), 0);
        // The name has to be in the file, as the commands below find it by loading the stack
        // again. Then the card, the cached cards and the stack are let go in this order.
        ASSERT_TRUE(_GTN_SAVESTACK(stack, 0, 0));
        Release(card);
        _GTN_CACHEREMOVESTACKCARDS(stack);
        Release(stack);
    }
    // The engine forgets the name, as it would across runs of the program.
    const int16_t id = LookupObjectProperty(Counted("shade"));
    // The name may already be gone from the vocabulary, so it is only unregistered when found. The
    // check after it makes sure that the word really starts out unknown.
    if (id >= 0) UnregisterUserProperty(Counted("shade"), id, kClassIdCard);
    ASSERT_LT(LookupObjectProperty(Counted("shade")), 0);
    const std::string owner = "card 1 of stack \"" + other + "\"";
    EXPECT_EQ(Run("set shade of " + owner + " to 7"), kErrPropertyExpected);   // without "the": no retry
    // With "the" in front, an unknown word gets a second try once its owner is resolved. That
    // loads the stack, whose table makes "shade" known, and the second reading succeeds.
    EXPECT_EQ(Run("set the shade of " + owner + " to 7"), 0);
    EXPECT_GE(LookupObjectProperty(Counted("shade")), 0);
    EXPECT_EQ(Run("put the shade of " + owner + " into s"), 0);
    EXPECT_EQ(Variable("s"), "7");
    // An unknown word stays unknown after its owner was loaded.
    EXPECT_EQ(Run("set the hue of " + owner + " to 7"), kErrPropertyExpected);
    // The commands can leave the stack open, and looking it up gives no reference of its own.
    // Retain therefore creates the one that Hold takes over, so that the stack is closed together
    // with the others.
    ObjectHandle open = _GTN_FINDOPENSTACK(Counted(other));
    if (open != nullptr) {
        Retain(open);
        Hold(reinterpret_cast<intptr_t>(open));
    }
}

// ---- delete of objects ------------------------------------------------------------

TEST_F(SetDeleteTest, TheLastCardAndTheOnlyBackgroundStay) {
    EXPECT_EQ(Run("delete card 1"), kErrCantDeleteLastCard);
    // The only background has an error of its own, although deleting it would also take the last
    // card.
    EXPECT_EQ(Run("delete background 1"), kErrCantDeleteLastBackground);
    EXPECT_EQ(Count(CardClass), 1);
    EXPECT_EQ(Count(BackgroundClass), 1);
}

TEST_F(SetDeleteTest, CardsAndBackgroundsAreDeleted) {
    // Both new cards share the background of the first, so deleting them one by one never empties
    // a background.
    NewCard(static_cast<Background*>(g_card->background));
    NewCard(static_cast<Background*>(g_card->background));
    ASSERT_EQ(Count(CardClass), 3);
    EXPECT_EQ(Run("delete card 2"), 0);
    EXPECT_EQ(Count(CardClass), 2);
    // The numbers close up after a delete: this "card 2" was the third card before. The variable
    // holds text, which delete reads as an object name.
    EXPECT_EQ(Run("put \"card 2\" into which"), 0);
    EXPECT_EQ(Run("delete which"), 0);
    EXPECT_EQ(Count(CardClass), 1);

    Background* other = NewBackground();
    ASSERT_NE(other, nullptr);
    NewCard(other);
    NewCard(other);
    ASSERT_EQ(Count(BackgroundClass), 2);
    ASSERT_EQ(Count(CardClass), 3);
    // Deleting a background takes its cards along: three cards before, two of them on this
    // background, so one is left.
    EXPECT_EQ(Run("delete background 2"), 0);
    EXPECT_EQ(Count(BackgroundClass), 1);
    EXPECT_EQ(Count(CardClass), 1);
}

TEST_F(SetDeleteTest, ObjectsThatMayNotGoAndMissingObjects) {
    // A second card is needed so that the refusal below can only come from cantdelete and not from
    // the rule about the last card.
    NewCard(static_cast<Background*>(g_card->background));
    EXPECT_EQ(Run("set the cantdelete of card 1 to true"), 0);
    EXPECT_EQ(Run("delete card 1"), kErrCantDelete);
    EXPECT_EQ(Count(CardClass), 2);
    EXPECT_EQ(Run("delete \"no such thing\""), kErrObjectExpected);
    EXPECT_EQ(Run("delete button 1"), kErrObjectDoesNotExist);
    EXPECT_EQ(Run("delete card 7"), kErrCardDoesNotExist);
    EXPECT_EQ(Count(CardClass), 2);
}

// ---- delete property ----------------------------------------------------------------

TEST_F(SetDeleteTest, PropertyNamesLeaveTheStacksTable) {
    BlockRecord* record = StoreRecordOf(stack_);
    ASSERT_NE(record, nullptr);
    ASSERT_GE(_GTN_NAMETABLEADD(record, kClassIdCard, 1, Counted("colour"), nullptr), 0);
    ASSERT_GE(_GTN_NAMETABLEADD(record, kClassIdCard, 1, Counted("shade"), nullptr), 0);
    ASSERT_GE(_GTN_NAMETABLEADD(record, kClassIdCard, 1, Counted("tint"), nullptr), 0);
    // Blanks go and the name is folded.
    EXPECT_EQ(Run("delete property \"Col our\" of class card"), 0);
    // The lookup answers a negative number when the name is not in the table.
    EXPECT_LT(_GTN_NAMETABLEFINDBYNAME(record, kClassIdCard, Counted("colour"), nullptr, nullptr), 0);
    EXPECT_EQ(Run("delete property \"shade\" in class card of this stack"), 0);
    EXPECT_LT(_GTN_NAMETABLEFINDBYNAME(record, kClassIdCard, Counted("shade"), nullptr, nullptr), 0);

    // One character over the longest name allowed, which is 31. The row with "t i n t" and 27 more
    // letters has exactly 31 without its blanks and is accepted.
    const std::string longName(32, 'a');
    const struct {
        std::string line;
        int32_t error;
    } cases[] = {
        {"delete property \"1tint\" of class card", kErrPropertyExpected},
        {"delete property \"  \" of class card", kErrPropertyExpected},
        {"delete property \"" + longName + "\" of class card", kErrNameTooLong},
        // 31 characters once the blanks are out; a name the table lacks is no error.
        {"delete property \"t i n t" + std::string(27, 'x') + "\" of class card", 0},
        {"delete property \"tint\" class card", kErrOfExpected},
        {"delete property \"tint\" of card", kErrClassNameExpected},
        {"delete property \"tint\" of class zork", kErrClassNameExpected},
        {"delete property \"tint\" of class card of card 1", kErrStackNameExpected},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.line), c.error) << c.line;
    // Neither the refused lines nor the long name that merely begins with "tint" may remove this
    // entry; the name has to match as a whole.
    EXPECT_GE(_GTN_NAMETABLEFINDBYNAME(record, kClassIdCard, Counted("tint"), nullptr, nullptr), 0);
}

// ---- delete variable, file and chunk ----------------------------------------------

TEST_F(SetDeleteTest, Variables) {
    EXPECT_EQ(Run("put 5 into v"), 0);
    EXPECT_EQ(Variable("v"), "5");
    EXPECT_EQ(Run("delete variable v"), 0);
    EXPECT_EQ(Variable("v"), "<missing>");
    EXPECT_EQ(Run("delete variable v"), 0);   // already gone
    EXPECT_EQ(Run("delete variable 5"), kErrVariableNameExpected);
    // The name is taken as a bare word and not evaluated, so a quoted name is refused here, while
    // delete file and delete property do take a string.
    EXPECT_EQ(Run("delete variable \"v\""), kErrVariableNameExpected);
}

TEST_F(SetDeleteTest, AnOpenTextFileIsClosedThenDeleted) {
    const std::string path = Path("notes.txt");
    { std::ofstream(path) << "hello"; }
    // The file is opened and registered under its path, the way delete can find it. Afterwards
    // both sides are checked: the path is no longer registered and the reference answers -1 as
    // length.
    const FileRef ref = OpenScriptFile(Counted(path), kFileModeAny);
    ASSERT_NE(ref, kNoFileRef);
    ASSERT_TRUE(RegisterOpenFile(Counted(path), ref));
    EXPECT_EQ(Run("delete file \"" + path + "\""), 0);
    EXPECT_EQ(FindOpenFile(Counted(path)), kNoFileRef);
    EXPECT_EQ(GetFileLength(ref), -1);   // closed
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SetDeleteTest, FilesAndStackFiles) {
    const std::string plain = Path("plain.dat");
    { std::ofstream(plain) << "data"; }
    EXPECT_EQ(Run("delete file \"" + plain + "\""), 0);
    EXPECT_FALSE(std::filesystem::exists(plain));
    // The same line a second time: a file that does not exist gives an error, unlike a variable
    // that is already gone. An empty path ends in the same error.
    EXPECT_EQ(Run("delete file \"" + plain + "\""), kErrCantDelete);
    EXPECT_EQ(Run("delete file empty"), kErrCantDelete);

    // A stack file that is not open goes through its stack.
    const std::string other = Path("Other.sta");
    {
        auto* card = reinterpret_cast<ObjectHandle>(
            SendClass<CreateStackRootMethod>(StackClass, kSelCreateStack, 0u, Counted(other).bytes));
        ASSERT_NE(card, nullptr);
        ObjectHandle stack = static_cast<Card*>(card)->base.owner;
        // Keeps the stack alive past the release of its card. After the cached cards and this last
        // reference of the test are gone, the file is there but the test holds nothing of it.
        Retain(stack);
        Release(card);
        _GTN_CACHEREMOVESTACKCARDS(stack);
        Release(stack);
    }
    ASSERT_TRUE(std::filesystem::exists(other));
    EXPECT_EQ(Run("delete file \"" + other + "\""), 0);
    EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(SetDeleteTest, ChunksOfVariables) {
    const struct {
        const char* setup;
        const char* line;
        int32_t error;
        // The text of v after the line. Deleting an item, word or line also takes one separator,
        // so "a,b,c" without item 2 is "a,c" and not "a,,c". A char takes only itself: "one two"
        // becomes "one wo".
        const char* after;
    } cases[] = {
        {"put \"a,b,c\" into v", "delete item 2 of v", 0, "a,c"},
        {"put \"one two three\" into v", "delete word 1 of v", 0, "two three"},
        {"put \"abc\" into v", "delete char 2 to 3 of v", 0, "a"},
        {"put \"x\" & return & \"y\" into v", "delete line 1 of v", 0, "y"},
        {"put \"one two\" into v", "delete char 1 of word 2 of v", 0, "one wo"},
        {"put \"abc\" into v", "delete char 2", kErrContainerExpected, "abc"},
        {"put \"abc\" into v", "delete char 2 of", kErrContainerExpected, "abc"},
    };
    for (const auto& c : cases) {
        // Stops the test if the setup fails, as v would otherwise still hold the text of the row
        // before.
        ASSERT_EQ(Run(c.setup), 0) << c.setup;
        EXPECT_EQ(Run(c.line), c.error) << c.line;
        EXPECT_EQ(Variable("v"), c.after) << c.line;
    }
    // The message box is a container too.
    EXPECT_EQ(Run("put \"one two\" into msg"), 0);
    EXPECT_EQ(Run("delete word 1 of msg"), 0);
    // The characters belong to this value, so they are compared before it is discarded.
    ScriptValue box{kValueNone, {}, nullptr};
    ASSERT_EQ(GetMessageBoxContents(&box, nullptr, false), 0);
    ASSERT_TRUE(ValueToText(&box));
    uint32_t n = 0;
    const unsigned char* chars = ValueChars(&box, &n);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(chars), n), "two");
    DiscardValue(&box);
}

// ---- card parts ------------------------------------------------------------------------

intptr_t TestButton_InitClass(ClassRecord* cls) {
    ComponentClassData* data = ComponentClassDataOf(cls);
    data->persistent.parts.partDataClass = PartDataClass;
    data->persistent.parts.chunkClass = TextChunkClass;
    data->defaultLayer = kCardLayer;
    // A counted string with its length, 6, in front. The literal is split because a hex escape
    // runs on over every hex digit: written in one piece, the "b" of "button" would become part of
    // the number.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x06" "button"), nullptr, nullptr, nullptr);
    return 0;
}

// Card 1 holds the buttons "OK" and "Cancel" of a test part class named button.
class SetDeletePartsTest : public SetDeleteTest {
protected:
    void SetUp() override {
        SetDeleteTest::SetUp();
        button_ = test_support::NewPartClass<&TestButton_InitClass>(ClassIdOf("TBtn"));
        ASSERT_NE(button_, nullptr);
        // Makes "button" a class word for the scanner, which commands such as "delete button 1"
        // rely on. The order of the two calls below sets the numbers: "OK" is button 1 and
        // "Cancel" is button 2.
        RegisterClassName(Counted("button"), button_);
        NewButton("OK");
        NewButton("Cancel");
    }
    void NewButton(const std::string& name) {
        // The signature is written out because the message to a card carries one more argument, a
        // byte, than the one sent to the stack in NewCard. The part's reference is released
        // afterwards, as the tests reach it through the card by number or name.
        ObjectHandle part = reinterpret_cast<ObjectHandle>(
            Send<intptr_t(ClassRecord*, intptr_t, const unsigned char*, int32_t, uint8_t)>(
                g_card, kSelCreateSubObject, button_, intptr_t(0), Counted(name).bytes, int32_t(-1), uint8_t(0)));
        ASSERT_NE(part, nullptr);
        Release(part);
    }
    ClassRecord* button_ = nullptr;
};

TEST_F(SetDeletePartsTest, PropertiesOfParts) {
    EXPECT_EQ(Run("set the name of button 1 to \"Go\""), 0);
    EXPECT_EQ(Run("put the short name of button 1 into n"), 0);
    EXPECT_EQ(Variable("n"), "Go");
    // Refused before the setter runs, so button 2 still answers "Cancel".
    EXPECT_EQ(Run("set the name of button \"Cancel\" into \"Stop\""), kErrToExpected);
    EXPECT_EQ(Run("put the short name of button 2 into n"), 0);
    EXPECT_EQ(Variable("n"), "Cancel");
    EXPECT_EQ(Run("set the zork of button 1 to 1"), kErrPropertyExpected);
    EXPECT_EQ(Run("set the name of button 3 to \"x\""), kErrObjectExpected);
    EXPECT_EQ(Run("set the script of class button to \"on mouseUp\""), 0);
    EXPECT_EQ(Run("put the script of class button into s"), 0);
    EXPECT_EQ(Variable("s").substr(0, 10), "on mouseUp");
}

TEST_F(SetDeletePartsTest, PartsAndChunksOfPartsAreDeleted) {
    EXPECT_EQ(Run("put \"abc\" into button 2"), 0);
    // Goes through the contents of the part, not its name: "abc" becomes "bc", and the button
    // still answers "Cancel" further down.
    EXPECT_EQ(Run("delete char 1 of button 2"), 0);
    EXPECT_EQ(Run("put button 2 into b"), 0);
    EXPECT_EQ(Variable("b"), "bc");
    EXPECT_EQ(Run("delete button 1"), 0);
    // With "OK" gone the other button moves up, so button 1 is now "Cancel". The cantdelete lines
    // below act on that one, and the count stays at 1.
    EXPECT_EQ(Run("put the short name of button 1 into n"), 0);
    EXPECT_EQ(Variable("n"), "Cancel");
    EXPECT_EQ(Run("put the number of buttons into c"), 0);
    EXPECT_EQ(Variable("c"), "1");
    EXPECT_EQ(Run("set the cantdelete of button 1 to true"), 0);
    EXPECT_EQ(Run("delete button 1"), kErrCantDelete);
    EXPECT_EQ(Run("put the number of buttons into c"), 0);
    EXPECT_EQ(Variable("c"), "1");
}

}  // namespace
