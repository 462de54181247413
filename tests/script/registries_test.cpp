// The engine's registries: every vocabulary dictionary created, names
// interned and found by id and by name, property registrations, user
// properties, reference-counted names, system messages, synonyms, aliases
// and the command table.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

#include "objects/dictionary.h"
#include "objects/record_services.h"
#include "script/command_table.h"
#include "script/engine_imports.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/synonyms.h"
#include "script/variables.h"
#include "script_test_support.h"

using script_test::Counted;
using script_test::ScriptText;
using script_test::Text;

namespace {

// Runs each test on a started engine whose dictionaries already hold the built-in words. The tests
// therefore enter words of their own and compare ids with the first one returned, or counts with
// one taken beforehand, instead of relying on fixed numbers. The usual path is to register a word,
// find it by name or id, and then replace or remove it. Hooks and bodies installed outside the
// dictionaries are put back at the end of a test.
class RegistriesTest : public script_test::EngineTest {};

int32_t CallsOfA = 0;
int32_t CallsOfB = 0;
void BodyA() { ++CallsOfA; }
void BodyB() { ++CallsOfB; }
// The tests compare the bodies and handlers in this group by address, to see which one a registry
// holds.
void FunctionA(int16_t, int16_t) {}
void FunctionB(int16_t, int16_t) {}
int32_t SetHandler(ObjectHandle, int32_t, ChunkList*) { return 0; }
int32_t GetHandler(ObjectHandle, int32_t, ChunkList*) { return 1; }

}  // namespace

// The value size follows from what is kept beside each word: nothing for plain word lists, a
// pointer for classes, functions and commands, 2 bytes for the int16_t of a chunk type and 4 for
// the Selector of a chunk counter. The 32 bytes of a synonym have room for a length byte and 31
// characters.
TEST_F(RegistriesTest, EveryDictionaryIsCreatedWithItsClass) {
    struct Case { void* dict; ClassRecord* cls; int32_t valueSize; int32_t growth; };
    const Case cases[] = {
        {ClassTable, NameDictionaryClass, sizeof(void*), 10},
        {ClassNameTable, NameDictionaryClass, sizeof(void*), 10},
        {ObjectTypeNames, NameDictionaryClass, 4, 4},
        {ApplicationPropertyNames, NameDictionaryClass, 0, 128},
        {ObjectPropertyNames, NameDictionaryClass, 0, 128},
        {CountedNameTable, NameDictionaryClass, 2, 32},
        {ClassPropertyWords, NameDictionaryClass, 0, 32},
        {ModifierWords, NameDictionaryClass, 0, 10},
        {ChunkTypeWords, NameDictionaryClass, 2, 10},
        {ChunkCounterWords, NameDictionaryClass, 4, 10},
        {PrepositionWords, NameDictionaryClass, 0, 4},
        {FunctionDictionary, SortedDictionaryClass, sizeof(void*), 80},
        {CommandDictionary, SortedDictionaryClass, sizeof(void*), 80},
        {SynonymDictionary, SortedNameDictionaryClass, 32, 4},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        // Stops the test at a null dictionary, since the checks below read from it.
        ASSERT_NE(c.dict, nullptr);
        EXPECT_EQ(ClassOf(c.dict), c.cls);
        EXPECT_EQ(DictNameSize(c.dict), kRegistryKeySize);
        EXPECT_EQ(DictValueSize(c.dict), c.valueSize);
        EXPECT_EQ(DictGrowItems(c.dict), c.growth);
    }
    EXPECT_TRUE(IsScriptEngineInitialised());
}

