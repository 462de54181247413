// Card windows and navigation over a real stack in the headless window
// system, with a frame and its document area: the message order of the
// first card, of going to the next card and to the card already shown, of
// a new window, of closing (kept by "closewindow", a failed save answered
// both ways), moving and sizing; a stack without cards; a card change inside
// "closecard"; the window properties through scripts; the scale and scroll
// mapping; and the pixels of a card window at scales 1, 2 and 4, scrolled,
// with the area outside the card.
#include <gtest/gtest.h>

#include <string>

#include "card_fixture.h"
#include "card_window_world.h"
#include "support/stack_maker.h"
#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "objects/stack_object.h"
#include "graphics/icons.h"
#include "graphics/icon_classes.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "script/command_table.h"
#include "script/native_variables.h"
#include "script/script_runtime.h"
#include "shell/app_globals.h"
#include "shell/card_navigation.h"
#include "shell/card_window.h"
#include "shell/external_commands.h"
#include "shell/frame_window.h"
#include "shell/window_peer.h"
#include "shell/window_references.h"
#include "stackdb/file_faults.h"
#include "stackdb/keva_constants.h"
#include "stackdb/text_search.h"
#include "support/script_engine_setup.h"
#include "graphics/visual_effects.h"
#include "script/scanner.h"
#include "commands/command_layer.h"
#include "commands/environment_functions.h"
#include "commands/script_input_commands.h"
#include "script/object_path.h"
#include "shell/application_script_hosts.h"
#include "ui/dialog_layer.h"
#include "shell/window_procedures.h"

namespace {

using card_fixture::CardFixture;
using test_support::Counted;

using card_window_world::g_client;

// Every message the stack script sees goes into the global "trace".
const char* const kTracedMessages[] = {
    "beforedisplay", "startup", "openstack", "openbackground", "opencard", "openwindow", "closecard",
    "closebackground", "closestack", "closewindow", "movewindow", "sizewindow", "activatewindow",
    "deactivatewindow", "quit",
};

int g_saveAnswer = 1;
int g_saveDialogs = 0;
int SaveFailedDialog() {
    ++g_saveDialogs;
    return g_saveAnswer;
}

class CardWindowTest : public CardFixture {
protected:
    void SetUp() override {
        frame_ = card_window_world::Open();
        ASSERT_NE(frame_, nullptr);
        CardFixture::SetUp();
        application_ = WindowApplication{};
        application_.saveFailedDialog = &SaveFailedDialog;
        SetWindowApplication(&application_);
        InstallWindowReferences();
        g_saveAnswer = 1;
        g_saveDialogs = 0;
        std::string script;
        for (const char* m : kTracedMessages)
            script += std::string("on ") + m + "\rglobal trace\rput \"" + m + " \" after trace\rpass " + m + "\rend " + m +
                      "\r";
        SetScript(stack_, script);
        ClearTrace();
    }
    void TearDown() override {
        CloseWindows(kScopeAll);
        ResetNavigation();
        // Without an application object the command-handler slots keep
        // the last window active.
        SendClass<OperationMethod>(CommandHandlerClass, kSelReleaseAllHandlers);
        SetReferenceEnvironment(nullptr);
        SetWindowApplication(nullptr);
        SetOwnerWindow(nullptr);
        ClearFileFaults();
        CardFixture::TearDown();
        card_window_world::Close();
    }
    void SetScript(ObjectHandle object, const std::string& text) {
        Handle h = AllocHandle(uint32_t(text.size()));
        std::memcpy(HandleData(h), text.data(), text.size());
        Send<SetScriptMethod>(object, kSelSetScript, h);
        FreeHandle(h);
    }
    std::string Global(const std::string& name) {
        std::string text;
        const Counted n(name);
        const int32_t lines = CountVariableLines(true, n);
        for (int32_t i = 1; i <= lines; ++i) {
            unsigned char line[256] = {0};
            if (GetVariableLine(true, n, i, line)) text += test_support::Text(line);
        }
        return text;
    }
    std::string Trace() { return Global("trace"); }
    static std::string WithoutActivation(const std::string& trace) {
        std::string out;
        size_t at = 0;
        while (at < trace.size()) {
            const size_t end = trace.find(' ', at);
            const std::string word = trace.substr(at, end - at);
            if (word != "activatewindow" && word != "deactivatewindow") out += word + " ";
            at = end == std::string::npos ? trace.size() : end + 1;
        }
        return out;
    }
    void ClearTrace() { SetVariableText(Counted("trace"), Counted(""), true); }
    Card* NewCard() {
        auto* card = reinterpret_cast<Card*>(Hold(Send<CreateSubObjectMethod>(
            stack_, kSelCreateSubObject, CardClass, reinterpret_cast<intptr_t>(background_),
            static_cast<const unsigned char*>(nullptr), int32_t(-1))));
        return card;
    }
    ObjectHandle Front() { return Hold(reinterpret_cast<intptr_t>(FindFrontCardWindow())); }
    CardWindow* FrontWindow() { return AsCardWindow(Front()); }
    // The line's message-box result or "error N".
    std::string Run(const std::string& line) { return test_support::CommandLineError(line); }
    std::string Value(const std::string& expression) {
        const std::string error = Run("put " + expression + " into it");
        if (!error.empty()) return error;
        unsigned char line[256] = {0};
        return GetVariableLine(false, Counted("it"), 1, line) ? test_support::Text(line) : Global("it");
    }
    // The card window's client area pixel (screen capture).
    uint32_t ClientPixel(CardWindow* window, int x, int y) {
        win::POINT p{x, y};
        win::ClientToScreen(AsPeer(window->window.peer)->window, &p);
        auto screen = win::CaptureScreen();
        return screen->pixel(p.x, p.y) & 0x00ffffff;
    }

    win::HWND frame_ = nullptr;
    WindowApplication application_{};
};

TEST_F(CardWindowTest, TheFirstCardGetsItsOpenMessagesInOrder) {
    ASSERT_EQ(GoToCard(card_, kOpenRecordHistory | kOpenSendMessages), 0);
    EXPECT_EQ(Trace(), "beforedisplay startup openstack openbackground opencard openwindow ");
    CardWindow* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->stack, stack_);
    EXPECT_TRUE(IsCurrentCard(card_));
    ObjectHandle view = window->window.view;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ClassOf(view), CardViewClass);
    EXPECT_EQ(AsView(view)->model, card_);
    EXPECT_NE(AsPeer(window->window.peer)->window, nullptr);
    EXPECT_EQ(win::GetParent(AsPeer(window->window.peer)->window), g_client);
    EXPECT_TRUE(win::IsWindowVisible(AsPeer(window->window.peer)->window));
    // The caption is the stack's name.
    char caption[64] = {0};
    win::GetWindowText(AsPeer(window->window.peer)->window, caption, 64);
    EXPECT_EQ(std::string(caption), "CARDS.STA");
}

TEST_F(CardWindowTest, GoingToTheNextCardClosesAndOpensOnlyTheCard) {
    Card* second = NewCard();
    ASSERT_NE(second, nullptr);
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    ClearTrace();
    EXPECT_TRUE(GoToRelativeCard(5, false, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld));
    EXPECT_EQ(Trace(), "closecard beforedisplay opencard ");
    EXPECT_TRUE(IsCurrentCard(second));
    // The card already shown: nothing at all.
    ClearTrace();
    EXPECT_EQ(GoToCard(second, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld), 0);
    EXPECT_EQ(Trace(), "");
    // "startup" came only once.
    ClearTrace();
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld);
    EXPECT_EQ(Trace(), "closecard beforedisplay opencard ");
}

