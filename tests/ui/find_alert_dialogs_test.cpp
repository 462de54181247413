// The Find and Replace dialogs and the warning and error alerts.
#include "support/dialog_world.h"

#include "platform/util/errors.h"
#include "resources/dialog_resource_ids.h"
#include "script/script_runtime.h"
#include "support/counted.h"
#include "ui/alert_dialogs.h"
#include "ui/find_dialogs.h"

using namespace dialog_test;
using test_support::Counted;
using test_support::Text;

namespace {

// Answers the Find, Replace and alert dialogs in place of a user, either through a hook that reads
// the controls and presses a button or through a prepared answer. The find tests then check the
// return value and the caller's texts and flags, which are inputs and outputs at once: OK writes
// them back and Cancel leaves them alone. The error alerts depend on the pending utility error, a
// shared value that is cleared once it has been shown.
class FindAlertDialogsTest : public DialogWorld {};

// One set of flags going in and the button states it must produce. Whole word has no flag of its
// own here: it is the button that is on when kFindLiteral is missing.
struct FlagCase {
    uint16_t flags;
    bool literal, wholeWord, caseSensitive, backwards;
};

TEST_F(FindAlertDialogsTest, TheFindFlagsRoundTripThroughTheDialog) {
    const FlagCase cases[] = {
        {0, false, true, false, false},
        {kFindLiteral, true, false, false, false},
        {kFindCaseSensitive | kFindBackwards, false, true, true, true},
        {kFindLiteral | kFindCaseSensitive | kFindBackwards, true, false, true, true},
    };
    for (const FlagCase& c : cases) {
        FlagCase shown{};
        std::string caption, label;
        win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
            EXPECT_EQ(name, "#2155");
            shown.literal = win::IsDlgButtonChecked(dialog, kFindLiteralButton);
            shown.wholeWord = win::IsDlgButtonChecked(dialog, kFindWholeWordButton);
            shown.caseSensitive = win::IsDlgButtonChecked(dialog, kFindCaseBox);
            shown.backwards = win::IsDlgButtonChecked(dialog, kFindBackwardsBox);
            char text[64];
            win::GetWindowText(dialog, text, sizeof text);
            caption = text;
            label = ItemText(dialog, kFindTextLabel);
            win::SetDlgItemText(dialog, kFindTextEdit, "needle");
            Press(dialog, kFindOkButton);
        });
        Counted text("hay");
        uint16_t flags = c.flags;
        EXPECT_TRUE(FindTextDialog(text, &flags));
        EXPECT_EQ(Text(text), "needle");
        // The hook touches none of the option buttons, so the flags must survive the trip through
        // them: kFindLiteral comes back as kFindLiteral | kFindConfirmed.
        EXPECT_EQ(flags, c.flags | kFindConfirmed);
        EXPECT_EQ(shown.literal, c.literal);
        EXPECT_EQ(shown.wholeWord, c.wholeWord);
        EXPECT_EQ(shown.caseSensitive, c.caseSensitive);
        EXPECT_EQ(shown.backwards, c.backwards);
        EXPECT_EQ(caption, "Find");
        EXPECT_EQ(label, "&Find what string:");
    }
}

TEST_F(FindAlertDialogsTest, ChoosingWholeWordClearsLiteralAndACancelLeavesTheInputs) {
    // The parts are the template, the edit texts, the button states, the list choices and the
    // closing button. Literal starts on because of the flags, so the answer turns it off as well
    // as turning whole word on.
    win::SetDialogAnswers({win::DialogAnswer{"#2155", {{kFindTextEdit, "x"}}, {{kFindLiteralButton, 0}, {kFindWholeWordButton, 1}},
                                             {}, kFindOkButton}});
    Counted text("a");
    uint16_t flags = kFindLiteral;
    EXPECT_TRUE(FindTextDialog(text, &flags));
    // The search bits are rebuilt from the buttons rather than added to: kFindLiteral went in and
    // must be gone.
    EXPECT_EQ(flags, kFindConfirmed);
    EXPECT_EQ(Text(text), "x");

    // The text and the case box are changed before the Cancel, so an edit copied back too early
    // would show.
    win::SetDialogAnswers({win::DialogAnswer{"#2155", {{kFindTextEdit, "changed"}}, {{kFindCaseBox, 1}}, {}, win::IDCANCEL}});
    Counted kept("kept");
    uint16_t keptFlags = kFindBackwards;
    EXPECT_FALSE(FindTextDialog(kept, &keptFlags));
    EXPECT_EQ(Text(kept), "kept");
    EXPECT_EQ(keptFlags, kFindBackwards);
}

