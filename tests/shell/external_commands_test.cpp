// External commands and functions: names from a test library's strings,
// calls through the message path from script lines, the parameter block and
// every callback request, answered as the routine sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extension_test_support.h"
#include "graphics/clipping.h"
#include "graphics/drawing_port.h"
#include "script/message_path.h"
#include "script/script_runtime.h"
#include "script/statement_test_support.h"
#include "shell/extension_registry.h"
#include "shell/external_commands.h"

namespace {

using ext_test::ExtensionFolder;
using ext_test::Symbol;

// The fixed size comes back as the "640x480" entry in the reply that the request test compares, so
// the two must change together.
void FrameSize(int32_t* width, int32_t* height) {
    *width = 640;
    *height = 480;
}
// An arbitrary non-null value with no window behind it: it can be passed on and compared, but
// nothing may read through it.
void* CardWindow() { return reinterpret_cast<void*>(uintptr_t(0x1234)); }

class ExternalCommandsTest : public script_test::StatementTest {
protected:
    // The libraries are copied before LoadExtensions, which scans the folder. The settings already
    // name that folder, because folder_ is a member and was constructed before SetUp runs.
    void SetUp() override {
        StatementTest::SetUp();
        ASSERT_EQ(CreateExtensionRegistry(), 0);
        SetExtensionAlert([](const std::string&) {});
        folder_.Add(EXT_TEST_COMMANDS, "a_commands.dll");
        // The name sorts after a_commands.dll, and ShadowTest counts on this library being the
        // later one.
        if (WithShadow()) folder_.Add(EXT_TEST_SHADOW, "b_shadow.dll");
        ASSERT_EQ(LoadExtensions(), 0);
        ASSERT_EQ(InitExtensions(), 0);
        commands_ = win::GetModuleHandle("a_commands.dll");
        ASSERT_NE(commands_, nullptr);
        windows_ = ExternalWindows{};
        windows_.frameClientSize = &FrameSize;
        windows_.lastCardWindow = &CardWindow;
        // The address is handed over, not a copy, so a test can still fill in another callback
        // afterwards, as the drawing test does with frontCardPort. TearDown has to clear it before
        // windows_ is destroyed.
        SetExternalWindows(&windows_);
        InstallExternalCommands();
    }
    // The runner and the window callbacks are detached before the libraries go. The folder is
    // deleted later still, by folder_'s destructor, when no library in it is loaded any more.
    void TearDown() override {
        SetExternalHandlerRunner(nullptr);
        SetExternalWindows(nullptr);
        FreeExtensions();
        SetExtensionAlert(nullptr);
        StatementTest::TearDown();
    }
    virtual bool WithShadow() const { return false; }
    // A command line, then the result it left ("error N" on an error; a
    // result left at the end of a message-box line is shown as error 44).
    std::string Command(const std::string& line) {
        // The line is run once and its answer only tells success from failure: "xEcho 1, 2" yields
        // the result "02:1,2", while an unknown command yields "error 85" itself.
        const std::string answer = Line(line);
        if (answer == "error 44") return GetResult();
        return answer.rfind("error ", 0) == 0 ? answer : GetResult();
    }
    ExtensionFolder folder_;
    ExternalWindows windows_{};
    win::HINSTANCE commands_ = nullptr;
};

TEST_F(ExternalCommandsTest, ScriptsCallCommandsAndFunctionsThroughTheMessagePath) {
    // xEcho answers with a two-digit parameter count, a colon and the values joined by commas.
    // Arguments are evaluated first, so 1 + 2 arrives as 3. Sixteen parameters are the limit, and
    // a seventeenth raises error 174.
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"put xEcho(3)", "01:3"},
        {"put xecho(1, \"two\", 1 + 2)", "03:1,two,3"},
        {"put XECHO()", "00:"},   // no parameters: the count and every slot 0
        {"put the length of xJunk()", "3"},
        {"put xJunk() & \"!\"", "abc!"},
        {"put xEcho(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)", "16:1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"},
        {"put xEcho(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)", "error 174"},
        {"put mixedCase()", "error 54"},   // listed as a command only
    };
    for (const Case& c : cases) EXPECT_EQ(Line(c.line), c.expected) << c.line;
}

