// The open and save dialogs: a name, the files of the folder that match the
// chosen filter, the folders, the file types and the drives.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include "platform/ui/commdlg.h"
#include "platform/ui/ui_internal.h"
#include "platform/util/paths.h"

namespace win::ui {
// Why the last common dialog failed (CommDlgExtendedError).
DWORD g_commonDialogError = 0;

// Old-style matching, without regard to case: "*.*" matches every name,
// also those without a dot.
bool MatchPattern(const char* pat, const char* name) {
    // Recursion comes back to this test with the rest of a pattern, so "a*.*" also matches "abc":
    // once the 'a' is used up, the tail "*.*" accepts "bc" without a dot.
    if (std::strcmp(pat, "*.*") == 0) return true;
    if (!*pat) return !*name;
    if (*pat == '*') {
        // A star tries each tail of the name, from the whole of it to the empty one. For "*.txt"
        // and "a.b.txt", the tail ".b.txt" fails at 'b' against 't', and the later tail ".txt"
        // matches.
        for (const char* n = name;; ++n) {
            if (MatchPattern(pat + 1, n)) return true;
            if (!*n) return false;
        }
    }
    // The name has run out while the pattern still wants a character. This comes after the star,
    // which may stand for nothing, and before '?', which may not.
    if (!*name) return false;
    if (*pat == '?' || std::tolower(static_cast<unsigned char>(*pat)) == std::tolower(static_cast<unsigned char>(*name)))
        return MatchPattern(pat + 1, name + 1);
    return false;
}

}  // namespace win::ui

