// Entries the script engine installs for the record classes.
#include "objects/record_services.h"

namespace {

// Keeps the installed look-up in one shared pointer and answers property names through it.
PropertyNameLookupProc g_propertyNameLookup = nullptr;

}  // namespace

PropertyNameLookupProc SetPropertyNameLookup(PropertyNameLookupProc lookup) {
    PropertyNameLookupProc previous = g_propertyNameLookup;
    g_propertyNameLookup = lookup;
    return previous;
}

bool LookUpPropertyName(int16_t propertyId, unsigned char* name) {
    name[0] = 0;
    if (g_propertyNameLookup == nullptr) return false;
    if (g_propertyNameLookup(propertyId, name)) return true;
    // Cleared again, because a failing look-up may already have written into the buffer.
    name[0] = 0;
    return false;
}
