// The built-in functions that report the clock and the state of the mouse
// and the keyboard: ticks, seconds and secs, time, date, mouse, mouseclick,
// mouseloc, mouseh, mousev, clickloc, clickh, clickv, clickwindow, shiftkey,
// optionkey and altkey, commandkey and ctrlkey, controlkey.
//
// Buttons and keys are read from the window layer's asynchronous state; the
// clock from the utility layer's ticks and seconds, whose sources tests
// replace. What only card windows know comes through CardWindowInput.
#pragma once
#include <string>

#include "platform/util/rect.h"

// What the card windows answer; each entry may be null, and without the
// table there is no card window: points are (0, 0), the click window empty.
struct CardWindowInput {
    // The mouse in the current card window's view coordinates; false without one.
    bool (*mouseLocation)(PortPoint* point);
    // The click location held by the card view of the window that took the
    // last click (else the current card view); false without one.
    bool (*clickLocation)(PortPoint* point);
    // The long name of the window handler that took the last click; false without one.
    bool (*clickWindowName)(std::string* name);
    // Keeps the frontmost card window's mouse location as the current card
    // view's click location (a click taken by mouseclick).
    void (*recordClickLocation)();
};
void SetCardWindowInput(const CardWindowInput* input);

// The input state the functions read, as the window layer reports it now.
bool IsMouseButtonDown();
bool IsShiftKeyDown();
bool IsAltKeyDown();
bool IsCtrlKeyDown();
// Removes a waiting press and release of the primary button; false, and
// nothing removed, unless both wait.
bool TakeMouseClick();

// Installs the function routines in the engine's function table.
void InstallClockInputFunctions();
