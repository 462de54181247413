// What record classes take from the script engine, reached through entries
// the engine installs when it starts, so that the object model does not
// depend on the engine's own headers.
#pragma once
#include <cstdint>

// Copies the name of an object-property id (built-in or user-defined) into a
// 256-byte counted-string buffer; false when the id is unknown.
using PropertyNameLookupProc = bool (*)(int16_t propertyId, unsigned char* name);

// Installs the engine's look-up (null removes it); answers the one before.
PropertyNameLookupProc SetPropertyNameLookup(PropertyNameLookupProc lookup);
// The name of a property id through the installed look-up; false (an empty
// name) when none is installed or the id is unknown.
bool LookUpPropertyName(int16_t propertyId, unsigned char* name);
