// Application (Appl): the command handler at the end of every chain. It
// owns the application's system menu bar and answers the Quit command; the
// program's application object is of a subclass.
#pragma once
#include <cstdint>

#include "shell/command_handler.h"

struct ClassRegistration;

extern ClassRecord* ApplicationClass;
extern const ClassRegistration kApplicationRegistration;

struct Application {
    CommandHandler handler;
    ObjectHandle menuBar;   // retained; a SystemMenuBar once menus exist
};

// New operations of Application, in method-table order.
inline constexpr Selector kSelRun = SelectorOf("Run");
inline constexpr Selector kSelQuit = SelectorOf("Quit");
// kSelGetName: stackdb/object_store.h
inline constexpr Selector kSelCmdQuit = SelectorOf("CmdQuit");
inline constexpr Selector kSelGetActiveTarget = SelectorOf("GetActiveTarget");
inline constexpr Selector kSelGetLocalMenubar = SelectorOf("GetLocalMenubar");
inline constexpr Selector kSelGetGlobalMenubar = SelectorOf("GetGlobalMenubar");
inline constexpr Selector kSelGetMenubar = SelectorOf("GetMenubar");
inline constexpr Selector kSelSetLocalMenubar = SelectorOf("SetLocalMenubar");
inline constexpr Selector kSelCmdUserMenuItem = SelectorOf("CmdUserMenuItem");
inline constexpr Selector kSelApplicationHook = SelectorOf("ApplicationHook");
