// The class table and the start-up driver: every built-in class in
// registration order, wherever the class lives, and the routines that
// register them in the fixed start-up order.
//
// This is the one place in the program that may include every subsystem:
// a row names each class's registration, so shell/builtin_classes.cpp sees
// the object model, the script engine and the shell's views alike. Nothing
// below the shell's top includes this header.
#pragma once
#include <cstdint>
#include <span>

#include "objects/class_registration.h"

// The class table: every built-in class, in registration order.
std::span<const BuiltinClass> BuiltinClassTable();
// The fixed order of the start-up driver: classes registered before the
// script engine starts, those registered after it, and the classes of
// externally drawn objects. Superclasses missing from the lists come into
// being as the superclass of their first subclass.
std::span<const ClassId> ClassesBeforeScriptEngine();
std::span<const ClassId> ClassesAfterScriptEngine();
std::span<const ClassId> ExtensionDrawClasses();

// RegisterClassFromTable over the class table.
ClassRecord* RegisterBuiltinClass(ClassId id);

// Start-up: registers the roots and every built-in class in the fixed order,
// starting the script engine between the two lists; answers 0.
int32_t RegisterBuiltinClasses();
// Registers the classes of externally drawn objects; answers XDrw's record.
ClassRecord* RegisterExtensionDrawClasses();

// After FreeAllClasses: sets the class variables of the table back to null,
// so that nothing points at freed class records.
void ForgetBuiltinClasses();
