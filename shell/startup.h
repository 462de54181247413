// The program's entry and exit: the start-up sequence in its fixed order
// (each step a named function), the main loop, and the shutdown in the
// reverse order. The exit code is 0, or 99 after a fatal message.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win.h"

// The program: `lumbra` calls this with its arguments.
int LumbraMain(int argc, char** argv);

// Exit codes.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitStartupFailed = 1;
inline constexpr int kExitBadCommandLine = 2;
inline constexpr int kExitFatalMessage = 99;

// The least free memory the program starts with (512 KiB); below it the
// start is refused with message 364.
inline constexpr uint64_t kMinimumFreeMemory = 0x80000;
bool CheckFreeMemory();

// The steps, in order; true on success.
bool InitInstance(int showCommand);
bool CreateFrameWindow(int showCommand);
bool CreateApplicationObject();
// Hands the stacks named on the command line to the open-stack entry (read
// only with -R) and closes the splash when one opened, else arms it; answers
// whether a stack opened. The application object's Run calls it.
bool OpenStartupStacks();
// The shutdown; answers the exit code.
int ExitInstance();

// The screen a run without a host display works on.
inline constexpr int kVirtualScreenWidth = 800;
inline constexpr int kVirtualScreenHeight = 600;

// Each step's name is appended as it runs (tests); null stops the trace.
void SetStartupTrace(std::vector<std::string>* trace);