TEST_F(ExternalCommandsTest, CommandsLeaveTheirValueInTheResult) {
    EXPECT_EQ(Command("xEcho 1, 2"), "02:1,2");
    EXPECT_EQ(Command("MIXEDCASE"), "mixed");
    EXPECT_EQ(Command("mixedcase"), "mixed");
    // Not bound: after a gap in the strings, a bare prefix, a name without an export.
    EXPECT_EQ(Command("afterGap"), "error 85");
    EXPECT_EQ(Command("noExport"), "error 85");
    EXPECT_EQ(Command("xEcho 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17"), "error 174");
}

TEST_F(ExternalCommandsTest, HandlersComeBeforeExternals) {
    // The handler is written with "on", so it takes the command xEcho but not the function call,
    // which still reaches the library.
    World().card.SetScript("on xEcho\r  put \"card\"\rend xEcho");
    EXPECT_EQ(Line("xEcho 1"), "card");
    EXPECT_EQ(Line("put xEcho(1)"), "01:1");
}

TEST_F(ExternalCommandsTest, APassedMessageGoesOnWithItsValueDelivered) {
    // Nothing after the external takes it: the command is unknown, the
    // function is no built-in; the value was delivered all the same.
    EXPECT_EQ(Line("xPass"), "error 85");
    // A counted string: the leading byte 5 is the length of "xpass".
    const auto* name = reinterpret_cast<const unsigned char*>("\x05" "xpass");
    LumbraExternalRoutine routine = FindExternalHandler(nullptr, name, false);
    ASSERT_NE(routine, nullptr);
    script_test::ScriptText text("xpass 1\r");
    ScannerPlace place;
    // No script is running here, so the scanner is pointed at a command line by hand; text must
    // stay alive until the call is over.
    StartScanning(text.data());
    // False means the routine passed the message on. Line alone shows only error 85, which is why
    // the routine is called directly here.
    EXPECT_FALSE(CallExternalCommand(false, routine));
    EXPECT_EQ(GetResult(), "passed");
}

TEST_F(ExternalCommandsTest, AScriptErrorInACallbackIsRaisedAfterTheRoutineReturns) {
    int* after = Symbol<int>(commands_, "ext_test_after_error");
    ASSERT_NE(after, nullptr);
    const std::string answer = Line("xFail");
    // Only the prefix is compared, so any script error number will do.
    EXPECT_EQ(answer.rfind("error ", 0), 0u) << answer;
    EXPECT_EQ(*after, 1);   // the routine went on with result 1
    // Both must be clear again, or the next external call would start with leftovers of this one.
    EXPECT_EQ(ExternalPendingError, 0);
    EXPECT_EQ(CurrentExternalBlock, nullptr);
}

