// The card windows in the running program: card windows are children of the
// frame's document area; the application object opens its cards in them and
// forwards window properties to the active one; the card view and the
// windows ask the application for its tools, locks and styles; the script
// engine reaches the windows by reference.
#pragma once
#include "platform/win/win_types.h"

// After the application object exists, before it runs.
void InstallCardWindows(win::HWND frame, win::HWND documentArea);
// At shutdown, before the application quits: every window closes and the
// current card gets its close messages.
void CloseCardWindows();
