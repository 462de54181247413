// Starting other programs.
//
// Programs start with posix_spawn from an argument vector: a command line is
// split into arguments here and never handed to a shell, so characters like
// ";", "|" or "$" in it are plain text. The one exception is
// RunUserCommandInShell, for a command the user asked to run in the command
// interpreter; nothing else may use it.
//
// A started program is known by a program handle (32 and above, like the old
// instance answers); errors are the numbers below 32 of sys_constants.h.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/gdi_types.h"

namespace win {

// Splits a command line into arguments: blanks (space, tab) separate them; a
// double quote begins or ends a quoted run in which blanks are kept; inside
// quotes two double quotes stand for one. Backslashes are ordinary
// characters, since old file names use them as separators.
std::vector<std::string> SplitCommandLine(std::string_view line);

// Starts argv[0] with the arguments (host texts, UTF-8). A name without "/"
// is looked for along PATH. Answers the program handle or an error: 2 no
// such program, 3 no such folder, 5 not allowed to run it, 8 no memory, 11
// not a program.
UINT SpawnProgram(const std::vector<std::string>& argv);
// The old call: the command line, in the system's character set, split as
// SplitCommandLine does. The first word is a program name (a name with a
// folder or drive is translated as paths.h says). The others are converted
// to the host's text; an old-style file name among them (beginning with a
// drive letter, or holding a backslash and naming an existing file once
// translated) becomes its host path, so that the started program can open
// it. The show command is accepted for the callers' sake; host programs
// choose their own window state.
UINT WinExec(const char* commandLine, UINT showCommand);
// One argument written so that SplitCommandLine gives it back whole: in
// double quotes (inner ones doubled) when it is empty or holds a blank or a
// quote, else as it is. For callers that build command lines from names.
std::string QuoteCommandArgument(std::string_view argument);
// A path given to another program as an argument: one that begins with "-"
// gets "./" before it, so that the program cannot read it as an option
// (helpers like xdg-mime and xdg-open take no "--").
std::string PathArgument(std::string_view path);
// Runs a command line (system text) with /bin/sh -c, for commands that the
// user explicitly asked to run in the command interpreter.
UINT RunUserCommandInShell(const char* commandLine);

// Whether the program is still running (false for an unknown handle).
bool IsProgramRunning(UINT program);
// Waits until the program has ended, looking every pollMilliseconds; between
// looks it calls `between` (when given), which keeps the caller's messages
// flowing and may answer false to stop waiting. True when the program ended.
bool WaitForProgram(UINT program, unsigned pollMilliseconds, const std::function<bool()>& between = {});
// The exit code of an ended program; 128 + the signal number when a signal
// ended it; -1 while it runs or for an unknown handle.
int GetProgramExitCode(UINT program);

// The program that opens a document (system text; a relative name is taken
// in `directory` when one is given), copied as system text into result
// (size bytes, zero-terminated); answers a value above 32 on success, 2 when
// the document is missing, 3 when its folder is, 31 when no program is
// associated. A document that is itself a program answers itself. The
// association comes from the host's MIME database (the query program, by
// default xdg-mime, run with an argument vector) and the desktop entry it names.
UINT FindExecutable(const char* file, const char* directory, char* result, int size);
// The program asked for associations ("" restores xdg-mime); tests put a fake in.
void SetAssociationQueryProgram(std::string_view program);

// The full path of a program as SpawnProgram would find it; empty when none.
std::string FindProgramOnPath(const std::string& program);

// Runs argv and collects what it writes on its standard output; false when it
// could not start or did not end with exit code 0.
bool RunAndCaptureOutput(const std::vector<std::string>& argv, std::string* output);

}  // namespace win
