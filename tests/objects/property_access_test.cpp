// The shared property routines: typed accessors for text, colour and
// enumerated properties, text-align words, flag sets, keyword tables,
// message names and small text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/class_table.h"
#include "objects/dictionary.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "platform/util/handles.h"
#include "script/registries.h"
#include "script/scanner.h"
#include "script/script_errors.h"
#include "script/script_value.h"
#include "stackdb/keva.h"
#include "support/value_text.h"

namespace {

// Backing store for the accessors below. They ignore the object handle, so one global copy serves
// them, and a test can either check what a setter stored or plant a value for a getter to find.
// The signed fields are 32 bits wide, and a negative int16_t such as -1 keeps its sign in them.
struct Look {
    int32_t textSize = 0;
    int32_t textAlign = 0;
    int32_t textStyle = 0;
    uint32_t foreColor = 0;
    int32_t mode = 0;
};
Look g_look;

intptr_t SetTextSize(ObjectHandle, int16_t v) { g_look.textSize = v; return 0; }
intptr_t GetTextSize(ObjectHandle) { return g_look.textSize; }
intptr_t SetTextAlign(ObjectHandle, int16_t v) { g_look.textAlign = v; return 0; }
intptr_t GetTextAlign(ObjectHandle) { return g_look.textAlign; }
intptr_t SetTextStyle(ObjectHandle, int32_t v) { g_look.textStyle = v; return 0; }
intptr_t GetTextStyle(ObjectHandle) { return g_look.textStyle; }
intptr_t SetForeColor(ObjectHandle, uint32_t v) { g_look.foreColor = v; return 0; }
intptr_t GetForeColor(ObjectHandle) { return intptr_t(g_look.foreColor); }
intptr_t SetMode(ObjectHandle, int16_t v) { g_look.mode = v; return 0; }
intptr_t GetMode(ObjectHandle) { return g_look.mode; }

// Only reinterprets the literal, whose first byte must already hold the length of the text.
// Callers write that byte as a separate literal because a hex escape takes in every hex digit
// after it: in "\x06button" the b would become part of the number.
const unsigned char* Static(const char* counted) { return reinterpret_cast<const unsigned char*>(counted); }

class PropertyAccessTest : public ::testing::Test {
protected:
    // Empties the class tables first, so that nothing registered by an earlier test remains. The
    // built-in classes must be registered before the new class is made, because
    // PersistentObjectClass is its superclass.
    void SetUp() override {
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        // The tests pass only SetMode and GetMode by selector. The text and colour routines
        // receive just a property request, so a change in g_look shows that they found the
        // matching method themselves.
        std::vector<MethodBinding> added = {
            Bind<&SetTextSize>(SelectorOf("SetTextSize")), Bind<&GetTextSize>(SelectorOf("GetTextSize")),
            Bind<&SetTextAlign>(SelectorOf("SetTextAlign")), Bind<&GetTextAlign>(SelectorOf("GetTextAlign")),
            Bind<&SetTextStyle>(SelectorOf("SetTextStyle")), Bind<&GetTextStyle>(SelectorOf("GetTextStyle")),
            Bind<&SetForeColor>(SelectorOf("SetForeColor")), Bind<&GetForeColor>(SelectorOf("GetForeColor")),
            Bind<&SetMode>(SelectorOf("SetMode")), Bind<&GetMode>(SelectorOf("GetMode"))};
        cls_ = _GTN_NEWCLASS2(ClassIdOf("TLOK"), PersistentObjectClass, kPersistentClassDataSize,
                              uint16_t(added.size()), 0, sizeof(PersistentObject), 0, added.data(), nullptr);
        SetPersistentClassNames(cls_, Static("\x06" "button"), nullptr, nullptr, nullptr);
        // With only these two flags set, the message test gets a text for new and open, but false
        // for delete and exit.
        PersistentClassDataOf(cls_)->parts.classFlags = kSendsNewMessage | kSendsOpenMessage;
        object_ = NewObject(cls_);
        // g_look outlives the fixture, so values stored by an earlier test would otherwise still
        // be there.
        g_look = Look{};
    }
    // The object goes first, while the class it was made from still exists; the class tables are
    // emptied near the end.
    void TearDown() override {
        Release(object_);
        ClearScanner();
        _GTN_TERMSTACKDATABASE();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
    }

