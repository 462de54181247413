// The message box over the headless window system: typed lines run and show
// their results, the history keeps one entry per line (letter case counts),
// MaxHistory drops the oldest, blind typing and AutoShow; Alt and a letter
// typed into the box open the frame's menu of that letter.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "script/chunks.h"
#include "script/message_box.h"
#include "script/registries.h"
#include "script/script_runtime.h"
#include "shell/app_globals.h"
#include "shell/application.h"
#include "shell/class_table.h"
#include "shell/message_window.h"
#include "stackdb/contracts/info_record.h"
#include "support/value_text.h"

namespace {

// Drives the message box through the headless window system, from typed keys to the text it shows.
// The fixture registers the built-in classes anew for each test, creates the application object
// and asks it for its box. Lines go in through the edit window as injected keys and run when the
// messages are pumped. Results are read back from the combo window, and the history through
// MessageHistoryLine, newest entry first. Properties such as visibility, history limit, AutoShow
// and locked text are set by sending selectors to the box.
class MessageWindowTest : public ::testing::Test {
protected:
    // The class tables outlive a test, so both are emptied before RegisterBuiltinClasses; the
    // window system must be running before the application object makes its windows.
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystemWith("headless", 640, 480));
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        app_ = NewObject<TarnApplication>(TarnApplicationClass);
        ASSERT_NE(app_, nullptr);
        box_ = reinterpret_cast<MessageWindow*>(Send<intptr_t()>(app_, kSelGetMessageWindow));
        ASSERT_NE(box_, nullptr);
        ASSERT_NE(box_->window, nullptr);
        ASSERT_NE(box_->editWindow, nullptr);
    }
    // The release message goes to CommandHandlerClass and app_ is an instance of a registered
    // class, so both come before FreeAllClasses. The window system goes last.
    void TearDown() override {
        ClearPendingError();
        SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
        Release(app_);
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        win::ShutdownWindowSystem();
    }
    void Show(bool on) { Send<intptr_t(uint8_t)>(box_, kSelSetVisible, uint8_t(on ? 1 : 0)); }
    // Types the line and Return into the focused edit line.
    void Type(const std::string& line) {
        // The box still shows the previous result, so without this the new line would be typed
        // into old text such as "42".
        win::SetWindowText(box_->comboWindow, "");
        // Injected keys go to the window with the focus, so it must be set before the text and
        // Return; nothing is handled until PumpMessages runs.
        win::SetFocus(box_->editWindow);
        win::InjectText(line);
        win::InjectKey(win::VK_RETURN);
        win::PumpMessages();
    }
    std::string Shown() {
        char text[256] = {0};
        win::GetWindowText(box_->comboWindow, text, sizeof text);
        return text;
    }
    std::string History(int index) {
        unsigned char line[256] = {0};
        if (!MessageHistoryLine(box_, index, line)) return "<none>";
        return std::string(reinterpret_cast<const char*>(line + 1), line[0]);
    }
    TarnApplication* app_ = nullptr;
    // Obtained from app_ and not released here; only app_ is released in TearDown.
    MessageWindow* box_ = nullptr;
};

TEST_F(MessageWindowTest, ATypedLineRunsAndShowsItsResult) {
    Show(true);
    EXPECT_TRUE(win::IsWindowVisible(box_->window));
    Type("put 6*7");
    EXPECT_EQ(Shown(), "42");
    EXPECT_EQ(History(0), "put 6*7");
    // An expression shows its value.
    Type("3+4");
    EXPECT_EQ(Shown(), "7");
    // The engine reads the box's own text.
    ScriptValue value{kValueNone, {}, nullptr};
    // The value is filled in by the call and has to be discarded by the caller afterwards.
    GetMessageBoxContents(&value, nullptr, false);
    EXPECT_EQ(test_support::TextOfValue(value), "7");
    DiscardValue(&value);
}

// After the first two lines the list is "put 2", "put 1". Typing "put 1" again neither adds an
// entry nor moves the old one to the front, whereas "PUT 1" differs in case and becomes entry 0 of
// three.
TEST_F(MessageWindowTest, RepeatedLinesKeepOneEntryAndLetterCaseAddsOne) {
    Show(true);
    Type("put 1");
    Type("put 2");
    Type("put 1");
    EXPECT_EQ(MessageHistoryCount(box_), 2);
    EXPECT_EQ(History(0), "put 2");   // the repeated line kept its place
    EXPECT_EQ(History(1), "put 1");
    Type("PUT 1");
    EXPECT_EQ(MessageHistoryCount(box_), 3);
    EXPECT_EQ(History(0), "PUT 1");
}

