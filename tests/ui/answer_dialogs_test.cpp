// The answer, ask and password dialogs: the templates chosen, the controls'
// rectangles after fitting the prompt, the button order and the results.
#include "support/dialog_world.h"

#include "resources/dialog_resource_ids.h"
#include "support/counted.h"
#include "ui/answer_dialogs.h"

using namespace dialog_test;
using test_support::Counted;
using test_support::Text;

namespace {

class AnswerDialogsTest : public DialogWorld {};

// `replies` is how many replies the script gives, `press` the control id to push, and `chosen` the
// reply number expected back, counted from 1.
struct ReplyCase {
    int replies;
    int press;
    int chosen;
    const char* defaultText;
    const char* name;
};

// The buttons run against the order of the replies. With three of them the default button is reply
// 3, the second button reply 2 and the third button reply 1; with two, the second button is reply
// 1.
TEST_F(AnswerDialogsTest, TheLastReplyIsTheDefaultButtonAndTheNumberFollowsTheReplies) {
    const ReplyCase cases[] = {
        {1, kAnswerDefaultButton, 1, "Yes", "#2150"},   {2, kAnswerDefaultButton, 2, "No", "#2151"},
        {2, kAnswerSecondButtonId, 1, "No", "#2151"},   {3, kAnswerDefaultButton, 3, "Cancel", "#2152"},
        {3, kAnswerSecondButtonId, 2, "Cancel", "#2152"}, {3, kAnswerThirdButtonId, 1, "Cancel", "#2152"},
    };
    Counted yes("Yes"), no("No"), cancel("Cancel");
    // Row n - 1 holds the arguments for n replies, and a null pointer stands for a reply that is
    // not given.
    const unsigned char* replies[3][3] = {{yes, nullptr, nullptr}, {yes, no, nullptr}, {yes, no, cancel}};
    for (const ReplyCase& c : cases) {
        std::string defaultText, name;
        // The hook gets the open dialog and must end it, as ScriptAnswer returns only with a
        // choice. It reads the button's text before pressing, while the dialog still exists. It is
        // set again on each pass because it refers to that pass's own locals.
        win::SetDialogTestHook([&](win::HWND dialog, const std::string& templateName) {
            name = templateName;
            defaultText = ItemText(dialog, kAnswerDefaultButton);
            Press(dialog, c.press);
        });
        const unsigned char* const* r = replies[c.replies - 1];
        EXPECT_EQ(ScriptAnswer(Counted("Save?"), r[0], r[1], r[2], nullptr), c.chosen) << c.replies << " " << c.press;
        EXPECT_EQ(defaultText, c.defaultText);
        EXPECT_EQ(name, c.name);
    }
}

// Escape reaches a dialog as a WM_COMMAND with IDCANCEL, so that message is sent directly.
TEST_F(AnswerDialogsTest, EscapeDoesNothingInTheAnswerDialog) {
    int seen = 0;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        win::SendMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
        // SendMessage returns after the dialog has handled the message, so a window that is still
        // there shows that the cancel was ignored. The default button then ends the dialog, giving
        // reply 1.
        seen = win::IsWindow(dialog) ? 1 : 0;
        Press(dialog, kAnswerDefaultButton);
    });
    EXPECT_EQ(ScriptAnswer(Counted("Done"), Counted("OK"), nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(seen, 1);
}

// Font metrics decide the real sizes, so the test compares differences between a short and a long
// prompt rather than fixed numbers.
TEST_F(AnswerDialogsTest, APromptOfSeveralLinesGrowsTheDialogAndMovesTheButtons) {
    win::RECT shortPrompt{}, longPrompt{}, shortButton{}, longButton{};
    int shortHeight = 0, longHeight = 0;
    auto measure = [&](win::RECT* prompt, win::RECT* button, int* height) {
        // Captured by value: the hook runs after `measure` has returned, when references to its
        // parameters would dangle. The copied pointers still lead to the test's own variables.
        win::SetDialogTestHook([=](win::HWND dialog, const std::string&) {
            *prompt = ItemRect(dialog, kAnswerPrompt);
            *button = ItemRect(dialog, kAnswerDefaultButton);
            win::RECT frame;
            win::GetWindowRect(dialog, &frame);
            *height = frame.bottom - frame.top;
            Press(dialog, kAnswerDefaultButton);
        });
    };
    measure(&shortPrompt, &shortButton, &shortHeight);
    ScriptAnswer(Counted("One line"), Counted("OK"), nullptr, nullptr, nullptr);
    measure(&longPrompt, &longButton, &longHeight);
    // A return character separates the lines, so this prompt has five against the earlier one.
    ScriptAnswer(Counted("One\rtwo\rthree\rfour\rfive"), Counted("OK"), nullptr, nullptr, nullptr);
    // The extra height of the prompt is the yardstick: the frame must grow by exactly this much
    // and the button move down by the same amount.
    const int grown = (longPrompt.bottom - longPrompt.top) - (shortPrompt.bottom - shortPrompt.top);
    EXPECT_GT(grown, 0);
    EXPECT_EQ(longHeight - shortHeight, grown);
    EXPECT_EQ(longButton.top - shortButton.top, grown);
    // The buttons keep their distance below the prompt.
    EXPECT_EQ(longButton.top - longPrompt.bottom, shortButton.top - shortPrompt.bottom);
    // The prompt grows in height only; its width stays that of the short one.
    EXPECT_EQ(longPrompt.right - longPrompt.left, shortPrompt.right - shortPrompt.left);
}

TEST_F(AnswerDialogsTest, CompatibilityBit512PutsTheDefaultOnTheRight) {
    for (uint32_t compatibility : {0u, 512u}) {
        // The setting is in place before the dialog opens, and both values are tried so that the
        // order is seen to depend on it.
        SetDefaultHCCompatibility(compatibility);
        win::RECT defaultButton{}, other{};
        win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
            defaultButton = ItemRect(dialog, kAnswerDefaultButton);
            other = ItemRect(dialog, kAnswerSecondButtonId);
            Press(dialog, kAnswerDefaultButton);
        });
        ScriptAnswer(Counted("Q"), Counted("first"), Counted("second"), nullptr, nullptr);
        // Both sides are booleans: with 0 the default button must not lie to the right of the
        // other, with 512 it must.
        EXPECT_EQ(defaultButton.left > other.left, compatibility != 0) << compatibility;
    }
}

