// The commands on objects and stacks over real stack files: show flipping
// through cards (all of them once, until a mouse press or a user break, the
// marked ones), a new stack made whole and opened, save as converting the
// stack's own file with a failure injected at each step, checkid keeping the
// stack on screen, writeinifile confined to the configuration folder,
// compact in its three modes, the canvas kept lowest, and the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/command_layer.h"
#include "commands/show_hide_commands.h"
#include "objects/background_object.h"
#include "objects/card_part.h"
#include "objects/class_registration.h"
#include "objects/component_base.h"
#include "platform/sys/clipboard.h"
#include "platform/util/errors.h"
#include "platform/win/headless.h"
#include "script/message_box.h"
#include "script/object_path.h"
#include "script/global_properties.h"
#include "script/reference_resolution.h"
#include "script/registries.h"
#include "script/tool_names.h"
#include "script/script_runtime.h"
#include "script/user_break.h"
#include "shell/card_navigation.h"
#include "shell/command_handler.h"
#include "shell/window_handler.h"
#include "shell/card_view_operations.h"
#include "stackdb/contracts/class_ids.h"
#include "stackdb/format/driver.h"
#include "stackdb/object_store.h"
#include "stackdb/stack_format.h"
#include "support/real_stack_fixture.h"
#include "support/value_text.h"
#include "support/script_engine_setup.h"
#include "support/part_class_double.h"

namespace {

using test_support::Counted;

// ---- Doubles

// The cards "show" went to; each becomes this card, as the window would make it.
std::vector<uint32_t> g_steps;
// Counts down the steps left until Step presses the mouse; 0 means no press.
int g_pressAfter = 0;
// Makes the card current as well as recording it, so the run can go on from there. The countdown
// is tested for being above zero before it is decremented, so it rests at 0 and the press comes
// once: with 7, during the seventh step.
int32_t Step(ObjectHandle card, uint16_t) {
    g_steps.push_back(uint32_t(Send<intptr_t()>(card, kSelGetID)));
    SetThisCardObject(card);
    if (g_pressAfter > 0 && --g_pressAfter == 0) win::InjectMouseDown(5, 5);
    return 0;
}

// The user holds the break keys and answers Break; the clock moves on.
uint32_t g_now = 0;
// Every reading of the clock is a whole poll interval later than the one before, so the break can
// be noticed without real waiting. The answer is kErrSilentAbort, the one pending error the break
// test accepts.
const UserBreakHost kBreakingUser{
    [] { return g_now += kBreakPollInterval; }, [] { return true; }, [] { return true; }, [] { return false; },
    [](bool) { return int32_t(kErrSilentAbort); }, [](uint32_t) {},
};

// The cards the commands asked to open, retained.
std::vector<ObjectHandle> g_opened;
// Runs parallel to g_opened: index i in both belongs to the same request, so they are filled and
// cleared together.
std::vector<uint8_t> g_openedInNewWindow;
// Takes its own reference, so a test can inspect the card after the command has returned; TearDown
// gives these references up. No view is made, hence the null result.
ObjectHandle OpenRequest(const CardOpenRequest& request, bool) {
    Retain(request.card);
    g_opened.push_back(request.card);
    g_openedInNewWindow.push_back(request.newWindow);
    return nullptr;
}
// The entries are positional. The open request must stay in the slot that CardViewServices gives
// it, and the other services are left null.
const CardViewServices kServices = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &OpenRequest, nullptr};

// A second stack format over the built-in one's slots, named for scripts.
StackFormatDriver* OtherFormat() {
    // Static because callers register its address, which has to outlive this function. Each call
    // copies the built-in driver afresh and then changes two fields, so repeated calls give the
    // same driver.
    static StackFormatDriver other;
    other = *BuiltinStackFormat();
    other.typeId = ClassIdOf("TSC2");
    // A length-prefixed name: 0x0b is 11, the number of characters in "second kind". Scripts pick
    // the format by this text.
    other.name = reinterpret_cast<const unsigned char*>("\x0bsecond kind");
    return &other;
}

// The in-place conversion's steps, each failing on its nth call when asked.
struct Failures {
    // The number of the call that is to fail, counted from 1. The counters are raised before they
    // are compared, so 0 matches no call.
    int writeAt = 0, renameAt = 0, openAt = 0, deleteAt = 0;
    int writes = 0, renames = 0, opens = 0, deletes = 0;
};
Failures g_fail;
// Each step counts its call, fails if it is the chosen one, and otherwise hands over to the real
// step. Files are therefore really written, renamed and deleted up to the point of failure.
const StackReplaceSteps kFailingSteps = {
    [](ObjectHandle stack, uint32_t format, unsigned char* path, bool (*progress)(uint16_t, uintptr_t)) {
        // The comma expression sets the error first and then yields the false that is returned, so
        // the caller finds both the failure and its reason.
        if (++g_fail.writes == g_fail.writeAt) return SetUtilityError(200, nullptr), false;
        return RealStackReplaceSteps().writeCopy(stack, format, path, progress);
    },
    [](const unsigned char* from, const unsigned char* to) {
        // The rename step is used twice in one conversion. With renameAt = 2 the first rename
        // really happens and the second fails, leaving the old file under another name for the
        // command to put back.
        if (++g_fail.renames == g_fail.renameAt) return SetUtilityError(205, nullptr), false;
        return RealStackReplaceSteps().renameFile(from, to);
    },
    [](uint32_t format, ClassRecord* cls, unsigned char* path) -> ObjectHandle {
        if (++g_fail.opens == g_fail.openAt) return SetUtilityError(41, nullptr), nullptr;
        return RealStackReplaceSteps().openStack(format, cls, path);
    },
    [](ObjectHandle stack) {
        // A failing delete still gives up the stack reference it was handed, and unlike the other
        // steps it sets no error.
        if (++g_fail.deletes == g_fail.deleteAt) return Release(stack), false;
        return RealStackReplaceSteps().deleteStack(stack);
    },
};

