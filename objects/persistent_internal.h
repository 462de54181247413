// Shared between the persistent-object files: the info record fetched for one
// call, and the property and event operations bound in KEVA's table.
#pragma once
#include <cstdint>

#include "runtime/call.h"
#include "runtime/retained.h"

struct ChunkList;
struct PersistentObject;

// The object's info record, retained for the caller's scope (null when none
// can be had).
Retained<> HoldInfoRecord(ObjectHandle object);

intptr_t PersistentSetPropertyById(PersistentObject* self, int32_t request, ChunkList* chunk);
intptr_t PersistentGetPropertyById(PersistentObject* self, int32_t request, ChunkList* chunk);
intptr_t PersistentNotifyEvent(PersistentObject* self, Selector event);
intptr_t PersistentGetClassProperty(ClassRecord* cls, int32_t request, ChunkList* chunk);
intptr_t PersistentSetClassProperty(ClassRecord* cls, int32_t request, ChunkList* chunk);
intptr_t PersistentGetClassPropertyIds(ClassRecord* cls, uint8_t ownOnly);
void ResetClassPropertyIdsOnce();
