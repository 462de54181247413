// Run-time classes: a class a script defines, derived from an existing card
// component class, with its info-record class at the next id, its own class
// script, and its items in the New and Delete class submenus.
#pragma once
#include <cstdint>

#include "platform/util/handles.h"
#include "runtime/korvin.h"

// True when created; refused when the id, the id + 1 or the name (its first
// 31 characters) is taken, or the superclass is no stored class. `script`
// (a text handle, or null) becomes the class script; the caller keeps it.
bool CreateRuntimeClass(const unsigned char* name, ClassId id, ClassRecord* superclass, bool toolFlag,
                        Handle script);