TEST_F(RegistriesTest, WordsFoundByIdAndName) {
    using Intern = int16_t (*)(const unsigned char*);
    using Find = int16_t (*)(const unsigned char*);
    using Name = bool (*)(int16_t, unsigned char*);
    // One row describes one vocabulary: how a word is entered, found, and named from its id. A
    // null name skips the checks from id to name.
    struct Case { const char* what; Intern intern; Find find; Name name; };
    // The two property registrations also take a setter and a getter, so lambdas without captures
    // pass null for both and fit the Intern pointer type.
    const Case cases[] = {
        {"class property", &InternClassPropertyName, &FindClassPropertyWord, &GetClassPropertyName},
        {"modifier", &InternModifierWord, &LookupModifierWord, nullptr},
        {"preposition", &InternPreposition, &LookupPreposition, nullptr},
        {"object property", [](const unsigned char* w) { return RegisterObjectProperty(w, nullptr, nullptr); },
         &LookupObjectProperty, &GetPropertyNameById},
        {"application property",
         [](const unsigned char* w) { return RegisterApplicationProperty(w, nullptr, nullptr); },
         &LookupApplicationProperty, nullptr},
    };
    // Words the engine does not enter at start-up itself.
    const std::vector<std::string> words = {"breadth", "depth", "scripture", "ident", "longer", "Shorter"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> ids;
        // All words are entered before anything is checked. New words get the next free id, so the
        // third one must have ids[0] + 2; a word that was already known would break the run.
        for (const std::string& w : words) ids.push_back(c.intern(Counted(w)));
        for (size_t i = 0; i < words.size(); ++i) {
            EXPECT_EQ(ids[i], int16_t(ids[0] + i));   // running ids
            EXPECT_EQ(c.find(Counted(words[i])), ids[i]);
            EXPECT_EQ(c.intern(Counted(words[i])), ids[i]);   // interning again finds it
            if (c.name != nullptr) {
                unsigned char name[256];
                ASSERT_TRUE(c.name(ids[i], name));
                // "Shorter" must come back with its capital, so the name is kept as it was
                // entered.
                EXPECT_EQ(Text(name), words[i]);
            }
        }
        EXPECT_EQ(c.find(Counted("absent")), kNoNameId);
        if (c.name != nullptr) {
            unsigned char name[256];
            // 32000 lies past the last id in use and -1 below the first; both must be refused.
            EXPECT_FALSE(c.name(32000, name));
            EXPECT_FALSE(c.name(-1, name));
        }
    }
}

// These words carry a value beside their id. Lookups of chunk types and counters return the id and
// write the value through the pointer, while an object type lookup answers only whether the name
// was found and writes its value.
TEST_F(RegistriesTest, ValuedWords) {
    // The chunk classes enter char, word, item and line themselves.
    int16_t first = RegisterChunkType(Counted("glyph"), 1);
    ASSERT_GE(first, 0);
    EXPECT_EQ(RegisterChunkType(Counted("glyphs2"), 1), first + 1);
    EXPECT_EQ(RegisterChunkType(Counted("row"), 4), first + 2);
    int16_t dim = 0;
    EXPECT_EQ(LookupChunkType(Counted("row"), &dim), first + 2);
    EXPECT_EQ(dim, 4);
    EXPECT_EQ(RegisterChunkType(Counted("row"), 5), first + 2);   // a given value replaces the old one
    EXPECT_EQ(LookupChunkType(Counted("row"), &dim), first + 2);
    EXPECT_EQ(dim, 5);
    // "rows" is not found although "row" is a prefix of it: whole words are compared.
    EXPECT_EQ(LookupChunkType(Counted("rows"), &dim), kNoNameId);

    Selector sel = 0;
    int16_t counter = RegisterChunkCounter(Counted("glyphs"), 0x12345678);
    EXPECT_EQ(LookupChunkCounter(Counted("glyphs"), &sel), counter);
    EXPECT_EQ(sel, 0x12345678u);

    int32_t value = 0;
    RegisterObjectTypeName(Counted("card"), 7);
    RegisterObjectTypeName(Counted("stack"), 9);
    ASSERT_TRUE(LookupObjectTypeName(Counted("stack"), &value));
    EXPECT_EQ(value, 9);
    EXPECT_FALSE(LookupObjectTypeName(Counted("menu"), &value));
}

