// The open and save dialogs on a temporary folder: listing, filters,
// folders, typed names, the overwrite prompt and the answers.
#include <cstring>
#include <filesystem>
#include <fstream>
#include "platform/ui/commdlg.h"
#include "platform/util/paths.h"
#include "ui_test_support.h"

namespace uitest {
namespace {

namespace fs = std::filesystem;

// Builds a small folder tree for every test, opens the common dialogs on it and checks the path,
// the offsets or the error they answer. The dialogs are modal, so whatever plays the user has to
// be in place before the call: queued keys, a hook that gets the dialog's window, or scripted
// answers. Inside a hook, sent messages finish at once and their effect can be read on the next
// line, while posted ones wait until the hook has returned. The fixture's record points into the
// fixture's own buffers, and the tests read the results from there.
constexpr int kName = 1152, kFiles = 1120, kFolders = 1121, kTypes = 1136;
// Label and pattern alternate, each ended by a zero. The literal's own closing zero follows the
// last written one, and that double zero ends the list.
const char kFilter[] = "Text Files (*.txt)\0*.txt\0Documents\0*.doc;*.TXT\0All Files (*.*)\0*.*\0";

// Reads a list box through its parent, so it serves a dialog and a plain parent window alike.
// LB_GETTEXT is given no buffer size, so entries have to stay under 256 characters. A count of
// LB_ERR is negative and gives an empty result.
std::vector<std::string> Items(HWND dlg, int id) {
    std::vector<std::string> out;
    HWND l = GetDlgItem(dlg, id);
    LRESULT n = SendMessage(l, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char buf[256] = {};
        SendMessage(l, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf));
        out.push_back(buf);
    }
    return out;
}

class UiFileDialogTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The test's name is part of the folder's name, so tests of this fixture do not share
        // files.
        dir = fs::temp_directory_path() / ("lumbra_ui_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown may have left, since the tests compare
        // whole listings.
        fs::remove_all(dir);
        fs::create_directories(dir / "Sub");
        // The capitals in D.TXT test matching and sorting without regard to case, and notes has no
        // extension, so neither of the first two filters shows it. Each stream is a temporary that
        // closes at the end of its statement, so the files are complete before a dialog lists
        // them.
        for (const char* f : {"b.txt", "a.txt", "c.doc", "D.TXT", "notes"}) std::ofstream(dir / f) << "x";
        std::ofstream(dir / "Sub" / "inner.txt") << "y";
        // Symbolic links in the temporary path are resolved here, because the tests compare
        // returned paths as text.
        folder = fs::canonical(dir).string();
        ofn.hwndOwner = parent;
        ofn.lpstrFilter = kFilter;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = sizeof title;
        ofn.lpstrInitialDir = initial.c_str();
        initial = folder;
        // The pointer is taken after the assignment, which may move the string's buffer.
        ofn.lpstrInitialDir = initial.c_str();
    }
    void TearDown() override {
        fs::remove_all(dir);
        UiTest::TearDown();
    }
    fs::path dir;
    std::string folder, initial;
    char file[260] = {};
    char title[64] = {};
    // Holds pointers to file, title and initial, so initial must not be changed without setting
    // lpstrInitialDir again.
    OPENFILENAME ofn;
};