// Reads in binary mode, so no line-end translation can hide or invent a difference. A file that
// cannot be opened gives an empty vector, the same as an empty file.
std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sorted because a directory is walked in no fixed order and the tests compare whole lists. The
// extension match is exact, so a leftover file shows up here if it ends in ".STA".
std::vector<std::string> StacksIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".STA") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A stand-in canvas while the program has none of its own.
ClassRecord* g_canvasDouble = nullptr;
intptr_t Canvas_InitClass(ClassRecord* cls) {
    // The literal is split after the length byte because a hex escape takes in every hex digit
    // that follows, and "c" and "a" are hex digits. The recorder's name below needs no split,
    // since "r" is not one.
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x06""canvas"), nullptr, nullptr, nullptr);
    return 0;
}

// An application that keeps the tools it is given.
int16_t g_editTool = 0, g_paintTool = 0;
std::vector<std::string> g_toolCalls;
intptr_t App_GetEditTool(ObjectHeader*) { return g_editTool; }
intptr_t App_GetPaintTool(ObjectHeader*) { return g_paintTool; }
// Records the call and also keeps the tool, so the next "choose" sees the state the previous one
// left.
intptr_t App_SetEditTool(ObjectHeader*, int16_t tool) {
    g_toolCalls.push_back("edit " + std::to_string(tool));
    g_editTool = tool;
    return 0;
}
intptr_t App_SetPaintTool(ObjectHeader*, int16_t tool) {
    g_toolCalls.push_back("paint " + std::to_string(tool));
    g_paintTool = tool;
    return 0;
}
ObjectHandle g_application = nullptr;

// A part class whose editors report how they were opened.
std::vector<std::string> g_edits;
// Logs the two offsets just as they arrive, which shows how the edit command translated the
// script's character positions.
intptr_t Recorder_EditScript(ObjectHeader*, intptr_t start, intptr_t end) {
    g_edits.push_back("script " + std::to_string(start) + " " + std::to_string(end));
    return 0;
}
intptr_t Recorder_EditInfo(ObjectHeader*) {
    g_edits.push_back("info");
    return 0;
}
intptr_t Recorder_EditClassScript(ClassRecord*) {
    g_edits.push_back("class script");
    return 0;
}
intptr_t Recorder_InitClass(ClassRecord* cls) {
    SetPersistentClassNames(cls, reinterpret_cast<const unsigned char*>("\x08recorder"), nullptr, nullptr, nullptr);
    return 0;
}

// Windows without a window system behind them: a document window "doc", a
// dialog "box", and a message window that keeps whether it is shown.
ObjectHandle g_document = nullptr, g_dialog = nullptr, g_messageWindow = nullptr;
// One log for the message window and the card windows, so the order of calls across both can be
// compared.
std::vector<std::string> g_windowCalls;
intptr_t Message_SetVisible(ObjectHeader*, uint8_t flag) {
    g_windowCalls.push_back(flag != 0 ? "message shown" : "message hidden");
    return 0;
}
// A null rectangle means the whole window. A given one is logged as top, left, bottom, right,
// which is not the order a script writes it in.
intptr_t Recording_Redraw(WindowHandler*, const PortRect* rect) {
    g_windowCalls.push_back(rect != nullptr ? "redraw " + std::to_string(rect->top) + "," + std::to_string(rect->left) + "," +
                                                  std::to_string(rect->bottom) + "," + std::to_string(rect->right)
                                            : std::string("redraw all"));
    return 0;
}
intptr_t Recording_Activate(WindowHandler*, uint8_t on) {
    g_windowCalls.push_back(on != 0 ? "activate" : "deactivate");
    return 0;
}
// Hands the caller a reference of its own, so the global keeps the one the test releases at the
// end. A name other than "doc" or "box" gives null, which the commands report as error 95.
ObjectHandle WindowNamed(int32_t, const unsigned char* name) {
    const std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
    ObjectHandle window = text == "doc" ? g_document : text == "box" ? g_dialog : nullptr;
    Retain(window);
    return window;
}
ObjectHandle MessageWindow() {
    Retain(g_messageWindow);
    return g_messageWindow;
}