TEST_F(MessageWindowTest, MaxHistoryThreeDropsTheOldest) {
    Show(true);
    // 0 and 201 are refused with the result 0 and leave the default limit in place; 3 is accepted
    // with the result 1.
    EXPECT_EQ(Send<intptr_t(int16_t)>(box_, kSelSetMaxHistory, int16_t(0)), 0);
    EXPECT_EQ(Send<intptr_t(int16_t)>(box_, kSelSetMaxHistory, int16_t(201)), 0);
    EXPECT_EQ(box_->maxHistory, kDefaultMaxHistory);
    EXPECT_EQ(Send<intptr_t(int16_t)>(box_, kSelSetMaxHistory, int16_t(3)), 1);
    // With room for three, the fourth line pushes out "put 1", which leaves "put 4", "put 3", "put
    // 2" at indexes 0 to 2.
    for (const char* line : {"put 1", "put 2", "put 3", "put 4"}) Type(line);
    EXPECT_EQ(MessageHistoryCount(box_), 3);
    EXPECT_EQ(History(0), "put 4");
    EXPECT_EQ(History(2), "put 2");
    // Lowering the limit cuts the list.
    Send<intptr_t(int16_t)>(box_, kSelSetMaxHistory, int16_t(1));
    EXPECT_EQ(MessageHistoryCount(box_), 1);
}

TEST_F(MessageWindowTest, AnEmptyLineAddsNothing) {
    Show(true);
    Type("");
    EXPECT_EQ(MessageHistoryCount(box_), 0);
    EXPECT_FALSE(HasPendingError());
}

// The text is set twice while the box is hidden: first directly with AutoShow off, where the text
// changes but the box stays hidden, then by a script's put with AutoShow on, which also shows it.
TEST_F(MessageWindowTest, SettingTheTextShowsAHiddenBoxUnlessAutoShowIsOff) {
    EXPECT_FALSE(win::IsWindowVisible(box_->window));
    Send<intptr_t(uint8_t)>(box_, kSelSetAutoShow, uint8_t(0));
    Handle text = AllocHandle(2);
    // The handle holds exactly the two characters, with no terminating zero, so its size alone
    // gives the length.
    CopyBytes("hi", HandleData(text), 2);
    ScriptValue value{kValueNone, {}, nullptr};
    SetValueHandle(&value, text, false);
    PutIntoMessageBox(&value, nullptr, IntoPrepositionId());
    DiscardValue(&value);
    EXPECT_FALSE(win::IsWindowVisible(box_->window));
    EXPECT_EQ(Shown(), "hi");
    Send<intptr_t(uint8_t)>(box_, kSelSetAutoShow, uint8_t(1));
    EXPECT_EQ(RunCommandText("put \"shown\""), 0);
    EXPECT_TRUE(win::IsWindowVisible(box_->window));
    EXPECT_EQ(Shown(), "shown");
}

TEST_F(MessageWindowTest, ForwardedKeysNeedTheBoxVisibleOrBlindTyping) {
    // The box is hidden and blind typing is off, so the key is refused with 0 and the text stays
    // empty.
    EXPECT_EQ(Send<KeyMethod>(box_, kSelKeyPressed, uint8_t('a'), uint16_t(0), uint8_t(0)), 0);
    EXPECT_EQ(Shown(), "");
    // Blind typing follows the property and the user level.
    EXPECT_EQ(RunCommandText("set the blindtyping to true"), 0);
    EXPECT_EQ(box_->blindTyping, 1);
    // The box is still hidden; the result 1 says that the key was taken, and it lands in the line.
    EXPECT_EQ(Send<KeyMethod>(box_, kSelKeyPressed, uint8_t('a'), uint16_t(0), uint8_t(0)), 1);
    EXPECT_EQ(Shown(), "a");
    EXPECT_EQ(RunCommandText("set the userlevel to 3"), 0);
    // Lowering the user level switches off blind typing that was already on, so the next key is
    // refused again.
    EXPECT_EQ(box_->blindTyping, 0);
    EXPECT_EQ(Send<KeyMethod>(box_, kSelKeyPressed, uint8_t('b'), uint16_t(0), uint8_t(0)), 0);
    // Locked text refuses even a visible box.
    Show(true);
    Send<intptr_t(uint8_t)>(box_, kSelSetLockText, uint8_t(1));
    EXPECT_EQ(Send<KeyMethod>(box_, kSelKeyPressed, uint8_t('c'), uint16_t(0), uint8_t(0)), 0);
    // Neither "b" nor "c" got in: the first met a hidden box without blind typing, the second a
    // locked one.
    EXPECT_EQ(Shown(), "a");
}