TEST_F(CardWindowTest, ANewWindowSendsNoCloseMessages) {
    Card* second = NewCard();
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    ClearTrace();
    CardOpenRequest request{second, 1, 0, kApplicationStyle, kOpenRecordHistory, 0, 0, nullptr};
    OpenWindowRequest(request, false);
    // Activation moves to the new window; nothing closes.
    EXPECT_EQ(WithoutActivation(Trace()), "beforedisplay opencard openwindow ");
    EXPECT_EQ(Trace().find("close"), std::string::npos);
    EXPECT_EQ(CountWindows(CardWindowClass, kScopeDocuments), 2);
    EXPECT_TRUE(IsCurrentCard(second));
}

TEST_F(CardWindowTest, AClosewindowHandlerKeepsTheWindow) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    SetScript(card_, "on closewindow\rend closewindow\r");
    ObjectHandle window = Front();
    ClearTrace();
    Send<WindowCloseMethod>(window, kSelClose, uint8_t(1));
    EXPECT_EQ(CountWindows(CardWindowClass, kScopeAll), 1);
    EXPECT_NE(AsWindowHandler(window)->peer, nullptr);
    EXPECT_TRUE(IsCurrentCard(card_));
    // Without the handler it goes, with the close messages.
    SetScript(card_, "");
    Send<WindowCloseMethod>(window, kSelClose, uint8_t(1));
    EXPECT_EQ(CountWindows(CardWindowClass, kScopeAll), 0);
    EXPECT_EQ(Trace(), "closewindow closecard closebackground closestack ");
    EXPECT_FALSE(HasCurrentCardView());
}

TEST_F(CardWindowTest, MovingSendsMovewindowAndSizingSizewindowFirst) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    CardWindow* window = FrontWindow();
    // The system window's own move reaches the handler as a move only.
    ClearTrace();
    win::HWND hwnd = AsPeer(window->window.peer)->window;
    win::SetWindowPos(hwnd, nullptr, 20, 30, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    EXPECT_EQ(Trace(), "movewindow ");
    PortRect rect = window->window.rectangle;
    ClearTrace();
    OffsetPortRect(&rect, 10, 7);
    Send<WindowRectMethod>(window, kSelStoreFrameRect, &rect);
    EXPECT_EQ(Trace(), "movewindow ");
    // Sizing from the top-left corner: "sizewindow", then "movewindow".
    ClearTrace();
    rect.top = int16_t(rect.top - 5);
    rect.left = int16_t(rect.left - 5);
    Send<WindowRectMethod>(window, kSelStoreFrameRect, &rect);
    EXPECT_EQ(Trace(), "sizewindow movewindow ");
    ClearTrace();
    rect.right = int16_t(rect.right + 3);
    Send<WindowRectMethod>(window, kSelStoreFrameRect, &rect);
    EXPECT_EQ(Trace(), "sizewindow ");
}

TEST_F(CardWindowTest, ASaveFailureAtCloseAsksAndFollowsTheAnswer) {
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    Card* second = NewCard();
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    GoToCard(second, kOpenRecordHistory | kOpenSendMessages);
    ObjectHandle window = Front();
    ASSERT_NE(_GTN_CACHEFINDCARD(0, 0, AsPersistent(second)->objectId), nullptr) << "the shown card is cached";
    card_ = second;
    NewPart(false, CardPartClass, PortRect{0, 0, 10, 10});
    FailNthFileWrite(1, 0, true);
    g_saveAnswer = 1;   // Cancel: the window stays
    Send<WindowCloseMethod>(window, kSelClose, uint8_t(1));
    EXPECT_EQ(g_saveDialogs, 1);
    EXPECT_EQ(CountWindows(CardWindowClass, kScopeAll), 1);
    g_saveAnswer = 0;   // Continue without saving: it closes
    Send<WindowCloseMethod>(window, kSelClose, uint8_t(1));
    EXPECT_EQ(g_saveDialogs, 2);
    EXPECT_EQ(CountWindows(CardWindowClass, kScopeAll), 0);
    ClearFileFaults();
}

TEST_F(CardWindowTest, OpeningAStackFileShowsItsFirstCardOrReportsWhy) {
    ASSERT_TRUE(_GTN_SAVESTACK(stack_, 0, 0));
    EXPECT_TRUE(OpenStackFile(Counted(Path("CARDS.STA")), 0, 0));
    ObjectHandle window = Front();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(AsCardWindow(window)->stack, stack_);
    // A file that is no stack opens nothing and leaves no window.
    CloseWindows(kScopeAll);
    {
        FILE* f = std::fopen(Path("JUNK.STA").c_str(), "wb");
        std::fputs("not a stack at all, just some text", f);
        std::fclose(f);
    }
    EXPECT_FALSE(OpenStackFile(Counted(Path("JUNK.STA")), 0, 0));
    EXPECT_NE(LastOpenStackError(), 0);
    EXPECT_EQ(CountWindows(CardWindowClass, kScopeAll), 0);
    EXPECT_FALSE(OpenStackFile(Counted(Path("MISSING.STA")), 0, 0));
    EXPECT_EQ(CountWindows(CardWindowClass, kScopeAll), 0);
}

// A "go" that goes to the next card, standing in for the command, which
// calls the navigation the same way.
void NextCardBody() { GoToRelativeCard(5, false, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld); }

TEST_F(CardWindowTest, ACardChangeInsideClosecardIsFollowed) {
    Card* second = NewCard();
    Card* third = NewCard();
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    const CommandBody before = BuiltinCommandBody(Counted("go"));
    ASSERT_TRUE(InstallBuiltinCommandBody(Counted("go"), &NextCardBody));
    SetScript(second, "on closecard\rglobal trace\rput \"closecard \" after trace\rgo\rend closecard\r");
    GoToCard(second, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld);
    ClearTrace();
    // Leaving the second card for the first: its close handler goes to the
    // third card instead, which the first card's change then leaves.
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages | kOpenCloseOld);
    InstallBuiltinCommandBody(Counted("go"), before);
    EXPECT_TRUE(HasCurrentCardView());
    ObjectHandle shown = CardOfWindow(Front());
    EXPECT_TRUE(shown == card_ || shown == third) << Trace();
    Release(shown);
    // The close handler ran once and the third card was opened on the way.
    EXPECT_EQ(Trace().find("closecard "), 0u) << Trace();
    EXPECT_NE(Trace().find("opencard"), std::string::npos) << Trace();
}

TEST_F(CardWindowTest, WindowPropertiesThroughScripts) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    CardWindow* window = FrontWindow();
    struct Case {
        const char* line;
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"set the scale of card window 1 to 7", "the scale of card window 1", "5"},
        {"set the scale of card window 1 to 0", "the scale of card window 1", "0"},
        {"set the windowtitle of card window 1 to \"nosize\"", "the windowtitle of card window 1", "nosize"},
        {"set the windowtype of card window 1 to \"Hello\"", "the windowtype of card window 1", "Hello"},
        {"set the scrollframe of card window 1 to false", "the scrollframe of card window 1", "false"},
        {"set the scrollframe of card window 1 to true", "the scrollframe of card window 1", "true"},
        {"set the type of card window 1 to \"palette\"", "the type of card window 1", "standard"},
        {"set the visible of card window 1 to true", "the visible of card window 1", "true"},
    };
    for (const Case& c : cases) {
        const std::string error = Run(c.line);
        if (std::string(c.line).find("type of") != std::string::npos &&
            std::string(c.line).find("windowtype") == std::string::npos)
            EXPECT_EQ(error, "error 144") << c.line;
        else
            EXPECT_EQ(error, "") << c.line;
        EXPECT_EQ(Value(c.expression), c.expected) << c.expression;
    }
    EXPECT_EQ(window->window.scale, 1);
    Run("set the scale of card window 1 to 7");
    EXPECT_EQ(window->window.scale, 32);
    Run("set the scale of card window 1 to 0");
    // The label is the caption.
    char caption[64] = {0};
    win::GetWindowText(AsPeer(window->window.peer)->window, caption, 64);
    EXPECT_EQ(std::string(caption), "Hello");
    // The rect and the name through the common property layer.
    const std::string rect = Value("the rect of card window 1");
    EXPECT_FALSE(rect.empty());
    EXPECT_EQ(Value("the name of card window 1"), "CARDS.STA");
    EXPECT_EQ(Value("the id of card window 1"), std::to_string(window->window.id));
    // The view is the card's long name.
    EXPECT_NE(Value("the view of card window 1").find("card"), std::string::npos);
    // A window that is not there: reading says so (95); "set" answers that
    // the owner of the property did not resolve (72), as for every object.
    EXPECT_EQ(Value("the scale of card window 2"), "error 95");
    EXPECT_EQ(Run("set the scale of card window 2 to 1"), "error 72");
}

