// The menus at start-up and shutdown: the program's menu resources
// registered, the menu road installed, and the application's system menu bar
// built from the bar the settings name (else 1005) into the "system" root.
#pragma once

// 0, or -1 when no bar could be built (the program then runs without one).
int InstallStartupMenubar(int menubarId);
// After the application object has gone: the menu roots let go.
void TerminateMenus();
