// Menu commands from window messages. The frame reports menu activity as
// numbered messages; the menu layer (ui/menu_road.*) takes them through the
// hooks below: the chosen item becomes the script message "domenu" with the
// item and menu names ("Quit","File"), and when no script handles it the
// item's command runs through the command handlers. The system menu's Close
// runs as File ▸ Quit.
#pragma once
#include "platform/win/win.h"

// The frame's init-menu message: the menu bar becomes the active view.
void PrepareMenubar(win::HMENU menu);
// The frame's init-popup message: the popup becomes the active view and its
// items' enabled and check states are asked of the command handlers.
void PreparePopupMenu(win::HMENU popup, int position);
// The item with the command number, chosen; true when an item took it.
bool DoMenuCommand(win::HWND window, unsigned command);
// The system menu's Close as File ▸ Quit; true when handled. Without the
// menu layer, "domenu" "quit" goes to the card window and, unhandled, the
// application quits.
bool QuitCommand(win::HWND window, win::WPARAM systemCommand);
// Whether the menu bar is shown in the frame.
bool MenubarVisible();

// The menu objects' road, installed by the menu layer with the program's
// bar: each hook answers whether it took the message.
struct MenuRoutingHooks {
    bool (*initMenu)(win::HMENU menu);
    bool (*initPopup)(win::HMENU popup);
    bool (*command)(unsigned command);
    bool (*quit)();
    bool (*menubarVisible)();
};
void SetMenuRoutingHooks(const MenuRoutingHooks* hooks);