TEST_F(CardWindowTest, AStackWithNoCardsIsRefusedWithItsErrorAndSeesNoMessage) {
    Stack* empty = NewStack("EMPTY.STA");
    ASSERT_NE(empty, nullptr);
    SetScript(empty, "on openstack\rglobal trace\rput \"openstack \" after trace\rend openstack\r"
                     "on opencard\rglobal trace\rput \"opencard \" after trace\rend opencard\r");
    // The deletion takes over the reference.
    auto only = reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(empty, kSelGetSubObjectByNumber, CardClass, intptr_t(0), 0));
    ASSERT_NE(only, nullptr);
    ASSERT_TRUE(_GTN_DELETECARD(only));
    ASSERT_TRUE(_GTN_SAVESTACK(empty, 0, 0));
    ClearTrace();
    EXPECT_FALSE(OpenStackFile(Counted(Path("EMPTY.STA")), 0, 0));
    EXPECT_EQ(LastOpenStackError(), kErrBadStack);
    EXPECT_EQ(CountWindows(CardWindowClass, kScopeAll), 0);
    EXPECT_FALSE(HasCurrentCardView());
    EXPECT_EQ(Trace(), "");
}

TEST_F(CardWindowTest, TheFrameWindowReferenceReachesTheFrameObject) {
    AppGlobals.frame = frame_;
    EXPECT_EQ(Value("the name of frame window"), "Frame");
    EXPECT_EQ(Value("the name of main window"), "Frame");
    EXPECT_EQ(Run("set the name of application window to \"Card Desk\""), "");
    char caption[64] = {0};
    win::GetWindowText(frame_, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), "Card Desk");
    ReleaseFrameWindowObject();
    AppGlobals.frame = nullptr;
}

TEST_F(CardWindowTest, AFindResultShowsItsCardAndSelectsTheFoundText) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    Card* second = NewCard();
    ObjectHandle onCard = Hold(Send<card_fixture::CreatePartMethod>(second, kSelCreateSubObject, card_fixture::g_solidPartClass,
                                                                    intptr_t(0), Counted("").bytes, int32_t(-1), uint8_t(0)));
    ASSERT_NE(onCard, nullptr);
    // Found while searching the second card (number 1 from 0) in a part of it.
    FindResult found{1, ClassOf(onCard)->classId, uint32_t(Send<intptr_t()>(onCard, kSelGetID)), 3, 7, 0, 1};
    EXPECT_EQ(ShowFoundText(found), onCard);
    ObjectHandle shown = CardOfWindow(Front());
    EXPECT_EQ(shown, second);
    Release(shown);
    uint32_t from = 0, to = 0;
    int16_t word = 0;
    SendClass<ClassSelectionGetMethod>(ClassOf(onCard), kSelGetSelectionInfo, &from, &to, &word);
    EXPECT_EQ(from, 3u);
    EXPECT_EQ(to, 7u);
    // Found in a background's own texts: the background's first card.
    ObjectHandle shared = NewPart(true, card_fixture::g_solidPartClass, PortRect{0, 0, 10, 10});
    ASSERT_NE(shared, nullptr);
    const uint32_t backgroundId = uint32_t(Send<intptr_t()>(background_, kSelGetID));
    FindResult inBackground{backgroundId, ClassOf(shared)->classId, uint32_t(Send<intptr_t()>(shared, kSelGetID)), 1, 2, 1, 0};
    ObjectHandle field = GoToFoundText(inBackground);
    EXPECT_EQ(field, shared);
    Release(field);
    shown = CardOfWindow(Front());
    EXPECT_EQ(shown, card_);
    Release(shown);
    // A part that is not there goes nowhere.
    FindResult missing{1, ClassOf(onCard)->classId, 9999, 0, 1, 0, 1};
    EXPECT_EQ(ShowFoundText(missing), nullptr);
}

TEST_F(CardWindowTest, TheCollectorMarksTheCurrentViewAndWithoutAnApplicationThereIsNoMessageBox) {
    EXPECT_EQ(GetMessageBox(), nullptr);
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    ObjectHandle view = GetCurrentCardView();
    ASSERT_NE(view, nullptr);
    auto* header = static_cast<ObjectHeader*>(view);
    header->mark = 0;
    MarkCardWindowReferences();
    EXPECT_NE(header->mark, 0);
    header->mark = 0;
    static_cast<ObjectHeader*>(static_cast<ObjectHandle>(card_))->mark = 0;
    Release(view);
}

TEST_F(CardWindowTest, HidingADialogWindowIsRefused) {
    Card* second = NewCard();
    ObjectHandle window = Hold(reinterpret_cast<intptr_t>(CreateCardWindow(second, kDialogKind | kStylePlain, nullptr, nullptr)));
    ASSERT_NE(window, nullptr);
    GoToCardInWindow(second, kOpenRecordHistory | kOpenSendMessages, window);
    // The front dialog is window number 0 of all windows.
    ObjectHandle first = Hold(reinterpret_cast<intptr_t>(FindWindowByNumber(CardWindowClass, 0, kScopeAll)));
    EXPECT_EQ(first, window);
    EXPECT_EQ(Run("set the visible of dialog window 1 to false"), "error 367");
    EXPECT_EQ(Run("set the visible of dialog window 1 to true"), "");
    EXPECT_NE(AsWindowHandler(window)->flags & kWinVisible, 0);
}

// A dialog card window on the card, open and showing it.
ObjectHandle OpenDialogWindow(ObjectHandle card) {
    ObjectHandle window = CreateCardWindow(card, kDialogKind | kStylePlain, nullptr, nullptr);
    if (window != nullptr) GoToCardInWindow(card, kOpenRecordHistory | kOpenSendMessages, window);
    return window;
}
win::HWND PeerWindow(ObjectHandle window) { return AsPeer(AsWindowHandler(window)->peer)->window; }

TEST_F(CardWindowTest, NestedDialogsDisableTheirOwnersAndGiveThemBackInTurn) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    Card* second = NewCard();
    Card* third = NewCard();
    ObjectHandle first = Hold(reinterpret_cast<intptr_t>(OpenDialogWindow(second)));
    ASSERT_NE(first, nullptr);
    const win::HWND firstWindow = PeerWindow(first);
    EXPECT_FALSE(win::IsWindowEnabled(frame_));
    EXPECT_EQ(OwnerWindow(), firstWindow);
    // The second dialog belongs to the first, which it disables with the frame.
    ObjectHandle inner = Hold(reinterpret_cast<intptr_t>(OpenDialogWindow(third)));
    ASSERT_NE(inner, nullptr);
    const win::HWND innerWindow = PeerWindow(inner);
    EXPECT_EQ(win::GetWindow(innerWindow, win::GW_OWNER), firstWindow);
    EXPECT_FALSE(win::IsWindowEnabled(firstWindow));
    EXPECT_EQ(OwnerWindow(), innerWindow);
    // Closing the second enables the first again; the frame stays disabled.
    Send<WindowCloseMethod>(inner, kSelClose, uint8_t(0));
    EXPECT_TRUE(win::IsWindowEnabled(firstWindow));
    EXPECT_FALSE(win::IsWindowEnabled(frame_));
    EXPECT_EQ(OwnerWindow(), firstWindow);
    // Closing the first enables the frame, which owns dialogs again.
    Send<WindowCloseMethod>(first, kSelClose, uint8_t(0));
    EXPECT_TRUE(win::IsWindowEnabled(frame_));
    EXPECT_EQ(OwnerWindow(), frame_);
}

