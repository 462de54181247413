// The Text Color command of buttons, fields and draw objects in the
// program: the colour dialog opens titled "Text Color" on the part's text
// colour, a chosen swatch becomes the text colour and Cancel changes nothing.
#include <string>

#include "parts/button.h"
#include "parts/button_view.h"
#include "parts/draw_object.h"
#include "parts/text_field.h"
#include "parts_fixture.h"
#include "resources/program_strings.h"
#include "shell/command_handler.h"
#include "ui/color_select.h"
#include "ui/dialog_layer.h"
#include "ui/paint_dialogs.h"

namespace {

// Opens the real colour dialog from a part's command and answers it from a test hook, which runs
// with the dialog's window and queues the button press that closes it. The answer travels back
// through the command into the part's text colour, which the tests read again.
class TextColorTest : public parts_test::PartsFixture {
protected:
    void SetUp() override {
        parts_test::PartsFixture::SetUp();
        // Must follow the base set-up, which frees the resource modules before registering its
        // own.
        RegisterProgramStrings();
        InstallDialogLayer();
    }
    void TearDown() override {
        // The hooks capture locals of a test body that has ended by now, so the hook goes first,
        // before the window system is shut down.
        win::SetDialogTestHook(nullptr);
        parts_test::PartsFixture::TearDown();
    }
    // Performs the command on the part's view: what it answered.
    intptr_t Perform(ObjectHandle part) {
        ObjectHandle view = ViewOf(part);
        EXPECT_NE(view, nullptr);
        // EXPECT_NE does not stop the function. The -1 differs from the command's own answers, 0
        // and 1.
        if (view == nullptr) return -1;
        EXPECT_EQ(Send<CommandMethod>(view, kSelCmdSetTextColor, kCommandQuery, uint32_t(0), nullptr), 1);
        return Send<CommandMethod>(view, kSelCmdSetTextColor, kCommandPerform, uint32_t(0), nullptr);
    }
};

TEST_F(TextColorTest, TheProgramInstallsTheColorDialog) {
    ASSERT_NE(GetTextColorDialogProc(), nullptr);
    std::string caption;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2107");
        char text[64];
        win::GetWindowText(dialog, text, sizeof text);
        caption = text;
        // Posted, not sent, so the dialog handles it after the hook has returned.
        win::PostMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
    });
    // Cancel is answered with -1.
    EXPECT_EQ(GetTextColorDialogProc()(0x01000005), -1);
    EXPECT_EQ(caption, "Text Color");
}

TEST_F(TextColorTest, EachPartTakesTheChosenColorAndKeepsItsOwnOnCancel) {
    struct Row {
        const char* what;
        ClassRecord* const* kind;
    };
    const Row kRows[] = {{"button", &ButtonClass}, {"field", &TextFieldClass}, {"draw object", &DrawObjectClass}};
    for (const Row& row : kRows) {
        ASSERT_NE(*row.kind, nullptr) << row.what;
        ObjectHandle part = NewPart(false, *row.kind, PortRect{10, 10, 60, 110}, "P");
        ASSERT_NE(part, nullptr) << row.what;
        Send<PartColorSetMethod>(part, kSelSetTextColor, uint32_t(0x01000005));
        int16_t shown = -2;
        win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
            shown = int16_t(win::SendDlgItemMessage(dialog, kColorSwatches, kColorSelectGetSelection, 0, 0));
            // Sent, so the pick is complete before OK is queued. It reports swatch 37, which is
            // 0x25 and comes back as the colour 0x01000025.
            win::SendMessage(dialog, win::WM_COMMAND, kColorSwatches, win::MAKELPARAM(37, kColorSelectPicked));
            win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
        });
        EXPECT_EQ(Perform(part), 1) << row.what;
        // The colour 0x01000005 opens the dialog on swatch 5.
        EXPECT_EQ(shown, 5) << row.what;
        EXPECT_EQ(uint32_t(Send<intptr_t()>(part, kSelGetTextColor)), 0x01000025u) << row.what;

        win::SetDialogTestHook(
            [&](win::HWND dialog, const std::string&) { win::PostMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0); });
        // Still 1 on Cancel: the command was performed, and the colour below is unchanged.
        EXPECT_EQ(Perform(part), 1) << row.what;
        EXPECT_EQ(uint32_t(Send<intptr_t()>(part, kSelGetTextColor)), 0x01000025u) << row.what;
    }
}

TEST_F(TextColorTest, WithoutADialogTheCommandIsNotPerformed) {
    ObjectHandle part = NewPart(false, ButtonClass, PortRect{10, 10, 60, 110}, "P");
    ASSERT_NE(part, nullptr);
    const TextColorDialogProc installed = GetTextColorDialogProc();
    SetTextColorDialogProc(nullptr);
    // Sent directly because Perform expects the query to answer 1 first.
    EXPECT_EQ(Send<CommandMethod>(ViewOf(part), kSelCmdSetTextColor, kCommandPerform, uint32_t(0), nullptr), 0);
    // The procedure was taken out by hand, so it is put back by hand.
    SetTextColorDialogProc(installed);
}

}  // namespace
