// Script variables from native code: whole values and line lists, global
// and local, over the real plain-text chunk class.
#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "script/chunks.h"
#include "script/native_variables.h"
#include "script/registries.h"
#include "script/variables.h"
#include "script_test_support.h"

using script_test::Counted;
using script_test::Text;

namespace {

// Checks the chunk class and the variables context before each test. A fatal failure in SetUp
// keeps the test body from running, so the tests can use both without looking again.
class NativeVariablesTest : public script_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_NE(TextChunkClass, nullptr);
        ASSERT_NE(GetVariablesContext(), nullptr);
    }

    // Reads a whole variable as text; the buffer holds a length byte and up to 255 characters. A
    // missing variable reads as its own name, so getting the name back is how these tests
    // recognise one that does not exist.
    std::string Whole(const std::string& name, bool global) {
        unsigned char counted[256];
        GetVariableString(Counted(name), counted, global);
        return Text(counted);
    }
};

}  // namespace

// Follows one list through every line operation. Lines count from 1, so 0 can mean not found in a
// search, while for the calls that change the list 0 means success.
TEST_F(NativeVariablesTest, LineLists) {
    Counted list("recentfiles");
    EXPECT_EQ(CountVariableLines(true, list), 0);   // missing: no lines
    unsigned char line[256];
    EXPECT_FALSE(GetVariableLine(true, list, 1, line));
    // Appending to a missing variable creates it, and the first line gets no separator. From the
    // second line on, a return goes in between: "a" becomes "a\rb".
    EXPECT_EQ(AppendVariableLine(true, list, Counted("a")), 0);
    EXPECT_EQ(Whole("recentfiles", true), "a");
    EXPECT_EQ(AppendVariableLine(true, list, Counted("b")), 0);
    EXPECT_EQ(Whole("recentfiles", true), "a\rb");
    EXPECT_EQ(AppendVariableLine(true, list, Counted("c")), 0);
    EXPECT_EQ(CountVariableLines(true, list), 3);
    ASSERT_TRUE(GetVariableLine(true, list, 2, line));
    EXPECT_EQ(Text(line), "b");
    EXPECT_EQ(FindVariableLine(true, list, Counted("C")), 3);   // case ignored
    EXPECT_EQ(FindVariableLine(true, list, Counted("nowhere")), 0);
    // The line goes together with one separator, so "a\rb\rc" becomes "a\rc" and no empty line is
    // left behind.
    EXPECT_EQ(DeleteVariableLine(true, list, 2), 0);
    EXPECT_EQ(Whole("recentfiles", true), "a\rc");
    EXPECT_EQ(PrependVariableLine(true, list, Counted("first")), 0);
    EXPECT_EQ(Whole("recentfiles", true), "first\ra\rc");
    // Inside a handler the locals are its own: the global list is not one of them.
    ContextPushLevel(GetVariablesContext());
    EXPECT_EQ(CountVariableLines(false, list), 0);
    // Prepending to a missing variable leaves the return after the new line, giving "x\r", whereas
    // appending to a missing one gave just "a".
    EXPECT_EQ(PrependVariableLine(false, Counted("fresh"), Counted("x")), 0);
    EXPECT_EQ(Whole("fresh", false), "x\r");
    // The name comes back, so no global was created: the new variable belongs to the pushed level
    // only.
    EXPECT_EQ(Whole("fresh", true), "fresh");
    ContextPopLevel(GetVariablesContext());
    EXPECT_EQ(CountVariableLines(true, list), 3);
}

TEST_F(NativeVariablesTest, AddLineOnce) {
    Counted list("stacks");
    unsigned char text[256];
    // The call may rewrite the caller's text in place, so it needs a writable buffer of its own.
    std::memcpy(text, Counted("c:\\home.stk").bytes, 256);
    EXPECT_EQ(AddVariableLineOnce(true, list, text), 0);
    EXPECT_EQ(Text(text), "C:\\HOME.STK");   // the caller's text, made upper case
    EXPECT_EQ(Whole("stacks", true), "C:\\HOME.STK");
    std::memcpy(text, Counted("c:\\Home.stk").bytes, 256);
    // The search ignores case, so this spelling matches the stored "C:\\HOME.STK" and the count
    // stays at 1.
    EXPECT_EQ(AddVariableLineOnce(true, list, text), 0);
    EXPECT_EQ(Text(text), "c:\\Home.stk");   // found: nothing added, nothing changed
    EXPECT_EQ(CountVariableLines(true, list), 1);
}