// Names are cut to 31 characters both when entered and when looked up, so 40 and 31 letters q give
// the same key. Two long names that differ only after character 31 would therefore share one id.
TEST_F(RegistriesTest, LongNamesFindThemselves) {
    const std::string longName(40, 'q');
    int16_t id = InternModifierWord(Counted(longName));
    ASSERT_GE(id, 0);
    EXPECT_EQ(LookupModifierWord(Counted(longName)), id);
    EXPECT_EQ(LookupModifierWord(Counted(std::string(31, 'q'))), id);   // the key holds 31
    // An empty name is not entered and gets no id.
    EXPECT_EQ(InternModifierWord(Counted("")), kNoNameId);
}

// Two numberings run side by side: names have ids in the name table and classes have ids in the
// class table. A synonym adds a name but no class, so the two can drift apart.
TEST_F(RegistriesTest, Classes) {
    ClassRecord* a = DictionaryClass;
    ClassRecord* b = SortedDictionaryClass;
    // The built-in part classes have entered their own names already.
    const int32_t n0 = CountClasses();
    const int16_t first = RegisterClassName(Counted("alpha"), a);
    RegisterClassName(Counted("beta"), b);
    EXPECT_EQ(CountClasses(), n0 + 2);
    ClassRecord* found = nullptr;
    EXPECT_EQ(FindClassIdByName(Counted("beta"), &found), first + 1);
    EXPECT_EQ(found, b);
    EXPECT_EQ(FindClassByName(Counted("alpha")), a);
    // Classes have ids of their own, names theirs.
    EXPECT_EQ(GetClassById(int16_t(n0 + 1)), b);
    EXPECT_EQ(GetClassById(int16_t(n0 + 5)), nullptr);
    EXPECT_EQ(GetClassId(b), n0 + 1);
    // This class exists, but no name was registered for it here, so it has no class id.
    EXPECT_EQ(GetClassId(NameDictionaryClass), kNoNameId);
    EXPECT_EQ(GetClassTable(), ClassTable);
    // A synonym of a class name names the class but is not a synonym.
    const int32_t synonyms = DictUsedItems(SynonymDictionary);
    DefineSynonym(Counted("Bt"), Counted("beta"));
    // The synonym took the next name id after alpha and beta, and it leads to the same class
    // record as beta.
    EXPECT_EQ(FindClassIdByName(Counted("bt"), &found), first + 2);
    EXPECT_EQ(found, b);
    // FindClassByName does not follow the synonym, unlike FindClassIdByName above.
    EXPECT_EQ(FindClassByName(Counted("bt")), nullptr);
    unsigned char meaning[256];
    EXPECT_FALSE(LookupSynonym(Counted("bt"), meaning));
    EXPECT_EQ(DictUsedItems(SynonymDictionary), synonyms);
}

// Handlers are kept apart from the word itself. A word can have an id and no handlers, and one
// handler is enough for a registration, with the other read back as null.
TEST_F(RegistriesTest, PropertyHandlers) {
    int16_t id = RegisterObjectProperty(Counted("framerect"), &SetHandler, &GetHandler);
    PropertyHandler set = nullptr, get = nullptr;
    ASSERT_TRUE(GetObjectPropertyHandlers(id, &set, &get));
    EXPECT_EQ(set, &SetHandler);
    EXPECT_EQ(get, &GetHandler);
    int16_t plain = RegisterObjectProperty(Counted("plain"), nullptr, nullptr);
    EXPECT_FALSE(GetObjectPropertyHandlers(plain, &set, &get));   // no registration without handlers
    int16_t app = RegisterApplicationProperty(Counted("numberformat"), nullptr, &GetHandler);
    ASSERT_TRUE(GetGlobalPropertyHandlers(app, &set, &get));
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(get, &GetHandler);
    EXPECT_FALSE(GetGlobalPropertyHandlers(id + 10, &set, &get));
}

