// The program's file dialogs: the bounded filter area, the stack filter and
// its drivers, the remembered folder, the proposed names and New Window.
#include "support/dialog_world.h"

#include <filesystem>

#include "stackdb/keva.h"
#include "stackdb/stack_format.h"
#include "support/counted.h"
#include "support/temp_folder.h"
#include "ui/file_dialogs.h"

using namespace dialog_test;
using test_support::Counted;
using test_support::Text;

namespace {

// Runs the file dialogs and plays the user from a hook: while a call such as OpenStackDialog
// waits, the hook reads the controls, types a name and presses a button, and the test then checks
// the result and the outputs. Chosen names come back as counted strings, with the length in the
// first byte. The remembered folder and the New Window setting carry over from one dialog to the
// next, so the fixture resets both. The filter list is checked directly, without a dialog.
constexpr int kFileName = 1152;
constexpr int kFileTypes = 1136;
constexpr int kFolderText = 1088;

// The pairs of a filter list, description then pattern.
std::vector<std::string> Pairs(const FilterList& list) {
    std::vector<std::string> out;
    // The strings lie end to end, each closed by a zero, with an empty string after the last.
    // Stepping by length plus one lands on the next, and an empty description or pattern would
    // stop the walk early.
    for (const char* p = list.Data(); *p; p += std::strlen(p) + 1) out.push_back(p);
    return out;
}

bool Shown(win::HWND dialog, int id) {
    // The style bit is the control's own, so it counts as shown even while the dialog round it is
    // still hidden.
    return (win::GetWindowLong(win::GetDlgItem(dialog, id), win::GWL_STYLE) & win::WS_VISIBLE) != 0;
}

std::vector<std::string> ComboItems(win::HWND dialog, int id) {
    std::vector<std::string> out;
    const int n = int(win::SendDlgItemMessage(dialog, id, win::CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char text[256] = {0};
        win::SendDlgItemMessage(dialog, id, win::CB_GETLBTEXT, win::WPARAM(i), win::LPARAM(text));
        out.push_back(text);
    }
    return out;
}

class FileDialogsTest : public DialogWorld {
protected:
    void TearDown() override {
        // Both outlive the dialog that set them, and a leftover folder or tick would change what
        // the next test sees.
        ForgetFileFolder();
        GetDialogSettings().setOpenWithNewWindow(false);
        DialogWorld::TearDown();
    }
};

TEST_F(FileDialogsTest, TheFilterAreaIsCutAtAWholeEntry) {
    FilterList list(40);
    EXPECT_TRUE(list.Add("Text (*.txt)", "*.txt"));   // 19 bytes and the closing zero
    // This pair needs 17 + 6 = 23 bytes, and 19 + 23 + 1 = 43 is past 40, so neither half goes in.
    EXPECT_FALSE(list.Add("Pictures (*.bmp)", "*.bmp"));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(Pairs(list), (std::vector<std::string>{"Text (*.txt)", "*.txt"}));
    // A refusal does not close the list: 19 + 6 + 1 = 26 bytes still fit.
    EXPECT_TRUE(list.Add("A", "*.a"));
    EXPECT_LE(list.Size(), 40u);

    // With the default size the loop runs until Add refuses. Two strings for each accepted pair
    // then show that no description was left without its pattern.
    FilterList full;
    int added = 0;
    while (full.Add("A format of a long name (*.abc)", "*.abc")) ++added;
    EXPECT_GT(added, 0);
    EXPECT_LE(full.Size(), kFilterAreaSize);
    EXPECT_EQ(int(Pairs(full).size()), 2 * added);
}

TEST_F(FileDialogsTest, TheStackFilterEndsWithAllFilesAndItsIndexAnswersNoDriver) {
    const FilterList open = BuildStackFilter(kStackFilterOpen);
    const std::vector<std::string> pairs = Pairs(open);
    ASSERT_GE(pairs.size(), 2u);
    EXPECT_EQ(pairs[pairs.size() - 2], "All Files (*.*)");
    EXPECT_EQ(pairs.back(), "*.*");
    const int formats = open.Count() - 1;
    EXPECT_EQ(formats, int(_GTN_GETSTACKFORMATCOUNT()));
    // Filter indexes start at 1. With three formats, 1 to 3 would name drivers, while 0 (no
    // filter) and 4 (All Files) both answer 0.
    EXPECT_EQ(GetDriverForFilterIndex(0, kStackFilterOpen), 0u);
    EXPECT_EQ(GetDriverForFilterIndex(formats + 1, kStackFilterOpen), 0u);
    for (int i = 0; i < formats; ++i) {
        StackFormatDriver* driver = _GTN_GETSTACKFORMAT(uint16_t(i));
        // Format i sits at filter index i + 1 and at strings 2i and 2i + 1: format 1 is index 2,
        // strings 2 and 3.
        EXPECT_EQ(GetDriverForFilterIndex(i + 1, kStackFilterOpen), driver->typeId);
        const std::string ext(reinterpret_cast<const char*>(driver->extension + 1), driver->extension[0]);
        EXPECT_EQ(pairs[size_t(2 * i + 1)], "*." + ext);
        EXPECT_NE(pairs[size_t(2 * i)].find(" Files (*." + ext + ")"), std::string::npos);
    }
}

TEST_F(FileDialogsTest, AnswerFileShowsOneFilterAndTheChosenFolderIsRemembered) {
    TempFolder folder;
    const std::string chosen = folder.Make("inside/picked.txt", "x");
    // Picking a file in another folder must not move the process there, so this is compared after
    // both dialogs.
    const std::filesystem::path before = std::filesystem::current_path();
    std::vector<std::string> types;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#2101");
        types = ComboItems(dialog, kFileTypes);
        EXPECT_FALSE(Shown(dialog, kFileNewWindowBox));
        EXPECT_FALSE(Shown(dialog, kFileReadOnlyBox));
        EXPECT_FALSE(Shown(dialog, kFileHelpButton));   // the script's flags have no help
        win::SetDlgItemText(dialog, kFileName, chosen.c_str());
        dialog_test::Press(dialog, win::IDOK);
    });
    Counted answer("");
    EXPECT_TRUE(ScriptFileDialog(answer, Counted("Pick"), Counted("All Files (*.*),*.*"), false));
    EXPECT_EQ(Text(answer), chosen);
    EXPECT_EQ(types, (std::vector<std::string>{"All Files (*.*)"}));
    EXPECT_EQ(std::filesystem::current_path(), before);
    EXPECT_EQ(RememberedFileFolder(), std::filesystem::path(chosen).parent_path().string());