// Every test starts with the real stack file CARDS.STA open and its first card current, types
// lines as into the message box, and looks at objects, files or logs afterwards. The hooks are
// plain function pointers without a context argument, so what the doubles record lives in globals,
// which the fixture or the test itself must reset.
class ObjectCommandsTest : public real_stack::RealStackTest {
protected:
    void SetUp() override {
        InstallCommandLayer();
        real_stack::RealStackTest::SetUp();
        win::ResetClipboard();
        g_steps.clear();
        g_pressAfter = 0;
        g_fail = Failures{};
        SetShowCardStep(&Step);
        SetCardViewServices(&kServices);
        stack_ = NewStack("CARDS.STA");
        ASSERT_NE(stack_, nullptr);
        // Phrases such as "this card" and "this stack" resolve from the current card, so it has to
        // be set before the first line runs.
        card_ = FirstCard(stack_);
        SetThisCardObject(card_);
    }
    // The current card and the hooks are cleared and the held cards released before the base
    // fixture tears down, so nothing here still refers to the stacks at that point.
    void TearDown() override {
        SetThisCardObject(nullptr);
        SetShowCardStep(nullptr);
        SetCardViewServices(nullptr);
        SetStackReplaceSteps(nullptr);
        SetUserBreakHost(nullptr);
        ClearUserBreak();
        for (ObjectHandle card : g_opened) Release(card);
        g_opened.clear();
        g_openedInNewWindow.clear();
        win::ResetClipboard();
        // The source goes before the release; in the other order a call in between could be handed
        // a freed object.
        SetApplicationObjectSource(nullptr);
        Release(g_application);
        g_application = nullptr;
        real_stack::RealStackTest::TearDown();
        g_canvasDouble = nullptr;
    }
    // Puts in an application whose edit and paint tools are plain variables. An ASSERT that fails
    // in here leaves this helper but not the test that called it.
    void InstallApplication(int16_t editTool) {
        MethodBinding operations[] = {
            Bind<&App_GetEditTool>(SelectorOf("GetEditTool")), Bind<&App_GetPaintTool>(SelectorOf("GetPaintTool")),
            Bind<&App_SetEditTool>(SelectorOf("SetEditTool")), Bind<&App_SetPaintTool>(SelectorOf("SetPaintTool"))};
        // An earlier test may have registered this class already, so it is looked up first and
        // made only when absent. The counts 4 and 0 passed below must match the operation array
        // and the absent override array.
        ClassRecord* cls = _GTN_GETCLASSPTR(ClassIdOf("tApT"));
        if (cls == nullptr)
            cls = _GTN_NEWCLASS2(ClassIdOf("tApT"), CommandHandlerClass, kCommandHandlerClassDataSize, 4, 0,
                                 sizeof(CommandHandler), 0, operations, nullptr);
        ASSERT_NE(cls, nullptr);
        g_application = NewObject(cls);
        // Each request gets a reference of its own, so callers can release what they receive while
        // g_application stays alive until TearDown.
        SetApplicationObjectSource([] {
            Retain(g_application);
            return g_application;
        });
        // The starting tools are written directly instead of through the setters and the log is
        // then emptied, so g_toolCalls holds just what the commands do.
        g_editTool = editTool;
        g_paintTool = 0;
        g_toolCalls.clear();
    }
    // Makes a part class that logs its editor calls. Registering the name is what lets "create
    // recorder" and "class recorder" find it; a class that could not be made is returned as null
    // and nothing is registered.
    ClassRecord* RecorderClass() {
        MethodBinding overrides[] = {Bind<&Recorder_InitClass>(kSelInitClass),
                                     Bind<&Recorder_EditScript>(kSelEditScript),
                                     Bind<&Recorder_EditInfo>(kSelEditInfo),
                                     Bind<&Recorder_EditClassScript>(kSelEditClassScript)};
        ClassRecord* cls = _GTN_NEWCLASS2(ClassIdOf("tRec"), CardPartClass, kComponentClassDataSize, 0, 4,
                                          sizeof(CardPart), 0, nullptr, overrides);
        if (cls != nullptr) {
            Recorder_InitClass(cls);
            RegisterClassName(reinterpret_cast<const unsigned char*>("\x08recorder"), cls);
        }
        return cls;
    }
    // Runs one line and returns what the message box shows: empty after a command that succeeds,
    // "error n" for a failure, or the value of a "put".
    std::string Line(const std::string& line) { return test_support::MessageBoxLine(line); }
    uint32_t IdOf(ObjectHandle object) { return uint32_t(Send<intptr_t()>(object, kSelGetID)); }
    // The index passed to the stack counts from 0 while scripts count from 1, so ids[0] is card 1
    // and ids[2] is card 3. Hold keeps each fetched card's reference for the fixture to give up.
    std::vector<uint32_t> CardIds() {
        std::vector<uint32_t> ids;
        for (int32_t i = 0, n = int32_t(Send<SubObjectCountMethod>(stack_, kSelGetSubObjectCount, CardClass)); i < n; ++i)
            ids.push_back(IdOf(Hold(Send<SubObjectByNumberMethod>(stack_, kSelGetSubObjectByNumber, CardClass, intptr_t(0), i))));
        return ids;
    }
    // The canvas class: the program's own once it has one, else a stand-in.
    ClassRecord* Canvas() {
        // A registered class is used as it is, and the double with its script name is made only
        // when there is none, so the test runs against either.
        if (ClassRecord* real = _GTN_GETCLASSPTR(kClassIdCanvas)) return real;
        g_canvasDouble = test_support::NewPartClass<&Canvas_InitClass>(kClassIdCanvas);
        if (g_canvasDouble != nullptr)
            RegisterClassName(reinterpret_cast<const unsigned char*>("\x06""canvas"), g_canvasDouble);
        return g_canvasDouble;
    }
    // Plain pointers that are good only while the stack is open. A test that closes every stack
    // has to clear both, as the compact test does.
    Stack* stack_ = nullptr;
    Card* card_ = nullptr;
};

// ---- show cards

TEST_F(ObjectCommandsTest, ShowAllCardsVisitsEveryCardOnceAndStopsOnTheStartCard) {
    ASSERT_EQ(Line("create card"), "");
    ASSERT_EQ(Line("create card"), "");
    const std::vector<uint32_t> ids = CardIds();
    ASSERT_EQ(ids.size(), 3u);
    // Starting on the second card makes the wrap visible: from card 2 of 3 the visits are 3, 1, 2.
    // The run ends where it began, so "show 2 cards" starts from card 2 again and gives 3, 1.
    SetThisCardObject(Hold(Send<SubObjectByNumberMethod>(stack_, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 1)));
    EXPECT_EQ(Line("show all cards"), "");
    EXPECT_EQ(g_steps, (std::vector<uint32_t>{ids[2], ids[0], ids[1]}));
    g_steps.clear();
    EXPECT_EQ(Line("show 2 cards"), "");
    EXPECT_EQ(g_steps, (std::vector<uint32_t>{ids[2], ids[0]}));
    g_steps.clear();
    EXPECT_EQ(Line("show 0 cards"), "");
    EXPECT_TRUE(g_steps.empty());
}

TEST_F(ObjectCommandsTest, ShowCardsRunsUntilTheMouseIsPressed) {
    ASSERT_EQ(Line("create card"), "");
    ASSERT_TRUE(win::InitWindowSystemWith("headless", 640, 480));
    // With two cards, seven steps need several wraps, so the exact count shows that neither the
    // end of the stack nor the return to the start card ends an uncounted run.
    g_pressAfter = 7;
    EXPECT_EQ(Line("show cards"), "");
    EXPECT_EQ(g_steps.size(), 7u);
    // Lets the button go before the window system is shut down, so the press does not reach into a
    // later test.
    win::InjectMouseUp(5, 5);
    win::ShutdownWindowSystem();
}

TEST_F(ObjectCommandsTest, ShowCardsRunsUntilTheUserBreaks) {
    ASSERT_EQ(Line("create card"), "");
    g_now = 0;
    SetUserBreakHost(&kBreakingUser);
    // Run directly instead of through Line, so that the pending error can still be examined
    // afterwards. No count is given, so the break is what ends the loop.
    ExecuteCommandLine("show cards");
    EXPECT_FALSE(g_steps.empty());
    // The break ends the run silently.
    EXPECT_TRUE(!HasPendingError() || GetPendingErrorId() == kErrSilentAbort);
    // The pending error is global and would otherwise show up in the next test.
    ClearPendingError();
}

