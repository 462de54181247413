// The stack, locate and script file dialogs over the system's open and save
// dialogs with the program's template and hook.
#include "ui/file_dialogs.h"

#include <algorithm>
#include <cstring>

#include "objects/component_filters.h"
#include "platform/util/paths.h"
#include "platform/util/pstring.h"
#include "resources/dialog_resource_ids.h"
#include "script/help_files.h"
#include "stackdb/keva.h"
#include "stackdb/stack_format.h"
#include "ui/dialog_layer.h"
#include "ui/dialog_settings.h"

namespace {

// Runs the stack, locate, script and part-filter file dialogs on the system's open and save
// dialogs. Each entry builds a FilterList, wraps it in a FileRequest, makes the system call inside
// a ModalScope and turns the chosen path back into a counted string. The program's template adds a
// new-window box and a Help button, which FileDialogHookProc serves through the shared State.
// State also carries the folder of the last successful open dialog to the next one. As there is a
// single State, it describes one file dialog at a time.
constexpr size_t kPathBufferSize = 256;

// An entry sets helpContext before its dialog opens, and the hook reads it when Help is pressed.
// newWindow travels the other way: the hook writes it as the dialog is destroyed, and the entry
// reads it once the system call has returned.
struct FileDialogState {
    std::string folder;        // remembered, empty at start
    uint16_t helpContext = kHelpOpenDialog;
    bool newWindow = false;
};
FileDialogState State;

std::string ProgramText(uint16_t id) {
    char buffer[256];
    return ProgramString(id, buffer, sizeof buffer);
}

bool CanCreate(const StackFormatDriver* driver) { return driver != nullptr && driver->DriverCreate != nullptr; }

// The drivers a filter of the kind lists, in registration order.
StackFormatDriver* DriverAt(int position, int kind) {
    int seen = 0;
    const uint16_t count = _GTN_GETSTACKFORMATCOUNT();
    for (uint16_t i = 0; i < count; ++i) {
        StackFormatDriver* driver = _GTN_GETSTACKFORMAT(i);
        // A skipped driver uses up no position: if the second of three drivers cannot create,
        // position 1 of the create list is the third. The filter list and GetDriverForFilterIndex
        // both count through here, which keeps a filter index and its driver matched.
        if (driver == nullptr || (kind == kStackFilterCreate && !CanCreate(driver))) continue;
        if (seen++ == position) return driver;
    }
    return nullptr;
}

// The request as every dialog of the program starts it.
struct FileRequest {
    // ofn points into these buffers, so a copied request would still refer to the original's. The
    // filter text is also held by address only and must outlive the dialog.
    char file[kPathBufferSize] = {0};
    char title[kPathBufferSize] = {0};
    win::OPENFILENAME ofn;
    explicit FileRequest(const char* filter) {
        ofn.hwndOwner = DialogOwnerWindow();
        ofn.hInstance = nullptr;
        ofn.lpstrFilter = filter;
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        // The system appends this to a name typed without an extension; PartFilterFileDialog
        // clears it because its files are not stacks.
        ofn.lpstrDefExt = "STA";
        ofn.lpTemplateName = win::MAKEINTRESOURCE(kDlgOpenFile);
        ofn.lpfnHook = &FileDialogHookProc;
    }
    void SetTitle(const std::string& text) {
        // The buffer starts zeroed and its last byte is never written, so a title that is too long
        // is cut but still ends in zero.
        std::strncpy(title, text.c_str(), sizeof title - 1);
        ofn.lpstrTitle = title;
    }
    // Without these two flags the system ignores lpTemplateName and lpfnHook, and the new-window
    // box and the Help button would be missing.
    void SetFlags(win::DWORD flags) { ofn.Flags = flags | win::OFN_ENABLETEMPLATE | win::OFN_ENABLEHOOK; }
    void Propose(const unsigned char* counted) {
        const size_t n = counted[0];   // at most 255, and the buffer holds 256
        std::memcpy(file, counted + 1, n);
        file[n] = 0;
    }
};

void ChosenToCounted(bool chosen, const char* path, unsigned char* name) {
    // The name is emptied first, so a cancelled dialog and a path that is too long both leave a
    // zero count.
    name[0] = 0;
    // A path a counted string cannot hold is refused rather than cut short.
    if (chosen && std::strlen(path) <= kMaxCountedLength) CStringToPString(path, name);
}

}  // namespace

