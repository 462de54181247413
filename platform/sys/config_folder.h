// Where the program lives and where its settings go.
//
// Settings files (LUMBRA.INI, WIN.INI) sit beside the program when that folder
// is writable, else in $XDG_CONFIG_HOME/lumbra/ (~/.config/lumbra/ without
// the variable). Tests point the folder elsewhere with SetConfigurationFolder.
#pragma once
#include <string>
#include <string_view>

namespace win {

// The program file's full host path; "" when the host does not tell.
std::string GetProgramFilePath();
// The folder holding the program file, without a closing "/".
std::string GetProgramFolder();
// The folder of the settings files (not created here).
std::string GetConfigurationFolder();
// Overrides the folder; an empty text goes back to the default choice.
void SetConfigurationFolder(std::string_view folder);
// Creates the folder and its parents when missing; false when that fails.
bool EnsureFolderExists(const std::string& folder);

}  // namespace win
