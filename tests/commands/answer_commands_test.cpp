// answer, ask and confirm through the engine: each row runs one command in a
// card handler and answers it and the result; the dialogs are answered by
// the platform's test hooks.
#include "command_test_support.h"

#include "stackdb/passwords.h"
#include "support/counted.h"
#include "support/dialog_world.h"
#include "ui/answer_dialogs.h"

using namespace commands_test;
using script_test::Lines;

namespace {

// Runs dialog commands from a generated card handler and checks both what the handler returns and
// what the dialog showed. A test first sets up the reply, with PressNext or a list of dialog
// answers, and then calls Run, because the dialog opens and is answered while Run evaluates the
// handler. The hook from PressNext fills the captured fields during that call, so they are read
// only after Run has returned.
class AnswerCommandsTest : public CommandTest {
protected:
    // The dialog environment starts before the base set-up and stops after the base tear-down, so
    // it surrounds everything the engine does in a test.
    void SetUp() override {
        dialogs_.Start();
        CommandTest::SetUp();
    }
    void TearDown() override {
        CommandTest::TearDown();
        dialogs_.Stop();
    }
    // Returns it and the result joined by a bar: "OK|" means that it holds OK and the result is
    // empty. A command that fails gives "error N" instead. Because it starts as "none", a command
    // that leaves it alone can be told from one that empties it.
    std::string Run(const std::string& command) {
        const std::string line = "  " + command;
        World().card.SetScript(Lines({"function t", "  put \"none\" into it", "  put \"before\" into x",
                                      "  set the itemdelimiter to comma", line.c_str(),
                                      "  return it & \"|\" & the result", "end t"}));
        return Line("t()");
    }
    // Presses the button on the next dialog, noting what it showed.
    void PressNext(int id) {
        win::SetDialogTestHook([this, id](win::HWND dialog, const std::string& name) {
            shownTemplate = name;
            defaultText = dialog_test::ItemText(dialog, kAnswerDefaultButton);
            prompt = dialog_test::ItemText(dialog, kAnswerPrompt);
            char caption[80];
            win::GetWindowText(dialog, caption, sizeof caption);
            shownCaption = caption;
            // DM_GETDEFID packs the default button's id into the low word and a flag into the high
            // word, so the id has to be cut out before it is compared.
            defaultId = int(win::LOWORD(win::DWORD(win::SendMessage(dialog, win::DM_GETDEFID, 0, 0))));
            // The press comes last, since the texts, the caption and the default id must be read
            // while the dialog is still open.
            dialog_test::Press(dialog, id);
        });
    }
    std::string shownTemplate, defaultText, prompt, shownCaption;
    int defaultId = 0;

private:
    dialog_test::DialogEnvironment dialogs_;
};

TEST_F(AnswerCommandsTest, AnswerGivesTheTextOfTheChosenReply) {
    PressNext(kAnswerDefaultButton);
    EXPECT_EQ(Run("answer \"Done\""), "OK|");
    EXPECT_EQ(defaultText, "OK");
    EXPECT_EQ(shownCaption, "Answer");
    EXPECT_EQ(prompt, "Done");

    // The last reply sits on the default button and the earlier ones on the buttons after it. With
    // three replies the third button is therefore "Yes", while the default shows "Cancel".
    PressNext(kAnswerThirdButtonId);
    EXPECT_EQ(Run("answer \"Save?\" with \"Yes\" or \"No\" or \"Cancel\""), "Yes|");
    EXPECT_EQ(defaultText, "Cancel");
    PressNext(kAnswerDefaultButton);
    EXPECT_EQ(Run("answer \"Save?\" with \"Yes\", \"No\", \"Cancel\" at 10,20"), "Cancel|");
    // With two replies the second button holds the first one, here the joined "ab". The
    // parentheses are needed: OperandErrors expects error 105 for a bare & in a reply.
    PressNext(kAnswerSecondButtonId);
    EXPECT_EQ(Run("answer \"Keep?\" with (\"a\" & \"b\") or \"c\""), "ab|");
}

TEST_F(AnswerCommandsTest, TheResultIsNotTouchedByAnswerOrConfirm) {
    // The cancelled ask sets the result to "cancel", and the answer and confirm that follow must
    // leave it so. Each command does replace it, which ends as confirm's "no".
    win::SetDialogAnswers({win::DialogAnswer{"#2153", {}, {}, {}, kAskCancelButton},
                           win::DialogAnswer{"#2150", {}, {}, {}, kAnswerDefaultButton},
                           win::DialogAnswer{"MessageBox", {}, {}, {}, win::IDNO}});
    World().card.SetScript(Lines({"function t", "  ask \"x\"", "  answer \"y\"", "  confirm \"z\"",
                                  "  return it & \"|\" & the result", "end t"}));
    EXPECT_EQ(Line("t()"), "no|cancel");
}

struct ErrorCase {
    const char* command;
    const char* expected;
};

TEST_F(AnswerCommandsTest, OperandErrors) {
    // Operand errors must be raised before a dialog opens. If one opens anyway, the test fails,
    // and both presses are sent so that either kind of dialog can close instead of holding up the
    // run.
    win::SetDialogTestHook([](win::HWND dialog, const std::string&) {
        ADD_FAILURE() << "no dialog should open";
        dialog_test::Press(dialog, kAnswerDefaultButton);
        dialog_test::Press(dialog, win::IDYES);
    });
    const ErrorCase cases[] = {
        {"answer \"x\" with \"a\" & \"b\"", "error 105"},
        {"answer \"x\" \"y\"", "error 105"},
        {"answer \"x\" with \"a\" and \"b\"", "error 105"},
        {"answer \"x\" at 10", "error 66"},
        {"confirm \"Q\" with \"T\" and \"x\"", "error 154"},
        {"confirm \"Q\" with default maybe", "error 155"},
        {"confirm \"Q\" \"T\"", "error 153"},
        {"confirm \"Q\" with \"T\" \"U\"", "error 88"},
    };
    for (const ErrorCase& c : cases) EXPECT_EQ(Run(c.command), c.expected) << c.command;
}

// The pressed button and the expected default are separate, so a row can show that the answer
// follows the press: default cancel with Yes pressed still gives "yes".
struct ConfirmCase {
    const char* command;
    int press;
    const char* expected;
    int defaultId;
    const char* caption;
};

TEST_F(AnswerCommandsTest, ConfirmChoosesTheDefaultAndAnswersByTheButton) {
    // Without a default clause Yes is the default, and without a title the caption is "Confirm".
    const ConfirmCase cases[] = {
        {"confirm \"Quit?\"", win::IDYES, "yes|", win::IDYES, "Confirm"},
        {"confirm \"Quit?\" with default no", win::IDNO, "no|", win::IDNO, "Confirm"},
        {"confirm \"Quit?\" with default no", win::IDCANCEL, "cancel|", win::IDNO, "Confirm"},
        {"confirm \"Quit?\" with \"Title\"", win::IDNO, "no|", win::IDYES, "Title"},
        {"confirm \"Quit?\" with \"Title\" and default cancel at 3,4", win::IDYES, "yes|", win::IDCANCEL, "Title"},
    };
    for (const ConfirmCase& c : cases) {
        PressNext(c.press);
        EXPECT_EQ(Run(c.command), c.expected) << c.command;
        EXPECT_EQ(defaultId, c.defaultId) << c.command;
        EXPECT_EQ(shownCaption, c.caption) << c.command;
    }
}

TEST_F(AnswerCommandsTest, AskSetsItAndTheResult) {
    win::SetDialogAnswers({win::DialogAnswer{"#2153", {{kAskEdit, "Ann"}}, {}, {}, kAnswerDefaultButton}});
    EXPECT_EQ(Run("ask \"Name?\" with \"Bob\""), "Ann|");
    // Cancelling empties it, even when a reply was offered, and puts "cancel" in the result. The
    // button and IDCANCEL act alike.
    PressNext(kAskCancelButton);
    EXPECT_EQ(Run("ask \"Name?\" with \"Bob\""), "|cancel");
    PressNext(win::IDCANCEL);
    EXPECT_EQ(Run("ask \"Name?\""), "|cancel");
}

TEST_F(AnswerCommandsTest, AskPasswordGivesTheFoldedDigestOrTheClearText) {
    win::SetDialogAnswers({win::DialogAnswer{"#2154", {{kAskEdit, "Secret"}}, {}, {}, kAnswerDefaultButton}});
    // The script shows the digest as a signed number, so the unsigned value is cast first;
    // 4294967295 would read as -1. "SECRET" must give the same number as "Secret".
    const uint32_t digest = PasswordDigest(test_support::Counted("Secret"), true);
    EXPECT_EQ(Run("ask password \"Code\""), std::to_string(int32_t(digest)) + "|");
    win::SetDialogAnswers({win::DialogAnswer{"#2154", {{kAskEdit, "SECRET"}}, {}, {}, kAnswerDefaultButton}});
    EXPECT_EQ(Run("ask password \"Code\""), std::to_string(int32_t(digest)) + "|");
    win::SetDialogAnswers({win::DialogAnswer{"#2154", {{kAskEdit, "Secret"}}, {}, {}, kAnswerDefaultButton}});
    EXPECT_EQ(Run("ask password clear \"Code\""), "Secret|");
    PressNext(kAskCancelButton);
    EXPECT_EQ(Run("ask password \"Code\""), "|cancel");
}

}  // namespace