TEST_F(ExternalCommandsTest, EveryRequestAnswersAsTheRoutineSeesIt) {
    EXPECT_EQ(Line("xRequests"), "error 44");   // the reply stands in the result
    EXPECT_EQ(MessageBox(), "42");
    std::vector<std::string> lines;
    const std::string reply = GetResult();
    size_t start = 0;
    // Each piece ends at a return, and text after the last return would be dropped: "2 0 3\r2 1
    // 0\r" gives two entries.
    for (size_t at; (at = reply.find('\r', start)) != std::string::npos; start = at + 1)
        lines.push_back(reply.substr(start, at - start));
    // An entry reads request code, result code, value: "2 0 3" is request 2 succeeding with 3, and
    // "2 1 0" is the same request failing. The whole list is compared, so the order of the
    // requests counts too.
    const std::vector<std::string> expected = {
        "2 0 3", "2 1 0", "1 1 0", "1 0 0", "5 1 0", "5 0 0", "3 0 5", "4 0 llo", "6 0 zeroed", "6 1 0", "6 1 0",
        "7 0 ab", "8 0 xy", "8 0 kept", "8 0 xyz", "8 1 0", "9 0 12", "9 1 0", "10 1 -1", "10 0 -5", "11 1 0",
        "11 0 1", "11 0 0", "12 0 2.5", "12 1 0", "13 0 4294967295", "14 0 -1", "15 0 00FF", "15 0 45",
        "16 0 true", "16 0 false", "17 0 2.5", "19 0 0", "18 0 v1", "18 0 ",
        "20 1 0", "21 1 0", "22 1 0", "23 1 0", "24 1 0", "25 1 0",
        "101 1 0", "102 1 0", "103 1 0", "104 1 0", "105 1 0", "106 1 0",
        "26 0 1", "26 0 0", "27 0 ab", "28 0 at return", "28 1 0", "39 0 at zero",
        "107 0 made", "109 0 10", "110 0 0", "109 0 20", "110 1 0", "108 0 0", "107 1 0",
        "111 2 0", "112 2 0", "29 2 0", "500 2 0", "113 0 0", "640x480", "114 0 same",
        "115 1 0", "116 1 0", "116 1 0", "117 1 0",
    };
    EXPECT_EQ(lines, expected);
    // Request 19 made the global, which scripts see.
    World().card.SetScript("on checkExt\r  global gExt\r  put gExt\rend checkExt");
    EXPECT_EQ(Line("checkExt"), "v1");
}

// These are globals because frontCardPort and the hook are plain function pointers, which cannot
// carry captured state.
GraphicsPort* g_cardPort = nullptr;
GraphicsPort* CardPort() { return g_cardPort; }
struct Seen {
    GraphicsPort* port = nullptr;
    int clipDepth = 0;
    GraphicsPort* caller = nullptr;
} g_seen;

TEST_F(ExternalCommandsTest, TheRoutineDrawsInTheFrontCardsPortClipped) {
    ASSERT_EQ(GraphicsInit(), 0);
    GraphicsPort* before = CurrentPort();
    g_cardPort = NewMemoryPort();
    ASSERT_NE(g_cardPort, nullptr);
    // Makes the starting port current whatever creating the new one did, so the caller's port and
    // the card's port differ during the call.
    SelectPort(before);
    windows_.frontCardPort = &CardPort;
    const int depth = ClipStackDepth();
    // The symbol is a function pointer variable inside the library, so hook points to that
    // variable and assigning through it sets the routine body.
    auto hook = Symbol<void (*)(LumbraParamBlock*)>(commands_, "ext_test_hook");
    ASSERT_NE(hook, nullptr);
    *hook = [](LumbraParamBlock*) {
        g_seen.port = CurrentPort();
        g_seen.clipDepth = ClipStackDepth();
        g_seen.caller = ExternalCallerPort;
    };
    EXPECT_EQ(Line("xHook"), "");
    *hook = nullptr;
    EXPECT_EQ(g_seen.port, g_cardPort);
    // One clip level is added for the duration of the call, and the check after it expects the old
    // depth back.
    EXPECT_EQ(g_seen.clipDepth, depth + 1);
    EXPECT_EQ(g_seen.caller, before);
    EXPECT_EQ(CurrentPort(), before);
    EXPECT_EQ(ClipStackDepth(), depth);
    EXPECT_EQ(ExternalCallerPort, nullptr);
    // The callback is removed and the old port selected before the card port is disposed, so
    // neither can still lead to a freed port.
    windows_.frontCardPort = nullptr;
    SelectPort(before);
    DisposePort(g_cardPort);
    g_cardPort = nullptr;
    GraphicsTerm();
}

class ShadowTest : public ExternalCommandsTest {
protected:
    // SetUp calls this on the finished object, so the override takes effect and the second library
    // is copied in before the scan.
    bool WithShadow() const override { return true; }
};

TEST_F(ShadowTest, ALaterLibraryShadowsAnEarlierOne) {
    EXPECT_EQ(Command("xEcho 5"), "shadow");
    // The function of that name is only in the earlier library.
    EXPECT_EQ(Line("put xEcho(5)"), "01:5");
}

}  // namespace
