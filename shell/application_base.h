// Application (Appl): the command handler at the end of every chain. It
// owns the application's system menu bar; the program's application object
// is of a subclass.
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