    // Runs fn with the scanner on the text; the raised error's number, or 0.
    template <class Fn>
    int32_t On(const std::string& text, Fn fn) {
        // The scanner gets a pointer into line_, so the bytes live in the fixture rather than in a
        // local. The next call of On replaces them, which ends any use of the previous text.
        line_.assign(text.begin(), text.end());
        line_.push_back(13);
        line_.push_back(0);
        // StartScanning stands inside the try so that an error raised on the very first token is
        // also returned as a number. Exceptions of other types pass through.
        try {
            StartScanning(line_.data());
            fn();
        } catch (const ScriptError& e) {
            return e.id;
        }
        return 0;
    }
    static int32_t Request(CommonToken token) { return PropertyRequest(CommonPropertyId(token)); }
    // Getters leave their answer in the shared ResultRegister, so this must be called before
    // another getter runs.
    static std::string Result() {
        return test_support::TextOfValue(ResultRegister);
    }

    ClassRecord* cls_ = nullptr;
    ObjectHandle object_ = nullptr;
    std::vector<unsigned char> line_;
};

TEST_F(PropertyAccessTest, TextAndColourAccessors) {
    EXPECT_EQ(On("14", [&] { EXPECT_TRUE(TrySetTextProperty(object_, Request(kTokTextSize), nullptr)); }), 0);
    EXPECT_EQ(g_look.textSize, 14);
    EXPECT_TRUE(TryGetTextProperty(object_, Request(kTokTextSize), nullptr));
    EXPECT_EQ(Result(), "14");
    EXPECT_EQ(On("\"right\"", [&] { TrySetTextProperty(object_, Request(kTokTextAlign), nullptr); }), 0);
    // The word "right" is stored as -1, not as a position in a list of words.
    EXPECT_EQ(g_look.textAlign, -1);
    // 5 belongs to none of the alignment words, and the getter then answers "aligned" instead of a
    // number or an error.
    g_look.textAlign = 5;
    EXPECT_TRUE(TryGetTextProperty(object_, Request(kTokTextAlign), nullptr));
    EXPECT_EQ(Result(), "aligned");
    EXPECT_EQ(On("\"middle\"", [&] { TrySetTextProperty(object_, Request(kTokTextAlign), nullptr); }), 111);
    // A property outside the text group gives false and raises nothing. The call is made outside
    // On, so an error raised here would not be turned into a number.
    EXPECT_FALSE(TrySetTextProperty(object_, Request(kTokLabel), nullptr));
    // The top byte is not part of the colour that scripts see: 0x01000005 reads back as 5.
    g_look.foreColor = 0x01000005;
    EXPECT_TRUE(TryGetColorProperty(object_, Request(kTokForeColor), nullptr));
    EXPECT_EQ(Result(), "5");
    // A modifier where none belongs.
    const int16_t shortId = CommonModifierId(kModShort);
    EXPECT_EQ(On("14", [&] {
                  TrySetTextProperty(object_, PropertyRequest(CommonPropertyId(kTokTextSize), shortId), nullptr);
              }),
              68);
}

TEST_F(PropertyAccessTest, EnumeratedValues) {
    // The null name ends the table, not the value, since "plain" also has the value 0.
    const ValueTableEntry table[] = {{"plain", 0}, {"bold", 1}, {nullptr, 0}};
    EXPECT_EQ(On("\"Bold\"", [&] { SetEnumProperty(object_, SelectorOf("SetMode"), kNoModifier, table, false, 110); }), 0);
    EXPECT_EQ(g_look.mode, 1);
    // The boolean lets a number through that is not in the table: 7 is stored when it is true, and
    // raises the caller's error number, 110, when it is false.
    EXPECT_EQ(On("7", [&] { SetEnumProperty(object_, SelectorOf("SetMode"), kNoModifier, table, true, 110); }), 0);
    EXPECT_EQ(g_look.mode, 7);
    EXPECT_EQ(On("7", [&] { SetEnumProperty(object_, SelectorOf("SetMode"), kNoModifier, table, false, 110); }), 110);
    // The unwanted modifier is reported as 68, not as the 110 passed in for bad values.
    EXPECT_EQ(On("\"x\"", [&] { SetEnumProperty(object_, SelectorOf("SetMode"), 3, table, true, 110); }), 68);
    g_look.mode = 0;
    GetEnumProperty(object_, SelectorOf("GetMode"), kNoModifier, table);
    EXPECT_EQ(Result(), "plain");
    // A value without a name reads back as its digits.
    g_look.mode = 9;
    GetEnumProperty(object_, SelectorOf("GetMode"), kNoModifier, table);
    EXPECT_EQ(Result(), "9");
    unsigned char name[256];
    EXPECT_TRUE(CopyNameForValue(table, 1, name));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "bold");
    EXPECT_FALSE(CopyNameForValue(table, 4, name));
}

