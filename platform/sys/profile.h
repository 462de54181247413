// Settings files in the old profile form: "[section]" lines, "key=value"
// lines, ";" comments.
//
// Sections and keys match without regard to letter case (the system's case
// tables), surrounding blanks are dropped and a value in matching quotes is
// read without them. When a section appears twice the first one counts.
// Writing rewrites only the lines it changes and keeps the rest of the file,
// including its line ends, comments and a missing final line end; the file is
// replaced in one step so that a failed write leaves the old one.
//
// A file named without a folder lives in the configuration folder
// (config_folder.h); a name with a folder is a path as paths.h translates it.
#pragma once
#include <string>
#include <string_view>

namespace win {

// The value of `key` in `section` copied into buffer (size bytes, zero
// terminated, cut to size - 1 characters); the characters copied. Absent:
// the default (null for ""). A null key lists the section's keys, a null
// section the file's sections: each name zero-terminated, one more zero at
// the end; when they do not fit, the last name is cut, two zeros end the
// buffer and the answer is size - 2.
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            int size, const char* file);
// The value read as an integer: blanks, an optional minus sign and leading
// digits (no digits: 0); the default when the key is absent. Negative values
// are kept, unlike the unsigned answer of the old call, because callers
// clamp them themselves.
int GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* file);
// Sets the key (a null value deletes it; a null key deletes every section of
// that name). False when the file can't be written or a name or value would
// break the file's form (a line end in any of them, "=" in a key, "]" in a
// section name, an empty section or key).
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

// The same calls on WIN.INI.
inline constexpr const char* kWinIniName = "WIN.INI";
int GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, int size);
int GetProfileInt(const char* section, const char* key, int defaultValue);
bool WriteProfileString(const char* section, const char* key, const char* value);

// The program's own settings file, and its switch that lets stacks load
// their own native libraries.
inline constexpr char kProgramSettingsName[] = "LUMBRA.INI";
inline constexpr char kInitSectionName[] = "Init";
inline constexpr char kLoadStackLibrariesName[] = "LoadStackLibraries";
// The folder extension libraries are loaded from, when not the one beside the program.
inline constexpr char kExtensionFolderSettingName[] = "ExtensionFolder";
// The host file the WAVE file output writes played sounds to.
inline constexpr char kSoundFileSettingName[] = "SoundFile";

// The host path a profile file name stands for.
std::string ProfileFilePath(const char* file);

// Writes made on behalf of scripts: the file must be a plain name ending in
// ".ini" (any case), without folders, drive letters or "..", so that a
// script can only touch settings files of the configuration folder; a file
// that is a link is refused rather than followed; and the settings of the
// program's own file that decide what it trusts (kLoadStackLibrariesName and
// kExtensionFolderSettingName) are not scripts' to write, since a stack
// could otherwise let native code in for the next start or open; nor is
// kSoundFileSettingName, which names a file the program overwrites. Every script-initiated settings write goes through
// here. Answers "" on success, else the reason the write was refused or
// failed.
std::string WriteScriptProfileString(const char* file, const char* section, const char* key, const char* value);
// "" when scripts may name the file, else why not.
std::string CheckScriptProfileName(std::string_view file);

}  // namespace win
