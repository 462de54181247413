// Menu commands from window messages. The frame reports menu activity as
// numbered messages; a chosen item becomes the script message "domenu" with
// the item and menu names ("Quit","File"), and when no script handles it the
// item's command runs through the command handlers (query, then perform).
// The system menu's Close runs as File ▸ Quit.
//
// Until the stack-defined menu objects exist, the start-up menu bar is the
// program's built-in bar: its menus and items with their command ids,
// commands and accelerators, kept as a table here.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/win.h"
#include "runtime/call.h"

// The File menu's id and its Quit item.
inline constexpr uint16_t kFileMenuId = 1000;
inline constexpr uint16_t kQuitItemId = 1016;
// The built-in menu bar.
inline constexpr int kStartupMenubarId = 1005;

// One item of the built-in menus.
struct BuiltinMenuItem {
    uint16_t id;            // the Windows command id; 0 a separator
    const char* text;       // with "&" before the mnemonic
    Selector command;       // 0: a submenu, whose id is `argument`
    uint32_t argument;
    uint16_t checkMode;     // 0 none, 1 checked when equal, 2 when different
    uint8_t key;            // accelerator virtual key, 0 none
    uint8_t modal;          // the accelerator also works in a modal dialog
    uint16_t keyModifiers;  // bit 0 Ctrl, bit 1 Shift, bit 2 Alt
};

// The menu view through which the current command arrives: the menu bar or
// one of its popups (its Windows menu). Cleared after each command.
void SetActiveMenuView(win::HMENU view);
win::HMENU ActiveMenuView();

// The frame's init-menu message: the menu bar becomes the active view.
void PrepareMenubar(win::HMENU menu);
// The frame's init-popup message: the popup becomes the active view and its
// items' enabled and check states are asked of the command handlers.
void PreparePopupMenu(win::HMENU popup, int position);
// Sends "domenu" for the item with the command number; true when sent and handled.
bool DoMenuCommand(win::HWND window, unsigned command);
// The system menu's Close as File ▸ Quit; true when handled.
bool QuitCommand(win::HWND window, win::WPARAM systemCommand);
// Runs an item by command id as if chosen (the script's doMenu).
bool PerformMenuItem(unsigned command);
// Builds "domenu"'s parameters for the item of the active view, sends them
// and, when no script handles them, runs the item's command.
bool SendDoMenu(unsigned command);
// The parameter text for an item: "item","menu" and a return; the titles
// of enclosing submenus go before the item's name.
std::string BuildDoMenuParams(unsigned command);

// Builds the start-up menu bar (the settings' MenubarID, else 1005) on the
// frame and its accelerators; 0, or -1 when no bar could be built.
int InstallStartupMenubar(win::HWND frame, int menubarId);
// The menu bar's Windows menu (null before InstallStartupMenubar).
win::HMENU StartupMenubar();
// Destroys the bar (the frame's destruction); nothing when there is none.
void DetachMenubarFromFrame();
// Whether the menu bar is shown in the frame.
bool MenubarVisible();
void SetMenubarVisible(bool visible);

// The menu objects' road, once the menu layer installs it: each hook
// answers whether it took the message; the built-in table above stands in
// only while none is installed.
struct MenuRoutingHooks {
    bool (*initMenu)(win::HMENU menu);
    bool (*initPopup)(win::HMENU popup);
    bool (*command)(unsigned command);
    bool (*quit)();
    bool (*menubarVisible)();
};
void SetMenuRoutingHooks(const MenuRoutingHooks* hooks);

// Where "domenu" goes: the current card's path, unless a test installs a
// recorder. Answers whether a script handled it.
using DoMenuSender = bool (*)(const std::string& messageText);
void SetDoMenuSender(DoMenuSender sender);