TEST_F(RegistriesTest, InternPropertyNamesWithDuplicates) {
    // Words the object model does not enter at start-up.
    const int16_t known = RegisterObjectProperty(Counted("nameword"), nullptr, nullptr);
    Counted a("rectword"), b("nameword"), c("rectword"), d("locword");
    const unsigned char* names[] = {a, b, c, d};
    uint16_t ids[4] = {};
    // The ids are written in the order of the names, so ids[0] and ids[2] both belong to rectword
    // and nameword gets the id it already had.
    InternPropertyNames(names, ids, 4, kObjectPropertyKind);
    EXPECT_EQ(ids[1], uint16_t(known));   // known before
    EXPECT_EQ(ids[0], ids[2]);      // duplicates share an id
    EXPECT_NE(ids[0], ids[3]);
    EXPECT_EQ(LookupObjectProperty(Counted("locword")), int16_t(ids[3]));
    uint16_t modifierIds[2] = {};
    const unsigned char* modifiers[] = {a, d};
    // The kind chooses the dictionary: the same words are now entered as modifiers, with ids
    // separate from those of the object properties.
    InternPropertyNames(modifiers, modifierIds, 2, kModifierKind);
    EXPECT_EQ(LookupModifierWord(Counted("locword")), int16_t(modifierIds[1]));
}

namespace {
// Kept at file level because the hook is a plain function pointer and can carry no state of its
// own.
int16_t StillNamedId = -1;
bool IsStillNamed(int16_t id) { return id == StillNamedId; }
}  // namespace

// Follows user properties from registration to removal. Each belongs to an owner class, and
// removal succeeds only when the owner matches and the hook does not report the name as still in
// use.
TEST_F(RegistriesTest, UserProperties) {
    // Four letters packed with the first in the lowest byte: C is 0x43 and D is 0x44, so the value
    // is 0x44524143.
    constexpr ClassId kCard = 'C' | 'A' << 8 | 'R' << 16 | uint32_t('D') << 24;
    constexpr ClassId kStack = 'S' | 'T' << 8 | 'A' << 16 | uint32_t('K') << 24;
    int16_t colour = RegisterUserProperty(Counted("colour"), kCard, 1);
    int16_t mood = RegisterUserProperty(Counted("mood"), kStack, 2);
    EXPECT_EQ(RegisterUserProperty(Counted("colour"), kCard, 3), colour);
    EXPECT_EQ(GetUserPropertyFlag(colour), 1);   // only gains a flag when it had none
    // Owner 0 counts the properties of all owners.
    EXPECT_EQ(CountUserProperties(0), 2);
    EXPECT_EQ(CountUserProperties(kCard), 1);
    Handle list = ListUserProperties(kStack);
    ASSERT_NE(list, nullptr);
    // The list is a packed run of int16_t ids, so 2 bytes mean one property. The caller frees the
    // handle.
    ASSERT_EQ(GetHandleSize(list), 2u);
    int16_t listed = 0;
    std::memcpy(&listed, HandleData(list), 2);
    EXPECT_EQ(listed, mood);
    FreeHandle(list);
    // An owner without properties gets a null handle and not an empty one, so there is nothing to
    // free.
    EXPECT_EQ(ListUserProperties(0x1234), nullptr);
    // Both start non-null, so the null results below show that they were written. A user property
    // counts as registered even without handlers, unlike the word "plain" in PropertyHandlers.
    PropertyHandler set = &SetHandler, get = &GetHandler;
    ASSERT_TRUE(GetObjectPropertyHandlers(colour, &set, &get));
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(get, nullptr);

    // Still named by an open stack: stays.
    StillNamedId = colour;
    SetPropertyStillNamedProc(&IsStillNamed);
    EXPECT_FALSE(UnregisterUserProperty(Counted("colour"), colour, kCard));
    EXPECT_EQ(LookupObjectProperty(Counted("colour")), colour);
    // The hook now reports nothing in use, so the next refusal can come only from the wrong owner.
    StillNamedId = -1;
    EXPECT_FALSE(UnregisterUserProperty(Counted("colour"), colour, kStack));   // not this owner's
    EXPECT_TRUE(UnregisterUserProperty(Counted("colour"), colour, kCard));
    EXPECT_EQ(LookupObjectProperty(Counted("colour")), kNoNameId);
    EXPECT_EQ(GetUserPropertyFlag(colour), 0);
    EXPECT_EQ(CountUserProperties(0), 1);
    SetPropertyStillNamedProc(nullptr);
}

