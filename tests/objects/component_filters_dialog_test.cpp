// The filters' "opened as" message box on the headless window system shows
// its text and title (their file dialog: tests/ui/part_filter_dialog_test).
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

constexpr int kMessageText = 21;


bool Reader(const unsigned char*, ScriptValue*) { return true; }


// Stands for a class by its address alone. The tests read nothing through it, and SetUp and
// TearDown must pass the same value so that the registries are freed under the owner they were
// registered with.
ClassRecord* const kSomeClass = reinterpret_cast<ClassRecord*>(0x2000);

class FilterDialogTest : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        RegisterFilterProc(kSomeClass, &registries_, kImportFilters, Counted("Text"), Counted("TXT"), &Reader);
        RegisterFilterProc(kSomeClass, &registries_, kImportFilters, Counted("Bitmap"), Counted("BMP"), &Reader);
        RegisterFilterProc(kSomeClass, &registries_, kExportFilters, Counted("Plain"), nullptr, nullptr);
        // The running test's name is part of the path, so tests of this fixture don't share a
        // directory. Whatever an aborted earlier run left there is removed before the directory is
        // made.
        dir_ = fs::temp_directory_path() /
               ("lumbra_filters_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "picture.bmp") << "x";
        // fs::canonical fails on a path that doesn't exist, so this has to follow
        // create_directories.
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

TEST_F(FilterDialogTest, OpenedAsMessageShowsTheFiltersName) {
    std::string seen;
    std::string caption;
    // The hook works on the open message box and copies its text and title into the locals, which
    // the expectations read once the box has closed.
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        char buf[256] = {};
        GetDlgItemText(dlg, kMessageText, buf, sizeof buf);
        seen = name + ":" + buf;
        char cap[64] = {};
        GetWindowText(dlg, cap, sizeof cap);
        caption = cap;
        // Posted rather than sent: the OK command waits in the queue until the hook has returned,
        // and then it ends the box.
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    ShowOpenedAsMessage(Counted("PCX"));
    EXPECT_EQ(seen, "MessageBox:The file will be opened as a PCX file.");
    EXPECT_EQ(caption, "File Open");
}

}  // namespace