// The modal-dialog-window value, kept by the dialog layer: each dialog
// window while it is the front one, the one before it again when it
// closes, none at the end; a document window made meanwhile leaves the
// frame disabled.
TEST_F(CardWindowTest, EachDialogWindowIsTheDialogLayersModalDialogWindowInTurn) {
    static const PeerDialogMarker kMarker{&ActiveWindowMarker, &SetActiveWindowMarker};
    SetPeerDialogMarker(&kMarker);
    SetActiveWindowMarker(0);
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    EXPECT_EQ(ActiveWindowMarker(), 0);
    ObjectHandle first = Hold(reinterpret_cast<intptr_t>(OpenDialogWindow(NewCard())));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ActiveWindowMarker(), reinterpret_cast<intptr_t>(PeerWindow(first)));
    ObjectHandle inner = Hold(reinterpret_cast<intptr_t>(OpenDialogWindow(NewCard())));
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ActiveWindowMarker(), reinterpret_cast<intptr_t>(PeerWindow(inner)));
    EXPECT_EQ(ModalDialogWindowValue(), ActiveWindowMarker());
    Send<WindowCloseMethod>(inner, kSelClose, uint8_t(0));
    EXPECT_EQ(ActiveWindowMarker(), reinterpret_cast<intptr_t>(PeerWindow(first)));
    ObjectHandle document = Hold(reinterpret_cast<intptr_t>(CreateCardWindow(NewCard(), kDocumentKind | kStyleZoom, nullptr, nullptr)));
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(win::IsWindowEnabled(frame_));
    Send<WindowCloseMethod>(document, kSelClose, uint8_t(0));
    Send<WindowCloseMethod>(first, kSelClose, uint8_t(0));
    EXPECT_EQ(ActiveWindowMarker(), 0);
    EXPECT_TRUE(win::IsWindowEnabled(frame_));
    // Without the dialog layer's seam the peers keep the value themselves.
    SetPeerDialogMarker(nullptr);
    ObjectHandle alone = Hold(reinterpret_cast<intptr_t>(OpenDialogWindow(NewCard())));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(ModalDialogWindowValue(), reinterpret_cast<intptr_t>(PeerWindow(alone)));
    EXPECT_EQ(ActiveWindowMarker(), 0);
    Send<WindowCloseMethod>(alone, kSelClose, uint8_t(0));
    EXPECT_EQ(ModalDialogWindowValue(), 0);
}

// The standard palette realised in a window; a hold stops it, and the
// window holding it decides while it is active.
TEST_F(CardWindowTest, PaletteRealisationAndItsHold) {
    ASSERT_NE(GetStandardPalette(), nullptr);
    EXPECT_FALSE(PaletteRealizeHeld());
    EXPECT_TRUE(RealizeWindowPalette(frame_, false, true));
    EXPECT_TRUE(RealizeFramePalette(true));
    EXPECT_FALSE(SetPaletteRealizeLock(true));
    EXPECT_FALSE(RealizeWindowPalette(frame_, false, true));
    EXPECT_FALSE(RealizeFramePalette(false));
    EXPECT_TRUE(SetPaletteRealizeLock(false));
    EXPECT_TRUE(RealizeFramePalette(false));
    EXPECT_FALSE(RealizeWindowPalette(nullptr, false, false));
    // The windows' holds: the first stops realisation, the last lets it go on.
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    CardWindow* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    const Selector hold = SelectorOf("HoldPaletteRealize"), held = SelectorOf("IsPaletteRealizeHeld");
    Send<intptr_t(uint8_t)>(window, hold, uint8_t(1));
    Send<intptr_t(uint8_t)>(window, hold, uint8_t(1));
    EXPECT_TRUE(PaletteRealizeHeld());
    EXPECT_EQ(Send<intptr_t()>(window, held), 1);
    Send<intptr_t(uint8_t)>(window, hold, uint8_t(0));
    EXPECT_TRUE(PaletteRealizeHeld());
    Send<intptr_t(uint8_t)>(window, hold, uint8_t(0));
    EXPECT_FALSE(PaletteRealizeHeld());
    EXPECT_EQ(Send<intptr_t()>(window, held), 0);
    Send<intptr_t(uint8_t)>(window, hold, uint8_t(0));   // no hold to release
    EXPECT_EQ(window->paletteHold, 0);
    // Activation: a window that holds realisation holds it while active.
    Send<intptr_t(uint8_t)>(window, hold, uint8_t(1));
    CardWindow* other = AsCardWindow(Hold(reinterpret_cast<intptr_t>(
        CreateCardWindow(NewCard(), kDocumentKind | kStyleZoom, nullptr, nullptr))));
    ASSERT_NE(other, nullptr);
    Send<HandlerFlagMethod>(window, kSelSetActive, uint8_t(0));
    Send<HandlerFlagMethod>(other, kSelSetActive, uint8_t(1));
    EXPECT_FALSE(PaletteRealizeHeld());
    Send<HandlerFlagMethod>(other, kSelSetActive, uint8_t(0));
    Send<HandlerFlagMethod>(window, kSelSetActive, uint8_t(1));
    EXPECT_TRUE(PaletteRealizeHeld());
    Send<intptr_t(uint8_t)>(window, hold, uint8_t(0));
    EXPECT_FALSE(PaletteRealizeHeld());
    // Every window's peer and the frame through the class operation.
    SendClass<intptr_t()>(CardWindowClass, SelectorOf("SetColorPalettes"));
    Send<WindowCloseMethod>(other, kSelClose, uint8_t(0));
    // Without a standard palette nothing is realised.
    SetUpColorModel(1, frame_);
    EXPECT_EQ(GetStandardPalette(), nullptr);
    EXPECT_FALSE(RealizeWindowPalette(frame_, false, true));
    SetUpColorModel(32, frame_);
}

TEST_F(CardWindowTest, ADialogOverADisabledFrameLeavesItDisabled) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    win::EnableWindow(frame_, win::FALSE);
    ObjectHandle dialog = Hold(reinterpret_cast<intptr_t>(OpenDialogWindow(NewCard())));
    ASSERT_NE(dialog, nullptr);
    Send<WindowCloseMethod>(dialog, kSelClose, uint8_t(0));
    EXPECT_FALSE(win::IsWindowEnabled(frame_));
    win::EnableWindow(frame_, win::TRUE);
}

// The command layer and the program's script hosts over the card windows.
class CardWindowCommandsTest : public CardWindowTest {
protected:
    void SetUp() override {
        InstallCommandLayer();
        CardWindowTest::SetUp();
        InstallApplicationScriptHosts();
    }
    void TearDown() override {
        SetScriptInputHost(nullptr);
        SetEnvironmentHost(nullptr);
        SetCardShownHook(nullptr);
        SetVisualEffectHost(nullptr);
        CardWindowTest::TearDown();
    }
    // The command's own body, as a statement of a handler runs it (a typed
    // line would first go to the cards' "lock" handlers as a message).
    void Lock(bool lock, const std::string& words) {
        std::string text = words + "\r";
        text.push_back('\0');
        StartScanning(reinterpret_cast<const unsigned char*>(text.data()));
        lock ? LockCommand() : UnlockCommand();
    }
};