// Two references are added and two released. The name outlives the first release, and after the
// second neither the word nor the id finds it.
TEST_F(RegistriesTest, CountedNames) {
    int16_t id = AddNameReference(Counted("fred"));
    EXPECT_EQ(AddNameReference(Counted("fred")), id);
    EXPECT_EQ(LookupCountedName(Counted("fred")), id);
    unsigned char name[256];
    ASSERT_TRUE(GetCountedName(id, name));
    EXPECT_EQ(Text(name), "fred");
    ReleaseNameReference(id);
    EXPECT_EQ(LookupCountedName(Counted("fred")), id);
    ReleaseNameReference(id);
    EXPECT_EQ(LookupCountedName(Counted("fred")), kNoNameId);
    EXPECT_FALSE(GetCountedName(id, name));
    int16_t prop = RegisterObjectProperty(Counted("hilite"), nullptr, nullptr);
    int16_t counted = AddNameReference(Counted("hilite"));
    // The two ids come from different dictionaries; the shared text "hilite" links them.
    EXPECT_EQ(CountedNameToPropertyId(counted), prop);
    EXPECT_EQ(CountedNameToPropertyId(-1), kNoNameId);
}

// Matching ignores case, takes the whole message and stops at a return: "MOUSEUP\rmore" is a
// system message, but "mouseupx" and "mouse" are not. Some messages are two words, such as "lock
// screen".
TEST_F(RegistriesTest, SystemMessages) {
    struct Case { std::string text; bool system; };
    const Case cases[] = {
        {"mouseup", true}, {"MouseUp", true}, {"MOUSEUP\rmore", true}, {"mouseupx", false},
        {"mouse", false}, {"", false}, {"lock screen", true}, {"unlock Messages", true},
        {"opencard", true}, {"startup", true}, {"newclass", false}, {"idle\r", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSystemMessage(c.text.data(), uint32_t(c.text.size())), c.system) << c.text;
    EXPECT_EQ(CountSystemMessageNames(), 52u);
}

TEST_F(RegistriesTest, CommandTable) {
    // Checked before the registrations below, which add words to this same dictionary.
    EXPECT_EQ(DictUsedItems(CommandDictionary), int32_t(kBuiltinCommandCount));
    for (uint32_t i = 0; i < kBuiltinCommandCount; ++i) EXPECT_TRUE(IsCommandWord(BuiltinCommandWord(i))) << i;
    EXPECT_EQ(Text(BuiltinCommandWord(0)), "activate");
    EXPECT_EQ(Text(BuiltinCommandWord(88)), "vc");
    // Index 88 holds the last built-in word; the next one answers null.
    EXPECT_EQ(BuiltinCommandWord(89), nullptr);
    EXPECT_EQ(LookupCommand(Counted("debug")), &DebugCommand);
    EXPECT_FALSE(IsCommandWord(Counted("frobnicate")));
    EXPECT_EQ(LookupCommand(Counted("frobnicate")), nullptr);

    // An extension replacing a command gets the old body back.
    EXPECT_EQ(RegisterCommand(Counted("beep"), &BodyA), BuiltinCommandBody(Counted("beep")));
    // Each call returns the body it displaced, so BodyA comes back here. A caller can keep that
    // pointer to call the earlier body or restore it.
    EXPECT_EQ(RegisterCommand(Counted("beep"), &BodyB), &BodyA);
    EXPECT_EQ(LookupCommand(Counted("beep")), &BodyB);
    EXPECT_EQ(RegisterCommand(Counted("mycommand"), &BodyA), nullptr);
    EXPECT_EQ(LookupCommand(Counted("mycommand")), &BodyA);

    Counted debug("debug");
    Counted fresh("brandnew");
    // One row type serves commands and functions, whose signatures differ, so the bodies are cast
    // to void* and must be cast back to the right type before use.
    NameTableRow rows[] = {{debug, reinterpret_cast<void*>(&BodyA)}, {fresh, reinterpret_cast<void*>(&BodyB)}};
    EXPECT_TRUE(RegisterNameTable(rows, 2, true));
    // The row is also an output: it receives the displaced body and its name is cleared, so the
    // same rows cannot simply be registered a second time.
    EXPECT_EQ(rows[0].function, reinterpret_cast<void*>(&DebugCommand));
    EXPECT_EQ(rows[0].name, nullptr);
    EXPECT_EQ(rows[1].name, nullptr);
    EXPECT_EQ(LookupCommand(Counted("debug")), &BodyA);
    EXPECT_EQ(LookupCommand(Counted("brandnew")), &BodyB);

    EXPECT_TRUE(InstallBuiltinCommandBody(Counted("put"), &BodyA));
    EXPECT_EQ(LookupCommand(Counted("put")), &BodyA);
    // Only words of the built-in table are accepted, so an unknown word is refused and not added.
    EXPECT_FALSE(InstallBuiltinCommandBody(Counted("notacommand"), &BodyA));
    // Clears the body for put, so that BodyA does not stay installed after this test.
    InstallBuiltinCommandBody(Counted("put"), nullptr);
}

// Functions follow the same rule as commands: a new name answers null and a replaced one answers
// the earlier function.
TEST_F(RegistriesTest, Functions) {
    // Names the built-in function table does not hold.
    EXPECT_EQ(RegisterFunction(Counted("lengthy"), &FunctionA), nullptr);
    EXPECT_EQ(LookupFunction(Counted("lengthy")), &FunctionA);
    EXPECT_EQ(RegisterFunction(Counted("lengthy"), &FunctionB), &FunctionA);
    EXPECT_EQ(LookupFunction(Counted("lengthy")), &FunctionB);
    EXPECT_EQ(LookupFunction(Counted("lengthyx")), nullptr);
    Counted sum("summa");
    NameTableRow rows[] = {{sum, reinterpret_cast<void*>(&FunctionA)}};
    // The last argument chooses the dictionary: false enters the rows as functions, true as
    // commands.
    EXPECT_FALSE(RegisterNameTable(rows, 1, false));
    EXPECT_EQ(LookupFunction(Counted("summa")), &FunctionA);
}

// An option that answers a value leaves it in the variable "it": maxwindows stores the integer 25.
// The token after the command shows whether the option was read.
TEST_F(RegistriesTest, DebugCommandOptions) {
    ScriptText text("maxwindows\r");
    StartScanning(text.data());
    DebugCommand();
    ScriptValue it{};
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint8_t missing = 1;
    ASSERT_EQ(ContextGetData(GetVariablesContext(), false, Counted("it"), nullptr, nullptr, &it, false, &missing), 0);
    EXPECT_EQ(missing, 0);
    ASSERT_EQ(it.kind, kValueInteger);
    EXPECT_EQ(it.payload.integer, 25);
    EXPECT_EQ(TheTokenState.tokenCode, kTokenEndOfLine);
    for (const char* line : {"hintbits\r", "maxmem\r"}) {
        ScriptText t(line);
        StartScanning(t.data());
        DebugCommand();
        EXPECT_EQ(TheTokenState.tokenCode, kTokenEndOfLine) << line;
    }
    // Not an option: nothing read, so the statement then ends with an error.
    ScriptText other("frob\r");
    StartScanning(other.data());
    DebugCommand();
    EXPECT_EQ(TheTokenState.tokenCode, kTokenWord);
}

// The word tests follow synonyms, so crd counts as a card once it is defined, even with the
// meaning written "Card". A word has one meaning at a time: giving pane the meaning card takes
// background away.
TEST_F(RegistriesTest, Synonyms) {
    EXPECT_FALSE(IsCardWord(Counted("crd")));
    DefineSynonym(Counted("crd"), Counted("Card"));
    EXPECT_TRUE(IsCardWord(Counted("crd")));
    EXPECT_FALSE(IsBackgroundWord(Counted("crd")));
    DefineSynonym(Counted("pane"), Counted("background"));
    EXPECT_TRUE(IsBackgroundWord(Counted("pane")));
    DefineSynonym(Counted("pane"), Counted("card"));   // the later meaning holds
    EXPECT_FALSE(IsBackgroundWord(Counted("pane")));
    EXPECT_TRUE(IsCardWord(Counted("pane")));
    unsigned char meaning[256];
    ASSERT_TRUE(LookupSynonym(Counted("pane"), meaning));
    EXPECT_EQ(Text(meaning), "card");
    EXPECT_FALSE(IsMenuWord(Counted("mn")));
    DefineSynonym(Counted("mn"), Counted("menu"));
    EXPECT_TRUE(IsMenuWord(Counted("mn")));
    DefineSynonym(Counted("mi"), Counted("menuitem"));
    EXPECT_TRUE(IsMenuItemWord(Counted("mi")));
    EXPECT_TRUE(IsMenuItemWord(Counted("menuitem")));
    // A synonym for menu does not also stand for menuitem.
    EXPECT_FALSE(IsMenuItemWord(Counted("mn")));
    // These short forms are accepted without a synonym being defined in this test.
    for (const char* w : {"card", "cd"}) EXPECT_TRUE(IsCardWord(Counted(w)));
    for (const char* w : {"bg", "bkgnd", "background"}) EXPECT_TRUE(IsBackgroundWord(Counted(w)));
}

// Aliases are compared without regard to case, and adding the same one twice does no harm.
TEST_F(RegistriesTest, ApplicationAliases) {
    EXPECT_FALSE(IsApplicationAlias(Counted("myapp")));
    AddApplicationAlias(Counted("MyApp"));
    AddApplicationAlias(Counted("myapp"));
    EXPECT_TRUE(IsApplicationAlias(Counted("myapp")));
    EXPECT_TRUE(IsApplicationAlias(Counted("MYAPP")));
    EXPECT_FALSE(IsApplicationAlias(Counted("other")));
}

// Shutdown clears the dictionary pointers, so nothing may be looked up until InitScriptEngine has
// built new ones. Words added earlier are then gone, while built-in commands such as go are back.
TEST_F(RegistriesTest, RestartGivesFreshRegistries) {
    InternModifierWord(Counted("longest"));
    ShutdownScriptEngine();
    EXPECT_EQ(ModifierWords, nullptr);
    EXPECT_FALSE(IsScriptEngineInitialised());
    ASSERT_EQ(InitScriptEngine(), 0);
    EXPECT_EQ(LookupModifierWord(Counted("longest")), kNoNameId);
    EXPECT_TRUE(IsCommandWord(Counted("go")));
}

TEST_F(RegistriesTest, DatabaseImportsAndPropertyNames) {
    // Cleared first, so a pointer that is not null must have been set by FillScriptEngineImports.
    KevaImportTable table{};
    FillScriptEngineImports(&table);
    ASSERT_NE(table.registerUserProperty, nullptr);
    ASSERT_NE(table.unregisterUserProperty, nullptr);
    // The table points at the engine's own character table and holds no copy. An entry gives the
    // lower-case form of a word character, and 0 for one such as a space that ends a word.
    EXPECT_EQ(table.wordCharTable, WordCharTable.data());
    EXPECT_EQ(table.wordCharTable['A'], 'a');
    EXPECT_EQ(table.wordCharTable[' '], 0);
    constexpr ClassId kCard = 'C' | 'A' << 8 | 'R' << 16 | uint32_t('D') << 24;
    int16_t id = table.registerUserProperty(Counted("weight"), kCard, 1);
    ASSERT_GE(id, 0);
    // Records find the name of the id through the engine.
    unsigned char name[256];
    // Checks the way back, from id to name, which record code uses.
    ASSERT_TRUE(LookUpPropertyName(id, name));
    EXPECT_EQ(Text(name), "weight");
    // Removal through the imported pointer takes effect in both directions: neither the word nor
    // its id is found afterwards.
    table.unregisterUserProperty(Counted("weight"), uint16_t(id), kCard);
    EXPECT_EQ(LookupObjectProperty(Counted("weight")), kNoNameId);
    EXPECT_FALSE(LookUpPropertyName(id, name));
}