TEST_F(NativeVariablesTest, WholeValues) {
    EXPECT_EQ(Whole("scriptfindstring", true), "scriptfindstring");   // missing: its name
    EXPECT_EQ(SetVariableText(Counted("s"), Counted("hello"), false), 0);
    EXPECT_EQ(Whole("s", false), "hello");
    EXPECT_EQ(SetVariableText(Counted("s"), Counted(""), false), 0);
    EXPECT_EQ(Whole("s", false), "");
    // A null text stores an empty value and does not remove the variable; a removed one would read
    // as "s".
    EXPECT_EQ(SetVariableText(Counted("s"), nullptr, false), 0);
    EXPECT_EQ(Whole("s", false), "");

    EXPECT_FALSE(GetVariableBoolean(Counted("flag"), true));   // missing
    SetVariableBoolean(Counted("flag"), true, true);
    EXPECT_TRUE(GetVariableBoolean(Counted("flag"), true));
    EXPECT_EQ(Whole("flag", true), "true");
    SetVariableText(Counted("flag"), Counted("maybe"), true);
    EXPECT_FALSE(GetVariableBoolean(Counted("flag"), true));

    // The text does not follow the order of the fields: it gives the second, first, fourth and
    // third, so {2, 1, 4, 3} reads "1,2,3,4".
    SetVariableRect(Counted("r"), PortRect{2, 1, 4, 3}, true);
    EXPECT_EQ(Whole("r", true), "1,2,3,4");

    // Five bytes with neither length byte nor terminator; the length of the value is the size of
    // the handle.
    Handle h = AllocHandle(5);
    ASSERT_NE(h, nullptr);
    CopyBytes("taken", HandleData(h), 5);
    EXPECT_EQ(SetVariableFromHandle(Counted("h"), h, false), 0);   // taken over
    EXPECT_EQ(Whole("h", false), "taken");
    // Reading gives a separate handle that the caller must free, while h now belongs to the
    // variable and must not be freed here.
    Handle copy = GetVariableHandle(Counted("h"), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, h);
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(copy)), GetHandleSize(copy)), "taken");
    FreeHandle(copy);
    SetVariableFromHandle(Counted("h"), nullptr, false);
    EXPECT_EQ(Whole("h", false), "");

    // A missing variable still yields a handle, holding the name with its case kept, and the
    // caller has to free that one too.
    Handle name = GetVariableHandle(Counted("Missing"), false);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(HandleData(name)), GetHandleSize(name)), "Missing");
    FreeHandle(name);

    ScriptValue v{};
    SetValueInteger(&v, 99, false);
    EXPECT_EQ(SetScriptVariable(Counted("n"), false, &v), 0);
    EXPECT_EQ(v.kind, kValueNone);   // consumed
    // The two setters take their last arguments in opposite order: SetScriptVariable wants the
    // global flag before the value, SetVariableValue after it. Both empty the value they are
    // given.
    SetValueReal(&v, 2.5L, false);
    EXPECT_EQ(SetVariableValue(Counted("m"), &v, false), 0);
    EXPECT_EQ(v.kind, kValueNone);
    ScriptValue out{};
    EXPECT_EQ(GetVariableValue(Counted("n"), &out, false, false), 0);
    // The kind is asserted first because the integer member of the payload means something only
    // for an integer value.
    ASSERT_EQ(out.kind, kValueInteger);
    EXPECT_EQ(out.payload.integer, 99);
    EXPECT_EQ(GetVariableValue(Counted("m"), &out, false, true), 0);
    EXPECT_EQ(out.kind, kValueReal);
}

TEST_F(NativeVariablesTest, EditorSettings) {
    RegisterEditorSettings();
    EXPECT_TRUE(IsScriptEngineStarted());
    // Of the four search switches only scriptwraparound starts out true.
    EXPECT_FALSE(GetVariableBoolean(Counted("scriptcasesens"), true));
    EXPECT_FALSE(GetVariableBoolean(Counted("scriptwholeword"), true));
    EXPECT_FALSE(GetVariableBoolean(Counted("scriptfindbackward"), true));
    EXPECT_TRUE(GetVariableBoolean(Counted("scriptwraparound"), true));
    unsigned char counted[256];
    ASSERT_TRUE(GetVariableString(Counted("scriptfindstring"), counted, true));
    EXPECT_EQ(Text(counted), "");   // declared, so empty rather than its name
    ASSERT_TRUE(GetVariableString(Counted("scriptwindowrects"), counted, true));
    unsigned char expected[256];
    // The expected text is built from the shared rectangle itself, so the test holds whatever its
    // bounds are.
    RectToText(expected, SharedBoundsRect);
    EXPECT_EQ(Text(counted), Text(expected));
}
