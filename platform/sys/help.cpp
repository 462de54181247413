/*
 * Passes help requests to the host's viewer and records the accepted ones in memory and in a log.
 * WinHelp checks its arguments, finds the host file through HelpFilePath and starts the viewer
 * through the launcher that was set, or else through SpawnViewer. It then stores the request and
 * logs it, whether or not a viewer started. Requests, launcher and viewer program are shared state
 * without a lock, so calls must not overlap between threads.
 */
#include "platform/sys/help.h"

#include <fstream>

#include "platform/sys/config_folder.h"
#include "platform/sys/launch.h"
#include "platform/sys/sys_constants.h"
#include "platform/util/charset.h"
#include "platform/util/paths.h"

namespace win {
namespace {

constexpr const char* kHelpLogName = "lumbra-help.log";
constexpr const char* kDefaultViewer = "xdg-open";

std::vector<HelpRequest> requests;
HelpViewerLauncher viewerLauncher;
std::string viewerProgram = kDefaultViewer;

// Also serves as the test for known commands: WinHelp refuses those that give null here, so
// AppendToLog can write the name unchecked. A new command needs its case here first.
const char* CommandName(UINT command) {
    switch (command) {
        case HELP_CONTEXT: return "HELP_CONTEXT";
        case HELP_KEY: return "HELP_KEY";
        case HELP_INDEX: return "HELP_INDEX";
        case HELP_QUIT: return "HELP_QUIT";
        default: return nullptr;
    }
}

bool SpawnViewer(const std::vector<std::string>& argv) { return SpawnProgram(argv) >= kFirstValidInstance; }

void AppendToLog(const HelpRequest& r) {
    std::string folder = GetConfigurationFolder();
    // Help still opens when the log can't be written; the log is only a record.
    if (!EnsureFolderExists(folder)) return;
    std::ofstream log(JoinPath(folder, kHelpLogName), std::ios::app | std::ios::binary);
    log << CommandName(r.command) << ' ' << MacRomanToUtf8(r.file);
    if (r.command == HELP_CONTEXT) log << ' ' << r.data;
    if (r.command == HELP_KEY) log << ' ' << MacRomanToUtf8(r.keyword);
    if (!r.viewedPath.empty()) log << " -> " << r.viewedPath;
    log << '\n';
}

}  // namespace

std::string HelpFilePath(const char* file) {
    if (file == nullptr || file[0] == '\0') return {};
    std::string_view name = file;
    // A drive letter without a slash, as in "C:GUIDE.HLP", also counts as naming a folder.
    bool hasFolder = name.find_first_of("/\\") != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
    if (hasFolder) return TranslateSystemPath(name);
    return TranslatePath(JoinPath(GetProgramFolder(), MacRomanToUtf8(name)));
}

BOOL WinHelp(HWND window, const char* file, UINT command, uintptr_t data) {
    (void)window;   // the host viewer has no owner window
    if (file == nullptr || file[0] == '\0' || CommandName(command) == nullptr) return 0;
    HelpRequest r{file, command, command == HELP_CONTEXT ? data : 0, {}, {}};
    if (command == HELP_KEY) {
        const char* keyword = reinterpret_cast<const char*>(data);
        if (keyword == nullptr) return 0;
        r.keyword = keyword;
    }
    // Stays true for HELP_QUIT and for a help file that doesn't exist: such requests succeed with
    // an empty viewedPath. Past this point, a viewer that fails to start is what makes the answer
    // 0.
    bool started = true;
    if (command != HELP_QUIT) {
        std::string path = HelpFilePath(file);
        if (FileExists(path)) {
            std::vector<std::string> argv = {viewerProgram, PathArgument(path)};
            started = viewerLauncher ? viewerLauncher(argv) : SpawnViewer(argv);
            if (started) r.viewedPath = path;
        }
    }
    requests.push_back(r);
    AppendToLog(r);
    return started ? 1 : 0;
}

const std::vector<HelpRequest>& GetHelpRequests() { return requests; }

void ClearHelpRequests() { requests.clear(); }

void SetHelpViewerLauncher(HelpViewerLauncher launcher) { viewerLauncher = std::move(launcher); }

void SetHelpViewerProgram(const std::string& program) { viewerProgram = program.empty() ? kDefaultViewer : program; }

}  // namespace win
