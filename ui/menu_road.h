// The menu road: what the frame window's menu messages and the
// accelerators do with the menu objects. WM_INITMENU makes the tracked popup
// or the menu bar the active menu view; WM_INITMENUPOPUP refreshes the
// popup's items; WM_COMMAND finds the item by command id in the active view
// (then its parent) and chooses it: "domenu" with the quoted item name
// (after the names of the submenus it is in) and the quoted menu name, then
// the item's own message and its command.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win/win.h"
#include "runtime/korvin.h"

// The view the current choice comes through (retained while held).
void SetActiveMenuViewObject(ObjectHandle view);
ObjectHandle ActiveMenuViewObject();
// The popup being tracked, or null (null also clears the active view).
void SetActivePopupMenu(ObjectHandle view);

// "domenu"'s parameters for an item of the active view.
std::string DoMenuParameters(ObjectHandle item);
// Chooses the item as the user would (update-enabled off).
bool SendDoMenu(ObjectHandle item);
// Runs an item as if chosen, only when it is enabled.
bool PerformMenuItem(ObjectHandle item);
// An accelerator's item: nothing while the frame is minimised or disabled or
// the mouse is captured; otherwise refreshed and, when enabled, chosen.
void RunAcceleratorItem(win::HWND frame, ObjectHandle view, ObjectHandle item);

// The frame's messages.
void MenuRoadInitMenu(win::HMENU menu);
void MenuRoadInitPopup(win::HMENU popup);
bool MenuRoadCommand(unsigned command);
// The system menu's Close: File > Quit.
bool MenuRoadQuit();

// Installs the road into the shell's menu routing and the accelerators
// into the message loops; the roots and the bar come from the application.
void InstallMenuRoad();