// "lock" and "unlock" tell the card of the target card window first: the
// active dialog window's card rather than this card.
TEST_F(CardWindowCommandsTest, TheLockMessagesGoToTheTargetCardWindowsCard) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    Card* second = NewCard();
    ASSERT_NE(second, nullptr);
    auto tracer = [](const std::string& who) {
        std::string script;
        for (const char* m : {"lock", "unlock"})
            script += std::string("on ") + m + " what\rglobal trace\rput \"" + who + ":" + m + " \" & what & \" \" after trace\rend " + m + "\r";
        return script;
    };
    SetScript(card_, tracer("A"));
    SetScript(second, tracer("B"));
    ClearTrace();
    Lock(true, "recent");
    Lock(false, "recent");
    EXPECT_EQ(Trace(), "A:lock recent A:unlock recent ");
    ObjectHandle dialog = Hold(reinterpret_cast<intptr_t>(OpenDialogWindow(second)));
    ASSERT_NE(dialog, nullptr);
    SetThisCardObject(card_);
    ClearTrace();
    Lock(true, "screen");
    Lock(false, "errordialogs");
    EXPECT_EQ(Trace(), "B:lock screen B:unlock errordialogs ");
    SetThisCardObject(nullptr);
    Send<WindowCloseMethod>(dialog, kSelClose, uint8_t(0));
}

// The application stand-in whose changes the windows follow.
ObjectHandle g_application = nullptr;
ObjectHandle TestApplication() { return g_application; }
// The windows let go of the stand-in as a test ends.
void DropTestApplication(WindowApplication* application) {
    CloseWindows(kScopeAll);
    SendClass<OperationMethod>(CommandHandlerClass, kSelReleaseAllHandlers);
    application->application = nullptr;
    SetWindowApplication(application);
    Release(g_application);
    g_application = nullptr;
}

TEST_F(CardWindowTest, AToolAndBackgroundChangeInOneBatchAreTakenTogether) {
    g_application = NewObject(CommandHandlerClass);
    application_.application = &TestApplication;
    SetWindowApplication(&application_);
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    CardWindow* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    auto* view = AsCardView(window->window.view);
    HeldChange batch[] = {{kSelSetEditTool, 3}, {kSelSetEditBkGnd, 1}, {kSelSetEditTool, 3}};
    // Only the first tool change is taken with the background; the third
    // goes on as a batch of one and finds the tool already set.
    Send<ChangedListMethod>(window, kSelChangedList, g_application, batch, int32_t(3));
    EXPECT_EQ(window->editTool, 3);
    EXPECT_EQ(window->editBackground, 1);
    EXPECT_EQ(view->editTool, 3);
    EXPECT_EQ(view->editBackground, 1);
    // Without both in the batch each change is an update of its own.
    HeldChange tools[] = {{kSelSetEditTool, 1}, {kSelSetPaintTool, 2}};
    Send<ChangedListMethod>(window, kSelChangedList, g_application, tools, int32_t(2));
    EXPECT_EQ(window->editTool, 1);
    EXPECT_EQ(view->editTool, 1);
    EXPECT_EQ(window->editBackground, 1);
    // A batch from another sender is no tool change.
    HeldChange other[] = {{kSelSetEditTool, 5}, {kSelSetEditBkGnd, 0}};
    Send<ChangedListMethod>(window, kSelChangedList, static_cast<ObjectHandle>(stack_), other, int32_t(2));
    EXPECT_EQ(window->editTool, 1);
    DropTestApplication(&application_);
}

TEST_F(CardWindowTest, APaletteWindowClosingClosesItsCardAndLetsGoOfItsView) {
    Card* second = NewCard();
    SetScript(second, "on closecard\rglobal trace\rput \"closecard \" after trace\rend closecard\r");
    ObjectHandle palette = Hold(reinterpret_cast<intptr_t>(CreateCardWindow(second, kPaletteKind | kStylePlain, nullptr, nullptr)));
    ASSERT_NE(palette, nullptr);
    GoToCardInWindow(second, kOpenRecordHistory | kOpenSendMessages, palette);
    ASSERT_NE(AsWindowHandler(palette)->view, nullptr);
    ClearTrace();
    Send<WindowFlagMethod>(palette, kSelOpened, uint8_t(0));
    // Left for no card: the card, its background and its stack close.
    EXPECT_EQ(Trace(), "closecard closebackground closestack ");
    EXPECT_EQ(AsWindowHandler(palette)->view, nullptr);
    // The palette's card never was the current card.
    EXPECT_FALSE(HasCurrentCardView());
}

TEST_F(CardWindowTest, AWindowIconByNameOrNumberIsShownWhenTheWindowIsAnIcon) {
    // An icon of the stack's own: 32 by 32, solid.
    const uint32_t id = real_stack::AddSolidIcon(stack_, "square");
    ASSERT_NE(id, 0u);
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    CardWindow* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    auto* peer = AsPeer(window->window.peer);
    EXPECT_EQ(peer->icon, nullptr);
    EXPECT_EQ(Run("set the icon of card window 1 to \"square\""), "");
    EXPECT_EQ(Value("the icon of card window 1"), std::to_string(id));
    ASSERT_NE(peer->icon, nullptr);
    EXPECT_EQ(Run("set the icon of card window 1 to \"no such icon\""), "error 124");
    EXPECT_EQ(Run("set the icon of card window 1 to 0"), "");
    EXPECT_EQ(peer->icon, nullptr);
    EXPECT_EQ(Run("set the icon of card window 1 to " + std::to_string(id)), "");
    ASSERT_NE(peer->icon, nullptr);
    // Painted as an icon: the workspace colour with the icon at the corner.
    MakeSurface(64, 64);
    const PortRect area{0, 0, 64, 64};
    Send<intptr_t(win::HDC, const PortRect*)>(peer, SelectorOf("PaintIcon"), dc_, &area);
    const uint32_t workspace = win::GetSysColor(win::COLOR_APPWORKSPACE) & 0x00ffffff;
    EXPECT_EQ(Pixel(48, 48), workspace);
    // The stack's own solid icon, not the program's.
    EXPECT_EQ(Pixel(0, 0), kBlack);
    EXPECT_EQ(Pixel(8, 8), kBlack);
    EXPECT_EQ(Pixel(31, 31), kBlack);
    EXPECT_EQ(Pixel(33, 8), workspace);
    EXPECT_NE(Send<intptr_t()>(peer, SelectorOf("GetIconHandle")), 0);
}

struct ScaleCase {
    int16_t scale;
    PortPoint origin;
    PortPoint view;
    PortPoint window;
};

TEST_F(CardWindowTest, ViewAndWindowPointsMapAtEveryScale) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    CardWindow* window = FrontWindow();
    auto* peer = AsPeer(window->window.peer);
    const ScaleCase cases[] = {
        {1, {0, 0}, {10, 20}, {10, 20}},    {2, {0, 0}, {10, 20}, {20, 40}}, {4, {5, 6}, {10, 20}, {20, 56}},
        {-2, {0, 0}, {10, 20}, {5, 10}},    {-2, {0, 0}, {11, 21}, {5, 10}},
    };
    for (const ScaleCase& c : cases) {
        window->window.scale = c.scale;
        window->window.origin = c.origin;
        const PortPoint w = PeerViewToWindow(peer, c.view);
        EXPECT_EQ(w.v, c.window.v) << c.scale;
        EXPECT_EQ(w.h, c.window.h) << c.scale;
    }
    window->window.scale = 2;
    window->window.origin = PortPoint{0, 0};
    const PortPoint back = PeerWindowToView(peer, PortPoint{21, 41});
    EXPECT_EQ(back.v, 10);
    EXPECT_EQ(back.h, 20);
    window->window.scale = 1;
}