// The first argument selects the mode: 0 only reports the check mark through the pointer, 1
// carries out the toggle and needs no pointer. check starts at -1 so that a reported 0 proves it
// was written.
TEST_F(MessageWindowTest, TheMenuCommandTogglesTheBox) {
    int32_t check = -1;
    EXPECT_EQ(Send<AppCommandMethod>(app_, kSelCmdShowMessageBox, uint16_t(0), 0u, &check), 1);
    EXPECT_EQ(check, 0);
    EXPECT_EQ(Send<AppCommandMethod>(app_, kSelCmdShowMessageBox, uint16_t(1), 0u, nullptr), 1);
    EXPECT_TRUE(win::IsWindowVisible(box_->window));
    Send<AppCommandMethod>(app_, kSelCmdShowMessageBox, uint16_t(0), 0u, &check);
    EXPECT_EQ(check, 1);
    Send<AppCommandMethod>(app_, kSelCmdShowMessageBox, uint16_t(1), 0u, nullptr);
    EXPECT_FALSE(win::IsWindowVisible(box_->window));
}

// The frame's side of the keyboard menu: which characters its menu command
// was given.
std::string g_menuKeys;
// The low four bits of a WM_SYSCOMMAND wParam belong to the system and are masked off before the
// comparison. For SC_KEYMENU lParam carries the character. Returning 0 keeps the default handling
// from opening a menu.
win::LRESULT RecordMenuKeys(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_SYSCOMMAND && (wParam & 0xFFF0) == win::SC_KEYMENU) {
        g_menuKeys += char(lParam);
        return 0;
    }
    return win::DefWindowProc(window, message, wParam, lParam);
}

TEST_F(MessageWindowTest, AltAndALetterInTheBoxOpenTheFramesMenuOfThatLetter) {
    win::WNDCLASS wc{};
    // Frame and document share this procedure, so g_menuKeys collects the characters sent to
    // either; the focus check below is what tells that the frame was involved.
    wc.lpfnWndProc = &RecordMenuKeys;
    wc.lpszClassName = "MenuKeyRecorder";
    ASSERT_NE(win::RegisterClass(&wc), 0);
    win::HWND frame = win::CreateWindowEx(0, "MenuKeyRecorder", "frame", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0,
                                          0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    win::HWND document = win::CreateWindowEx(0, "MenuKeyRecorder", "document", win::WS_OVERLAPPED, 0, 0, 100, 100,
                                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(document, nullptr);
    SetMessageWindowOwner(frame);
    Show(true);
    struct Case {
        const char* what;
        int vk;
        // Stored in AppGlobals before the keys are sent; Alt+- depends on this window, while the
        // Alt+O case leaves it null.
        win::HWND lastCardWindow;
        // The characters expected in g_menuKeys; an empty string means that no menu command was
        // sent.
        const char* commanded;
        bool focusToFrame;
    };
    const Case cases[] = {
        {"Alt+O", 'O', nullptr, "o", true},
        {"Alt+- without a document window", win::VK_OEM_MINUS, nullptr, "", false},
        {"Alt+- with a document window without a system menu", win::VK_OEM_MINUS, document, "", false},
    };
    for (const Case& c : cases) {
        g_menuKeys.clear();
        AppGlobals.lastActivatedCardWindow = c.lastCardWindow;
        win::SetFocus(box_->editWindow);
        // Alt is held down across the letter and let go afterwards, so the box sees a key
        // combination and not two separate keys.
        win::InjectKeyDown(win::VK_MENU);
        win::InjectKey(c.vk);
        win::InjectKeyUp(win::VK_MENU);
        win::PumpMessages();
        EXPECT_EQ(g_menuKeys, c.commanded) << c.what;
        EXPECT_EQ(win::GetFocus() == frame, c.focusToFrame) << c.what;
        EXPECT_EQ(Shown(), "") << c.what << ": the key went into the line";
    }
    // A document window with a system menu opens it with Alt+-.
    win::SetWindowLongPtr(document, win::GWL_STYLE, win::WS_OVERLAPPED | win::WS_SYSMENU);
    g_menuKeys.clear();
    AppGlobals.lastActivatedCardWindow = document;
    win::SetFocus(box_->editWindow);
    win::InjectKeyDown(win::VK_MENU);
    win::InjectKey(win::VK_OEM_MINUS);
    win::InjectKeyUp(win::VK_MENU);
    win::PumpMessages();
    EXPECT_EQ(g_menuKeys, "-");
    // AppGlobals and the box's owner outlast this test's windows, so both references are cleared
    // before the windows are destroyed.
    AppGlobals.lastActivatedCardWindow = nullptr;
    SetMessageWindowOwner(nullptr);
    win::DestroyWindow(document);
    win::DestroyWindow(frame);
}

}  // namespace
