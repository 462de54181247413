// The owner of the application properties (the itemdelimiter, the
// numberformat, ...). When the program has an application object, its
// SetPropertyById and GetPropertyById serve them; until then, and for the
// settings the engine keeps itself, the handlers registered with
// RegisterApplicationProperty do.
#pragma once
#include <cstdint>
#include "runtime/korvin.h"

struct ChunkList;

// The application object, retained, or null while there is none.
using ApplicationObjectSource = ObjectHandle (*)();
void SetApplicationObjectSource(ApplicationObjectSource source);
// Retained, or null.
ObjectHandle GetApplicationObject();

// An application property by request word (property id in the low half, the
// modifier in the high half), its value read from the statement (set) or left
// in ResultRegister (get). Each answers 0 or a script error id (86 for a
// property nobody serves, 144 for one that cannot be set).
int32_t SetApplicationPropertyById(int32_t request, ChunkList* chunks);
int32_t GetApplicationPropertyById(int32_t request, ChunkList* chunks);

// Registers the engine's own settings as application properties:
// numberformat, itemdelimiter, formatvariables, lockerrordialogs and
// locksystemmessages (called at engine start-up).
void RegisterEngineGlobalProperties();