bool FilterList::Add(const std::string& description, const std::string& pattern) {
    // Each text takes a zero byte, and the last 1 is for the extra zero that closes the whole
    // list. "Text" with "*.TXT" needs 4 + 1 + 5 + 1 + 1 = 12 bytes, of which 11 are appended here.
    // A pair that does not fit leaves the list unchanged.
    const size_t needed = bytes_.size() + description.size() + 1 + pattern.size() + 1 + 1;
    if (needed > capacity_) return false;
    bytes_ += description;
    bytes_.push_back('\0');
    bytes_ += pattern;
    bytes_.push_back('\0');
    ++count_;
    return true;
}

// Splits "All Files|*.*|Text|*.TXT" into two pairs: the first bar is at 9 and the next at 13, so
// the pattern is the 3 characters from 10, and the second pair starts at 14. A last description
// without a bar is dropped. False means that a pair did not fit; those before it stay.
bool FilterList::AddBarPairs(const std::string& pairs) {
    size_t at = 0;
    while (at < pairs.size()) {
        const size_t bar = pairs.find('|', at);
        if (bar == std::string::npos) break;
        const size_t next = pairs.find('|', bar + 1);
        const std::string pattern = pairs.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
        if (!Add(pairs.substr(at, bar - at), pattern)) return false;
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return true;
}

FilterList BuildStackFilter(int kind) {
    FilterList filter;
    const std::string allFiles = ProgramText(kStrAllFilesFilter);
    const std::string filesWord = ProgramText(kStrFilesWord);
    // Room for All Files stays: formats that do not fit before it are left out.
    FilterList reserve(kFilterAreaSize - (allFiles.size() + 1));
    for (int i = 0;; ++i) {
        StackFormatDriver* driver = DriverAt(i, kind);
        if (driver == nullptr) break;
        const std::string ext(PStringView(driver->extension));
        const std::string description = std::string(PStringView(driver->name)) + filesWord + "(*." + ext + ")";
        // The reserve list has the smaller capacity and only decides whether the pair fits; filter
        // receives the same pair. Stopping at the first failure, instead of trying later drivers,
        // keeps entry i + 1 equal to driver position i.
        if (!reserve.Add(description, "*." + ext)) break;
        filter.Add(description, "*." + ext);
    }
    filter.AddBarPairs(allFiles);
    return filter;
}

uint32_t GetDriverForFilterIndex(int filterIndex, int kind) {
    // The system counts filters from 1. With two matching drivers, 1 and 2 answer their typeId,
    // while 3, the All Files entry, finds no driver and answers 0.
    if (filterIndex < 1) return 0;
    StackFormatDriver* driver = DriverAt(filterIndex - 1, kind);
    return driver != nullptr ? driver->typeId : 0;
}

bool LastNewWindowState() { return State.newWindow; }

win::LRESULT FileDialogHookProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    switch (message) {
    case win::WM_INITDIALOG: {
        const auto* request = reinterpret_cast<const win::OPENFILENAME*>(lParam);
        // The request arrives in lParam with WM_INITDIALOG, and its lCustData says how the box
        // starts. Hiding wins over ticking when both bits are set.
        const win::LPARAM data = request != nullptr ? request->lCustData : kHideNewWindow;
        if (data & kHideNewWindow) win::ShowWindow(win::GetDlgItem(dialog, kFileNewWindowBox), win::SW_HIDE);
        else if (data & kTickNewWindow) win::CheckDlgButton(dialog, kFileNewWindowBox, win::BST_CHECKED);
        win::SetFocus(dialog);
        return 0;
    }
    case win::WM_COMMAND:
        if (win::LOWORD(win::DWORD(wParam)) == kFileHelpButton) ShowHelpContext(nullptr, State.helpContext);
        return 0;
    case win::WM_DESTROY:
        // Child controls still exist while their parent handles WM_DESTROY, so the tick can be
        // read here. It is recorded after Cancel as well as after OK.
        State.newWindow = win::IsDlgButtonChecked(dialog, kFileNewWindowBox) == win::BST_CHECKED;
        return 0;
    default: return 0;
    }
}