TEST_F(CardWindowTest, LineAndPageStepsFollowTheScale) {
    struct StepCase {
        int16_t scale;
        int32_t extent;
        int32_t line;
        int32_t page;
    };
    const StepCase cases[] = {{1, 200, 16, 184}, {2, 200, 8, 92}, {-2, 200, 8, 408}, {4, 10, 4, 1}, {16, 8, 1, 1}};
    for (const StepCase& c : cases) {
        int32_t line = 0, page = 0;
        ScrollSteps(c.scale, c.extent, &line, &page);
        EXPECT_EQ(line, c.line) << c.scale;
        EXPECT_EQ(page, c.page) << c.scale;
    }
}

// The fixture card: a black solid part on the background and a framed card
// part over it.
class CardWindowPixelTest : public CardWindowTest {
protected:
    CardWindow* ShowFixture() {
        NewPart(true, card_fixture::g_solidPartClass, PortRect{10, 10, 30, 30});
        NewPart(false, CardPartClass, PortRect{20, 20, 40, 40});
        GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
        CardWindow* window = FrontWindow();
        win::PumpMessages();
        return window;
    }
};

TEST_F(CardWindowPixelTest, TheCardIsPaintedAtScaleOne) {
    CardWindow* window = ShowFixture();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ClientPixel(window, 2, 2), kWhite);
    EXPECT_EQ(ClientPixel(window, 12, 12), kBlack);
    EXPECT_EQ(ClientPixel(window, 25, 25), kWhite);
    EXPECT_EQ(ClientPixel(window, 20, 35), kBlack);
}

TEST_F(CardWindowPixelTest, ScaleTwoMagnifiesAndScaleFourDrawsTheGrid) {
    CardWindow* window = ShowFixture();
    Send<WindowWordMethod>(window, kSelSetScale, int16_t(2));
    const PortPoint zero{0, 0};
    Send<WindowPointMethod>(window, kSelSetOrigin, &zero);
    win::PumpMessages();
    EXPECT_EQ(ClientPixel(window, 24, 24), kBlack);    // view (12, 12)
    EXPECT_EQ(ClientPixel(window, 50, 50), kWhite);    // view (25, 25)
    EXPECT_EQ(ClientPixel(window, 8, 8), kWhite);      // view (4, 4)
    Send<WindowWordMethod>(window, kSelSetScale, int16_t(4));
    Send<WindowPointMethod>(window, kSelSetOrigin, &zero);
    win::PumpMessages();
    // Inside a white magnified pixel, and on its grid line.
    EXPECT_EQ(ClientPixel(window, 9, 9), kWhite);
    EXPECT_EQ(ClientPixel(window, 8, 9), 0x00808080u);
    EXPECT_EQ(ClientPixel(window, 49, 49), kBlack);    // view (12, 12)
}

TEST_F(CardWindowPixelTest, AScrolledCardAndTheAreaOutsideIt) {
    CardWindow* window = ShowFixture();
    application_.autoAdjustWindowSize = [] { return false; };
    SetWindowApplication(&application_);
    const PortRect narrow{window->window.rectangle.top, window->window.rectangle.left,
                          int16_t(window->window.rectangle.top + 100), int16_t(window->window.rectangle.left + 100)};
    Send<WindowRectMethod>(window, kSelSetRectangle, &narrow);
    const PortPoint origin{10, 10};
    Send<WindowPointMethod>(window, kSelSetOrigin, &origin);
    win::PumpMessages();
    // View (12, 12) is now at window (2, 2).
    EXPECT_EQ(window->window.origin.v, origin.v);
    EXPECT_EQ(ClientPixel(window, 2, 2), kBlack);
    // A card smaller than the window: the rest shows the pattern 88 00 22 00.
    const PortRect small{0, 0, 50, 60};
    Send<SetRectangleMethod>(background_, kSelSetRectangle, &small);
    ObjectHandle view = window->window.view;
    Send<SetViewRectMethod>(view, kSelSetRectangle, &small);
    const PortRect content{window->window.rectangle.top, window->window.rectangle.left,
                           int16_t(window->window.rectangle.top + 120), int16_t(window->window.rectangle.left + 160)};
    Send<WindowRectMethod>(window, kSelSetRectangle, &content);
    const PortPoint zero{0, 0};
    Send<WindowPointMethod>(window, kSelSetOrigin, &zero);
    Send<InvalidateRectMethod>(window, kSelInvalidateViewRect, &small, view);
    win::InvalidateRect(AsPeer(window->window.peer)->window, nullptr, win::TRUE);
    win::PumpMessages();
    // In colour the area outside the card takes standard colour 0xF7.
    const int16_t mode = GetDrawingColorMode();
    SetDrawingColorMode(1);
    win::InvalidateRect(AsPeer(window->window.peer)->window, nullptr, win::TRUE);
    win::PumpMessages();
    EXPECT_EQ(ClientPixel(window, 100, 100), uint32_t(ColorToRgb(ColorValue(0x010000F7))) & 0x00ffffff);
    // In black and white it is the pattern 88 00 22 00: row 64 (0x88)
    // has two pixels set in eight, row 65 none, row 66 (0x22) two.
    SetDrawingColorMode(0);
    win::InvalidateRect(AsPeer(window->window.peer)->window, nullptr, win::TRUE);
    win::PumpMessages();
    for (int row = 64; row < 68; ++row) {
        int ink = 0;
        for (int x = 64; x < 72; ++x)
            if (ClientPixel(window, x, row) == kBlack) ++ink;
        EXPECT_EQ(ink, row % 2 == 0 ? 2 : 0) << row;
    }
    EXPECT_EQ(ClientPixel(window, 64, 64), kBlack);
    EXPECT_EQ(ClientPixel(window, 66, 66), kBlack);
    SetDrawingColorMode(mode);
}

TEST_F(CardWindowTest, AScrollMovesPixelsOnlyBeyondThirtyTwo) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    CardWindow* window = FrontWindow();
    win::PumpMessages();
    // A second scroll before the first is flushed becomes an invalidation.
    Send<DeferRedrawMethod>(window, kSelDeferRedraw, uint8_t(1));
    const PortRect area{0, 0, 60, 60};
    const PortPoint delta{40, 0};
    Send<ScrollRectMethod>(window, kSelScrollViewRect, &area, &delta, static_cast<ObjectHandle>(nullptr));
    EXPECT_EQ(window->window.scrollPending, 1);
    Send<ScrollRectMethod>(window, kSelScrollViewRect, &area, &delta, static_cast<ObjectHandle>(nullptr));
    EXPECT_EQ(window->window.scrollPending, 0);
    Send<DeferRedrawMethod>(window, kSelDeferRedraw, uint8_t(0));
    EXPECT_TRUE(EmptyPortRect(window->window.pendingRect));
}

TEST_F(CardWindowTest, TheMouseAndClickLocationsAreInViewCoordinates) {
    PortPoint point{1, 1};
    EXPECT_FALSE(CardWindowMouseLocation(&point));
    EXPECT_FALSE(CardViewClickLocation(&point));
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    CardWindow* window = FrontWindow();
    win::POINT screen{30, 20};
    win::ClientToScreen(AsPeer(window->window.peer)->window, &screen);
    win::InjectMouseMove(screen.x, screen.y);
    win::PumpMessages();
    ASSERT_TRUE(CardWindowMouseLocation(&point));
    EXPECT_EQ(point.h, 30);
    EXPECT_EQ(point.v, 20);
    int16_t v = 0, h = 0;
    GetMouseLocation(&v, &h);
    EXPECT_EQ(h, 30);
    RecordClickLocation();
    ASSERT_TRUE(CardViewClickLocation(&point));
    EXPECT_EQ(point.h, 30);
    std::string name;
    ASSERT_TRUE(FrontCardWindowName(&name));
    EXPECT_EQ(name, "window \"CARDS.STA\"");
}