    std::string shownFolder;
    // A different dialog follows, to show that the script's dialog and the stack dialogs share the
    // remembered folder.
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        shownFolder = ItemText(dialog, kFolderText);
        dialog_test::Press(dialog, win::IDCANCEL);
    });
    unsigned char name[256] = {0};
    EXPECT_FALSE(OpenStackDialog(name, nullptr, nullptr));
    EXPECT_EQ(shownFolder, std::filesystem::path(chosen).parent_path().string());
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(FileDialogsTest, AFileThatMustExistIsRefusedAndACancelEmptiesTheAnswer) {
    TempFolder folder;
    int boxes = 0;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        // The hook is called for the message box too, while the file dialog is still up, so the
        // name decides which one to answer.
        if (name == "MessageBox") {
            ++boxes;
            dialog_test::Press(dialog, win::IDOK);
            return;
        }
        win::SetDlgItemText(dialog, kFileName, (folder.path() + "/missing.txt").c_str());
        // SendMessage comes back only after the OK has been handled, refusal box included. The
        // file dialog is still open then and needs the Cancel to end.
        win::SendMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
        dialog_test::Press(dialog, win::IDCANCEL);
    });
    // Starts with text, so that an empty answer shows the cancel cleared it.
    Counted answer("/somewhere/else.txt");
    EXPECT_FALSE(ScriptFileDialog(answer, Counted("Pick"), Counted("All Files (*.*),*.*"), false));
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(answer.bytes[0], 0);
}

