// A part class's import and export dialog: the program's template with its
// hook, the class's filters as "<name> Files (*.<ext>)" then All Files, the
// preselected filter, the chosen filter's index (the filter count for All
// Files), Cancel, and an export that may name a new file.
#include "support/dialog_world.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/component_filters.h"
#include "platform/util/pstring.h"
#include "support/counted.h"
#include "ui/file_dialogs.h"

using namespace dialog_test;

namespace {

namespace fs = std::filesystem;
using test_support::Counted;

// The tests run the import and export file dialog over a small set of filters registered afresh
// for each test, two for import and one for export, and a scratch folder holding one picture. A
// hook reads the dialog's controls, may fill in the name or change the type, and posts OK or
// Cancel. The call then returns a filter index and leaves the chosen path in the caller's buffer.
// The remembered folder outlives a dialog, so it is cleared before and after each test.
constexpr int kName = 1152, kTypes = 1136;

// Gives the import filters a procedure to register; the tests check the dialog's answers, not a
// conversion.
bool Reader(const unsigned char*, ScriptValue*) { return true; }
// No class record lives at this address. It serves as an identity to register and look up filters
// by, and must not be read through.
ClassRecord* const kSomeClass = reinterpret_cast<ClassRecord*>(0x2000);

std::vector<std::string> ComboItems(win::HWND dialog, int id) {
    std::vector<std::string> out;
    win::HWND combo = win::GetDlgItem(dialog, id);
    const win::LRESULT n = win::SendMessage(combo, win::CB_GETCOUNT, 0, 0);
    // A count of zero or an error's -1 skips the loop and gives an empty list.
    for (win::LRESULT i = 0; i < n; ++i) {
        char buffer[256] = {};
        // CB_GETLBTEXT takes no buffer size, so the buffer must be longer than any item's text.
        win::SendMessage(combo, win::CB_GETLBTEXT, win::WPARAM(i), reinterpret_cast<win::LPARAM>(buffer));
        out.push_back(buffer);
    }
    return out;
}

class PartFilterDialogTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        // The order of registration sets the indexes: Text is 0 and Bitmap 1, which puts All Files
        // at 2.
        RegisterFilterProc(kSomeClass, &registries_, kImportFilters, Counted("Text"), Counted("TXT"), &Reader);
        RegisterFilterProc(kSomeClass, &registries_, kImportFilters, Counted("Bitmap"), Counted("BMP"), &Reader);
        RegisterFilterProc(kSomeClass, &registries_, kExportFilters, Counted("Plain"), nullptr, nullptr);
        // The test's name in the path keeps tests running at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() /
               ("lumbra_part_filters_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted run may have left, so that new.txt does not exist when the
        // export test names it.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "picture.bmp") << "x";
        // canonical needs an existing path, so it follows the creation. It resolves links, giving
        // one spelling to compare with the dialog's answer.
        folder_ = fs::canonical(dir_).string();
        ForgetFileFolder();
    }
    void TearDown() override {
        FreeFilterRegistries(kSomeClass, &registries_);
        std::error_code ignored;
        // The error_code form does not throw, so a folder that cannot be removed does not stop the
        // rest of the teardown.
        fs::remove_all(dir_, ignored);
        ForgetFileFolder();
        DialogWorld::TearDown();
    }
    FilterRegistries registries_{};
    fs::path dir_;
    std::string folder_;
};