TEST_F(ObjectCommandsTest, ShowMarkedCardsVisitsTheMarkedOnesOnly) {
    ASSERT_EQ(Line("create card"), "");
    ASSERT_EQ(Line("create card"), "");
    const std::vector<uint32_t> ids = CardIds();
    EXPECT_EQ(Line("show marked cards"), "");   // none marked: at once
    EXPECT_TRUE(g_steps.empty());
    ASSERT_EQ(Line("set the marked of card 3 to true"), "");
    ASSERT_EQ(Line("set the marked of card 1 to true"), "");
    EXPECT_EQ(Line("show all marked cards"), "");
    // The cards were marked in the order 3, 1, but the order of visits comes from walking on from
    // card 1: card 2 is passed over, 3 is shown, and the start card comes last after the wrap.
    EXPECT_EQ(g_steps, (std::vector<uint32_t>{ids[2], ids[0]}));
}

// ---- create

TEST_F(ObjectCommandsTest, ANewStackGetsOneBackgroundAndOneCardAndOpens) {
    const std::string path = Path("MADE.STA");
    EXPECT_EQ(Line("create stack \"" + path + "\""), "");
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_openedInNewWindow[0], 0);
    // A card's owner is its stack, which gives access to the new stack without opening the file a
    // second time.
    ObjectHandle made = static_cast<Card*>(g_opened[0])->base.owner;
    EXPECT_EQ(Send<SubObjectCountMethod>(made, kSelGetSubObjectCount, BackgroundClass), 1);
    EXPECT_EQ(Send<SubObjectCountMethod>(made, kSelGetSubObjectCount, CardClass), 1);
    EXPECT_TRUE(std::filesystem::exists(path));
    // In a new window, and with a copy of this stack's background.
    ASSERT_EQ(Line("set the name of this bkgnd to \"Shared\""), "");
    // One line carries both options, so it also checks that they can be combined. Background 1 is
    // looked up in the current stack, which is why it was renamed just before.
    EXPECT_EQ(Line("create stack \"" + Path("TWO.STA") + "\" with bkgnd 1 with new window"), "");
    ASSERT_EQ(g_opened.size(), 2u);
    EXPECT_EQ(g_openedInNewWindow[1], 1);
    auto background = Hold(Send<intptr_t()>(g_opened[1], kSelGetBkgndObject));
    unsigned char name[256] = {0};
    Send<GetTextMethod>(background, kSelGetName, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "Shared");
    EXPECT_EQ(Line("create stack \"" + Path("BAD.STA") + "\" with bkgnd 9"), "error 97");
    EXPECT_EQ(Line("create stack \"" + Path("BAD.STA") + "\" in a window"), "error 45");
    // Both refused lines named this file, so its absence shows that each failed before anything
    // was created on disk.
    EXPECT_FALSE(std::filesystem::exists(Path("BAD.STA")));
}

TEST_F(ObjectCommandsTest, ANewBackgroundGetsItsFirstCardAndTheCurrentCardStays) {
    // Starts from one background with one card. "Second" brings its own card, and "Intro" then
    // takes position 2 with the background of the current card, so background 1 ends with two
    // cards and "Second" keeps one. Card 1 stays current throughout.
    test_support::ExpectLines({
        {"create background with name \"Second\"", ""},
        {"put the number of bkgnds", "2"},
        {"put the number of cards of bkgnd \"Second\"", "1"},
        {"create card 2 with name \"Intro\"", ""},
        {"put the name of card 2", "card \"Intro\""},
        {"put the number of this card", "1"},
        {"put the number of cards of bkgnd 1", "2"},
    });
}

TEST_F(ObjectCommandsTest, ACanvasIsAlwaysTheLowestPartAndThereIsOneAtMost) {
    ClassRecord* canvas = Canvas();
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(Line("create button with name \"A\""), "");
    EXPECT_EQ(Line("create canvas"), "");
    // A second request succeeds without an error but adds nothing, as the count of 1 shows.
    EXPECT_EQ(Line("create canvas"), "");
    EXPECT_EQ(Send<SubObjectCountMethod>(card_, kSelGetSubObjectCount, canvas), 1);
    // Position 1 would be the bottom of the card, but the canvas keeps that place and the field
    // ends up directly above it.
    EXPECT_EQ(Line("create field 1 with name \"F\""), "");
    // Lowest first: the canvas, the field just above it, then the button.
    auto lowest = Hold(Send<SubObjectByNumberMethod>(card_, kSelGetSubObjectByNumber, nullptr, intptr_t(0), 0));
    auto next = Hold(Send<SubObjectByNumberMethod>(card_, kSelGetSubObjectByNumber, nullptr, intptr_t(0), 1));
    ASSERT_NE(lowest, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(ClassOf(lowest), canvas);
    unsigned char name[256] = {0};
    Send<GetTextMethod>(next, kSelGetName, name);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "F");
}

// ---- windows

