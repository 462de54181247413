// The registrations of the draw object classes, for the class table alone
// (parts/draw_object.h brings the buttons' selectors, which the menus'
// headers the table sees define too).
#pragma once

struct ClassRegistration;

extern const ClassRegistration kDrawObjectRegistration;
extern const ClassRegistration kDrawObjectInfoRegistration;
extern const ClassRegistration kDrawObjectViewRegistration;