namespace win {
namespace {

namespace fs = std::filesystem;

// FileTemplate makes neither of these controls. They exist only when a caller's own template
// brings them, so the code looks them up and tests for null before use.
constexpr int kHelp = 1038, kReadOnly = 1040;
// FileProc and its helpers find the controls by these numbers alone. A template loaded in Run in
// place of the built-in one has to use the same numbers, or those parts of the dialog stay dead.
constexpr int kNameLabel = 1090, kName = 1152, kFiles = 1120, kFolderLabel = 1091, kFolder = 1088, kFolders = 1121,
              kTypeLabel = 1089, kTypes = 1136, kDriveLabel = 1092, kDrives = 1137;

// Builds the dialog used when the caller names no template. The order of the items counts: a
// label's '&' letter moves the focus to the next control that can take it, so each label comes
// before its field.
DialogTemplate FileTemplate(const std::string& name, const std::string& caption) {
    DialogTemplate t;
    t.name = name;
    t.caption = caption;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.x = 20;
    t.y = 20;
    t.cx = 270;
    t.cy = 134;
    auto add = [&](const char* cls, const char* text, int id, int x, int y, int cx, int cy, DWORD style) {
        t.items.push_back({cls, text, id, x, y, cx, cy, style});
    };
    add("STATIC", "File &Name:", kNameLabel, 6, 6, 76, 9, SS_LEFT);
    add("EDIT", "", kName, 6, 16, 90, 12, WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP);
    // This list sorts itself, so Fill adds the files in whatever order the disk gives them. The
    // folder list below has no LBS_SORT, because ".." must stay at its head; Fill sorts those
    // names itself.
    add("LISTBOX", "", kFiles, 6, 32, 90, 68, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP);
    add("STATIC", "&Directories:", kFolderLabel, 110, 6, 92, 9, SS_LEFT);
    // SS_NOPREFIX shows an '&' in a folder name as it is instead of underlining the next letter.
    add("STATIC", "", kFolder, 110, 18, 92, 9, SS_LEFT | SS_NOPREFIX);
    add("LISTBOX", "", kFolders, 110, 32, 92, 68, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP);
    add("STATIC", "List Files of &Type:", kTypeLabel, 6, 104, 90, 9, SS_LEFT);
    add("COMBOBOX", "", kTypes, 6, 114, 90, 60, CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP);
    add("STATIC", "Dri&ves:", kDriveLabel, 110, 104, 92, 9, SS_LEFT);
    add("COMBOBOX", "", kDrives, 110, 114, 92, 68, CBS_DROPDOWNLIST | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP);
    add("BUTTON", "OK", IDOK, 208, 6, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP);
    add("BUTTON", "Cancel", IDCANCEL, 208, 24, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP);
    return t;
}

// One row of the file type box. The position in FileDialog::filters equals the row in the box, and
// the handler for kTypes relies on that.
struct Filter {
    std::string label;
    std::vector<std::string> patterns;
};

// Reads pairs of zero-terminated strings, label then patterns, up to an empty label. "Text\0*.txt;
// *.log\0\0" gives one filter with the label "Text" and the patterns "*.txt" and "*.log". The
// result is never empty, which WM_INITDIALOG needs when it takes size() - 1.
std::vector<Filter> ParseFilters(const char* f) {
    std::vector<Filter> out;
    while (f && *f) {
        Filter one;
        one.label = f;
        f += one.label.size() + 1;
        std::string pats = f;
        f += pats.size() + 1;
        size_t a = 0;
        // The test is <= so that the last piece, which has no ';' after it, is taken too. For
        // "a;b" the start goes 0, 2, 4 and the loop ends as 4 is past the size of 3.
        while (a <= pats.size()) {
            size_t b = pats.find(';', a);
            if (b == std::string::npos) b = pats.size();
            std::string p = pats.substr(a, b - a);
            // A piece of nothing but spaces makes the search return npos, and erase then removes
            // the whole piece, so it is dropped below.
            p.erase(0, p.find_first_not_of(' '));
            if (!p.empty()) one.patterns.push_back(p);
            a = b + 1;
        }
        if (one.patterns.empty()) one.patterns.push_back("*.*");
        out.push_back(one);
    }
    // A null or empty filter list still gives one row to choose.
    if (out.empty()) out.push_back({"All Files (*.*)", {"*.*"}});
    return out;
}

bool Wild(const std::string& s) { return s.find_first_of("*?") != std::string::npos; }

// The name field shows a pattern selected, so that typing replaces it.
void ShowName(HWND dlg, const std::string& text) {
    SetDlgItemText(dlg, kName, text.c_str());
    SendDlgItemMessage(dlg, kName, EM_SETSEL, 0, -1);
}

// The state of one dialog. It lives on the stack of Run while the modal dialog is up, and FileProc
// reaches it through the window. The ofn is the caller's own structure, so changes to it show at
// once. Accept fills result just before it ends the dialog with IDOK.
struct FileDialog {
    OPENFILENAME* ofn;
    bool save;
    std::string folder;
    std::vector<Filter> filters;
    std::vector<std::string> patterns;   // those shown now
    std::string result;
};

// The flag alone is not enough: the pointer is tested as well before FileProc calls through it.
bool Hooked(const OPENFILENAME* ofn) { return (ofn->Flags & OFN_ENABLEHOOK) && ofn->lpfnHook; }

FileDialog* Of(HWND dlg) { return reinterpret_cast<FileDialog*>(GetWindowLongPtr(dlg, DWL_USER)); }

// Rebuilds both lists from d->folder and d->patterns, so it must run after either changes. A
// folder that can't be read gives no error here; the lists then hold little more than "..".
void Fill(HWND dlg, FileDialog* d) {
    SendDlgItemMessage(dlg, kFiles, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(dlg, kFolders, LB_RESETCONTENT, 0, 0);
    SetDlgItemText(dlg, kFolder, d->folder.c_str());
    std::error_code ec;
    std::vector<std::string> folders, files;
    // The error_code forms are used for opening and for stepping, since the plain ones throw. An
    // error ends the loop and keeps the names found so far.
    for (fs::directory_iterator it(d->folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        // A separate error code, so that one entry that can't be examined, such as a broken link,
        // is passed over without ending the whole loop.
        std::error_code e2;
        if (it->is_directory(e2)) folders.push_back(name);
        else if (it->is_regular_file(e2))
            for (const std::string& p : d->patterns)
                if (ui::MatchPattern(p.c_str(), name.c_str())) {
                    files.push_back(name);
                    // Stops at the first pattern that fits, so a name that matches two patterns of
                    // the filter is listed once.
                    break;
                }
    }
    std::sort(folders.begin(), folders.end());
    // The root has no parent to go up to, so it gets no ".." row.
    if (d->folder != "/") SendDlgItemMessage(dlg, kFolders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
    for (const std::string& f : folders) SendDlgItemMessage(dlg, kFolders, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    for (const std::string& f : files) SendDlgItemMessage(dlg, kFiles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
}

std::string PatternText(const std::vector<std::string>& pats) {
    std::string s;
    for (const std::string& p : pats) s += (s.empty() ? "" : ";") + p;
    return s;
}

// Moves the dialog to another folder and refills the lists. Resolving the path turns "/a/b/.."
// into "/a", so the ".." row needs no case of its own. On failure it returns false with the folder
// and lists unchanged; the name field is left to the caller.
bool ChangeFolder(HWND dlg, FileDialog* d, const std::string& to) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(to), ec);
    if (ec || !IsDirectory(p.string())) return false;
    d->folder = p.string();
    Fill(dlg, d);
    return true;
}

// Gives the text of a list box row, or an empty string when the row doesn't exist. The buffer has
// one byte more than the length for the zero that LB_GETTEXT writes, and is then cut back.
std::string ItemText(HWND list, LRESULT i) {
    LRESULT n = SendMessage(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0) return "";
    std::string s(size_t(n) + 1, '\0');
    SendMessage(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(size_t(n));
    return s;
}

// OK: a pattern filters, a folder opens, a name is checked and taken.
void Accept(HWND dlg, FileDialog* d) {
    std::string typed = GetDlgItemString(dlg, kName);
    // For a field of spaces only, the search returns npos and the whole text goes, which leads to
    // the empty case below.
    typed.erase(0, typed.find_first_not_of(' '));
    while (!typed.empty() && typed.back() == ' ') typed.pop_back();
    if (typed.empty()) {
        // The highlighted folder opens.
        HWND fl = GetDlgItem(dlg, kFolders);
        if (GetFocus() == fl) {
            LRESULT i = SendMessage(fl, LB_GETCURSEL, 0, 0);
            if (i >= 0) ChangeFolder(dlg, d, JoinPath(d->folder, ItemText(fl, i)));
        }
        return;
    }
    // A leading slash, a backslash or a drive such as "c:" means the text stands by itself. Other
    // text is taken relative to the folder shown.
    bool absolute = typed[0] == '/' || typed[0] == '\\' || (typed.size() >= 2 && typed[1] == ':');
    std::string full = absolute ? TranslatePath(typed) : TranslatePath(JoinPath(d->folder, typed));
    if (Wild(typed)) {
        std::string folder = FolderOfPath(full);
        if (!folder.empty() && folder != d->folder && !ChangeFolder(dlg, d, folder)) {
            MessageBox(dlg, (folder + "\nPath not found.").c_str(), d->save ? "Save As" : "Open", MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        d->patterns = {FileNameOfPath(full)};
        // ChangeFolder, if it ran, filled the lists with the old patterns, so they are filled
        // again with the new one.
        Fill(dlg, d);
        ShowName(dlg, PatternText(d->patterns));
        return;
    }
    // Typing the name of a folder opens it and never returns it as the result. The pattern goes
    // back into the name field for the next choice.
    if (IsDirectory(full)) {
        ChangeFolder(dlg, d, full);
        ShowName(dlg, PatternText(d->patterns));
        return;
    }
    std::string name = FileNameOfPath(full);
    // The default extension goes on only when the name has no dot: with "txt", "report" becomes
    // "report.txt" and "report.old" stays. This must come before the checks below, so that they
    // test the name that will be returned.
    if (d->ofn->lpstrDefExt && *d->ofn->lpstrDefExt && name.find('.') == std::string::npos) full += std::string(".") + d->ofn->lpstrDefExt;
    const char* caption = d->save ? "Save As" : "Open";
    std::string folder = FolderOfPath(full);
    if (!folder.empty() && !IsDirectory(folder)) {
        MessageBox(dlg, (folder + "\nPath not found.\nPlease verify that the correct path was given.").c_str(), caption,
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    DWORD flags = d->ofn->Flags;
    // From here on, each refusal returns without EndDialog, so the dialog stays open with the
    // typed name in place.
    if (!d->save && (flags & OFN_FILEMUSTEXIST) && !FileExists(full)) {
        MessageBox(dlg, (full + "\nFile not found.\nPlease verify the correct filename was given.").c_str(), caption,
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (d->save && (flags & OFN_OVERWRITEPROMPT) && FileExists(full)) {
        if (MessageBox(dlg, (full + " already exists.\nDo you want to replace it?").c_str(), caption,
                       MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    // This can't follow the overwrite question for the same file, as one needs the file to exist
    // and the other needs it to be absent.
    if (d->save && (flags & OFN_CREATEPROMPT) && !FileExists(full)) {
        if (MessageBox(dlg, (full + "\nThis file does not exist.\nCreate the file?").c_str(), caption,
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    d->result = full;
    // The caller's read-only flag changes only when the dialog has the check box and OK has passed
    // every check above.
    if (GetDlgItem(dlg, kReadOnly) != nullptr) {
        if (IsDlgButtonChecked(dlg, kReadOnly)) d->ofn->Flags |= OFN_READONLY;
        else d->ofn->Flags &= ~OFN_READONLY;
    }
    EndDialog(dlg, IDOK);
}

// Returns TRUE for messages it has handled and FALSE for the rest, as a dialog procedure does.
// Setup happens in WM_INITDIALOG; after that the caller's hook sees each message first.
LRESULT FileProc(HWND dlg, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_INITDIALOG) {
        // Stored before any control is touched, so that messages caused by the setup itself find
        // the state through Of. Until then Of gives null and messages are left alone.
        SetWindowLongPtr(dlg, DWL_USER, l);
        FileDialog* d = reinterpret_cast<FileDialog*>(l);
        for (const Filter& f : d->filters) SendDlgItemMessage(dlg, kTypes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.label.c_str()));
        // nFilterIndex counts from 1, and 0 is taken as the first filter. Too high a value is
        // brought down to the last one: 5 with three filters gives row 2.
        size_t index = std::clamp<size_t>(d->ofn->nFilterIndex ? d->ofn->nFilterIndex - 1 : 0, 0, d->filters.size() - 1);
        SendDlgItemMessage(dlg, kTypes, CB_SETCURSEL, index, 0);
        d->patterns = d->filters[index].patterns;
        for (char c = 'A'; c <= 'Z'; ++c) {
            // The drives with a folder of their own, and C: always.
            std::string folder = GetDriveFolder(c);
            if (c != 'C' && folder == GetHomeFolder()) continue;
            // The letter must stay first in the label, since the kDrives handler reads the drive
            // back from that character.
            std::string label = std::string(1, char(std::tolower(c))) + ": " + folder;
            SendDlgItemMessage(dlg, kDrives, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
        }
        std::string first = d->ofn->lpstrFile ? d->ofn->lpstrFile : "";
        SendDlgItemMessage(dlg, kName, EM_LIMITTEXT, 259, 0);
        SetDlgItemText(dlg, kName, first.empty() ? PatternText(d->patterns).c_str() : first.c_str());
        Fill(dlg, d);
        if (HWND readOnly = GetDlgItem(dlg, kReadOnly)) {
            if (d->ofn->Flags & OFN_HIDEREADONLY) ShowWindow(readOnly, SW_HIDE);
            else CheckDlgButton(dlg, kReadOnly, (d->ofn->Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
        }
        if (HWND help = GetDlgItem(dlg, kHelp); help && !(d->ofn->Flags & OFN_SHOWHELP)) ShowWindow(help, SW_HIDE);
        // The hook runs last in the setup, so it finds the controls filled in. It is given the
        // OPENFILENAME and not the internal state, and its answer is not used here.
        if (Hooked(d->ofn)) d->ofn->lpfnHook(dlg, m, w, reinterpret_cast<LPARAM>(d->ofn));
        return TRUE;
    }
    FileDialog* d = Of(dlg);
    // A nonzero answer from the hook ends the handling, so a hook can replace what OK or a list
    // does.
    if (d && Hooked(d->ofn) && d->ofn->lpfnHook(dlg, m, w, l)) return TRUE;
    if (!d || m != WM_COMMAND) return FALSE;
    int id = LOWORD(DWORD(w));
    WORD code = HIWORD(DWORD(w));
    HWND ctl = GetDlgItem(dlg, id);
    switch (id) {
    case IDOK: Accept(dlg, d); return TRUE;
    case IDCANCEL: EndDialog(dlg, IDCANCEL); return TRUE;
    case kFiles:
        if (code == LBN_SELCHANGE) {
            LRESULT i = SendMessage(ctl, LB_GETCURSEL, 0, 0);
            if (i >= 0) SetDlgItemText(dlg, kName, ItemText(ctl, i).c_str());
        } else if (code == LBN_DBLCLK) {
            Accept(dlg, d);
        }
        return TRUE;
    case kFolders:
        if (code == LBN_DBLCLK) {
            LRESULT i = SendMessage(ctl, LB_GETCURSEL, 0, 0);
            // The name field is left as it is, so a pattern or name typed there carries over to
            // the new folder.
            if (i >= 0) ChangeFolder(dlg, d, JoinPath(d->folder, ItemText(ctl, i)));
        }
        return TRUE;
    case kTypes:
        if (code == CBN_SELCHANGE) {
            LRESULT i = SendMessage(ctl, CB_GETCURSEL, 0, 0);
            if (i >= 0 && size_t(i) < d->filters.size()) {
                // Written to the caller's structure at once, counted from 1, so the choice remains
                // even if the dialog is then cancelled.
                d->ofn->nFilterIndex = DWORD(i + 1);
                d->patterns = d->filters[size_t(i)].patterns;
                std::string typed = GetDlgItemString(dlg, kName);
                // A file name the user has typed is kept when the type changes; an empty field or
                // a pattern is replaced.
                if (typed.empty() || Wild(typed)) ShowName(dlg, PatternText(d->patterns));
                Fill(dlg, d);
            }
        }
        return TRUE;
    case kDrives:
        if (code == CBN_SELCHANGE) {
            LRESULT i = SendMessage(ctl, CB_GETCURSEL, 0, 0);
            char buf[8] = {};
            if (i >= 0 && SendMessage(ctl, CB_GETLBTEXTLEN, WPARAM(i), 0) > 0) {
                std::string label(size_t(SendMessage(ctl, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1, '\0');
                SendMessage(ctl, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(label.data()));
                buf[0] = label[0];
                ChangeFolder(dlg, d, GetDriveFolder(buf[0]));
            }
        }
        return TRUE;
    default: return FALSE;
    }
}

// Checks the request, picks the starting folder, runs the dialog and copies the result out. TRUE
// means the full path is in lpstrFile. FALSE with an error code of 0 means the user cancelled,
// which is how a caller tells that from a failure.
BOOL Run(OPENFILENAME* ofn, bool save) {
    ui::g_commonDialogError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME)) {
        ui::g_commonDialogError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!WindowSystemRunning()) {
        ui::g_commonDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    FileDialog d{ofn, save, "", ParseFilters(ofn->lpstrFilter), {}, ""};
    std::string first = ofn->lpstrFile ? ofn->lpstrFile : "";
    std::error_code ec;
    std::string start;
    // The starting folder comes from the caller's choice, then from the path in lpstrFile, then
    // from the current folder. If that is not a folder, the home folder is used.
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) start = TranslatePath(ofn->lpstrInitialDir);
    else if (!FolderOfPath(first).empty()) start = TranslatePath(FolderOfPath(first));
    else start = fs::current_path(ec).string();
    if (!IsDirectory(start)) start = GetHomeFolder();
    d.folder = fs::weakly_canonical(fs::path(start), ec).string();
    if (ec || d.folder.empty()) d.folder = start;
    if (!FolderOfPath(first).empty() && ofn->lpstrFile) {
        // The dialog's name field holds the name alone.
        std::string name = FileNameOfPath(first);
        // The start folder was taken from the path above, so the folder part can go now.
        // WM_INITDIALOG reads lpstrFile again for the name field, so this has to be done before
        // the dialog opens.
        std::memcpy(ofn->lpstrFile, name.c_str(), name.size() + 1);
    }
    const char* caption = ofn->lpstrTitle ? ofn->lpstrTitle : (save ? "Save As" : "Open");
    DialogTemplate t = FileTemplate(save ? "FileSave" : "FileOpen", caption);
    if ((ofn->Flags & OFN_ENABLETEMPLATE) && ofn->lpTemplateName) {
        // The loaded template replaces the built-in one whole, caption included, so the caption is
        // set again afterwards.
        if (!LoadDialogTemplate(reinterpret_cast<ModuleHandle>(ofn->hInstance), ofn->lpTemplateName, &t, nullptr)) {
            ui::g_commonDialogError = CDERR_FINDRESFAILURE;
            return FALSE;
        }
        t.caption = caption;
    }
    // The call returns after the dialog has ended, so the address of the local d stays valid for
    // as long as FileProc uses it.
    LRESULT r = DialogBoxIndirectParam(t, ofn->hwndOwner, FileProc, reinterpret_cast<LPARAM>(&d));
    if (r != IDOK) {
        // A negative result means the dialog could not be shown. Cancel also comes here but leaves
        // the error at 0.
        if (r < 0) ui::g_commonDialogError = CDERR_INITIALIZATION;
        return FALSE;
    }
    // The terminating zero must fit too: a path of 20 characters needs nMaxFile to be at least 21.
    // A path that is too long is not cut short.
    if (!ofn->lpstrFile || d.result.size() + 1 > ofn->nMaxFile) {
        ui::g_commonDialogError = FNERR_BUFFERTOOSMALL;
        // The size needed, in the first two bytes, as callers expect.
        if (ofn->lpstrFile && ofn->nMaxFile >= 2) {
            WORD need = WORD(std::min<size_t>(d.result.size() + 1, 0xFFFF));
            std::memcpy(ofn->lpstrFile, &need, 2);
        }
        return FALSE;
    }
    std::memcpy(ofn->lpstrFile, d.result.c_str(), d.result.size() + 1);
    size_t slash = d.result.find_last_of('/');
    ofn->nFileOffset = WORD(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = d.result.find_last_of('.');
    // Offsets count from the start of the path. "/a/b.txt" gives a file offset of 3 and an
    // extension offset of 5. For "/a.d/b" the last dot lies in the folder part, before the file
    // offset, so the extension offset is 0.
    ofn->nFileExtension = WORD(dot != std::string::npos && dot > ofn->nFileOffset ? dot + 1 : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        std::string title = d.result.substr(ofn->nFileOffset);
        // Unlike the full path, the title is cut to fit, with one place kept for the zero.
        size_t n = std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1);
        std::memcpy(ofn->lpstrFileTitle, title.data(), n);
        ofn->lpstrFileTitle[n] = 0;
    }
    return TRUE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return Run(ofn, false); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return Run(ofn, true); }
DWORD CommDlgExtendedError() { return ui::g_commonDialogError; }

}  // namespace win