TEST_F(ObjectCommandsTest, ShowAndHideWindowsTheirDecorationsAndTheMessageWindow) {
    // The window class replaces existing operations, so its array goes in the last argument with
    // the count 2 in the second count slot. The message class adds a new operation and uses the
    // first slot and array instead.
    MethodBinding windowOperations[] = {Bind<&Recording_Redraw>(SelectorOf("Redraw")),
                                        Bind<&Recording_Activate>(SelectorOf("Activate"))};
    ClassRecord* windowClass = _GTN_NEWCLASS2(ClassIdOf("tWnC"), WindowHandlerClass, kCommandHandlerClassDataSize, 0,
                                              2, sizeof(WindowHandler), 0, nullptr, windowOperations);
    MethodBinding messageOperations[] = {Bind<&Message_SetVisible>(kSelSetVisible)};
    ClassRecord* messageClass = _GTN_NEWCLASS2(ClassIdOf("tMsW"), CommandHandlerClass, kCommandHandlerClassDataSize, 1,
                                               0, sizeof(CommandHandler), 0, messageOperations, nullptr);
    ASSERT_NE(windowClass, nullptr);
    ASSERT_NE(messageClass, nullptr);
    g_document = NewObject(windowClass);
    g_dialog = NewObject(windowClass);
    g_messageWindow = NewObject(messageClass);
    AsWindowHandler(g_dialog)->type = kDialogKind;
    ReferenceEnvironment environment{};
    environment.windowByName = &WindowNamed;
    environment.messageWindow = &MessageWindow;
    SetReferenceEnvironment(&environment);
    g_windowCalls.clear();
    WindowHandler* doc = AsWindowHandler(g_document);
    // Cleared so that the exact bits can be compared. Showing both bars gives 0x0C; hiding the
    // horizontal one takes away 0x08 and leaves 0x04, and hiding the vertical one takes that away
    // too.
    doc->scrollFlags = 0;
    EXPECT_EQ(Line("show scrollbars of card window \"doc\""), "");
    EXPECT_EQ(doc->scrollFlags, 0x0C);
    EXPECT_EQ(Line("hide horizontal scrollbar of card window \"doc\""), "");
    EXPECT_EQ(doc->scrollFlags, 0x04);
    EXPECT_EQ(Line("hide vertical of card window \"doc\""), "");
    EXPECT_EQ(doc->scrollFlags, 0x00);
    // Kept from before the titlebar is hidden. Comparing the whole word after showing it again
    // proves that the hide and show pair changed no other flag.
    const uint16_t flags = doc->flags;
    EXPECT_EQ(Line("hide titlebar of card window \"doc\""), "");
    EXPECT_EQ(doc->flags & kWinTitlebar, 0);
    EXPECT_EQ(Line("show titlebar of card window \"doc\""), "");
    EXPECT_EQ(doc->flags, flags | kWinTitlebar);
    EXPECT_EQ(Line("hide closebox of card window \"doc\""), "");
    EXPECT_EQ(doc->flags & kWinAllowClose, 0);
    // The "of" is missing, so the line fails on its wording before any window is touched.
    EXPECT_EQ(Line("hide sizebox card window \"doc\""), "error 53");
    EXPECT_EQ(Line("show sizebox"), "error 146");   // no card window in front
    EXPECT_EQ(Line("hide card window \"doc\""), "");
    EXPECT_EQ(doc->flags & kWinVisible, 0);
    EXPECT_EQ(Line("show card window \"doc\" at 30,40"), "");
    EXPECT_NE(doc->flags & kWinVisible, 0);
    // A dialog can be shown but not hidden, and the message window can be shown and hidden but not
    // moved. A window name that finds nothing gives 95; a value that is no window gives 146.
    test_support::ExpectLines({
        {"hide card window \"box\"", "error 367"},
        {"show card window \"box\"", ""},
        {"hide message window", ""},
        {"show msg", ""},
        {"show message window at 1,2", "error 150"},   // it cannot move
        {"activate card window \"doc\"", ""},
        {"deactivate card window \"doc\"", ""},
        {"redraw card window \"doc\"", ""},
        {"redraw card window \"doc\", \"1,2,30,40\"", ""},
        {"redraw card window \"doc\", \"x\"", "error 67"},
        {"activate card window \"nope\"", "error 95"},
        {"activate 42", "error 146"},
    });
    // The refused lines leave no entry, so each failed before it called a window. The script's
    // "1,2,30,40" is left, top, right, bottom, and arrives as top 2, left 1, bottom 40, right 30.
    EXPECT_EQ(g_windowCalls,
              (std::vector<std::string>{"message hidden", "message shown", "activate", "deactivate", "redraw all",
                                        "redraw 2,1,40,30"}));
    // The environment is a local of this test, so the global pointer to it must go before the
    // function returns.
    SetReferenceEnvironment(nullptr);
    for (ObjectHandle* o : {&g_document, &g_dialog, &g_messageWindow}) {
        Release(*o);
        *o = nullptr;
    }
}

// ---- choose and edit

TEST_F(ObjectCommandsTest, ChooseSetsTheEditingToolOrThePaintToolWithPaintingFirst) {
    unsigned char pencil[256] = {0}, one[256] = {0};
    int16_t pencilTool = 0;
    // Takes the first paint tool from 2 upwards that has a name, so the test depends on no
    // particular tool. Tool 1 is left out because choosing it behaves differently, as checked
    // further down.
    for (int16_t t = 2; t < 16 && pencil[0] == 0; ++t)
        if (GetPaintToolName(t, pencil)) pencilTool = t;
    ASSERT_NE(pencil[0], 0);
    ASSERT_TRUE(GetPaintToolName(1, one));
    const std::string pencilName(reinterpret_cast<char*>(pencil + 1), pencil[0]);
    const std::string oneName(reinterpret_cast<char*>(one + 1), one[0]);
    const std::string paint = "paint " + std::to_string(pencilTool);
    InstallApplication(kToolBrowse);
    EXPECT_EQ(Line("choose " + pencilName + " tool"), "");
    // The editing tool is switched to painting, number 1, before the paint tool is set; the log
    // fixes that order.
    EXPECT_EQ(g_toolCalls, (std::vector<std::string>{"edit 1", paint}));
    // Painting already: only the paint tool.
    g_toolCalls.clear();
    EXPECT_EQ(Line("choose " + pencilName + " tool"), "");
    EXPECT_EQ(g_toolCalls, (std::vector<std::string>{paint}));
    // A part tool whose parts cannot be painted on gives way to painting.
    EXPECT_EQ(Line("choose button tool"), "");
    // Makes sure the button tool really took effect; otherwise the next check would merely repeat
    // the case of already painting.
    ASSERT_GE(g_editTool, kToolFirstClass);
    g_toolCalls.clear();
    EXPECT_EQ(Line("choose " + pencilName + " tool"), "");
    EXPECT_EQ(g_toolCalls, (std::vector<std::string>{"edit 1", paint}));
    // Paint tool 1 leaves the editing tool as it is.
    g_editTool = kToolBrowse;
    g_toolCalls.clear();
    EXPECT_EQ(Line("choose " + oneName + " tool"), "");
    EXPECT_EQ(g_toolCalls, (std::vector<std::string>{"paint 1"}));
    g_toolCalls.clear();
    EXPECT_EQ(Line("choose browse tool"), "");
    // The tool was browse already, yet the command still sets it: a repeated choice is passed on,
    // not skipped.
    EXPECT_EQ(g_toolCalls, (std::vector<std::string>{"edit 0"}));
    EXPECT_EQ(Line("choose zork tool"), "error 133");
    EXPECT_EQ(Line("choose 12"), "error 133");
}