TEST_F(PartFilterDialogTest, ImportListsTheFiltersAndAnswersTheChosenOne) {
    std::string name, title;
    std::vector<std::string> types;
    win::LRESULT selected = -1;
    // Both start as the opposite of what is expected, so the checks fail if the hook never runs.
    bool newWindowShown = true, helpShown = false;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string& shown) {
        name = shown;
        char buffer[64] = {};
        win::GetWindowText(dialog, buffer, sizeof buffer);
        title = buffer;
        types = ComboItems(dialog, kTypes);
        selected = win::SendDlgItemMessage(dialog, kTypes, win::CB_GETCURSEL, 0, 0);
        newWindowShown = win::IsWindowVisible(win::GetDlgItem(dialog, kFileNewWindowBox)) != 0;
        helpShown = win::GetDlgItem(dialog, kFileHelpButton) != nullptr;
        win::SetDlgItemText(dialog, kName, (folder_ + "/picture.bmp").c_str());
        // Posted, so the OK is handled from the message queue after the hook has returned, not
        // inside it.
        win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    Counted file("");
    // The last argument preselects Bitmap, index 1; the hook leaves the type alone, so the same
    // index comes back.
    EXPECT_EQ(PartFilterFileDialog(kSomeClass, &registries_, kImportFilters, file.bytes, 1), 1);
    EXPECT_EQ(name, "#2101");   // the program's template
    EXPECT_EQ(title, "Import");
    EXPECT_EQ(types, (std::vector<std::string>{"Text Files (*.TXT)", "Bitmap Files (*.BMP)", "All Files (*.*)"}));
    EXPECT_EQ(selected, 1);
    EXPECT_FALSE(newWindowShown);
    EXPECT_TRUE(helpShown);
    EXPECT_EQ(test_support::Text(file.bytes), folder_ + "/picture.bmp");
    // The folder is remembered for the next dialog.
    EXPECT_EQ(RememberedFileFolder(), folder_);
}

TEST_F(PartFilterDialogTest, AllFilesAnswersTheFilterCountAndMinusOneTheFirst) {
    win::LRESULT selected = -1;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        selected = win::SendDlgItemMessage(dialog, kTypes, win::CB_GETCURSEL, 0, 0);
        win::SendDlgItemMessage(dialog, kTypes, win::CB_SETCURSEL, 2, 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the notice a user's choice would
        // cause is sent by hand.
        win::SendMessage(dialog, win::WM_COMMAND, win::MAKEWPARAM(kTypes, win::CBN_SELCHANGE),
                         reinterpret_cast<win::LPARAM>(win::GetDlgItem(dialog, kTypes)));
        win::SetDlgItemText(dialog, kName, (folder_ + "/picture.bmp").c_str());
        win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    Counted file("");
    // Asking for -1 preselects index 0. Choosing the third entry answers 2, one past the last
    // filter's index.
    EXPECT_EQ(PartFilterFileDialog(kSomeClass, &registries_, kImportFilters, file.bytes, -1), 2);
    EXPECT_EQ(selected, 0);
}

TEST_F(PartFilterDialogTest, ExportNamesANewFileAndCancelEmptiesTheName) {
    std::string title;
    std::vector<std::string> types;
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        char buffer[64] = {};
        win::GetWindowText(dialog, buffer, sizeof buffer);
        title = buffer;
        types = ComboItems(dialog, kTypes);
        win::SetDlgItemText(dialog, kName, (folder_ + "/new.txt").c_str());
        win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
    });
    Counted file("");
    // The typed file does not exist, and export accepts it; 0 is the single export filter.
    EXPECT_EQ(PartFilterFileDialog(kSomeClass, &registries_, kExportFilters, file.bytes, -1), 0);
    EXPECT_EQ(title, "Export");
    // A filter without an extension: "<name> Files " and "*.".
    EXPECT_EQ(types, (std::vector<std::string>{"Plain Files ", "All Files (*.*)"}));
    EXPECT_EQ(test_support::Text(file.bytes), folder_ + "/new.txt");
    win::SetDialogTestHook([&](win::HWND dialog, const std::string&) {
        win::PostMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
    });
    // Starts with text in the buffer, so the zero first byte below shows that Cancel cleared it.
    Counted left("left over");
    EXPECT_EQ(PartFilterFileDialog(kSomeClass, &registries_, kExportFilters, left.bytes, -1), -1);
    EXPECT_EQ(left.bytes[0], 0);
}

}  // namespace