TEST_F(PropertyAccessTest, FlagSets) {
    // The entry with mask 0 never shows up in the texts below: an empty set gives "none", not
    // "zero", and 5 gives "a,c".
    const FlagTableEntry table[] = {{Static("\x04" "zero"), 0}, {Static("\x01" "a"), 1},
                                    {Static("\x01" "b"), 2}, {Static("\x01" "c"), 4}, {nullptr, 0}};
    unsigned char text[256];
    auto str = [&] { return std::string(reinterpret_cast<char*>(text + 1), text[0]); };
    FlagSetToText(0, text, table);
    EXPECT_EQ(str(), "none");
    FlagSetToText(0xFFFFFFFF, text, table);
    EXPECT_EQ(str(), "all");
    // 5 is 1 + 4, so the names appear in table order without b.
    FlagSetToText(5, text, table);
    EXPECT_EQ(str(), "a,c");
    // Starts at a value that no case expects, so a set that was never written would be noticed.
    uint32_t set = 99;
    EXPECT_EQ(On("a, c", [&] { set = ParseFlagSet(table, false, 110); }), 0);
    EXPECT_EQ(set, 5u);
    // "none" ends the list at once: the comma after it is not read.
    EXPECT_EQ(On("none, a", [&] {
                  set = ParseFlagSet(table, false, 110);
                  // Checked inside the lambda, while the scanner still stands where ParseFlagSet
                  // left it.
                  EXPECT_EQ(TheTokenState.tokenCode, kTokenComma);
              }),
              0);
    EXPECT_EQ(set, 0u);
    // With true the whole list comes as one quoted string, and b and c give 2 + 4 = 6.
    EXPECT_EQ(On("\"b,c\"", [&] { set = ParseFlagSet(table, true, 110); }), 0);
    EXPECT_EQ(set, 6u);
    EXPECT_EQ(On("q", [&] { set = ParseFlagSet(table, false, 110); }), 110);
    uint32_t one = 0;
    // Case does not matter for flag words: "B" finds b and yields its mask, 2.
    EXPECT_TRUE(ParseFlagWord(Static("\x01" "B"), &one, table));
    EXPECT_EQ(one, 2u);
    EXPECT_FALSE(ParseFlagWord(Static("\x01" "d"), &one, table));
}