TEST_F(ObjectCommandsTest, EditOpensTheScriptEditorWithTheSelectionOrTheInfoDialog) {
    ClassRecord* recorder = RecorderClass();
    ASSERT_NE(recorder, nullptr);
    // The new recorder is the sole part on the card, so "card part 1" below refers to it.
    ASSERT_EQ(Line("create recorder"), "");
    g_edits.clear();
    test_support::ExpectLines({
        {"edit script of card part 1 select 5 to 9", ""},
        {"edit the script of card part 1 select from 3", ""},
        {"edit script in card part 1", ""},
        {"edit info of card part 1", ""},
        {"edit script of class recorder", ""},
    });
    // Scripts count characters from 1 and the editor from 0, so "5 to 9" arrives as 4 and 8. A
    // single position gives the same start and end, so "from 3" becomes 2 and 2, and without a
    // selection both are 0.
    EXPECT_EQ(g_edits, (std::vector<std::string>{"script 4 8", "script 2 2", "script 0 0", "info", "class script"}));
    // Position 0 lies before the first character, and 32769 is refused as an end with the same
    // error. Text in place of a number has an error of its own, 50.
    test_support::ExpectLines({
        {"edit script of card part 1 select 0", "error 143"},
        {"edit script of card part 1 select 1 to 32769", "error 143"},
        {"edit script of card part 1 select \"x\"", "error 50"},
        {"edit info of class recorder", "error 72"},
        {"edit script of card part 9", "error 99"},
    });
}

TEST_F(ObjectCommandsTest, VcComparesInfoAndDataOfTwoParts) {
    ASSERT_EQ(Line("create field with name \"a\""), "");
    ASSERT_EQ(Line("create field with name \"b\""), "");
    ASSERT_EQ(Line("put \"one\" into card field 1"), "");
    ASSERT_EQ(Line("put \"two\" into card field 2"), "");
    // The report goes into "it" and the message box stays empty, so each one must be fetched
    // before the next comparison overwrites it.
    EXPECT_EQ(Line("vc object data card field 1, card field 2"), "");
    const std::string data = Line("put it");
    EXPECT_EQ(Line("vc object info card field 1, card field 2"), "");
    const std::string info = Line("put it");
    EXPECT_EQ(Line("vc object card field 1, card field 2"), "");
    // Without "info" or "data" the command reports both, info first. The data report must not be
    // empty, or this check would say nothing about the second half.
    EXPECT_EQ(Line("put it"), info + data);
    EXPECT_NE(data, "");
    // A part compared with itself leaves "it" empty. A missing second object and one that does not
    // exist give the same error, 107.
    test_support::ExpectLines({
        {"vc part card field 1, card field 1", ""},
        {"put it", ""},
        {"vc object card field 1", "error 107"},
        {"vc bkgnd 1", "error 202"},
        {"vc card 1, card 9", "error 107"},
    });
}

// ---- save as

struct ReplaceCase {
    // Becomes part of the test's name, so it must be letters and digits without spaces, as the
    // test library requires.
    const char* name;
    // The call on which each step fails, in the order of the fields of Failures; 0 lets the step
    // succeed.
    int writeAt, renameAt, openAt, deleteAt;
    // Whether the file counts as converted. This is not the same as no step failing: when just the
    // last delete fails, the new stack is already in place.
    bool replaced;
};

// Runs the same conversion once for each place where it can fail, with the setup of the other
// object tests.
class SaveAsInPlaceTest : public ObjectCommandsTest, public ::testing::WithParamInterface<ReplaceCase> {};

TEST_P(SaveAsInPlaceTest, TheOldFileStaysUntilTheNewOneHasItsName) {
    const ReplaceCase& c = GetParam();
    ASSERT_NE(_GTN_REGISTERSTACKFORMAT(OtherFormat()), nullptr);
    ASSERT_EQ(Line("create button with name \"marker\""), "");
    // Saved before the bytes are read, so the comparison below covers a file that already contains
    // the marker button.
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    const std::string original = Path("CARDS.STA");
    const std::vector<char> before = Bytes(original);
    SetStackReplaceSteps(&kFailingSteps);
    // The first write is the copy onto the open file, which is refused.
    g_fail = Failures{c.writeAt, c.renameAt, c.openAt, c.deleteAt};
    // A failure is the result, which the message box reports.
    EXPECT_EQ(Line("save this stack as \"" + original + "\" type \"second kind\""), c.replaced ? "" : "error 44");
    if (!c.replaced) {
        EXPECT_NE(GetResult(), "");
        // The exact list also proves that no half-made or set-aside stack file was left in the
        // folder.
        EXPECT_EQ(StacksIn(folder_), (std::vector<std::string>{"CARDS.STA"}));
        EXPECT_EQ(Bytes(original), before);
        // After a failure the stack must be usable as well as intact on disk: it still has its
        // store record, answers with its original path and can read its button.
        ASSERT_NE(StoreRecordOf(stack_), nullptr);
        unsigned char path[256] = {0};
        Send<GetPathMethod>(stack_, kSelGetPath, path, uint8_t(0));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(path + 1), path[0]), original);
        EXPECT_EQ(Line("put the name of card button 1"), "card button \"marker\"");
        return;
    }
    EXPECT_EQ(GetResult(), "");
    // The window that showed the stack moves to the new one.
    ASSERT_EQ(g_opened.size(), 1u);
    ObjectHandle fresh = static_cast<Card*>(g_opened[0])->base.owner;
    // The file version is the type id of the format, which tells the converted stack from the old
    // one although the path is the same.
    EXPECT_EQ(uint32_t(Send<intptr_t()>(fresh, kSelGetFileVersion)), OtherFormat()->typeId);
    const std::vector<std::string> files = StacksIn(folder_);
    // Looks for the one name instead of the exact list, because a failed delete may leave the old
    // file behind under another name.
    EXPECT_TRUE(std::find(files.begin(), files.end(), "CARDS.STA") != files.end());
    // The next line reads through the current card, so that has to become the new stack's card to
    // show that the button came across.
    SetThisCardObject(g_opened[0]);
    EXPECT_EQ(Line("put the name of card button 1"), "card button \"marker\"");
}

