// The registrations of the bitmap parts' classes, for the class table alone
// (it sees the menus' headers too, whose Hilite selectors these parts share).
#pragma once

struct ClassRegistration;

extern const ClassRegistration kBitmapObjectRegistration;
extern const ClassRegistration kBitmapObjectInfoRegistration;
extern const ClassRegistration kBitmapDataRegistration;
extern const ClassRegistration kBitmapObjectViewRegistration;
extern const ClassRegistration kCanvasRegistration;
extern const ClassRegistration kPaintObjectRegistration;
extern const ClassRegistration kPaintObjectInfoRegistration;
extern const ClassRegistration kPaintObjectViewRegistration;
extern const ClassRegistration kPaintSelectionRegistration;
extern const ClassRegistration kPaintTextViewRegistration;
