// The modal bracket, the ready-made boxes, the user-break dialog and the
// placement helpers on the headless window system.
#include "support/dialog_world.h"

#include "resources/dialog_resource_ids.h"
#include "script/script_alert.h"
#include "support/counted.h"
#include "ui/answer_dialogs.h"

using namespace dialog_test;
using test_support::Counted;

namespace {

class DialogLayerTest : public DialogWorld {};

TEST_F(DialogLayerTest, TheBracketCountsParksTheMarkerAndTellsTheWindows) {
    SetActiveWindowMarker(0x1234);
    // One variable for each bracket: BeginModal fills it and the matching EndModal takes it back,
    // so brackets must close in the reverse order of opening.
    intptr_t outer = 0, inner = 0;
    BeginModal(&outer);
    EXPECT_TRUE(IsModalActive());
    EXPECT_EQ(ActiveWindowMarker(), kModalMarker);
    BeginModal(&inner);
    EXPECT_EQ(ModalNestingCount(), 2);
    EndModal(&inner);
    // The inner box closing leaves the marker parked.
    EXPECT_EQ(ActiveWindowMarker(), kModalMarker);
    EndModal(&outer);
    EXPECT_FALSE(IsModalActive());
    // After the last bracket the marker reads 0, not the 0x1234 set before the first.
    EXPECT_EQ(ActiveWindowMarker(), 0);
    // The order matters: the first message on the way in tells the document area it is inactive,
    // and the third, on the way out, tells the frame it is active.
    ASSERT_EQ(Activations().size(), 4u);
    EXPECT_EQ(Activations()[0].window, documentArea);
    EXPECT_EQ(Activations()[0].active, 0u);
    EXPECT_EQ(Activations()[2].window, frame);
    EXPECT_EQ(Activations()[2].active, 1u);
}

TEST_F(DialogLayerTest, ABoxInsideADialogTellsTheOwnerButNotTheFrameUntilTheLastCloses) {
    win::HWND owner = win::CreateWindow("DialogWorldWindow", "Owner", win::WS_OVERLAPPED | win::WS_VISIBLE, 0, 0, 100,
                                        100, nullptr, nullptr, nullptr, nullptr);
    SetDialogOwnerWindow(owner);
    intptr_t outer = 0, inner = 0;
    BeginModal(&outer);
    BeginModal(&inner);
    // The messages from opening are dropped, so the counts below start with the closing of the
    // inner box.
    Activations().clear();
    EndModal(&inner);
    ASSERT_EQ(Activations().size(), 1u);
    EXPECT_EQ(Activations()[0].window, owner);
    EndModal(&outer);
    // One message from the inner close and two from the outer one; the frame is told last.
    ASSERT_EQ(Activations().size(), 3u);
    EXPECT_EQ(Activations()[2].window, frame);
    // The recorded owner is the layer's state and not the fixture's, so it is cleared here and
    // does not reach the next test.
    SetDialogOwnerWindow(nullptr);
}

TEST_F(DialogLayerTest, TheProgramsOwnerAndModalCountAreTheOnesTheLayerKeeps) {
    void* owner = nullptr;
    uint16_t count = 0;
    // From here the layer keeps its owner and its count in these two locals, so the test can watch
    // both directly.
    BindDialogLayerState(&owner, &count);
    // No owner recorded: dialogs belong to the frame.
    EXPECT_EQ(DialogOwnerWindow(), frame);
    win::HWND dialog = win::CreateWindow("DialogWorldWindow", "Dialog", win::WS_OVERLAPPED | win::WS_VISIBLE, 0, 0,
                                         100, 100, nullptr, nullptr, nullptr, nullptr);
    SetDialogOwnerWindow(dialog);
    EXPECT_EQ(owner, static_cast<void*>(dialog));
    EXPECT_EQ(DialogOwnerWindowField(), &owner);
    {
        // The scope's constructor opens the bracket and its destructor closes it, so the count is
        // 1 inside the block and 0 after it.
        ModalScope modal;
        EXPECT_EQ(count, 1);
        EXPECT_EQ(ModalNestingCount(), 1);
    }
    EXPECT_EQ(count, 0);
    // Clearing the owner stores the frame in the bound variable, not null.
    SetDialogOwnerWindow(nullptr);
    EXPECT_EQ(owner, static_cast<void*>(frame));
    // The layer must let go of the two locals before they go out of scope, or it would write to
    // dead stack memory.
    BindDialogLayerState(nullptr, nullptr);
    EXPECT_NE(DialogOwnerWindowField(), &owner);
}

// A box mode, the button expected as its default, the button to press and the answer expected: 0
// for Yes, 1 for No and 2 for Cancel.
struct ConfirmCase {
    int mode;
    int defaultId;
    int press;
    int answer;
};

TEST_F(DialogLayerTest, ConfirmBoxDefaultsAndAnswers) {
    // Modes 0, 1 and 2 make Yes, No and Cancel the default, and mode 7 falls back to Yes. The last
    // two cases press another button than the default, which shows that the answer follows the
    // press.
    const ConfirmCase cases[] = {
        {0, win::IDYES, win::IDYES, 0},    {1, win::IDNO, win::IDNO, 1},       {2, win::IDCANCEL, win::IDCANCEL, 2},
        {2, win::IDCANCEL, win::IDYES, 0}, {7, win::IDYES, win::IDCANCEL, 2},
    };
    for (const ConfirmCase& c : cases) {
        int defaultId = 0;
        std::string caption;
        win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
            // DM_GETDEFID puts the button's id in the low word and a flag in the high word, so the
            // high word is cut off.
            defaultId = int(win::LOWORD(win::DWORD(win::SendMessage(dialog, win::DM_GETDEFID, 0, 0))));
            char text[64];
            win::GetWindowText(dialog, text, sizeof text);
            caption = text;
            Press(dialog, c.press);
        });
        EXPECT_EQ(ConfirmBox(frame, "Quit?", nullptr, c.mode), c.answer) << c.mode;
        EXPECT_EQ(defaultId, c.defaultId) << c.mode;
        EXPECT_EQ(caption, "Confirm");
        EXPECT_FALSE(IsModalActive());
    }
}

