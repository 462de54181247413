// Host paths for the names that stacks and scripts give.
//
// Names written for the old file system use "\" or "/", may begin with a
// drive letter, and match files without regard to letter case. Translation
// turns such a name into a host path (UTF-8). Paths here are never handed to
// a shell.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The folder that drive `letter` ("C:\") stands for; letters without a folder
// of their own stand for the user's home folder. An empty folder restores the
// default. Letters are taken without regard to case; other characters are
// ignored.
void SetDriveFolder(char letter, std::string_view folder);
std::string GetDriveFolder(char letter);
void ClearDriveFolders();
// $HOME, else the password database's home, else "/".
std::string GetHomeFolder();

// Translates a host-text (UTF-8) name: separators become "/", a drive letter
// becomes its folder, and when the name does not exist as written each
// existing folder on the way is searched for a component that matches
// without regard to letter case (the first in byte order when several do).
// A component that is not found keeps its spelling, and so do all after it.
std::string TranslatePath(std::string_view path);
// The same for a name in the system's character set, plain or counted.
std::string TranslateSystemPath(std::string_view systemText);
std::string TranslateCountedPath(const unsigned char* counted);

bool PathExists(const std::string& path);
// An existing file that is not a folder.
bool FileExists(const std::string& path);
bool IsDirectory(const std::string& path);
// "a/b/c.txt" gives "a/b" and "c.txt"; "c.txt" gives "" and "c.txt"; "/c"
// gives "/" and "c". Both separators count.
std::string FolderOfPath(std::string_view path);
std::string FileNameOfPath(std::string_view path);
// Joins with one "/" between; an empty folder gives the name alone.
std::string JoinPath(std::string_view folder, std::string_view name);
// Creates a new empty file with a name of its own in `folder` (prefix, then
// a number, then ".TMP") and answers its path; "" when none could be made.
std::string MakeTempFileName(const std::string& folder, std::string_view prefix);
// Bytes free for the user on the volume holding `path`; -1 when unknown.
int64_t GetVolumeFreeSpace(const std::string& path);
