/*
 * Picks the folder for settings files and creates folders on demand. The choice is worked out anew
 * at each call: a process-wide override first, then the program's own folder when it can be
 * written, then a folder below the user's configuration base. Choosing creates nothing; making the
 * folder is a separate, recursive step.
 */
#include "platform/sys/config_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/util/paths.h"

namespace win {
namespace {

std::string configurationOverride;

}  // namespace

std::string GetProgramFilePath() {
    // readlink adds no closing zero, so the returned length alone ends the text.
    char buffer[PATH_MAX + 1];
    ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
    if (length <= 0) return {};
    return std::string(buffer, size_t(length));
}

std::string GetProgramFolder() { return FolderOfPath(GetProgramFilePath()); }

std::string GetConfigurationFolder() {
    if (!configurationOverride.empty()) return configurationOverride;
    std::string programFolder = GetProgramFolder();
    if (!programFolder.empty() && access(programFolder.c_str(), W_OK) == 0) return programFolder;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The base directory specification says a relative value is to be ignored.
    std::string base = xdg != nullptr && xdg[0] == '/' ? std::string(xdg) : JoinPath(GetHomeFolder(), ".config");
    return JoinPath(base, "lumbra");
}

void SetConfigurationFolder(std::string_view folder) {
    configurationOverride = std::string(folder);
    while (configurationOverride.size() > 1 && configurationOverride.back() == '/') configurationOverride.pop_back();
}

bool EnsureFolderExists(const std::string& folder) {
    if (folder.empty() || IsDirectory(folder)) return !folder.empty();
    std::string parent = FolderOfPath(folder);
    if (!parent.empty() && parent != folder && !IsDirectory(parent) && !EnsureFolderExists(parent)) return false;
    // EEXIST counts as success when somebody else made the folder between the check and mkdir.
    return mkdir(folder.c_str(), 0755) == 0 || (errno == EEXIST && IsDirectory(folder));
}

}  // namespace win
