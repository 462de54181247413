// The line size, brush shape and polygon shape pickers and the colour
// dialog: what their icons and numbers stand for and what they answer.
#include "support/dialog_world.h"

#include "graphics/color_model.h"
#include "support/counted.h"
#include "ui/color_select.h"
#include "ui/icon_select.h"
#include "ui/paint_dialogs.h"

using namespace dialog_test;

namespace {

// Each test installs a hook, then calls the function that shows the dialog. The hook receives the
// dialog's window and template name, acts as the user, and finishes by pressing a button or double
// clicking. What it saw is kept in captured locals and checked once the call has returned, beside
// the answer itself. The hook must therefore be set before the call, and a new one is set for each
// further dialog.
class PaintDialogsTest : public DialogWorld {};

// The index counts from zero; -1 means that no icon is selected.
int SelectedIcon(win::HWND dialog) {
    return int(win::SendDlgItemMessage(dialog, kPickerIcons, kIconSelectGetSelection, 0, 0));
}

// Types a number into the combo box as a person would, changing its text.
void TypeNumber(win::HWND dialog, const char* text) {
    win::SetDlgItemText(dialog, kPickerNumber, text);
    // Sent, not posted, so the dialog has handled the new text by the time this returns and
    // SelectedIcon can be read straight away.
    win::SendMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(kPickerNumber, win::CBN_EDITCHANGE),
                     reinterpret_cast<win::LPARAM>(win::GetDlgItem(dialog, kPickerNumber)));
}

// The icon selector's click on an icon, as it notifies its parent.
void ChooseIcon(win::HWND dialog, int id, int icon, int notice) {
    // Here the icon and the notice share lParam and the id fills wParam, unlike the combo box's
    // notice, which packs id and code into wParam.
    win::SendMessage(dialog, win::WM_COMMAND, win::WPARAM(id), win::MAKELPARAM(icon, notice));
}

TEST_F(PaintDialogsTest, LineSizeNumbersAndIconsFollowEachOther) {
    // -2 is neither an icon index nor the -1 of no selection, so a hook that never ran fails the
    // checks.
    int atStart = -2, afterFour = -2, afterTwelve = -2;
    std::string afterIcon;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2159");
        atStart = SelectedIcon(dialog);
        TypeNumber(dialog, "4");
        afterFour = SelectedIcon(dialog);
        ChooseIcon(dialog, kPickerIcons, 5, kIconSelectClicked);
        afterIcon = ItemText(dialog, kPickerNumber);
        TypeNumber(dialog, "12");
        afterTwelve = SelectedIcon(dialog);
        Press(dialog, kPickerOk);
    });
    // Icon n stands for size n + 1: size 2 starts on icon 1, 4 selects icon 3, and icon 5 writes
    // 6. Size 12 has no icon, yet OK still answers it.
    EXPECT_EQ(AskLineSize(2), 12);
    EXPECT_EQ(atStart, 1);
    EXPECT_EQ(afterFour, 3);
    EXPECT_EQ(afterIcon, "6");
    EXPECT_EQ(afterTwelve, -1);

    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        TypeNumber(dialog, "thick");
        Press(dialog, kPickerOk);
    });
    // Text that is no number gives the same -1 as Cancel, even though OK was pressed.
    EXPECT_EQ(AskLineSize(2), -1);
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) { Press(dialog, kPickerCancel); });
    EXPECT_EQ(AskLineSize(3), -1);
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        ChooseIcon(dialog, kPickerIcons, 2, kIconSelectClicked);
        // No button is pressed here: the double click itself closes the dialog, answering icon 2
        // as size 3.
        ChooseIcon(dialog, kPickerIcons, 2, kIconSelectDoubleClicked);
    });
    EXPECT_EQ(AskLineSize(1), 3);
}

TEST_F(PaintDialogsTest, PolygonIconsStandForThreeToSixAndEightSides) {
    int afterFour = -2, afterTwelve = -2;
    std::string afterFifth;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2160");
        TypeNumber(dialog, "4");
        afterFour = SelectedIcon(dialog);
        TypeNumber(dialog, "12");
        afterTwelve = SelectedIcon(dialog);
        ChooseIcon(dialog, kPickerIcons, 4, kIconSelectClicked);
        afterFifth = ItemText(dialog, kPickerNumber);
        Press(dialog, kPickerOk);
    });
    // Icons 0 to 3 are 3 to 6 sides, so 4 sides is icon 1; icon 4 jumps to 8.
    EXPECT_EQ(AskPolygonSides(5), 8);
    EXPECT_EQ(afterFour, 1);
    EXPECT_EQ(afterTwelve, -1);
    EXPECT_EQ(afterFifth, "8");
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) { Press(dialog, win::IDCANCEL); });
    // Cancel answers 0 here, where the line size picker answers -1.
    EXPECT_EQ(AskPolygonSides(5), 0);
}

TEST_F(PaintDialogsTest, TheBrushPickerShowsTheBrushAndAnswersTheIconPlusOne) {
    int shown = -2;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2158");
        shown = SelectedIcon(dialog);
        win::SendDlgItemMessage(dialog, kPickerIcons, kIconSelectSelectItem, 20, 0);
        Press(dialog, kPickerOk);
    });
    // Shape 8 shows as icon 7 and icon 20 answers 21, which leaves 0 free to mean Cancel.
    EXPECT_EQ(AskBrushShape(8), 21);
    EXPECT_EQ(shown, 7);
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) { Press(dialog, kPickerCancel); });
    EXPECT_EQ(AskBrushShape(8), 0);
}

TEST_F(PaintDialogsTest, TheColorDialogAnswersAPaletteEntryOrMinusOne) {
    std::string caption;
    int16_t shownSelection = -2;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2107");
        char text[64];
        win::GetWindowText(dialog, text, sizeof text);
        caption = text;
        shownSelection = int16_t(win::SendDlgItemMessage(dialog, kColorSwatches, kColorSelectGetSelection, 0, 0));
        // The swatch travels in the low word. 37 is 0x25, so the answer is 0x01000025: the palette
        // index under the high byte 1 that marks a COLORREF as an index.
        win::SendMessage(dialog, win::WM_COMMAND, kColorSwatches, win::MAKELPARAM(37, kColorSelectPicked));
        Press(dialog, win::IDOK);
    });
    EXPECT_EQ(ColorDialog(0x01000005, 0, test_support::Counted("Fill Color")), 0x01000025);
    EXPECT_EQ(caption, "Fill Color");
    EXPECT_EQ(shownSelection, 5);

    // In the sixteen colours a swatch is mapped through their table.
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        // ChooseIcon sends only the notice and does not flip the button, so its alternate state is
        // set first for the dialog to find.
        win::SendDlgItemMessage(dialog, kColorModeButton, kIconSelectSetState, 0, kItemAlternate);
        ChooseIcon(dialog, kColorModeButton, 0, kIconSelectClicked);
        win::SendMessage(dialog, win::WM_COMMAND, kColorSwatches, win::MAKELPARAM(3, kColorSelectPicked));
        win::SendMessage(dialog, win::WM_COMMAND, kColorSwatches, win::MAKELPARAM(3, kColorSelectDoubleClicked));
    });
    EXPECT_EQ(ColorDialog(0x01000005, 0, test_support::Counted("x")), int32_t(0x01000000 | ColorMap16B[3]));
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) { Press(dialog, win::IDCANCEL); });
    // Entries carry 1 in the high byte, so -1 cannot be mistaken for one.
    EXPECT_EQ(ColorDialog(0x01000005, 0, test_support::Counted("x")), -1);
}

}  // namespace
