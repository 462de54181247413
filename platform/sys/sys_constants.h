// Numbers of the non-window services, with the values the old calls used.
#pragma once
#include <cstdint>

namespace win {

// Answers of LoadLibrary and WinExec below 32 are errors, as the old calls
// gave them; 32 and above are handles.
constexpr unsigned kFirstValidInstance = 32;
constexpr unsigned kLoadErrorOutOfMemory = 0;
constexpr unsigned kLoadErrorFileNotFound = 2;      // no such file
constexpr unsigned kLoadErrorPathNotFound = 3;      // a folder on the way is missing
constexpr unsigned kLoadErrorAccessDenied = 5;      // the file can't be read or run
constexpr unsigned kLoadErrorNoMemory = 8;
constexpr unsigned kLoadErrorInvalidProgram = 11;   // not a program or library of this host
constexpr unsigned kLoadErrorInvalidLibrary = 20;   // a library whose resource table is unusable

// FindExecutable and ShellExecute answers.
constexpr unsigned SE_ERR_FNF = 2;
constexpr unsigned SE_ERR_PNF = 3;
constexpr unsigned SE_ERR_ACCESSDENIED = 5;
constexpr unsigned SE_ERR_OOM = 8;
constexpr unsigned SE_ERR_NOASSOC = 31;

// Standard clipboard formats.
constexpr unsigned CF_TEXT = 1;
constexpr unsigned CF_BITMAP = 2;
constexpr unsigned CF_METAFILEPICT = 3;
constexpr unsigned CF_SYLK = 4;
constexpr unsigned CF_DIF = 5;
constexpr unsigned CF_TIFF = 6;
constexpr unsigned CF_OEMTEXT = 7;
constexpr unsigned CF_DIB = 8;
constexpr unsigned CF_PALETTE = 9;
constexpr unsigned CF_PENDATA = 10;
constexpr unsigned CF_RIFF = 11;
constexpr unsigned CF_WAVE = 12;
constexpr unsigned CF_OWNERDISPLAY = 0x0080;
constexpr unsigned CF_DSPTEXT = 0x0081;
constexpr unsigned CF_DSPBITMAP = 0x0082;
constexpr unsigned CF_PRIVATEFIRST = 0x0200;
constexpr unsigned CF_PRIVATELAST = 0x02FF;
constexpr unsigned CF_GDIOBJFIRST = 0x0300;
constexpr unsigned CF_GDIOBJLAST = 0x03FF;
// Formats registered by name take numbers from here up.
constexpr unsigned kFirstRegisteredFormat = 0xC000;
constexpr unsigned kLastRegisteredFormat = 0xFFFF;

// WinHelp commands.
constexpr unsigned HELP_CONTEXT = 0x0001;
constexpr unsigned HELP_QUIT = 0x0002;
constexpr unsigned HELP_INDEX = 0x0003;
constexpr unsigned HELP_CONTENTS = 0x0003;
constexpr unsigned HELP_KEY = 0x0105;

}  // namespace win
