// The registrations of the external draw object classes and the seam of
// their procedure lookup, for the class table alone (parts/xdraw.h brings
// the buttons' selectors, which the menus' headers the table sees define too).
#pragma once

#include "platform/sys/extension_interface.h"

struct ClassRegistration;

void SetXDrawProcLookup(LumbraXDrawProcedure (*lookup)(const unsigned char* foldedName));

extern const ClassRegistration kXDrawRegistration;
extern const ClassRegistration kXDrawInfoRegistration;
extern const ClassRegistration kXDrawDataRegistration;
extern const ClassRegistration kXDrawViewRegistration;