win::BOOL RunOpenFileDialog(win::OPENFILENAME* request) {
    // The folder chosen last is where the dialog opens; the program's own
    // current folder stays where it was.
    if (!State.folder.empty() && request->lpstrInitialDir == nullptr) request->lpstrInitialDir = State.folder.c_str();
    const win::BOOL chosen = win::GetOpenFileName(request);
    // Cancel leaves the remembered folder as it was. lpstrInitialDir may point into this very
    // string, so the string is replaced only after the system call and the pointer is not to be
    // used afterwards.
    if (chosen && request->lpstrFile != nullptr) State.folder = FolderOfPath(request->lpstrFile);
    return chosen;
}

const std::string& RememberedFileFolder() { return State.folder; }
void ForgetFileFolder() { State.folder.clear(); }

namespace {

enum class StackDialogKind { kOpen, kSave, kNew };

bool StackFileDialog(unsigned char* name, uint32_t* driver, uint16_t* flags, int kind, win::DWORD dialogFlags,
                     uint16_t titleId, StackDialogKind which) {
    // Must stay a named local: the request keeps a pointer into its bytes until the dialog
    // returns.
    const FilterList filter = BuildStackFilter(kind);
    FileRequest request(filter.Data());
    request.SetTitle(ProgramText(titleId));
    request.SetFlags(dialogFlags);
    const bool save = which == StackDialogKind::kSave;
    request.ofn.lCustData = GetDialogSettings().openWithNewWindow() ? kTickNewWindow : 0;
    // For a save, flags is read before it is written: the new-window box appears only when the
    // caller passes kStackDialogNewWindow in it.
    if (save && !(flags != nullptr && (*flags & kStackDialogNewWindow))) request.ofn.lCustData = kHideNewWindow;
    request.Propose(name);
    // An empty name would leave a new stack without a proposal, so the program's untitled name is
    // offered; a name given by the caller is kept.
    if (which == StackDialogKind::kNew && name[0] == 0) {
        const std::string untitled = ProgramText(kStrUntitledStack);
        std::strncpy(request.file, untitled.c_str(), sizeof request.file - 1);
    }
    State.newWindow = false;
    win::BOOL chosen;
    {
        // The scope ends before PumpPaintMessages, so the modal count and the captions are already
        // restored when the waiting windows paint.
        ModalScope modal;
        if (which == StackDialogKind::kOpen) {
            State.helpContext = kHelpOpenDialog;
            chosen = RunOpenFileDialog(&request.ofn);
        } else {
            State.helpContext = save ? kHelpSaveDialog : kHelpNewStack;
            // The save call bypasses RunOpenFileDialog, so saving or creating a stack neither uses
            // nor changes the remembered folder.
            chosen = win::GetSaveFileName(&request.ofn);
        }
    }
    PumpPaintMessages();
    // Up to here name held the proposal; now it becomes the answer, empty after Cancel.
    ChosenToCounted(chosen != 0, request.file, name);
    if (flags != nullptr) {
        *flags = State.newWindow ? kStackDialogNewWindow : 0;
        if (which != StackDialogKind::kSave && chosen && (request.ofn.Flags & win::OFN_READONLY))
            *flags |= kStackDialogReadOnly;
    }
    if (driver != nullptr) *driver = chosen ? GetDriverForFilterIndex(int(request.ofn.nFilterIndex), kind) : 0;
    // The tick becomes the new preference only when a stack was really opened or created; a save
    // or a cancelled dialog leaves the setting alone.
    if (which != StackDialogKind::kSave && chosen) GetDialogSettings().setOpenWithNewWindow(State.newWindow);
    return chosen != 0 && name[0] != 0;
}

}  // namespace