// The numbers are write, rename, open and delete. The two rename cases differ in the call they
// hit: 1 stops the old file from being set aside, 2 stops the new one from taking its name. A
// failed open still has to undo both renames, while a failed delete comes too late to undo
// anything.
INSTANTIATE_TEST_SUITE_P(EveryStep, SaveAsInPlaceTest,
                         ::testing::Values(ReplaceCase{"WritingTheNewFile", 1, 0, 0, 0, false},
                                           ReplaceCase{"SettingTheOldOneAside", 0, 1, 0, 0, false},
                                           ReplaceCase{"RenamingTheNewOneIn", 0, 2, 0, 0, false},
                                           ReplaceCase{"OpeningTheNewOne", 0, 0, 1, 0, false},
                                           ReplaceCase{"DeletingTheOldOne", 0, 0, 0, 1, true},
                                           ReplaceCase{"NoFailure", 0, 0, 0, 0, true}),
                         [](const ::testing::TestParamInfo<ReplaceCase>& info) { return info.param.name; });

TEST_F(ObjectCommandsTest, SaveAsReportsInTheResult) {
    ASSERT_NE(_GTN_REGISTERSTACKFORMAT(OtherFormat()), nullptr);
    const std::string original = Path("CARDS.STA");
    // A copy elsewhere, in either format.
    EXPECT_EQ(Line("save this stack as \"" + Path("COPY.STA") + "\""), "");
    EXPECT_EQ(GetResult(), "");
    EXPECT_TRUE(std::filesystem::exists(Path("COPY.STA")));
    EXPECT_EQ(Line("save this stack as \"" + Path("COPY2.STA") + "\" type \"second kind\" with info"), "");
    EXPECT_EQ(GetResult(), "");
    // Its own file in its own format: refused, the reason in the result.
    Line("save this stack as \"" + original + "\"");
    // What the message box shows is left open here; the test asks just that the result gives a
    // reason.
    EXPECT_NE(GetResult(), "");
    // Another open stack's file is never taken over by this one.
    Stack* other = NewStack("OTHER.STA");
    ASSERT_NE(other, nullptr);
    const std::vector<char> otherBytes = Bytes(Path("OTHER.STA"));
    Line("save this stack as \"" + Path("OTHER.STA") + "\" type \"second kind\"");
    EXPECT_NE(GetResult(), "");
    // Equal bytes show that the refusal came before anything was written to the other stack's
    // file.
    EXPECT_EQ(Bytes(Path("OTHER.STA")), otherBytes);
    // A copy saved elsewhere and a refused save both leave the window on the stack it showed, so
    // no open request may have been made.
    EXPECT_TRUE(g_opened.empty());
    test_support::ExpectLines({
        {"save this stack as \"x\" type \"no such kind\"", "error 196"},
        {"save this stack as \"x\" type empty", "error 196"},
        {"save stack \"nosuch\"", "error 96"},
        {"save this stack", ""},
    });
    // The plain save succeeds, and its empty result replaces the reason left by the refusal above.
    EXPECT_EQ(GetResult(), "");
}

// ---- checkid

TEST_F(ObjectCommandsTest, CheckIdKeepsTheStackOnScreenOpenWithItsCardsCached) {
    ASSERT_EQ(Line("create button"), "");
    ASSERT_EQ(Line("create card"), "");
    const std::string path = Path("CARDS.STA");
    // Read after the button and card are made, so there is something cached to lose; an equal
    // count afterwards shows that the check did not empty the cache.
    const uint32_t cached = _GTN_CACHEGETCOUNT();
    ASSERT_GT(cached, 0u);
    EXPECT_EQ(Line("checkid this stack"), "");
    EXPECT_EQ(GetResult(), "");
    // The same pointer, not just some open stack at that path, so the stack was not closed and
    // opened again behind the card on screen.
    EXPECT_EQ(_GTN_FINDOPENSTACK(Counted(path).bytes), stack_);
    EXPECT_EQ(_GTN_CACHEGETCOUNT(), cached);
    // A stack nobody shows is closed again after the check.
    Stack* other = NewStack("OTHER.STA");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Line("checkid stack \"" + Path("OTHER.STA") + "\""), "");
    EXPECT_EQ(GetResult(), "");
    EXPECT_EQ(_GTN_FINDOPENSTACK(Counted(Path("OTHER.STA")).bytes), nullptr);
    EXPECT_EQ(Line("checkid stack \"" + Path("NOSUCH.STA") + "\""), "error 96");
}

TEST_F(ObjectCommandsTest, CheckIdReportsAnObjectWithTheSignBitSetByItsLongName) {
    ASSERT_EQ(Line("create button with name \"odd\""), "");
    auto button = Hold(Send<SubObjectByNumberMethod>(card_, kSelGetSubObjectByNumber, nullptr, intptr_t(0), 0));
    ASSERT_NE(button, nullptr);
    // Written straight into the object, since the test needs an id with the top bit set:
    // 0x80000005 is 5 with that bit added. The plain 5 is put in before the test ends, so teardown
    // does not meet the odd id.
    static_cast<PersistentObject*>(button)->objectId = 0x80000005u;
    // The report is the result, which the message box shows.
    ExecuteCommandLine("checkid this stack");
    // Read before the pending error is cleared, while the state is still as the command left it.
    const std::string report = GetResult();
    ClearPendingError();
    EXPECT_NE(report.find("card button 1 of card id"), std::string::npos) << "[" << report << "]";
    // Each reported object ends with a return character, so a count of one means that the button
    // alone was reported.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\r'), 1);
    static_cast<PersistentObject*>(button)->objectId = 5;
}

// ---- settings files