TEST_F(PropertyAccessTest, KeywordTablesMessagesAndTexts) {
    const WordTableEntry words[] = {{Static("\x03" "one"), 1}, {Static("\x03" "two"), 2}, {nullptr, 0}};
    int16_t value = 0;
    EXPECT_TRUE(LookupWordValue(words, 0, Static("\x03" "TWO"), &value));
    EXPECT_EQ(value, 2);
    // The second argument acts as a limit on the entries looked at. With 1 only "one" is tried, so
    // "two" is not found, while 0 above runs on to the null entry.
    EXPECT_FALSE(LookupWordValue(words, 1, Static("\x03" "two"), &value));
    unsigned char name[256];
    EXPECT_TRUE(LookupValueWord(words, 0, 1, name));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "one");

    void* dictionary = BuildWordDictionary(16, 0, words);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(DictUsedItems(dictionary), 2);
    int16_t found = 0;
    EXPECT_GE(DictFind(dictionary, Static("\x03" "two"), &found), 0);
    EXPECT_EQ(found, 2);
    FreeDictionary(dictionary);

    unsigned char message[256];
    ASSERT_TRUE(BuildNewDeleteMessage(cls_, true, message, false));
    // This form ends in a carriage return, so exactly ten bytes are compared: nine letters and the
    // return. With true as the last argument, the open message below is a plain zero-terminated
    // string without it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(message), 10), "newbutton\r");
    EXPECT_FALSE(BuildNewDeleteMessage(cls_, false, message, false));
    ASSERT_TRUE(BuildOpenCloseMessage(cls_, true, message, true));
    EXPECT_STREQ(reinterpret_cast<char*>(message), "openbutton");
    EXPECT_FALSE(BuildExitMessage(cls_, message, false));

    Handle h = NewCStringHandle(Static("\x03" "abc"));
    ASSERT_NE(h, nullptr);
    // Three characters and the closing zero. The length byte is dropped, and a null text still
    // gives a handle that holds just the zero.
    EXPECT_EQ(GetHandleSize(h), 4u);
    EXPECT_STREQ(static_cast<char*>(HandleData(h)), "abc");
    FreeHandle(h);
    h = NewCStringHandle(nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetHandleSize(h), 1u);
    FreeHandle(h);
    unsigned char cut[256];
    CopyCountedStringMax(Static("\x05" "hello"), cut, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(cut + 1), cut[0]), "hel");

    unsigned char a[256], b[256], c[256];
    // A null third buffer means that only two strings are wanted.
    EXPECT_EQ(On("\"x\", \"y\"", [&] { EXPECT_EQ(ParseStringParameters(a, b, nullptr), 0); }), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b + 1), b[0]), "y");
    // A missing parameter is answered with 109 as the return value and is not raised, so On itself
    // still gives 0.
    EXPECT_EQ(On("\"x\"", [&] { EXPECT_EQ(ParseStringParameters(a, b, c), 109); }), 0);
}

TEST_F(PropertyAccessTest, TokenTests) {
    EXPECT_TRUE(IsHiliteToken(CommonPropertyId(kTokHighlight)));
    EXPECT_TRUE(IsHiliteToken(CommonPropertyId(kTokHilite)));
    EXPECT_FALSE(IsHiliteToken(CommonPropertyId(kTokLabel)));
    EXPECT_TRUE(IsAbbreviatedModifier(CommonModifierId(kModAbbrev)));
    EXPECT_FALSE(IsAbbreviatedModifier(CommonModifierId(kModLong)));
    EXPECT_EQ(GetTextAttributeMask(CommonPropertyId(kTokTextHeight)), 64u);
    EXPECT_EQ(GetTextAttributeMask(CommonPropertyId(kTokTextAlign)), 32u);
    EXPECT_EQ(GetTextAttributeMask(CommonPropertyId(kTokWidth)), 0u);
    // One id per property: the three extra hilite spellings are left out.
    EXPECT_EQ(GetHandleSize(GetCommonPropertyIds()), (kCommonTokenCount - 3) * sizeof(uint16_t));
}

}  // namespace