TEST_F(DialogLayerTest, ErrorMessageOfAMissingTextShowsOutOfMemoryTitledAlert) {
    std::string text, caption;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "MessageBox");
        char buffer[128];
        win::GetWindowText(dialog, buffer, sizeof buffer);
        caption = buffer;
        text = ItemText(dialog, 21);
        Press(dialog, win::IDOK);
    });
    // No string has this number, so the box shows the out of memory text in place of an empty one.
    ShowErrorMessage(65000);
    EXPECT_EQ(text, "Out of Memory");
    EXPECT_EQ(caption, "Alert");
    // The same hook serves this second box and overwrites text with an existing string.
    ShowErrorMessage(kStrCancelRequested);
    EXPECT_EQ(text, "Cancel Requested:");
}

TEST_F(DialogLayerTest, TheScriptAlertHostIsTheAlertBox) {
    std::string text;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        text = ItemText(dialog, 21);
        Press(dialog, win::IDOK);
    });
    // The alert takes a counted string's bytes, while the item's text is read back as a plain
    // string.
    ScriptAlert(Counted("Stack is locked").bytes);
    EXPECT_EQ(text, "Stack is locked");
}

// Whether the dialog offers a third button, the button to press and the code expected for it.
struct BreakCase {
    bool third;
    int press;
    int32_t code;
};

TEST_F(DialogLayerTest, TheUserBreakDialogMapsItsButtons) {
    const BreakCase cases[] = {
        {false, kAnswerDefaultButton, kUserBreakContinue},
        {false, kAnswerSecondButtonId, kUserBreakBreak},
        {true, kAnswerThirdButtonId, kUserBreakEdit},
        {true, kAnswerDefaultButton, kUserBreakContinue},
    };
    for (const BreakCase& c : cases) {
        std::string thirdText, continueText, prompt, name;
        win::SetDialogTestHook([&](win::HWND dialog, const std::string& templateName) {
            name = templateName;
            continueText = ItemText(dialog, kAnswerDefaultButton);
            prompt = ItemText(dialog, kAnswerPrompt);
            // The third button is read only where it is offered, since the two-button template is
            // a different one.
            if (c.third) thirdText = ItemText(dialog, kAnswerThirdButtonId);
            Press(dialog, c.press);
        });
        EXPECT_EQ(AskCancelRequested(c.third), c.code);
        // The flag picks the template: "#2152" with Edit Script, "#2151" without. Continue gives
        // the same code in both.
        EXPECT_EQ(name, c.third ? "#2152" : "#2151");
        EXPECT_EQ(continueText, "&Continue");
        EXPECT_EQ(prompt, "Cancel Requested:");
        if (c.third) {
            EXPECT_EQ(thirdText, "&Edit Script");
        }
    }
}

TEST_F(DialogLayerTest, EveryDialogStringHasAText) {
    const uint16_t ids[] = {kStrBreakThirdButton, kStrBreakButton, kStrContinueButton, kStrAlertTitle,
                            kStrConfirmTitle,     kStrMessageTitle, kStrAnswerTitle,   kStrAskTitle,
                            kStrPasswordTitle,    kStrFindTitle,   kStrReplaceTitle,  kStrFindWhatLabel,
                            kStrReplaceWithLabel, kStrUntitledStack, kStrAllFilesFilter, kStrEnterNewPassword};
    for (uint16_t id : ids) {
        char buffer[256];
        // An empty result is how a missing text shows itself here; the id is printed to tell which
        // one failed.
        EXPECT_STRNE(ProgramString(id, buffer, sizeof buffer), "") << id;
    }
}

TEST_F(DialogLayerTest, CenterDialogAtTakesVerticalFirstAndCentresOnEitherMinusOne) {
    win::HWND dialog = win::CreateWindow("DialogWorldWindow", "", win::WS_POPUP, 0, 0, 200, 100, frame, nullptr,
                                         nullptr, nullptr);
    // The vertical -1 centres both directions and the horizontal 300 is ignored: on the 640 by 480
    // screen a 200 by 100 dialog lands at (220, 190).
    CenterDialogAt(dialog, PortPoint{300, -1});
    win::RECT r;
    win::GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, (640 - 200) / 2);
    EXPECT_EQ(r.top, (480 - 100) / 2);
    CenterDialogAt(dialog, PortPoint{-1, 300});
    win::GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, (640 - 200) / 2);
    // Vertical 40, horizontal 100 of the owner's client area.
    CenterDialogAt(dialog, PortPoint{40, 100});
    // The given point counts from the frame's client area, so that area's screen origin is added
    // to the expected place.
    win::POINT origin{0, 0};
    win::ClientToScreen(frame, &origin);
    win::GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, origin.x + 100);
    EXPECT_EQ(r.top, origin.y + 40);
    // Moving the dialog leaves its size alone.
    EXPECT_EQ(r.right - r.left, 200);
}

TEST_F(DialogLayerTest, EmptyDialogProcHandlesNothing) {
    // A dialog procedure returns 0 for a message it has not handled, which leaves the default
    // handling to the dialog manager.
    EXPECT_EQ(EmptyDialogProc(nullptr, win::WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(EmptyDialogProc(nullptr, win::WM_COMMAND, 1, 0), 0);
}

}  // namespace
