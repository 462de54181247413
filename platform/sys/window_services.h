// Joins the services to the window system: the clipboard's messages to its
// owner, the destroy notice, dropped files and the host clipboard text.
#pragma once
#include "platform/sys/sys_types.h"

namespace win {

// Installs the joins; the shell calls it once the window system has started
// (calling it again does no harm). Without it the clipboard stays private to
// the program and dropped files are ignored.
void StartSystemServices();
// Whether the window may receive WM_DROPFILES (its WS_EX_ACCEPTFILES bit).
void DragAcceptFiles(HWND window, BOOL accept);

}  // namespace win
