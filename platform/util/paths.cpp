/*
 * Maps drive-letter and backslash paths to host paths, and offers file tests, path splitting and
 * joining, temporary files and free space. TranslatePath is the centre: the system-text and
 * counted-string variants convert their text and pass it on. It replaces a drive by its folder
 * from the shared drive table, then looks for components that don't exist as spelled under another
 * letter case. The splitting functions work on text alone and accept both separators.
 */
#include "platform/util/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include "platform/util/case_tables.h"
#include "platform/util/charset.h"

namespace {

// Keyed by capital letter; a drive without an entry stands for the home folder.
std::map<char, std::string> driveFolders;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Folds 'c' and 'C' to one key, and answers 0 for anything but an ASCII letter.
char DriveKey(char letter) {
    if (letter >= 'a' && letter <= 'z') return char(letter - 32);
    return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

// Whether two host names match without regard to letter case, through the
// system's case tables; names with characters the system's set lacks match
// only exactly.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::string ma = Utf8ToMacRoman(a);
    std::string mb = Utf8ToMacRoman(b);
    // Converting back must give the original name. Otherwise characters lost in the conversion
    // could make two different names look equal.
    if (ma.size() != mb.size() || MacRomanToUtf8(ma) != a || MacRomanToUtf8(mb) != b) return false;
    for (size_t i = 0; i < ma.size(); ++i) {
        if (LowerCaseTable[uint8_t(ma[i])] != LowerCaseTable[uint8_t(mb[i])]) return false;
    }
    return true;
}

// The entry of `folder` matching `name` without regard to case; "" when none.
std::string FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
    // An empty folder means a relative path, so the search runs in the current directory.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::string best;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        // readdir promises no order, so the smallest name in byte order wins: of "Readme" and
        // "README", always "README".
        if (SameNameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
    }
    closedir(dir);
    return best;
}

// Empty components vanish: "/a//b/" gives "a" and "b". The caller must remember the leading and
// trailing separators itself.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

void SetDriveFolder(char letter, std::string_view folder) {
    char key = DriveKey(letter);
    if (key == 0) return;
    // An empty folder removes the mapping, which brings back the home folder default.
    if (folder.empty()) driveFolders.erase(key);
    else driveFolders[key] = std::string(folder);
}

std::string GetDriveFolder(char letter) {
    // A character that is no letter gives key 0, which SetDriveFolder never stores, so it ends at
    // the home folder too.
    auto it = driveFolders.find(DriveKey(letter));
    return it != driveFolders.end() ? it->second : GetHomeFolder();
}

void ClearDriveFolders() { driveFolders.clear(); }

std::string GetHomeFolder() {
    // The environment comes first, then the user database, and the root when neither names a
    // folder.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
    return "/";
}

std::string TranslatePath(std::string_view path) {
    std::string s(path);
    for (char& c : s) {
        if (c == '\\') c = '/';
    }
    // With drive C set to "/data/c", "C:\docs\a.txt" becomes "/data/c/docs/a.txt". A path without
    // a separator after the colon is also taken from the drive's folder.
    if (s.size() >= 2 && DriveKey(s[0]) != 0 && s[1] == ':') {
        std::string rest = s.substr(2);
        size_t skip = rest.find_first_not_of('/');
        s = JoinPath(GetDriveFolder(s[0]), skip == std::string::npos ? "" : rest.substr(skip));
    }
    // A path that exists as spelled is kept, so exact case wins over any other match.
    if (s.empty() || PathExists(s)) return s;

    bool absolute = s[0] == '/';
    bool trailingSeparator = s.size() > 1 && s.back() == '/';
    std::string result = absolute ? "/" : "";
    // Turns false at the first component without a match; the rest is then appended as spelled. A
    // path for a new file thus still gets its existing folders corrected.
    bool resolving = true;
    for (const std::string& part : SplitComponents(s)) {
        std::string exact = JoinPath(result, part);
        if (resolving && part != "." && part != ".." && !PathExists(exact)) {
            std::string found = FindEntryIgnoringCase(result, part);
            if (found.empty()) {
                resolving = false;
            } else {
                exact = JoinPath(result, found);
            }
        }
        result = exact;
    }
    if (trailingSeparator && result.back() != '/') result += '/';
    return result;
}

std::string TranslateSystemPath(std::string_view systemText) { return TranslatePath(MacRomanToUtf8(systemText)); }

std::string TranslateCountedPath(const unsigned char* counted) {
    if (counted == nullptr) return {};
    // The first byte holds the length, so the text starts one byte later and needs no terminating
    // zero.
    return TranslateSystemPath(std::string_view(reinterpret_cast<const char*>(counted + 1), counted[0]));
}

bool PathExists(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    // Anything that is not a directory passes, devices and pipes included.
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FolderOfPath(std::string_view path) {
    size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) --end;
    // No separator at all: the answer is empty, which JoinPath takes as no folder.
    if (end == 0) return {};
    size_t folderEnd = end - 1;
    // Keep the root separator ("/c" lies in "/").
    while (folderEnd > 0 && IsSeparator(path[folderEnd - 1])) --folderEnd;
    if (folderEnd == 0) return std::string(1, path[0]);
    std::string folder(path.substr(0, folderEnd));
    // "C:\a.txt" lies in "C:\", not in "C:".
    if (folder.size() == 2 && folder[1] == ':') folder += path[folderEnd];
    return folder;
}

std::string FileNameOfPath(std::string_view path) {
    size_t end = path.size();
    size_t start = end;
    while (start > 0 && !IsSeparator(path[start - 1])) --start;
    // A path ending in a separator has an empty file name.
    return std::string(path.substr(start));
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    // Without a folder the name stays untouched, leading separators included.
    if (folder.empty()) return std::string(name);
    std::string result(folder);
    if (!IsSeparator(result.back())) result += '/';
    size_t skip = 0;
    while (skip < name.size() && IsSeparator(name[skip])) ++skip;
    // Leading separators of the name are dropped, so "/a" and "/b" join to "/a/b" instead of
    // doubling the separator.
    result += name.substr(skip);
    return result;
}

std::string MakeTempFileName(const std::string& folder, std::string_view prefix) {
    // The number starts from the process id and the clock so that two
    // programs seldom try the same names; O_EXCL settles any race.
    unsigned base = unsigned(getpid()) * 7919u + unsigned(time(nullptr));
    for (unsigned attempt = 0; attempt < 10000; ++attempt) {
        std::string name = std::string(prefix) + std::to_string((base + attempt) % 100000) + ".TMP";
        std::string path = JoinPath(folder, name);
        // Creating the file reserves the name. The empty file stays behind, and removing it is up
        // to the caller.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        // Only a name already taken is worth another try; a missing folder or denied access would
        // fail the same way each time.
        if (errno != EEXIST) return {};
    }
    return {};
}

int64_t GetVolumeFreeSpace(const std::string& path) {
    struct statvfs vfs;
    if (path.empty() || statvfs(path.c_str(), &vfs) != 0) return -1;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. Both are widened
    // before multiplying, so large volumes don't overflow 32 bits.
    return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}