bool OpenStackDialog(unsigned char* name, uint32_t* driver, uint16_t* flags) {
    return StackFileDialog(name, driver, flags, kStackFilterOpen, kOpenStackFlags, kStrOpenStackTitle,
                           StackDialogKind::kOpen);
}
bool SaveStackDialog(unsigned char* name, uint32_t* driver, uint16_t* flags) {
    return StackFileDialog(name, driver, flags, kStackFilterCreate, kSaveStackFlags, kStrSaveStackTitle,
                           StackDialogKind::kSave);
}
bool NewStackDialog(unsigned char* name, uint32_t* driver, uint16_t* flags) {
    return StackFileDialog(name, driver, flags, kStackFilterCreate, kSaveStackFlags, kStrNewStackTitle,
                           StackDialogKind::kNew);
}

bool LocateStackDialog(unsigned char* name, const unsigned char* title, bool* newWindow, bool* readOnly) {
    const FilterList filter = BuildStackFilter(kStackFilterOpen);
    FileRequest request(filter.Data());
    if (title != nullptr) request.SetTitle(std::string(PStringView(title)));
    // A null readOnly or newWindow means that the caller does not want that choice, so other flags
    // are used or the box is hidden.
    request.SetFlags(readOnly != nullptr ? kOpenStackFlags : kOpenNoReadOnlyFlags);
    request.ofn.lCustData = newWindow == nullptr ? kHideNewWindow
                            : GetDialogSettings().openWithNewWindow() ? kTickNewWindow : 0;
    request.Propose(name);
    State.helpContext = kHelpLocateStack;
    State.newWindow = false;
    win::BOOL chosen;
    {
        ModalScope modal;
        chosen = RunOpenFileDialog(&request.ofn);
    }
    PumpPaintMessages();
    // Unlike StackFileDialog, a cancelled dialog leaves the caller's name untouched.
    if (chosen) ChosenToCounted(true, request.file, name);
    if (newWindow != nullptr) *newWindow = chosen && State.newWindow;
    if (readOnly != nullptr) *readOnly = chosen && (request.ofn.Flags & win::OFN_READONLY);
    return chosen != 0;
}

bool ScriptFileDialog(unsigned char* answer, const unsigned char* prompt, const unsigned char* types, bool mayBeNew) {
    // The type list's commas become the pairs' zero bytes; the list is bounded
    // like every filter area and ends with an empty description.
    FilterList filter;
    const std::string list(PStringView(types));
    size_t at = 0;
    while (at < list.size()) {
        const size_t comma = list.find(',', at);
        const std::string description = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        std::string pattern;
        size_t next = std::string::npos;
        if (comma != std::string::npos) {
            next = list.find(',', comma + 1);
            pattern = list.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
        }
        // "Stacks,*.STA,All" gives two pairs, "Stacks" with "*.STA" and "All" with "*.*", because
        // a description without a pattern shows every file. The first pair that does not fit ends
        // the list.
        if (!filter.Add(description, pattern.empty() ? "*.*" : pattern)) break;
        if (next == std::string::npos) break;
        at = next + 1;
    }
    FileRequest request(filter.Count() > 0 ? filter.Data() : nullptr);
    // The first pair is the one shown first, whatever the list holds.
    request.ofn.nFilterIndex = 1;
    if (prompt != nullptr) request.SetTitle(std::string(PStringView(prompt)));
    request.SetFlags(mayBeNew ? kAskFileFlags : kAnswerFileFlags);
    request.ofn.lCustData = kHideNewWindow;
    // Declared outside the block below because lpstrInitialDir points into it until the dialog has
    // returned.
    std::string initialFolder;
    if (answer[0] != 0) {
        unsigned char part[256];
        _GTN_GETFOLDERPART(answer, part);
        initialFolder.assign(PStringView(part));
        while (initialFolder.size() > 1 && (initialFolder.back() == '\\' || initialFolder.back() == '/'))
            initialFolder.pop_back();
        _GTN_GETFILENAMEPART(answer, part);
        request.Propose(part);
        // RunOpenFileDialog fills in the remembered folder only where this is null, so a folder
        // given in the answer takes precedence.
        if (!initialFolder.empty()) request.ofn.lpstrInitialDir = initialFolder.c_str();
    }
    State.helpContext = kHelpOpenDialog;
    win::BOOL chosen;
    {
        ModalScope modal;
        chosen = RunOpenFileDialog(&request.ofn);
    }
    PumpPaintMessages();
    ChosenToCounted(chosen != 0, request.file, answer);
    return chosen != 0 && answer[0] != 0;
}

