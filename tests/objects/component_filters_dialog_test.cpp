// The filters' own dialogs on the headless window system: the import and
// export file dialog lists the class's filters by name with their tags as
// file types, preselects the named one and answers the chosen filter and
// file; the "opened as" message box shows its text and title.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/component_filters.h"
#include "shell/filter_dialogs.h"
#include "platform/util/pstring.h"
#include "platform/ui_test_support.h"
#include "support/counted.h"

namespace {

using test_support::Counted;

using namespace win;
namespace fs = std::filesystem;

constexpr int kName = 1152, kTypes = 1136;
constexpr int kMessageText = 21;


bool Reader(const unsigned char*, ScriptValue*) { return true; }

std::vector<std::string> ComboItems(HWND dlg, int id) {
    std::vector<std::string> out;
    HWND combo = GetDlgItem(dlg, id);
    const LRESULT n = SendMessage(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char buf[256] = {};
        SendMessage(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}

ClassRecord* const kSomeClass = reinterpret_cast<ClassRecord*>(0x2000);

class FilterDialogTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        RegisterFilterProc(kSomeClass, &registries_, kImportFilters, Counted("Text"), Counted("TXT"), &Reader);
        RegisterFilterProc(kSomeClass, &registries_, kImportFilters, Counted("Bitmap"), Counted("BMP"), &Reader);
        RegisterFilterProc(kSomeClass, &registries_, kExportFilters, Counted("Plain"), nullptr, nullptr);
        dir_ = fs::temp_directory_path() /
               ("lumbra_filters_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "picture.bmp") << "x";
        folder_ = fs::canonical(dir_).string();
    }
    void TearDown() override {
        FreeFilterRegistries(kSomeClass, &registries_);
        fs::remove_all(dir_);
        uitest::UiTest::TearDown();
    }
    FilterRegistries registries_{};
    fs::path dir_;
    std::string folder_;
};

TEST_F(FilterDialogTest, ImportDialogListsTheFiltersAndAnswersTheChoice) {
    std::string title;
    std::vector<std::string> types;
    LRESULT selected = -1;
    SetDialogTestHook([&](HWND dlg, const std::string&) {
        char buf[64] = {};
        GetWindowText(dlg, buf, sizeof buf);
        title = buf;
        types = ComboItems(dlg, kTypes);
        selected = SendDlgItemMessage(dlg, kTypes, CB_GETCURSEL, 0, 0);
        SetDlgItemText(dlg, kName, (folder_ + "/picture.bmp").c_str());
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    ::CountedString file = {0};
    EXPECT_EQ(ImportExportFileDialog(kSomeClass, &registries_, kImportFilters, file, 1), 1);
    EXPECT_EQ(title, "Import");
    EXPECT_EQ(types, (std::vector<std::string>{"Text (*.TXT)", "Bitmap (*.BMP)"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(test_support::Text(file), folder_ + "/picture.bmp");
}

TEST_F(FilterDialogTest, ExportDialogIsTitledExportAndCancelEmptiesTheName) {
    std::string title;
    std::vector<std::string> types;
    SetDialogTestHook([&](HWND dlg, const std::string&) {
        char buf[64] = {};
        GetWindowText(dlg, buf, sizeof buf);
        title = buf;
        types = ComboItems(dlg, kTypes);
        PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    Counted file("left over");
    EXPECT_EQ(ImportExportFileDialog(kSomeClass, &registries_, kExportFilters, file, -1), -1);
    EXPECT_EQ(title, "Export");
    EXPECT_EQ(types, std::vector<std::string>{"Plain (*.*)"});
    EXPECT_EQ(file.bytes[0], 0);
}

TEST_F(FilterDialogTest, OpenedAsMessageShowsTheFiltersName) {
    std::string seen;
    std::string caption;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        char buf[256] = {};
        GetDlgItemText(dlg, kMessageText, buf, sizeof buf);
        seen = name + ":" + buf;
        char cap[64] = {};
        GetWindowText(dlg, cap, sizeof cap);
        caption = cap;
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    ShowOpenedAsMessage(Counted("PCX"));
    EXPECT_EQ(seen, "MessageBox:The file will be opened as a PCX file.");
    EXPECT_EQ(caption, "File Open");
}

}  // namespace
