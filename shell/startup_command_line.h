// The program's command line: the stacks to open and the read-only switch.
//
// The line is kept whole or not at all: one longer than 255 characters, or
// with more than 16 items, is refused with a message instead of being cut,
// so that no stack is opened under a shortened name.
#pragma once
#include <cstdint>
#include <string>

inline constexpr size_t kMaxCommandLineLength = 255;
inline constexpr int kMaxCommandLineTokens = 16;
// Bit of GetCommandLineSwitches: open the stacks read-only.
inline constexpr uint32_t kSwitchReadOnly = 1;

enum class CommandLineOutcome {
    kRun,      // kept; the program goes on
    kHelp,     // the usage was asked for
    kVersion,  // the version was asked for
    kRefused,  // too long or too many items; the message says which
};
struct CommandLineCheck {
    CommandLineOutcome outcome;
    std::string message;  // the usage, the version, or why the line was refused
};

// Keeps the program's arguments (argv[1] onwards), each one an item even
// when it holds spaces. Any earlier line is forgotten first.
CommandLineCheck SaveCommandLine(int argc, const char* const* argv);
// The number of items, 0 to 16.
int CountCommandLineArgs();
// Item n (1-based) as a counted string; empty when n is out of range.
void GetCommandLineArg(int n, unsigned char* destination);
// Item n, empty when it is a switch, not a stack: it begins with "-", or
// with "/" and cannot be a path (no other "/", no such file).
void GetCommandLineName(int n, unsigned char* destination);
// kSwitchReadOnly when a switch has R or r after its "-" or "/".
uint32_t GetCommandLineSwitches();

// What `lumbra --help` prints.
const char* ProgramUsage();
// What `lumbra --version` prints: the product name and the version line of
// the splash and About box, from the program's string table.
std::string ProgramVersion();