TEST_F(AnswerDialogsTest, DialogTitlebarChoosesTheTemplatesAndCaptions) {
    struct Case {
        bool titled;
        const char* name;
        const char* caption;
    };
    for (const Case& c : {Case{true, "#2153", "Ask"}, Case{false, "#2165", ""}}) {
        SetDefaultDialogTitlebar(c.titled);
        std::string name;
        bool hasCaption = false;
        win::SetDialogTestHook([&](win::HWND dialog, const std::string& templateName) {
            name = templateName;
            // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the whole
            // mask keeps a dialog that has only a border from counting as titled.
            hasCaption = (win::GetWindowLong(dialog, win::GWL_STYLE) & win::WS_CAPTION) == win::WS_CAPTION;
            Press(dialog, kAskCancelButton);
        });
        // Room for a length byte and 255 characters; the zero length makes the initial text empty.
        unsigned char answer[256] = {0};
        EXPECT_FALSE(ScriptAsk(Counted("Name?"), answer, nullptr));
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(hasCaption, c.titled);
    }
}

TEST_F(AnswerDialogsTest, AskGivesTheTypedTextOnOkAndLeavesTheAnswerOnCancel) {
    // A prepared answer, picked by template name, does the work of a hook here: it fills kAskEdit
    // and finishes with the default button.
    win::SetDialogAnswers({win::DialogAnswer{"#2153", {{kAskEdit, "Hello there"}}, {}, {}, kAnswerDefaultButton}});
    Counted answer("default");
    EXPECT_TRUE(ScriptAsk(Counted("Name?"), answer, nullptr));
    EXPECT_EQ(Text(answer), "Hello there");

    std::string shown;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        shown = ItemText(dialog, kAskEdit);
        win::PostMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
    });
    // The buffer serves both ways: its text is shown in the edit field at the start, and the typed
    // text replaces it on OK. After a cancel it must hold what it held before.
    Counted kept("keep me");
    EXPECT_FALSE(ScriptAsk(Counted("Name?"), kept, nullptr));
    EXPECT_EQ(shown, "keep me");
    EXPECT_EQ(Text(kept), "keep me");
}

TEST_F(AnswerDialogsTest, ThePasswordFieldHidesItsTextAndTakesAtMost255Characters) {
    bool hidden = false;
    win::LRESULT limit = 0;
    std::string caption, prompt;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2154");
        hidden = (win::GetWindowLong(win::GetDlgItem(dialog, kAskEdit), win::GWL_STYLE) & win::ES_PASSWORD) != 0;
        // Injected text goes to the window with the focus, so the edit field takes it first. The
        // messages are then pumped, as the length read below would otherwise miss characters still
        // waiting.
        win::SetFocus(win::GetDlgItem(dialog, kAskEdit));
        win::InjectText(std::string(300, 'x'));
        win::PumpMessages();
        limit = win::GetWindowTextLength(win::GetDlgItem(dialog, kAskEdit));
        char buffer[64];
        win::GetWindowText(dialog, buffer, sizeof buffer);
        caption = buffer;
        prompt = ItemText(dialog, kAnswerPrompt);
        Press(dialog, kAnswerDefaultButton);
    });
    unsigned char answer[256] = {0};
    // A null prompt makes the dialog use its own text, "Enter new password".
    EXPECT_TRUE(ScriptAskPassword(nullptr, answer, nullptr));
    EXPECT_TRUE(hidden);
    EXPECT_EQ(limit, 255);
    EXPECT_EQ(caption, "Password");
    EXPECT_EQ(prompt, "Enter new password");
    // The first byte is the length of the counted string, and 255 is the most it can hold; the
    // other 45 of the 300 characters were refused.
    EXPECT_EQ(answer[0], 255);
}

TEST_F(AnswerDialogsTest, APointPlacesTheDialogInTheOwnersClientArea) {
    win::RECT place{};
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        win::GetWindowRect(dialog, &place);
        Press(dialog, kAnswerDefaultButton);
    });
    // The vertical part comes first, so the dialog belongs 120 to the right of the client area's
    // corner and 30 below it.
    const PortPoint at{30, 120};   // vertical, horizontal
    ScriptAnswer(Counted("Here"), Counted("OK"), nullptr, nullptr, &at);
    win::POINT origin{0, 0};
    // GetWindowRect gives screen coordinates, so the corner of the owner's client area is
    // converted to the same system before comparing.
    win::ClientToScreen(frame, &origin);
    EXPECT_EQ(place.left, origin.x + 120);
    EXPECT_EQ(place.top, origin.y + 30);
}

// The procedures are called directly, with no window and a zero lParam where the request would be
// passed. Each must answer -1 to WM_INITDIALOG in that case.
TEST_F(AnswerDialogsTest, AMissingRequestFailsTheDialog) {
    EXPECT_EQ(AnswerDialogProc(nullptr, win::WM_INITDIALOG, 0, 0), -1);
    EXPECT_EQ(AskDialogProc(nullptr, win::WM_INITDIALOG, 0, 0), -1);
}

}  // namespace