TEST_F(UiFileDialogTest, ListsTheFolderFiltersByExtensionAndReturnsThePath) {
    std::vector<std::string> first, second, folders;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        EXPECT_EQ(name, "FileOpen");
        first = Items(dlg, kFiles);
        folders = Items(dlg, kFolders);
        // The second filter: two patterns.
        SendDlgItemMessage(dlg, kTypes, CB_SETCURSEL, 1, 0);
        // CB_SETCURSEL does not notify the parent, so the change a user would cause is sent by
        // hand. It is sent, not posted, so the list is refilled before it is read.
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(kTypes, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, kTypes)));
        second = Items(dlg, kFiles);
    });
    // The name field has the focus: type a name and press Return.
    InjectText("b.txt");
    InjectKey(VK_RETURN);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(first, (std::vector<std::string>{"a.txt", "b.txt", "D.TXT"}));
    // The order ignores case: sorted by byte value, D.TXT would come first.
    EXPECT_EQ(second, (std::vector<std::string>{"a.txt", "b.txt", "c.doc", "D.TXT"}));
    EXPECT_EQ(folders, (std::vector<std::string>{"..", "Sub"}));
    EXPECT_EQ(std::string(file), folder + "/b.txt");
    EXPECT_STREQ(title, "b.txt");
    // Both offsets count from the start of file. For a folder /tmp/x the path is /tmp/x/b.txt,
    // with the name at 7 and the extension, after its dot, at 9.
    EXPECT_EQ(std::string(file + ofn.nFileOffset), "b.txt");
    EXPECT_EQ(std::string(file + ofn.nFileExtension), "txt");
    // The filter index counts from 1, so combo box entry 1 is reported as 2.
    EXPECT_EQ(ofn.nFilterIndex, 2u);
}

TEST_F(UiFileDialogTest, TypedNamesFindFilesWithoutRegardToCaseAndOpenFolders) {
    std::vector<std::string> inSub;
    SetDialogTestHook([&](HWND dlg, const std::string&) {
        // Typing a folder and OK opens it; a pattern filters.
        SetDlgItemText(dlg, kName, "sub");
        SendMessage(dlg, WM_COMMAND, IDOK, 0);
        inSub = Items(dlg, kFiles);
        SetDlgItemText(dlg, kName, "..");
        SendMessage(dlg, WM_COMMAND, IDOK, 0);
        SetDlgItemText(dlg, kName, "*.doc");
        SendMessage(dlg, WM_COMMAND, IDOK, 0);
        EXPECT_EQ(Items(dlg, kFiles), (std::vector<std::string>{"c.doc"}));
        SetDlgItemText(dlg, kName, "C.DOC");
        // Posted because this OK ends the dialog, which should happen after the hook has returned.
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
    });
    ofn.Flags = OFN_FILEMUSTEXIST;
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(inSub, (std::vector<std::string>{"inner.txt"}));
    // The answer has the spelling on the disk, not the capitals that were typed.
    EXPECT_EQ(std::string(file), folder + "/c.doc");
}

TEST_F(UiFileDialogTest, AMissingFileIsRefusedWhenItMustExist) {
    int boxes = 0;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        // The hook is also called for the message box the dialog raises, so the name decides which
        // window is being answered.
        if (name == "MessageBox") {
            ++boxes;
            EXPECT_NE(GetDlgItemString(dlg, 21).find("File not found."), std::string::npos);
            PostMessage(dlg, WM_COMMAND, IDOK, 0);
            return;
        }
        SetDlgItemText(dlg, kName, "missing.txt");
        PostMessage(dlg, WM_COMMAND, IDOK, 0);
        // The refused OK leaves the dialog open, so a Cancel is queued as well to let the call
        // return.
        PostMessage(dlg, WM_COMMAND, IDCANCEL, 0);
    });
    ofn.Flags = OFN_FILEMUSTEXIST;
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);   // cancelled by the user
    EXPECT_EQ(boxes, 1);
}

