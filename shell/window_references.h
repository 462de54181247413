// What the script engine's references reach of the windows: windows by
// kind, number, name and id, the card a window shows, this card and the
// current stack and background from the card-window navigation.
#pragma once

#include "script/reference_resolution.h"

// Fills the window and current-background entries of the environment (the
// others are left as they are); this card and its stack come from the
// message path, whose this card is the current card view's.
void FillWindowReferences(ReferenceEnvironment* environment);
// Installs an environment with those entries (kept by this file) and makes
// the current card view's card the message path's this card, unless an
// environment was given (then it is filled and installed).
void InstallWindowReferences(ReferenceEnvironment* environment = nullptr);
