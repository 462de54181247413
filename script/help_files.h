// Help files opened for the help command and the Help menu, through the
// platform's help service. Every file asked for is remembered, so that each
// is told to close once when the program ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sys/sys_types.h"

// The file a request without a name opens.
inline constexpr char kDefaultHelpFile[] = "lumbra.hlp";

// The window the help requests name (the frame); null until set.
void SetHelpWindow(win::HWND window);
// file: counted name or null for the default; context 0 and keyword null
// ask for the index. True when the help viewer was given the file (a
// missing file is asked for all the same, and answers false).
bool ShowHelp(const unsigned char* file, uint32_t context, const unsigned char* keyword);
bool ShowHelpIndex(const unsigned char* file);
bool ShowHelpContext(const unsigned char* file, uint32_t context);
bool ShowHelpKeyword(const unsigned char* file, const unsigned char* keyword);
// At shutdown: every remembered file is told to quit once, then forgotten.
void CloseHelpFiles();
// The remembered files, in name order.
std::vector<std::string> OpenedHelpFiles();
