// The font dialog for an object's text attributes: the system's font dialog
// on the program's template, its Strikeout box and Effects frame hidden, the
// colour offered only when the object's colour has a pixel value; members
// the object does not hold one value for start empty and change only when
// the user picks them.
#pragma once

#include "platform/ui/ui.h"
#include "runtime/korvin.h"

// Asks the object for its text attributes, runs the dialog and, on OK, gives
// the object what was chosen; true on OK.
bool ChooseFontDialog(ObjectHandle object);
win::LRESULT ChooseFontHookProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

inline constexpr int kFontDialogHelpContext = 213;
