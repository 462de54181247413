// Help files.
//
// WinHelp requests are written to a log (lumbra-help.log in the configuration
// folder) and kept in memory for whoever wants to see what was asked; where
// the help file exists, the host's viewer opens it (xdg-open with the file
// as its one argument, started like any program: no shell). The host viewer
// knows nothing of contexts, keywords or quitting, so those stay in the log.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/sys/sys_types.h"

namespace win {

struct HelpRequest {
    std::string file;      // as the caller named it, system text
    UINT command;          // HELP_CONTEXT, HELP_KEY, HELP_INDEX, HELP_QUIT
    uintptr_t data;        // the context number; 0 for the others
    std::string keyword;   // HELP_KEY's keyword, system text
    std::string viewedPath;   // the host file handed to the viewer, "" when none was
};

// data: HELP_CONTEXT the context number, HELP_KEY a pointer to the
// zero-terminated keyword, the others 0. False for a missing file name, an
// unknown command or a viewer that would not start.
BOOL WinHelp(HWND window, const char* file, UINT command, uintptr_t data);

// The requests since the start or the last clear, oldest first.
const std::vector<HelpRequest>& GetHelpRequests();
void ClearHelpRequests();
// How the viewer is started: given the argument vector (viewer, file),
// answers whether it started. The default spawns it; tests record instead.
using HelpViewerLauncher = std::function<bool(const std::vector<std::string>& argv)>;
void SetHelpViewerLauncher(HelpViewerLauncher launcher);   // empty: the default
// The viewer program ("" restores xdg-open).
void SetHelpViewerProgram(const std::string& program);
// The host file a help file name stands for: a bare name lies beside the program.
std::string HelpFilePath(const char* file);

}  // namespace win
