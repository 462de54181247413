// The program-wide record of windows and input state that the window
// procedures, the main loop, the stack database and extension code read,
// the start-up flag and the application object.
#pragma once
#include <cstdint>

#include "platform/win/win.h"
#include "runtime/korvin.h"

// The fields keep their order: extension code reads them by place.
struct AppGlobalsRecord {
    void* classTable;                     // the window-class table; freed at shutdown
    void* instance;                       // the program's instance
    uint16_t reserved1;
    uint16_t reserved2;
    win::HWND documentArea;               // the MDI client inside the frame
    win::HWND frame;                      // null once destroyed
    win::HWND lastActivatedCardWindow;    // the card window last told of (de)activation
    win::HWND mouseDownWindow;            // saw the last button press
    // Owner of dialogs and message boxes: null at start, the splash window
    // while it shows, the frame otherwise. The stack database swaps it, so
    // it keeps the type of the database's window.
    void* ownerWindow;
    win::HWND activeDialogWindow;         // the dialog-type window last activated
    win::HMENU frameMenu;                 // as read when the frame was created
    uint16_t modalCount;                  // nesting of modal dialog runs
    uint16_t primaryButtonKey;            // VK_LBUTTON, VK_RBUTTON when swapped
    uint16_t secondaryButtonKey;
    int16_t frameClientWidth;
    int16_t frameClientHeight;
    int16_t frameClientX;
    int16_t frameClientY;
    uint8_t stillDownState;               // 0 none, 1 primary held, 2 secondary held
    uint8_t running;                      // the main loop runs
    uint8_t applicationActive;            // 0: the idle step waits for the next message
    uint8_t systemKey;                    // Alt or a menu is under way: no focus restore
    const char* settingsFile;             // "LUMBRA.INI"
};
extern AppGlobalsRecord AppGlobals;

inline constexpr uint8_t kStillDownNone = 0;
inline constexpr uint8_t kStillDownPrimary = 1;
inline constexpr uint8_t kStillDownSecondary = 2;

inline win::HWND OwnerWindow() { return static_cast<win::HWND>(AppGlobals.ownerWindow); }
inline void SetOwnerWindow(win::HWND window) { AppGlobals.ownerWindow = window; }

// Set while the start-up sequence runs (the recent files are not written then).
extern uint8_t StartingUp;
// The application object, once created; the stack database reads it.
extern ObjectHandle TheApplication;

// The button keys for the system's mouse-button swap: primary 1, secondary
// 2, or the other way round.
void SetButtonKeys();

// Modifier bits of key and mouse events.
inline constexpr uint16_t kModifierPrimaryButton = 0x80;
inline constexpr uint16_t kModifierCtrl = 0x100;
inline constexpr uint16_t kModifierShift = 0x200;
inline constexpr uint16_t kModifierAlt = 0x800;
// The modifier word as of now (asynchronous key state), with the primary
// mouse button.
uint16_t GetModifierState();

// A fatal message recorded by any part of the program is waiting to be shown.
bool FatalMessagePending();
