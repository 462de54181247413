// The three fields scripts and the authoring tools make, subclasses of
// TextField (parts/text_field.h) that differ in their script word, their
// records and a few operations:
//
//   Field    TNTF  "field" ("fld")      the plain field
//   WPField  TNWP  "wpfield" ("wpf")    always styled: its info record is a
//                                       WPFieldInfo and "multifont" stays true
//   DBField  TNDB  "dbfield" ("dbf")    a one-line formatted input field: its
//                                       info record is a DBFieldInfo, autotab
//                                       is always true, insertcr is not set,
//                                       "autotab", "scroll" and "linescroll"
//                                       are unknown properties, puts store
//                                       numbers as they are, and its styles
//                                       have no scrolling ones
//
// Every variant sends the "field" forms of the new and delete messages.
#pragma once
#include <cstdint>

#include "parts/text_field.h"

struct ClassRegistration;

extern ClassRecord* FieldClass;
extern ClassRecord* WPFieldClass;
extern ClassRecord* DBFieldClass;
extern const ClassRegistration kFieldRegistration;
extern const ClassRegistration kWPFieldRegistration;
extern const ClassRegistration kDBFieldRegistration;
