// Script objects through the record protocol: stored bytes, round trips,
// damaged parts, comparison, defaults and the class script's overrides.
#include <cstring>
#include <string>
#include <vector>

#include "objects/dictionary_test_support.h"
#include "shell/class_table.h"
#include "script/script_object.h"
#include "statement_test_support.h"

using objects_test::RegistryTest;

namespace {

// Creates script objects, gives them text and checks what the Record calls store, read, compare
// and reset. In the main fixture, Make creates an object and remembers it, Write turns it into
// bytes that the tests inspect or feed to RecordRead, and TearDown releases what Make created.
// TextOf and HandleOf convert between strings and handles, with a null handle read as empty text.
// The last test uses another fixture, looks up a handler and passes the entry and offset found on
// to ScriptExecHandler.
std::string TextOf(Handle h) {
    if (h == nullptr) return std::string();
    return std::string(static_cast<const char*>(HandleData(h)), GetHandleSize(h));
}

Handle HandleOf(const std::string& text) {
    Handle h = AllocHandle(uint32_t(text.size()));
    if (!text.empty()) std::memcpy(HandleData(h), text.data(), text.size());
    return h;
}

// Puts a length byte in front of the name, so "twice" becomes 5 and its five letters, with no zero
// byte after them. The buffer needs one byte more than the name. Letters are not changed here:
// "TWICE" goes out in capitals, and the lookup has to ignore case itself.
unsigned char* Folded(const char* name, unsigned char* buffer) {
    buffer[0] = uint8_t(std::strlen(name));
    std::memcpy(buffer + 1, name, buffer[0]);
    return buffer;
}

class ScriptObjectTest : public RegistryTest {
protected:
    void SetUp() override {
        RegistryTest::SetUp();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        ASSERT_NE(ScriptObjectClass, nullptr);
        ASSERT_NE(ClassScriptClass, nullptr);
    }
    void TearDown() override {
        // Objects are released before the base fixture is torn down, while their classes are still
        // registered.
        for (ScriptObject* s : made_) Release(s);
        made_.clear();
        RegistryTest::TearDown();
    }
    ScriptObject* Make(ClassRecord* cls = nullptr, const std::string& text = std::string()) {
        ScriptObject* s = NewScriptObject(cls != nullptr ? cls : ScriptObjectClass);
        EXPECT_NE(s, nullptr);
        if (s == nullptr) return nullptr;
        made_.push_back(s);
        // Empty text skips ScriptSetScript, so the object stays exactly as NewScriptObject made
        // it.
        if (!text.empty()) {
            Handle h = HandleOf(text);
            ScriptSetScript(s, h);
            FreeHandle(h);
        }
        return s;
    }
    std::vector<uint8_t> Write(ScriptObject* s, uint32_t at = 0) {
        const uint32_t size = RecordGetSize(s, false);
        // The buffer ends exactly where the part should end. With at 8 and a 16-byte part it has
        // 24 bytes, and RecordWrite must return 24, the end offset and not the count written.
        std::vector<uint8_t> bytes(at + size, 0xEE);
        RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
        EXPECT_EQ(RecordWrite(s, &buffer, at, false), at + size);
        return bytes;
    }
    std::vector<ScriptObject*> made_;
};

struct KnownRow {
    const char* text;
    std::vector<uint8_t> stored;
};

// The stored part is a four-byte length, low byte first, then the text with a return added if it
// lacks one, padded to a multiple of four. "abcd" becomes 5 characters, 4 + 5 = 9 bytes, padded to
// 12. An empty script stores nothing, not even a length.
const KnownRow kKnown[] = {
    {"", {}},
    {"on a\rend a", {11, 0, 0, 0, 'o', 'n', ' ', 'a', '\r', 'e', 'n', 'd', ' ', 'a', '\r', 0}},
    {"go\r", {3, 0, 0, 0, 'g', 'o', '\r', 0}},
    {"abc", {4, 0, 0, 0, 'a', 'b', 'c', '\r'}},
    {"abcd", {5, 0, 0, 0, 'a', 'b', 'c', 'd', '\r', 0, 0, 0}},
};

TEST_F(ScriptObjectTest, KnownBytesOfTheStoredPart) {
    for (const KnownRow& row : kKnown) {
        SCOPED_TRACE(row.text);
        ScriptObject* s = Make(nullptr, row.text);
        EXPECT_EQ(RecordGetSize(s, false), row.stored.size());
        EXPECT_EQ(RecordGetSize(s, true), row.stored.size());
        std::vector<uint8_t> bytes = Write(s, 8);
        ASSERT_EQ(bytes.size(), 8 + row.stored.size());
        // Padding carries nothing: compare the length and the text only.
        for (size_t i = 0; i < row.stored.size(); ++i) {
            // The low byte alone gives the length because the rows are shorter than 256
            // characters. The empty row never gets here, so stored[0] exists.
            const size_t textEnd = 4 + row.stored[0];
            if (i < textEnd) {
                EXPECT_EQ(bytes[8 + i], row.stored[i]) << i;
            }
        }
        // Writing clears the modified mark that setting the text had made.
        EXPECT_FALSE(RecordGetModified(s));
    }
}

TEST_F(ScriptObjectTest, RoundTripGivesTheSameTextAndHandlers) {
    const std::string text = "on mouseUp\r  put 1\rend mouseUp\rfunction twice x\r  return x*2\rend twice\r"
                             "on twice\rend twice";
    ScriptObject* s = Make(nullptr, text);
    EXPECT_TRUE(RecordGetModified(s));
    std::vector<uint8_t> bytes = Write(s, 4);
    ScriptObject* back = Make();
    RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
    EXPECT_EQ(RecordRead(back, &buffer, 4, uint32_t(bytes.size() - 4), false), uint32_t(bytes.size()));
    EXPECT_FALSE(RecordGetModified(back));
    EXPECT_EQ(TextOf(ScriptGetScript(back, false)), text + "\r");
    EXPECT_EQ(RecordCompare(back, s, nullptr, nullptr, 0), nullptr);

    unsigned char name[32];
    for (bool function : {false, true}) {
        for (const char* n : {"mouseup", "twice", "missing"}) {
            SCOPED_TRACE(std::string(n) + (function ? " function" : " on"));
            HandlerEntry a, b;
            const int32_t offsetA = ScriptFindHandler(s, Folded(n, name), function, &a);
            const int32_t offsetB = ScriptFindHandler(back, Folded(n, name), function, &b);
            EXPECT_EQ(offsetA, offsetB);
            if (offsetA >= 0) {
                EXPECT_EQ(a.name, b.name);
                EXPECT_EQ(a.errorId, b.errorId);
            }
        }
    }
    HandlerEntry on, fn;
    // The offset points just past the handler name: "on twice" has 8 characters and "function
    // twice" 14. rfind is needed because "function twice" also contains "on twice".
    EXPECT_EQ(ScriptFindHandler(back, Folded("twice", name), false, &on), int32_t(text.rfind("on twice") + 8));
    EXPECT_EQ(ScriptFindHandler(back, Folded("TWICE", name), true, &fn), int32_t(text.find("function twice") + 14));
    EXPECT_EQ(ScriptFindHandler(back, Folded("mouseup", name), true, &fn), -1);
}

TEST_F(ScriptObjectTest, EmptyPartsNegativeLengthsAndDamagedParts) {
    ScriptObject* s = Make(nullptr, "old text");
    std::vector<uint8_t> none;
    RecordBuffer empty{none.data(), 0};
    // A part of zero bytes is valid and replaces the old text with an empty script.
    EXPECT_EQ(RecordRead(s, &empty, 0, 0, false), 0u);
    EXPECT_EQ(ScriptGetScript(s, false), nullptr);
    EXPECT_EQ(RecordGetSize(s, false), 0u);

    std::vector<uint8_t> negative = {0xFF, 0xFF, 0xFF, 0xFF};
    RecordBuffer neg{negative.data(), 4};
    // As a signed number the length is -1, which reads as an empty script; the read succeeds and
    // ends after the four length bytes.
    EXPECT_EQ(RecordRead(s, &neg, 0, 4, false), 4u);
    EXPECT_EQ(ScriptGetScript(s, true), nullptr);

    struct Damaged {
        std::vector<uint8_t> bytes;
    };
    // In the last row the length is 0x7FFFFFFF, the largest signed 32-bit value, so a bounds test
    // that adds 4 to it in that type would overflow.
    const Damaged kDamaged[] = {
        {{3, 0}},                                  // length cut short
        {{3, 0, 0}},
        {{9, 0, 0, 0, 'a', 'b', '\r'}},            // text shorter than its length
        {{0xFF, 0xFF, 0xFF, 0x7F, 'x', '\r', 0, 0}},
    };
    for (const Damaged& d : kDamaged) {
        ScriptObject* t = Make(nullptr, "keep\r");
        std::vector<uint8_t> bytes = d.bytes;
        RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
        EXPECT_EQ(RecordRead(t, &buffer, 0, uint32_t(bytes.size()), false), kRecordFailed);
        // A failed read does not keep the earlier text: "keep" is gone.
        EXPECT_EQ(ScriptGetScript(t, false), nullptr);
    }
    // The length given bounds the read even when the buffer goes on.
    std::vector<uint8_t> longer = {4, 0, 0, 0, 'a', 'b', 'c', '\r', 9, 9};
    RecordBuffer buffer{longer.data(), uint32_t(longer.size())};
    ScriptObject* t = Make();
    // The part needs 4 + 4 = 8 bytes; a limit of 6 fails although the buffer holds 10.
    EXPECT_EQ(RecordRead(t, &buffer, 0, 6, false), kRecordFailed);
    EXPECT_EQ(RecordRead(t, &buffer, 0, 8, false), 8u);
    EXPECT_EQ(TextOf(ScriptGetScript(t, false)), "abc\r");
}

TEST_F(ScriptObjectTest, WritingIntoTooSmallABufferFails) {
    ScriptObject* s = Make(nullptr, "on a\rend a\r");
    // The text has 11 characters, so the part takes 4 + 11 = 15 bytes plus one of padding. A
    // 15-byte buffer would hold length and text, yet the write fails: the padding must fit too.
    std::vector<uint8_t> bytes(RecordGetSize(s, false) - 1, 0);
    RecordBuffer buffer{bytes.data(), uint32_t(bytes.size())};
    EXPECT_EQ(RecordWrite(s, &buffer, 0, false), kRecordFailed);
}

TEST_F(ScriptObjectTest, CompareReportsADifferentText) {
    ScriptObject* a = Make(nullptr, "on a\rend a\r");
    ScriptObject* same = Make(nullptr, "on a\rend a");
    ScriptObject* other = Make(nullptr, "on b\rend b\r");
    ScriptObject* empty1 = Make();
    ScriptObject* empty2 = Make();
    EXPECT_EQ(RecordCompare(a, same, nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(RecordCompare(empty1, empty2, nullptr, nullptr, 0), nullptr);
    for (ScriptObject* b : {other, empty1}) {
        // A null result means equal; otherwise the report handle belongs to the caller, who frees
        // it.
        Handle report = RecordCompare(a, b, nullptr, nullptr, 0);
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(TextOf(report), "script\r");
        FreeHandle(report);
    }
}

TEST_F(ScriptObjectTest, GetScriptCopiesAndSetDefaultClears) {
    ScriptObject* s = Make(nullptr, "on a\rend a");
    Handle copy = ScriptGetScript(s, true);
    // With false the object hands out its own handle, which the caller must not free.
    Handle own = ScriptGetScript(s, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, own);
    EXPECT_EQ(TextOf(copy), TextOf(own));
    FreeHandle(copy);
    unsigned char name[8];
    EXPECT_GE(ScriptFindHandler(s, Folded("a", name), false, nullptr), 0);
    RecordSetDefault(s);
    EXPECT_FALSE(RecordGetModified(s));
    EXPECT_EQ(ScriptGetScript(s, false), nullptr);
    EXPECT_EQ(RecordGetSize(s, false), 0u);
    EXPECT_EQ(ScriptFindHandler(s, Folded("a", name), false, nullptr), -1);
    // A null text empties the script and marks it modified.
    ScriptObject* t = Make(nullptr, "x");
    RecordSetModified(t, false);
    ScriptSetScript(t, nullptr);
    EXPECT_TRUE(RecordGetModified(t));
    EXPECT_EQ(RecordGetSize(t, false), 0u);
}

TEST_F(ScriptObjectTest, ClassScriptOverrides) {
    auto* cs = reinterpret_cast<ClassScript*>(Make(ClassScriptClass, "on go\rend go\r"));
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->link, 0u);
    EXPECT_EQ(ClassOf(cs), ClassScriptClass);
    EXPECT_EQ(ClassScriptClass->superclass, ScriptObjectClass);
    // The stored part is the script object's; the class script adds nothing.
    ScriptObject* plain = Make(nullptr, "on go\rend go\r");
    EXPECT_EQ(Write(&cs->base), Write(plain));
    cs->link = 7;
    RecordSetModified(cs, true);
    RecordSetDefault(cs);
    EXPECT_EQ(cs->link, 0u);
    EXPECT_FALSE(RecordGetModified(cs));
    EXPECT_EQ(ScriptGetScript(cs, false), nullptr);
    // Freed while linked but unbound: nothing in a stack database to drop.
    auto* linked = reinterpret_cast<ClassScript*>(NewScriptObject(ClassScriptClass));
    ASSERT_NE(linked, nullptr);
    linked->link = 1;
    // This object did not come from Make, so TearDown will not release it again.
    Release(linked);
}

// Running a handler through the object binds the parameter list given.
class ScriptObjectRunTest : public script_test::StatementTest {};

TEST_F(ScriptObjectRunTest, ExecHandlerBindsParametersAndRuns) {
    if (ScriptObjectClass == nullptr) {
        ASSERT_NE(RegisterBuiltinClass(kClassIdScriptObject), nullptr);
    }
    ScriptObject* s = NewScriptObject(ScriptObjectClass);
    ASSERT_NE(s, nullptr);
    Handle text = HandleOf("on greet a, b\r  put a & b\rend greet\r");
    ScriptSetScript(s, text);
    FreeHandle(text);
    unsigned char name[8];
    HandlerEntry entry;
    const int32_t offset = ScriptFindHandler(s, Folded("greet", name), false, &entry);
    ASSERT_GE(offset, 0);
    // The first entry holds the message name and the parameters follow, so a gets "hi" and b gets
    // "the".
    ParameterList list(3, ScriptValue{kValueNone, {}, nullptr});
    const unsigned char greet[] = {5, 'g', 'r', 'e', 'e', 't'};
    const unsigned char one[] = {2, 'h', 'i'};
    const unsigned char two[] = {3, 't', 'h', 'e'};
    SetValueText(&list[0], greet, false);
    SetValueText(&list[1], one, false);
    SetValueText(&list[2], two, false);
    ResetMessageBoxText();
    EXPECT_TRUE(ScriptExecHandler(s, &entry, false, &list, offset));
    EXPECT_EQ(MessageBox(), "hithe");
    for (ScriptValue& v : list) DiscardValue(&v);
    Release(s);
}

}  // namespace