TEST_F(CardWindowTest, DeletingTheShownCardShowsTheCardNowAtItsNumber) {
    Card* second = NewCard();
    Card* third = NewCard();
    GoToCard(second, kOpenRecordHistory | kOpenSendMessages);
    Retain(second);
    ASSERT_TRUE(_GTN_DELETECARD(second));
    EXPECT_TRUE(IsCurrentCard(third));
    // The last card deleted: the card before it.
    Retain(third);
    ASSERT_TRUE(_GTN_DELETECARD(third));
    EXPECT_TRUE(IsCurrentCard(card_));
}

TEST_F(CardWindowTest, CascadeNeedsTwoDocumentWindows) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    EXPECT_EQ(SendClass<CommandMethod>(CardWindowClass, SelectorOf("CmdMDICascade"), uint16_t(0), 0u,
                                       static_cast<void*>(nullptr)),
              0);
    Card* second = NewCard();
    CardOpenRequest request{second, 1, 0, kApplicationStyle, kOpenRecordHistory, 0, 0, nullptr};
    OpenWindowRequest(request, false);
    EXPECT_EQ(SendClass<CommandMethod>(CardWindowClass, SelectorOf("CmdMDICascade"), uint16_t(0), 0u,
                                       static_cast<void*>(nullptr)),
              1);
}

// What external commands draw into: the front card window's port, its DC,
// the frame's size and the windows the application's globals record.
TEST_F(CardWindowTest, ExternalCommandsSeeTheFrontCardWindow) {
    const ExternalWindows* windows = CardWindowExternals();
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->frontCardPort(), nullptr);   // no card window yet
    EXPECT_EQ(windows->frontCardDC(), nullptr);
    ASSERT_EQ(GoToCard(card_, kOpenRecordHistory | kOpenSendMessages), 0);
    CardWindow* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    // The peer has no port of its own between paints: one is made on the
    // window for the call, and its DC is the one request 114 hands out.
    GraphicsPort* before = CurrentPort();
    GraphicsPort* port = windows->frontCardPort();
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(CurrentPort(), before);
    win::RECT client{};
    win::GetClientRect(AsPeer(window->window.peer)->window, &client);
    SelectPort(port);
    PortRect rect{};
    GetPortRect(&rect);
    SelectPort(before);
    EXPECT_EQ(rect.bottom, client.bottom);
    EXPECT_EQ(rect.right, client.right);
    EXPECT_GT(rect.right, 0);
    EXPECT_NE(windows->frontCardDC(), nullptr);
    EXPECT_EQ(windows->frontCardDC(), windows->frontCardDC());
    windows->doneWithPort(port);
    EXPECT_EQ(windows->frontCardDC(), nullptr);
    EXPECT_EQ(CurrentPort(), before);
    AppGlobalsRecord kept = AppGlobals;
    AppGlobals.frameClientWidth = 700;
    AppGlobals.frameClientHeight = -3;   // handed on sign-extended
    AppGlobals.lastActivatedCardWindow = AsPeer(window->window.peer)->window;
    AppGlobals.documentArea = g_client;
    int32_t width = 0, height = 0;
    windows->frameClientSize(&width, &height);
    EXPECT_EQ(width, 700);
    EXPECT_EQ(height, -3);
    EXPECT_EQ(windows->lastCardWindow(), AsPeer(window->window.peer)->window);
    EXPECT_EQ(windows->documentArea(), g_client);
    AppGlobals = kept;
}


// ---- Visual effects at the paint

// Two cards, each with a black part of its own: the first card's at x 100,
// the second card's at x 300; what the window shows at each step of an
// effect between them.
class CardWindowEffectTest : public CardWindowTest {
protected:
    void SetUp() override {
        CardWindowTest::SetUp();
        NewPart(false, card_fixture::g_solidPartClass, PortRect{10, 100, 30, 120});
        second_ = NewCard();
        ASSERT_NE(second_, nullptr);
        ObjectHandle part = Hold(Send<card_fixture::CreatePartMethod>(
            second_, kSelCreateSubObject, card_fixture::g_solidPartClass, intptr_t(0), Counted("").bytes,
            int32_t(-1), uint8_t(0)));
        ASSERT_NE(part, nullptr);
        const PortRect rect{10, 300, 30, 320};
        Send<InfoSetRectMethod>(part, kSelSetRectangle, &rect);
        g_window = nullptr;
        g_frames.clear();
        SetStepWidth(20);
    }
    void TearDown() override {
        SetVisualEffectStepHook(nullptr);
        ClearVisualEffects();
        SetStepWidth(0);
        g_window = nullptr;
        CardWindowTest::TearDown();
    }
    // An effect as a script names it, queued.
    void Queue(const std::string& words, bool unlock = false) {
        text_ = words + "\r";
        text_.push_back('\0');
        StartScanning(reinterpret_cast<const unsigned char*>(text_.data()));
        ObjectHandle effect = ReadVisualEffect();
        ASSERT_NE(effect, nullptr) << words;
        static_cast<VisualEffect*>(effect)->unlock = unlock ? 1 : 0;
        AddVisualEffect(effect);
    }
    struct Frame {
        bool first, second;   // each card's part black on the screen
    };
    static Frame Look(CardWindow* window) {
        return Frame{ScreenPixel(window, 105, 15) == kBlack, ScreenPixel(window, 305, 15) == kBlack};
    }
    static uint32_t ScreenPixel(CardWindow* window, int x, int y) {
        win::POINT p{x, y};
        win::ClientToScreen(AsPeer(window->window.peer)->window, &p);
        return win::CaptureScreen()->pixel(p.x, p.y) & 0x00ffffff;
    }
    static void Step(int16_t) {
        if (g_window != nullptr) g_frames.push_back(Look(g_window));
    }
    // Frames showing the new card's part while the old one's still stands.
    static size_t Between() {
        size_t n = 0;
        for (const Frame& f : g_frames) n += f.first && f.second ? 1 : 0;
        return n;
    }
    CardWindow* Show() {
        GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
        win::PumpMessages();
        return FrontWindow();
    }
    Card* second_ = nullptr;
    std::string text_;
    static inline CardWindow* g_window = nullptr;
    static inline std::vector<Frame> g_frames;
};

TEST_F(CardWindowEffectTest, AWipeBetweenCardsIsSeenStepByStepInTheWindow) {
    CardWindow* window = Show();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->window.flags & kWinActive, 0);
    const Frame before = Look(window);
    EXPECT_TRUE(before.first);
    EXPECT_FALSE(before.second);
    g_window = window;
    SetVisualEffectStepHook(&Step);
    Queue("wipe left");
    GoToCard(second_, kOpenRecordHistory | kOpenSendMessages);
    win::PumpMessages();
    EXPECT_FALSE(HasVisualEffects());
    EXPECT_GT(g_frames.size(), 2u);
    EXPECT_GT(Between(), 0u) << "no step showed both cards' parts";
    const Frame after = Look(window);
    EXPECT_FALSE(after.first);
    EXPECT_TRUE(after.second);
}

bool g_locked = false;

