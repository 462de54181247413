/*
 * Turns counted names into requests to the platform's WinHelp service and keeps a set of the names
 * asked for. Index, context and keyword requests all pass through one routine that picks a single
 * help command. The set exists for shutdown, which walks it to send the quit command and then
 * empties it. The window set beforehand goes along with these requests, the quit ones included.
 */
#include "script/help_files.h"

#include <cctype>
#include <set>

#include "platform/sys/help.h"
#include "platform/sys/sys_constants.h"

namespace {

// Names compare without regard to letter case, as the file system of help
// files does.
struct NoCaseLess {
    // Two spellings that differ only in case count as one entry, and the first one inserted stays.
    // When one name is the start of the other, the shorter sorts first.
    bool operator()(const std::string& a, const std::string& b) const {
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const int x = std::tolower(static_cast<unsigned char>(a[i]));
            const int y = std::tolower(static_cast<unsigned char>(b[i]));
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

std::set<std::string, NoCaseLess> openedFiles;
win::HWND helpWindow = nullptr;

std::string FromCounted(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

}  // namespace

void SetHelpWindow(win::HWND window) { helpWindow = window; }

bool ShowHelp(const unsigned char* file, uint32_t context, const unsigned char* keyword) {
    const std::string name = file != nullptr && file[0] > 0 ? FromCounted(file) : std::string(kDefaultHelpFile);
    // Remembered before the request is made, so a file that fails to open is told to quit as well.
    openedFiles.insert(name);
    bool asked = false;
    // A nonzero context wins over a keyword given with it.
    if (context != 0) {
        asked = win::WinHelp(helpWindow, name.c_str(), win::HELP_CONTEXT, context);
    } else if (keyword != nullptr) {
        const std::string word = FromCounted(keyword);
        asked = win::WinHelp(helpWindow, name.c_str(), win::HELP_KEY, reinterpret_cast<uintptr_t>(word.c_str()));
    } else {
        asked = win::WinHelp(helpWindow, name.c_str(), win::HELP_INDEX, 0);
    }
    // The service logs a request for a missing file too; only a file the
    // viewer was given counts as opened.
    const std::vector<win::HelpRequest>& requests = win::GetHelpRequests();
    return asked && !requests.empty() && !requests.back().viewedPath.empty();
}

bool ShowHelpIndex(const unsigned char* file) { return ShowHelp(file, 0, nullptr); }
bool ShowHelpContext(const unsigned char* file, uint32_t context) { return ShowHelp(file, context, nullptr); }
bool ShowHelpKeyword(const unsigned char* file, const unsigned char* keyword) { return ShowHelp(file, 0, keyword); }

void CloseHelpFiles() {
    for (const std::string& name : openedFiles) win::WinHelp(helpWindow, name.c_str(), win::HELP_QUIT, 0);
    openedFiles.clear();
}

std::vector<std::string> OpenedHelpFiles() { return {openedFiles.begin(), openedFiles.end()}; }