TEST_F(FileDialogsTest, ScriptFiltersPreselectTheFirstPairAndOfferEveryPair) {
    std::vector<std::string> types;
    // CB_GETCURSEL also gives -1 for no selection, so the 0 expected below means an entry was
    // really preselected.
    int selected = -1;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        types = ComboItems(dialog, kFileTypes);
        selected = int(win::SendDlgItemMessage(dialog, kFileTypes, win::CB_GETCURSEL, 0, 0));
        dialog_test::Press(dialog, win::IDCANCEL);
    });
    Counted answer("");
    ScriptFileDialog(answer, Counted("Save"), Counted("Text (*.txt),*.txt,Stacks (*.sta),*.sta,All (*.*),*.*"), true);
    EXPECT_EQ(types, (std::vector<std::string>{"Text (*.txt)", "Stacks (*.sta)", "All (*.*)"}));
    EXPECT_EQ(selected, 0);
}

TEST_F(FileDialogsTest, NewStackProposesUntitledAndAsksBeforeOverwriting) {
    TempFolder folder;
    const std::string existing = folder.Make("old.sta", "x");
    std::string proposed;
    int overwriteQuestions = 0;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& name) {
        if (name == "MessageBox") {
            ++overwriteQuestions;
            dialog_test::Press(dialog, win::IDYES);
            return;
        }
        proposed = ItemText(dialog, kFileName);
        win::SetDlgItemText(dialog, kFileName, existing.c_str());
        dialog_test::Press(dialog, win::IDOK);
    });
    unsigned char name[256] = {0};
    uint16_t flags = 0;
    EXPECT_TRUE(NewStackDialog(name, nullptr, &flags));
    EXPECT_EQ(proposed, "untitled.sta");
    EXPECT_EQ(overwriteQuestions, 1);
    EXPECT_EQ(Text(name), existing);
}

TEST_F(FileDialogsTest, NewWindowFollowsOpenWithNewWindow) {
    TempFolder folder;
    const std::string stack = folder.Make("home.sta", "x");
    GetDialogSettings().setOpenWithNewWindow(true);
    bool ticked = false;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        // Noted before the hook unticks the box, so the test sees the setting go in and the change
        // come out.
        ticked = win::IsDlgButtonChecked(dialog, kFileNewWindowBox) == win::BST_CHECKED;
        EXPECT_TRUE(Shown(dialog, kFileNewWindowBox));
        EXPECT_TRUE(Shown(dialog, kFileReadOnlyBox));
        win::CheckDlgButton(dialog, kFileNewWindowBox, win::BST_UNCHECKED);
        win::CheckDlgButton(dialog, kFileReadOnlyBox, win::BST_CHECKED);
        win::SetDlgItemText(dialog, kFileName, stack.c_str());
        dialog_test::Press(dialog, win::IDOK);
    });
    unsigned char name[256] = {0};
    uint16_t flags = 0;
    uint32_t driver = 99;
    EXPECT_TRUE(OpenStackDialog(name, &driver, &flags));
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(GetDialogSettings().openWithNewWindow());
    // Equality rather than a bit test: the unticked New Window box must add no flag.
    EXPECT_EQ(flags, kStackDialogReadOnly);
    // The hook leaves the type list alone, so the driver is that of the first filter.
    EXPECT_EQ(driver, GetDriverForFilterIndex(1, kStackFilterOpen));

    // A save dialog hides New Window and leaves the setting alone.
    GetDialogSettings().setOpenWithNewWindow(true);
    bool shown = true;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        shown = Shown(dialog, kFileNewWindowBox);
        dialog_test::Press(dialog, win::IDCANCEL);
    });
    EXPECT_FALSE(SaveStackDialog(name, nullptr, nullptr));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(GetDialogSettings().openWithNewWindow());
}

}  // namespace