TEST_F(UiFileDialogTest, SaveAsksBeforeReplacingAndAddsTheDefaultExtension) {
    std::vector<int> answers = {IDNO, IDYES};
    int asked = 0;
    SetDialogTestHook([&](HWND dlg, const std::string& name) {
        if (name == "MessageBox") {
            EXPECT_NE(GetDlgItemString(dlg, 21).find("already exists."), std::string::npos);
            // Every box takes the next entry, so answers must hold as many entries as boxes
            // appear.
            PostMessage(dlg, WM_COMMAND, answers[size_t(asked++)], 0);
            return;
        }
        EXPECT_EQ(name, "FileSave");
        // Typed without an extension: the default one makes it a.txt, which exists, so the
        // question is about the completed name.
        SetDlgItemText(dlg, kName, "a");
        PostMessage(dlg, WM_COMMAND, IDOK, 0);   // No: stays open
        PostMessage(dlg, WM_COMMAND, IDOK, 0);   // Yes: taken
    });
    ofn.Flags = OFN_OVERWRITEPROMPT;
    ofn.lpstrDefExt = "txt";
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(std::string(file), folder + "/a.txt");
    // A new name is taken without a question.
    asked = 0;
    SetDialogAnswers({DialogAnswer{"FileSave", {{kName, "fresh.txt"}}, {}, {}, IDOK}});
    ASSERT_TRUE(GetSaveFileName(&ofn));
    EXPECT_EQ(std::string(file), folder + "/fresh.txt");
    EXPECT_EQ(asked, 0);
}

TEST_F(UiFileDialogTest, ErrorsAreReported) {
    OPENFILENAME bad;
    // A size that does not fit the record is reported as CDERR_STRUCTSIZE, and no dialog answer is
    // prepared for this call.
    bad.lStructSize = 3;
    EXPECT_FALSE(GetOpenFileName(&bad));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
    EXPECT_FALSE(GetOpenFileName(nullptr));
    char tiny[8] = {};
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    SetDialogAnswers({DialogAnswer{"FileOpen", {{kName, "a.txt"}}, {}, {}, IDOK}});
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    WORD need = 0;
    // On this error the first two bytes of the buffer hold the size needed, copied out because a
    // char array need not be aligned for a WORD.
    std::memcpy(&need, tiny, 2);
    // Six characters for /a.txt and one for the closing zero: a folder of 30 characters needs 37.
    EXPECT_EQ(need, folder.size() + 7);
}

TEST_F(UiFileDialogTest, ListBoxesListFoldersByPattern) {
    HWND lb = Child("LISTBOX", "", LBS_SORT, 10, 10, 150, 100, 60);
    std::string spec = folder + "/*.TXT";
    // Success answers an index, so 0 is valid and LB_ERR is negative.
    EXPECT_GE(SendMessage(lb, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(spec.c_str())), 0);
    EXPECT_EQ(Items(parent, 60), (std::vector<std::string>{"a.txt", "b.txt", "D.TXT"}));
    // LB_DIR adds to what the list holds, so the files have to go first.
    SendMessage(lb, LB_RESETCONTENT, 0, 0);
    // DDL_EXCLUSIVE leaves the plain files out, and the folders appear in brackets although their
    // names do not fit *.TXT.
    SendMessage(lb, LB_DIR, DDL_DIRECTORY | DDL_EXCLUSIVE, reinterpret_cast<LPARAM>(spec.c_str()));
    EXPECT_EQ(Items(parent, 60), (std::vector<std::string>{"[..]", "[Sub]"}));
    std::string missing = folder + "/nowhere/*.*";
    EXPECT_EQ(SendMessage(lb, LB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(missing.c_str())), LB_ERR);
    HWND cb = Child("COMBOBOX", "", CBS_DROPDOWNLIST | CBS_SORT, 200, 10, 150, 100, 61);
    std::string docs = folder + "/*.doc";
    SendMessage(cb, CB_DIR, DDL_READWRITE, reinterpret_cast<LPARAM>(docs.c_str()));
    EXPECT_EQ(SendMessage(cb, CB_GETCOUNT, 0, 0), 1);
}

TEST_F(UiFileDialogTest, DriveLettersMapToTheirFolders) {
    ::SetDriveFolder('Q', folder + "/Sub");
    // The small drive letter, the backslash and the capitals must all be resolved to the real
    // path.
    SetDialogAnswers({DialogAnswer{"FileOpen", {{kName, "q:\\INNER.TXT"}}, {}, {}, IDOK}});
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(std::string(file), folder + "/Sub/inner.txt");
    ::ClearDriveFolders();
}

}  // namespace
}  // namespace uitest
