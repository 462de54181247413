// The program's file choosing: stacks (filtered by the registered stack
// formats), files for the script's answer file and ask file, and the folder
// the user last chose a file in, over the system's open and save dialogs
// with the program's template (Help, Read Only, New Window) and hook.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/commdlg.h"
#include "runtime/korvin.h"

struct FilterRegistries;

// The flag sets of the dialogs.
inline constexpr win::DWORD kOpenStackFlags = 0x5870;     // file must exist, read-only choice
inline constexpr win::DWORD kOpenNoReadOnlyFlags = 0x5874;
inline constexpr win::DWORD kSaveStackFlags = 0x4876;     // overwrite prompt
inline constexpr win::DWORD kAnswerFileFlags = 0x5864;
inline constexpr win::DWORD kAskFileFlags = 0x4864;

// Hook data: the New Window box hidden, or ticked at the start.
inline constexpr win::LPARAM kHideNewWindow = 1;
inline constexpr win::LPARAM kTickNewWindow = 2;

// Stack dialogs' flags out.
inline constexpr uint16_t kStackDialogNewWindow = 1;
inline constexpr uint16_t kStackDialogReadOnly = 2;

// The control ids of the program's template.
inline constexpr int kFileHelpButton = 1038;
inline constexpr int kFileReadOnlyBox = 1040;
inline constexpr int kFileNewWindowBox = 1041;

// The help contexts of the dialogs.
inline constexpr uint16_t kHelpOpenDialog = 200;
inline constexpr uint16_t kHelpSaveDialog = 201;
inline constexpr uint16_t kHelpLocateStack = 212;
inline constexpr uint16_t kHelpNewStack = 237;

// A filter list of description and pattern pairs, each ended by a zero byte
// and the list by one more, bounded by its area: an entry that does not fit
// is left out whole.
inline constexpr size_t kFilterAreaSize = 768;
class FilterList {
public:
    explicit FilterList(size_t capacity = kFilterAreaSize) : capacity_(capacity) {}
    // False, leaving the list as it was, when the pair would not fit.
    bool Add(const std::string& description, const std::string& pattern);
    // Bar-separated pairs (a string-table text such as "All Files (*.*)|*.*|").
    bool AddBarPairs(const std::string& pairs);
    const char* Data() const { return bytes_.c_str(); }
    size_t Size() const { return bytes_.size() + 1; }   // with the closing zero
    int Count() const { return count_; }

private:
    size_t capacity_;
    std::string bytes_;
    int count_ = 0;
};

// The registered formats' pairs "<name> Files (*.<ext>)" and "*.<ext>"
// (kind 2: only formats that can create stacks), then All Files.
inline constexpr int kStackFilterOpen = 1;
inline constexpr int kStackFilterCreate = 2;
FilterList BuildStackFilter(int kind);
// The driver's type id at the 1-based filter index; 0 below 1 and for All Files.
uint32_t GetDriverForFilterIndex(int filterIndex, int kind);

// The New Window state the hook saw last.
bool LastNewWindowState();
win::LRESULT FileDialogHookProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Opens in the folder chosen last (the program's own current folder is never
// changed) and remembers the folder of a confirmed choice.
win::BOOL RunOpenFileDialog(win::OPENFILENAME* request);
const std::string& RememberedFileFolder();
void ForgetFileFolder();

// The stack dialogs: `name` (counted, 256 bytes) in: proposed, out: chosen
// (empty when cancelled); `driver` the chosen format's type id; `flags` in:
// bit 0 keeps New Window shown on a save; out: kStackDialog* bits.
bool OpenStackDialog(unsigned char* name, uint32_t* driver, uint16_t* flags);
bool SaveStackDialog(unsigned char* name, uint32_t* driver, uint16_t* flags);
bool NewStackDialog(unsigned char* name, uint32_t* driver, uint16_t* flags);
// The open dialog for a stack a script named that cannot be found.
bool LocateStackDialog(unsigned char* name, const unsigned char* title, bool* newWindow, bool* readOnly);

// answer file and ask file: `answer` (counted) in: the proposed path, out:
// the chosen one or empty; `types` comma-separated description and pattern
// pairs. True for OK.
bool ScriptFileDialog(unsigned char* answer, const unsigned char* prompt, const unsigned char* types, bool mayBeNew);

// A part class's import (open) or export dialog: its filters of `kind` as
// "<name> Files (*.<ext>)" pairs, then All Files; `preselect` -1 the first.
// `fileName` (counted) in: proposed, out: chosen or empty. Answers the
// chosen filter's index (the filter count for All Files), -1 when cancelled.
int32_t PartFilterFileDialog(ClassRecord* classRecord, const FilterRegistries* registries, uint8_t kind,
                             unsigned char* fileName, int32_t preselect);
