// The registrations of the button classes, for the class table alone: the
// table sees the menus' headers too, whose Hilite and IconID selectors
// buttons share (parts/button.h).
#pragma once

struct ClassRegistration;

extern const ClassRegistration kButtonRegistration;
extern const ClassRegistration kButtonInfoRegistration;
extern const ClassRegistration kButtonDataRegistration;
extern const ClassRegistration kButtonViewRegistration;
