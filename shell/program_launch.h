// Starting other programs for scripts: a program alone, a document in the
// program the host associates with it, or a document in a named program,
// optionally waiting until the program has ended.
//
// Programs start from an argument vector, so a document name arrives as one
// argument whatever it holds (blanks, ";", quotes). Only a launch that fails
// as a program falls back to the command interpreter, and only for a
// script that asked for it or for one of the interpreter's own command
// words; even then the document stays one quoted word.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Launch flags.
inline constexpr uint16_t kLaunchMinimized = 1;
inline constexpr uint16_t kLaunchMaximized = 2;
inline constexpr uint16_t kLaunchNoActivate = 4;
inline constexpr uint16_t kLaunchWait = 8;

// The show command the flags ask for.
int ShowCommandForLaunchFlags(uint16_t flags);

// Starts the target (counted, system text): with a document (counted, or
// null) the target is the program and the document its one argument;
// without, the target is a program or a document, started in its associated
// program. With kLaunchWait, and no other wait running, answers only when
// the program has ended, pumping the program's messages meanwhile.
// `interpreter`: the script asked for the command interpreter. True when
// the program was started; else LastLaunchError() says why.
bool LaunchProgram(const unsigned char* target, const unsigned char* document, uint16_t flags, bool interpreter);
// LaunchProgram (program, document, no flags, no interpreter).
bool LaunchWithDocument(const unsigned char* program, const unsigned char* document);
// The error of the last failed launch (2 no such program, 3 no such folder,
// 5 not allowed, 11 not a program, 31 nothing associated); 0 after success.
unsigned LastLaunchError();

// Whether the two names' base names (folder and extension dropped) differ,
// without regard to letter case.
bool IsOtherProgram(const std::string& document, const std::string& program);
// Whether the word is one the command interpreter carries itself.
bool IsDosBuiltinCommand(const unsigned char* program);

// The argument vector a launch without the interpreter starts, for tests
// and for LaunchProgram itself; empty when there is nothing to start.
std::vector<std::string> LaunchArguments(const unsigned char* target, const unsigned char* document);
// The line given to the command interpreter: the target as written, then
// the document as one quoted word.
std::string InterpreterLine(const unsigned char* target, const unsigned char* document);
