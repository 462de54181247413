// ContainerObject (MSTO): a stored object that holds sub-objects and whose
// info record and script live in the stack database. Superclass of cards,
// backgrounds, resources and roots. Its instance and class layouts are
// PersistentObject's.
#pragma once
#include <cstdint>

#include "objects/persistent_operations.h"

extern ClassRecord* ContainerObjectClass;
extern const ClassRegistration kContainerObjectRegistration;

inline constexpr Selector kSelDiscard = SelectorOf("Discard");
using DiscardMethod = intptr_t();