TEST_F(CardWindowEffectTest, UnlockScreenWithAnEffectPlaysItAtTheRedraw) {
    g_application = NewObject(CommandHandlerClass);
    ASSERT_NE(g_application, nullptr);
    application_.application = &TestApplication;
    application_.lockScreen = [] { return g_locked; };
    SetWindowApplication(&application_);
    g_locked = false;
    CardWindow* window = Show();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->window.flags & kWinActive, 0);
    // While the screen is locked the window keeps showing the first card.
    g_locked = true;
    GoToCard(second_, kOpenRecordHistory | kOpenSendMessages);
    win::PumpMessages();
    EXPECT_TRUE(Look(window).first);
    EXPECT_FALSE(Look(window).second);
    g_window = window;
    SetVisualEffectStepHook(&Step);
    Queue("wipe left", true);
    g_locked = false;
    Send<UpdateMethod>(window, kSelUpdate, g_application, SelectorOf("SetLockScreen"), intptr_t(0));
    win::PumpMessages();
    EXPECT_FALSE(HasVisualEffects());
    EXPECT_GT(Between(), 0u) << "the unlock's effect showed no step with both cards' parts";
    EXPECT_FALSE(Look(window).first);
    EXPECT_TRUE(Look(window).second);
    // Unlocking with nothing waiting draws nothing again and runs no effect.
    g_frames.clear();
    Send<UpdateMethod>(window, kSelUpdate, g_application, SelectorOf("SetLockScreen"), intptr_t(0));
    EXPECT_TRUE(g_frames.empty());
    DropTestApplication(&application_);
}

// ---- The large view

std::vector<std::string> g_toolCalls;
bool g_toolsShownBefore[3] = {true, false, true};
PortPoint g_fullScreenAt{-1, -1};
const LargeViewHost kTestLargeViewHost = {
    [](int tool) {
        g_toolCalls.push_back("hide " + std::to_string(tool));
        return g_toolsShownBefore[tool];
    },
    [](int tool) { g_toolCalls.push_back("show " + std::to_string(tool)); },
    [] { return g_fullScreenAt; },
};

win::RECT ScreenRectOf(win::HWND window) {
    win::RECT r{};
    win::GetWindowRect(window, &r);
    return r;
}

TEST_F(CardWindowTest, TheLargeViewShowsTheCardOverTheWholeFrameAndGoesAgain) {
    g_toolCalls.clear();
    g_fullScreenAt = PortPoint{-1, -1};
    SetLargeViewHost(&kTestLargeViewHost);
    NewPart(false, card_fixture::g_solidPartClass, PortRect{10, 10, 30, 30});
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    win::PumpMessages();
    CardWindow* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    auto* peer = AsPeer(window->window.peer);
    const win::HWND own = peer->window;
    const win::RECT frameBefore = ScreenRectOf(frame_);
    const int sw = win::GetSystemMetrics(win::SM_CXSCREEN), sh = win::GetSystemMetrics(win::SM_CYSCREEN);
    SetWindowsLargeView(true, true);
    const win::HWND large = LargeViewWindow();
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(WindowsInLargeView());
    EXPECT_TRUE(LargeViewActive());
    EXPECT_EQ(LargeViewPeer(), peer);
    EXPECT_EQ(peer->shownWindow, large);
    EXPECT_EQ(win::GetParent(large), frame_);
    EXPECT_FALSE(win::IsWindowVisible(own));
    EXPECT_EQ(g_toolCalls, (std::vector<std::string>{"hide 0", "hide 1", "hide 2"}));
    // The frame's client area covers the screen, the large view that area.
    win::POINT corner{0, 0};
    win::ClientToScreen(frame_, &corner);
    win::RECT client{};
    win::GetClientRect(frame_, &client);
    EXPECT_EQ(corner.x, 0);
    EXPECT_EQ(corner.y, 0);
    EXPECT_EQ(client.right, sw);
    EXPECT_EQ(client.bottom, sh);
    win::RECT r = ScreenRectOf(large);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, sw);
    EXPECT_EQ(r.bottom, sh);
    // The card is drawn there from the screen's corner.
    win::PumpMessages();
    EXPECT_EQ(win::CaptureScreen()->pixel(15, 15) & 0x00ffffff, kBlack);
    EXPECT_EQ(win::CaptureScreen()->pixel(35, 15) & 0x00ffffff, kWhite);
    // Full screen: the card's size, centred, or at the application's place.
    const PortRect card = AsView(window->window.view)->rectangle;
    const int cw = card.right - card.left, ch = card.bottom - card.top;
    WindowsMoveToFullScreen();
    r = ScreenRectOf(large);
    EXPECT_EQ(r.left, (sw - cw) / 2);
    EXPECT_EQ(r.top, (sh - ch) / 2);
    EXPECT_EQ(r.right - r.left, cw);
    EXPECT_EQ(r.bottom - r.top, ch);
    g_fullScreenAt = PortPoint{80, 100};
    WindowsMoveToFullScreen();
    r = ScreenRectOf(large);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 80);
    win::PumpMessages();
    EXPECT_EQ(win::CaptureScreen()->pixel(115, 95) & 0x00ffffff, kBlack);
    // Going to a card shows it over the whole view again.
    GoToCard(NewCard(), kOpenRecordHistory | kOpenSendMessages);
    r = ScreenRectOf(large);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, sw);
    // Off: the window draws in its own window, the frame is back, and only
    // the tools that were shown are shown again.
    SetWindowsLargeView(false, true);
    EXPECT_EQ(LargeViewWindow(), nullptr);
    EXPECT_FALSE(win::IsWindow(large));
    EXPECT_FALSE(WindowsInLargeView());
    EXPECT_FALSE(LargeViewActive());
    EXPECT_EQ(peer->shownWindow, own);
    EXPECT_TRUE(win::IsWindowVisible(own));
    const win::RECT frameAfter = ScreenRectOf(frame_);
    EXPECT_EQ(frameAfter.left, frameBefore.left);
    EXPECT_EQ(frameAfter.top, frameBefore.top);
    EXPECT_EQ(frameAfter.right, frameBefore.right);
    EXPECT_EQ(frameAfter.bottom, frameBefore.bottom);
    EXPECT_EQ(g_toolCalls, (std::vector<std::string>{"hide 0", "hide 1", "hide 2", "show 0", "show 2"}));
    // Without keeping the tools none is asked; a window closed in the large
    // view leaves it before it goes.
    g_toolCalls.clear();
    SetWindowsLargeView(true, false);
    ASSERT_NE(LargeViewWindow(), nullptr);
    EXPECT_TRUE(g_toolCalls.empty());
    Send<WindowCloseMethod>(window, kSelClose, uint8_t(0));
    EXPECT_EQ(LargeViewPeer(), nullptr);
    SetWindowsLargeView(false, false);
    EXPECT_EQ(LargeViewWindow(), nullptr);
    EXPECT_TRUE(g_toolCalls.empty());
    SetLargeViewHost(nullptr);
}

// "localmenubarvisible" shows and hides the window's own menu bar view.
TEST_F(CardWindowTest, TheLocalMenubarVisibleIsTheWindowsOwnMenuBarView) {
    GoToCard(card_, kOpenRecordHistory | kOpenSendMessages);
    CardWindow* window = FrontWindow();
    ASSERT_NE(window, nullptr);
    ObjectHandle bar = window->window.menuBar;
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Value("the localmenubarvisible of card window 1"), "true");
    EXPECT_EQ(Run("set the localmenubarvisible of card window 1 to false"), "");
    EXPECT_EQ(Value("the localmenubarvisible of card window 1"), "false");
    EXPECT_EQ(Send<intptr_t()>(bar, kSelGetVisible), 0);
    EXPECT_EQ(Run("set the localmenubarvisible of card window 1 to true"), "");
    EXPECT_EQ(Send<intptr_t()>(bar, kSelGetVisible), 1);
    EXPECT_EQ(Run("set the localmenubarvisible of card window 1 to 3"), "error 63");
    EXPECT_EQ(Value("the localmenubarvisible of card window 1"), "true");
}

}  // namespace
