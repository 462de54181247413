// The main message loop with its idle pass, and quitting: the frame's close
// asks the windows and saves the stacks (QueryQuit); QuitApplication closes
// every window and ends the loop unless one refuses.
#pragma once
#include <cstdint>

#include "platform/win/win.h"

// A message to the document area's system accelerators, then the program's
// keyboard accelerators with the frame, else translated and dispatched.
void DispatchAppMessage(win::MSG* message);
// Waits for one message and dispatches it; false at the quit message (the
// running flag is cleared).
bool PumpOneMessage();
// The program's keyboard accelerators: the menu bar installs them. The
// translator answers true when it took the message.
using AcceleratorTranslator = bool (*)(win::HWND window, win::MSG* message);
void SetAcceleratorTranslator(AcceleratorTranslator translator);
bool TranslateProgramAccelerator(win::HWND window, win::MSG* message);

// One idle pass when the queue is empty: wait while the program is inactive;
// while a button is held, the still-down tick or the release it missed;
// otherwise the focus restore and idle time for the command handlers (the
// other slot's only when the current one answers 0, and never in a modal
// loop). Answers false when nothing can ever arrive (a display-less run
// with no input left).
bool IdleStep(bool modal);
// How long an idle pass waits for input before the next one, in milliseconds
// (one tick): idle messages keep flowing without a busy loop.
inline constexpr win::DWORD kIdleIntervalMs = 17;

// A look the loop takes between messages and at every idle pass (the DDE
// client delivers what its partners sent): never from inside another call,
// so what it runs cannot re-enter the caller. It answers true while it
// expects more, and the loop then keeps looking even while the program is
// inactive. One look; null removes it.
using MainLoopPoll = bool (*)();
void SetMainLoopPoll(MainLoopPoll poll);

// Runs until the quit message or until the running flag is cleared; answers
// the quit message's parameter (0 otherwise). A run that can get no more
// input asks the frame to close, as a person would.
int RunMainLoop();

// Asks every top-level document window whether the session may end.
bool QueryEndSessionAll(bool force);
// The windows are asked, the card cache and the library stacks saved (with
// a question when a save fails); true when quitting may go on.
bool QueryQuit(bool force);
// Closes every window; the running flag is cleared unless a window remains,
// which is then the answer.
win::HWND QuitApplication();
bool CloseAllWindows();
