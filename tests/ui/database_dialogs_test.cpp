// The stack database's password dialogs run through the dialog layer: the
// prompt from the database's strings, what was typed handed back as its
// digest, Cancel and the None button, an unknown template refused, and the
// wrong-password message box.
#include "support/dialog_world.h"

#include <string>

#include "stackdb/keva_constants.h"
#include "stackdb/password_dialogs.h"
#include "stackdb/passwords.h"
#include "support/counted.h"
#include "ui/database_dialogs.h"
#include "ui/dialog_layer.h"

using namespace dialog_test;

namespace {

class DatabaseDialogsTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        // The imports in force are kept for TearDown. The dialog entries are filled into a copy,
        // so the saved table stays as it was.
        imports_ = KevaImports();
        KevaImportTable table = imports_;
        FillDatabaseDialogImports(&table);
        _GTN_SETKEVAIMPORTS(&table);
    }
    void TearDown() override {
        // The old imports are put back before the base takes the window world down, so the dialog
        // entries do not outlast it.
        _GTN_SETKEVAIMPORTS(&imports_);
        DialogWorld::TearDown();
    }
    KevaImportTable imports_{};
};

TEST_F(DatabaseDialogsTest, ThePasswordDialogHandsBackTheDigestOfWhatWasTyped) {
    std::string name, prompt;
    bool inModal = false;
    // The hook runs while AskPassword is still waiting, so what holds only during the dialog, its
    // prompt and the modal count of 1, is copied out here and checked afterwards.
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& shown) {
        name = shown;
        prompt = ItemText(dialog, kItemPrompt);
        inModal = ModalNestingCount() == 1;
        win::SetDlgItemText(dialog, kItemPassword, "Secret");
        Press(dialog, kDialogItemOk);
    });
    uint32_t digest = 0;
    ASSERT_TRUE(AskPassword(kStrPromptUserPassword, &digest));
    // A template chosen by number reaches the hook as "#" and the number.
    EXPECT_EQ(name, "#1000");
    EXPECT_FALSE(prompt.empty());
    EXPECT_TRUE(inModal);
    EXPECT_EQ(ModalNestingCount(), 0);
    EXPECT_EQ(digest, PasswordDigest(test_support::Counted("Secret"), true));
}

TEST_F(DatabaseDialogsTest, CancelAndNoneAreToldApart) {
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) { Press(dialog, kDialogItemCancel); });
    // Starts at 7 so that the 0 expected at the end must have been written by the None button.
    uint32_t digest = 7;
    EXPECT_FALSE(AskPassword(kStrPromptUserPassword, &digest));
    // The new-password dialog's None button answers a digest of 0.
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& shown) {
        EXPECT_EQ(shown, "#1001");
        Press(dialog, kItemNone);
    });
    // None counts as an answer: the call returns true with a digest of 0, where Cancel returns
    // false.
    EXPECT_TRUE(AskNewPassword(kStrPromptNewUserPassword, &digest));
    EXPECT_EQ(digest, 0u);
}

// Handles no message; it is there because RunDatabaseDialog takes a procedure.
intptr_t Procedure(DialogControls*, uint16_t, uintptr_t, intptr_t) { return 0; }

TEST_F(DatabaseDialogsTest, AnUnknownTemplateShowsNothing) {
    int shown = 0;
    // The hook counts and cancels, so a dialog that did appear would fail the check below and not
    // hang the test.
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        ++shown;
        Press(dialog, kDialogItemCancel);
    });
    EXPECT_EQ(RunDatabaseDialog(nullptr, 4242, nullptr, &Procedure, 0), 0);
    EXPECT_EQ(shown, 0);
}

TEST_F(DatabaseDialogsTest, TheWrongPasswordMessageIsAnAlert) {
    std::string name, text;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& shown) {
        name = shown;
        text = ItemText(dialog, 21);
        // Posted and not sent, so the hook returns first and the box then closes from its own
        // message loop.
        win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    SayPasswordWrong();
    EXPECT_EQ(name, "MessageBox");
    EXPECT_EQ(text, "Password invalid, please try again.");
}

}  // namespace