int32_t PartFilterFileDialog(ClassRecord*, const FilterRegistries* registries, uint8_t kind, unsigned char* fileName,
                             int32_t preselect) {
    // Every kind other than kExportFilters is treated as an import.
    const bool import = kind != kExportFilters;
    // "<name> Files (*.<ext>)" and "*.<ext>" for each filter of the class,
    // then All Files; the area is bounded like every filter list.
    FilterList filter;
    const std::string files = ProgramText(kStrFilesWord);
    const int32_t count = GetFilterCount(registries, kind);
    int32_t listed = 0;
    for (int32_t i = 0; i < count; ++i) {
        // One byte more than the longest text, for the count; zeroed, so an entry that is not
        // filled in reads as empty.
        unsigned char name[kFilterNameLength + 1] = {0};
        unsigned char tag[kFilterTagLength + 1] = {0};
        GetFilterInfo(registries, kind, i, name, tag);
        const std::string extension(PStringView(tag));
        const std::string description = extension.empty() ? std::string(PStringView(name)) + files
                                                          : std::string(PStringView(name)) + files + "(*." + extension + ")";
        // Stopping here keeps the listed filters an unbroken run from 0, so that entry i + 1 is
        // filter i for the arithmetic below.
        if (!filter.Add(description, "*." + extension)) break;
        ++listed;
    }
    filter.AddBarPairs(ProgramText(kStrAllFilesFilter));
    FileRequest request(filter.Data());
    // Turns the filter number counted from 0 into the system's index from 1. With 3 listed, a
    // preselect of 2 gives 3, while -1 or 3 falls back to the first entry.
    request.ofn.nFilterIndex = win::DWORD(preselect < 0 || preselect >= listed ? 1 : preselect + 1);
    request.SetTitle(ProgramText(import ? kStrImportTitle : kStrExportTitle));
    // An export names a file that may not exist yet, and asks before
    // replacing one that does.
    request.SetFlags(import ? kOpenNoReadOnlyFlags
                            : (kOpenNoReadOnlyFlags & ~win::OFN_FILEMUSTEXIST) | win::OFN_OVERWRITEPROMPT);
    request.ofn.lpstrDefExt = nullptr;
    request.ofn.lCustData = kHideNewWindow;
    if (fileName[0] != 0) request.Propose(fileName);
    State.helpContext = import ? kHelpOpenDialog : kHelpSaveDialog;
    win::BOOL chosen;
    {
        ModalScope modal;
        // Exports use the open dialog too; the flags set above let it accept a name that does not
        // exist yet.
        chosen = RunOpenFileDialog(&request.ofn);
    }
    PumpPaintMessages();
    ChosenToCounted(chosen != 0, request.file, fileName);
    // -1 covers both a cancelled dialog and a path too long for the counted name.
    if (chosen == 0 || fileName[0] == 0) return -1;
    // The All Files entry answers the number of filters: no filter of the class.
    return std::min(int32_t(request.ofn.nFilterIndex) - 1, listed);
}
