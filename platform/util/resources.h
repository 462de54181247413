// Resource modules and string resources.
//
// Each library of the system (the program, the stack database, resource-only
// libraries) is a resource module with its own string table, fed from the
// project's own resource sources at start-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/util/errors.h"

struct StringResource {
    uint16_t id;
    const char* text;   // in the system's character set
};

// Registers a module by name (case-insensitive); answers the existing one when
// the name is registered already.
ModuleHandle AddResourceModule(const char* name);
// Module by index: 0 the program (null handle), then the added modules in
// order; GetResourceModuleCount() tells how many indexes are valid.
ModuleHandle GetResourceModule(int index);
int GetResourceModuleCount();
// Adds string entries to a module (null: the program). The table must outlive
// the module; a later entry with the same id wins.
void AddStringTable(ModuleHandle module, const StringResource* table, size_t count);
// Copies string `id` of the module into destination as a counted string (256
// bytes, cut to 255 characters); false, with an empty string, when absent.
bool LoadStringResource(unsigned char* destination, ModuleHandle module, uint16_t id);

// Shows a message to the user. Until the dialog layer exists the text goes to
// a hook (tests capture it) and, without one, to standard error.
using MessageTextHook = void (*)(const unsigned char* counted);
void ShowMessageText(const unsigned char* counted);
MessageTextHook SetMessageTextHook(MessageTextHook hook);   // answers the old hook