// The card view's Find: the same dialog with a field naming where to search.
TEST_F(FindAlertDialogsTest, TheCardViewsFindAsksWhereToSearchToo) {
    std::string label, shownIn;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2190");
        label = ItemText(dialog, kFindInLabel);
        shownIn = ItemText(dialog, kFindInEdit);
        win::SetDlgItemText(dialog, kFindTextEdit, "needle");
        win::SetDlgItemText(dialog, kFindInEdit, "card field 2");
        Press(dialog, kFindOkButton);
    });
    Counted text("hay"), in("bkgnd field 1");
    uint16_t flags = kFindCaseSensitive;
    EXPECT_TRUE(AskFindText(text, in, &flags));
    EXPECT_EQ(Text(text), "needle");
    EXPECT_EQ(Text(in), "card field 2");
    EXPECT_EQ(shownIn, "bkgnd field 1");
    EXPECT_EQ(label, "&In (optional, e.g. card field 1):");
    EXPECT_EQ(flags, kFindCaseSensitive | kFindConfirmed);
    // A cancel leaves both texts and the flags as they were.
    win::SetDialogTestHook(nullptr);
    win::SetDialogAnswers({win::DialogAnswer{"#2190", {{kFindTextEdit, "x"}, {kFindInEdit, "y"}}, {}, {}, win::IDCANCEL}});
    // The flags still carry kFindConfirmed from the first call, so after a cancel only the return
    // value tells that nothing was confirmed.
    EXPECT_FALSE(AskFindText(text, in, &flags));
    EXPECT_EQ(Text(text), "needle");
    EXPECT_EQ(Text(in), "card field 2");
    EXPECT_EQ(flags, kFindCaseSensitive | kFindConfirmed);
}

TEST_F(FindAlertDialogsTest, ReplaceAllStoresBothTexts) {
    win::SetDialogAnswers({win::DialogAnswer{"#2156", {{kFindTextEdit, "old"}, {kFindReplaceEdit, "new"}}, {}, {},
                                             kFindReplaceAllButton}});
    Counted find("f"), replacement("r");
    uint16_t flags = 0;
    EXPECT_EQ(ReplaceTextDialog(find, replacement, &flags), kFindReplaceAll);
    EXPECT_EQ(Text(find), "old");
    EXPECT_EQ(Text(replacement), "new");
    EXPECT_EQ(flags, kFindConfirmed | kFindReplaceAll);
    win::SetDialogAnswers({win::DialogAnswer{"#2156", {{kFindReplaceEdit, "other"}}, {}, {}, kFindOkButton}});
    // The flags go in with kFindReplaceAll still set from the call before; the result follows the
    // button pressed now, not the old bit.
    EXPECT_EQ(ReplaceTextDialog(find, replacement, &flags), kFindConfirmed);
    EXPECT_EQ(Text(replacement), "other");
}

TEST_F(FindAlertDialogsTest, ALongFindTextIsShownCutTo255) {
    std::string shown;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        shown = ItemText(dialog, kFindTextEdit);
        Press(dialog, kFindCancelButton);
    });
    std::string text(300, 'y');
    char buffer[301];
    // 301 bytes take the closing zero along with the 300 letters.
    std::memcpy(buffer, text.c_str(), 301);
    // This call takes plain zero-ended text, which can be longer than the 255 bytes a counted
    // string holds: 300 letters go in and 45 of them are not shown.
    EXPECT_EQ(FindDialog(frame, buffer, 0, 255), 0);
    EXPECT_EQ(shown.size(), 255u);
}

TEST_F(FindAlertDialogsTest, TheErrorTemplateFollowsThePendingUtilityError) {
    std::string name, information;
    bool editShown = false;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& templateName) {
        name = templateName;
        information = ItemText(dialog, kAlertThirdText);
        editShown = (win::GetWindowLong(win::GetDlgItem(dialog, kAlertEditScript), win::GWL_STYLE) & win::WS_VISIBLE) != 0;
        Press(dialog, kAlertEditScript);
    });
    SetUtilityError(340, nullptr);   // "Icon or cursor file format invalid"
    EXPECT_TRUE(ScriptErrorDialog(Counted("Can't understand"), true));
    EXPECT_EQ(name, "#2103");
    EXPECT_EQ(information, "Icon or cursor file format invalid");
    EXPECT_TRUE(editShown);
    // Showing the error used it up, so the next call finds none pending and takes the other
    // template.
    EXPECT_EQ(GetUtilityError(), 0);
    // The Edit Script button is hidden this time, yet the hook still presses it, and the result is
    // true again.
    EXPECT_TRUE(ScriptErrorDialog(Counted("Again"), false));
    EXPECT_EQ(name, "#2102");
    EXPECT_FALSE(editShown);
}

TEST_F(FindAlertDialogsTest, AlertResultsAndTexts) {
    std::string first, second;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2100");
        first = ItemText(dialog, kAlertFirstText);
        second = ItemText(dialog, kAlertSecondText);
        Press(dialog, win::IDCANCEL);
    });
    EXPECT_EQ(WarningDialog(nullptr, kStrConfirmTitle, nullptr, 0, Counted("Delete card?"), 0, nullptr), kAlertCancel);
    EXPECT_EQ(first, "Confirm");
    EXPECT_EQ(second, "Delete card?");
    win::SetDialogAnswers({win::DialogAnswer{"#2104", {}, {}, {}, win::IDOK}});
    EXPECT_EQ(ContinueWithoutSavingDialog(kStrMessageTitle), kAlertOk);
}

TEST_F(FindAlertDialogsTest, PendingErrorsAreShownOnceAndCleared) {
    int shown = 0;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2102");
        ++shown;
        Press(dialog, win::IDOK);
    });
    // With nothing pending the answer is true and no box opens, even when showing is asked for.
    EXPECT_TRUE(NoPendingError(true));
    SetUtilityError(340, nullptr);   // "Icon or cursor file format invalid"
    // Passing false only asks: the error stays pending, which the next call proves by showing it.
    EXPECT_FALSE(NoPendingError(false));
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(NoPendingError(true));
    EXPECT_EQ(shown, 1);
    // The box above cleared the error, so nothing is left to show and the count stays at 1.
    ShowPendingError();
    EXPECT_EQ(shown, 1);
}

}  // namespace
