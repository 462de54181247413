// The splash window and the About box: the program's logo with two lines of
// version text. The splash shows while start-up runs and then closes at once
// (a stack was opened) or waits, armed, for a key, a click or four seconds.
// A library named RESOURCE beside the program may bring its own "LOGO"
// bitmap and strings 1002 and 1003.
#pragma once
#include <cstdint>

#include "platform/win/win.h"

inline constexpr int kSplashShow = 1;
inline constexpr int kSplashClose = 2;
inline constexpr int kSplashArm = 3;
inline constexpr win::UINT kSplashTimerId = 1;
inline constexpr win::UINT kSplashTimeoutMs = 4000;

// 1 shows (unless NoLogo), 3 arms the timer, anything else closes.
void ShowSplashWindow(int mode);
// Closes the splash, then runs the About box modally.
void ShowAboutBox();
// The splash window, null when none.
win::HWND SplashWindow();
bool SplashArmed();
// The About box while it runs (tests), null otherwise.
win::HWND AboutBoxWindow();

bool LoadResourceLibrary();
void FreeResourceLibrary();
// The RESOURCE library's string 1002 as a counted string; false without the library.
bool LoadResourceLibraryVersion(unsigned char* destination);