TEST_F(ObjectCommandsTest, WriteIniFileWritesOnlyIniFilesOfTheConfigurationFolder) {
    EXPECT_EQ(Line("writeinifile \"notes.ini\",\"Sec\",\"Key\",\"Value\""), "");
    EXPECT_EQ(GetResult(), "");
    std::ifstream in(folder_ / "notes.ini");
    // The extra parentheses round the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Key=Value"), std::string::npos) << text;
    // One case for each way out: up a folder, an absolute path, another extension, and a
    // subfolder. A refusal is reported in the result, so that is what is checked.
    for (const char* file : {"../escape.ini", "/tmp/escape.ini", "notes.txt", "sub/notes.ini"}) {
        Line(std::string("writeinifile \"") + file + "\",\"Sec\",\"Key\",\"Value\"");
        EXPECT_NE(GetResult(), "") << file;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.parent_path() / "escape.ini"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "notes.txt"));
    // The program's own file, but not the keys that decide what it trusts.
    EXPECT_EQ(Line("writeprofile \"Mine\",\"Key\",\"1\""), "");
    EXPECT_EQ(GetResult(), "");
    // The same command that just succeeded is refused for this section and key, so the check looks
    // at what is written and not only at the file.
    Line("writeprofile \"Init\",\"LoadStackLibraries\",\"1\"");
    EXPECT_NE(GetResult(), "");
    // One line lacks the value and the other lacks the commas as well; both give the same argument
    // error.
    EXPECT_EQ(Line("writeinifile \"notes.ini\",\"Sec\",\"Key\""), "error 109");
    EXPECT_EQ(Line("writeprofile \"Sec\" \"Key\""), "error 109");
}

// ---- compact

TEST_F(ObjectCommandsTest, CompactInFastSafeAndRebuildModes) {
    ASSERT_EQ(Line("create button with name \"kept\""), "");
    test_support::ExpectLines({
        {"compact fast this stack", ""},
        {"compact safe this stack", ""},
        {"compact this stack", ""},
        {"put the name of card button 1", "card button \"kept\""},
    });
    // The stack this card shows is held by more than the command.
    EXPECT_EQ(Line("compact rebuild this stack"), "error 185");
    // A stack nobody else holds is rebuilt and keeps its content.
    Stack* other = NewStack("OTHER.STA");
    ASSERT_NE(other, nullptr);
    // The rebuild below finds this stack by its path after everything is closed, so its content
    // must be on disk first.
    ASSERT_TRUE(_GTN_SAVESTACK(other, 0, 0));
    CloseAll();
    // CloseAll has closed this stack too, so the saved pointers and the current card no longer
    // refer to anything open and are cleared before the next line runs.
    stack_ = nullptr;
    card_ = nullptr;
    SetThisCardObject(nullptr);
    EXPECT_EQ(Line("compact rebuild stack \"" + Path("OTHER.STA") + "\""), "");
    EXPECT_EQ(Line("put the number of cards of stack \"" + Path("OTHER.STA") + "\""), "1");
    EXPECT_EQ(Line("compact stack \"" + Path("NOSUCH.STA") + "\""), "error 96");
}

// ---- the clipboard

TEST_F(ObjectCommandsTest, CopyCutAndPastePartsAndCards) {
    // The lines share one clipboard, so their order matters. One button is copied and pasted to
    // make two, then one is cut, leaving one. Cutting the only card is refused, but copying and
    // pasting it gives two. The clipboard then holds a card, which neither a bare "paste" nor
    // "paste bkgnd" accepts.
    ASSERT_EQ(Line("create button with name \"B\""), "");
    test_support::ExpectLines({
        {"paste card part", "error 216"},
        {"copy card button 1", ""},
        {"paste card", "error 216"},   // a part, no card, on the clipboard
        {"paste card part", ""},
        {"put the number of card buttons", "2"},
        {"paste bkgnd part", ""},
        {"put the number of bkgnd buttons", "1"},
        {"cut card button 1", ""},
        {"put the number of card buttons", "1"},
        {"cut this card", "error 178"},   // the only card
        {"copy this card", ""},
        {"paste card", ""},
        {"put the number of cards", "2"},
        {"copy nothing", "error 72"},
        {"paste", "error 216"},
        {"paste bkgnd", "error 216"},
    });
}

TEST_F(ObjectCommandsTest, CacheAndUncache) {
    ASSERT_EQ(Line("create card"), "");
    EXPECT_EQ(Line("cache this stack"), "");
    EXPECT_EQ(Line("cache card 2"), "");
    EXPECT_EQ(Line("uncache card 2"), "");
    EXPECT_EQ(GetResult(), "");
    Line("uncache this stack");
    // The command itself succeeds or fails quietly; the reason for keeping a stack is given in the
    // result. Here it is the cache, and further down it is the library.
    EXPECT_EQ(GetResult(), "stack is still in cache");
    EXPECT_EQ(Line("uncache all stacks"), "");
    EXPECT_EQ(GetResult(), "");
    EXPECT_EQ(Line("library this stack"), "");
    Line("uncache this stack");
    EXPECT_EQ(GetResult(), "stack is libraried");
    // The stack is taken out of the library again so that this use does not outlast the test.
    EXPECT_EQ(Line("release library this stack"), "");
    EXPECT_EQ(Line("uncache stack \"nosuch\""), "error 96");
    EXPECT_EQ(Line("put the number of cards"), "2");
}

TEST_F(ObjectCommandsTest, UncacheLosesNoChange) {
    ASSERT_EQ(Line("create card"), "");
    ASSERT_EQ(Line("set the name of card 2 to \"Kept\""), "");
    // The new name has not been saved by the test, so reading it back shows that uncaching wrote
    // the change out before dropping the card.
    EXPECT_EQ(Line("uncache card 2"), "");
    EXPECT_EQ(Line("put the name of card 2"), "card \"Kept\"");
    // Each round uses a different name, so a value left over from an earlier round could not pass
    // for the new one.
    ASSERT_EQ(Line("set the name of card 2 to \"Again\""), "");
    EXPECT_EQ(Line("uncache all stacks"), "");
    EXPECT_EQ(Line("put the name of card 2"), "card \"Again\"");
    ASSERT_EQ(Line("set the name of card 2 to \"Third\""), "");
    // The answer is ignored because the stack on screen may refuse to leave the cache; the name
    // must survive either way.
    Line("uncache this stack");
    EXPECT_EQ(Line("put the name of card 2"), "card \"Third\"");
}

}  // namespace
