// Resource modules and string resources.
//
// Each library of the system (the program, the stack database, resource-only
// libraries) is a resource module with its own string table, fed from the
// project's own resource sources at start-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/util/errors.h"
#include "platform/util/handles.h"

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

// Named resources of a module: byte blocks registered by the project's own
// resource sources under a kind (the caller's resource type: 0 mono icon
// data, 1 the system's cursors, 8 and 9 icons and icon groups, and so on),
// a number (1..65535, or 0 for a resource known only by name) and an
// optional name (case-insensitive). A later registration with the same kind
// and number (or, for number 0, the same name) replaces the earlier one.
// The bytes are copied.
void AddModuleResource(ModuleHandle module, uint16_t kind, uint16_t id, const char* name,
                       const void* bytes, uint32_t size);
// A new handle with a copy of the resource's bytes, which the caller frees;
// null when the module has no such resource. A name of the form "#123"
// stands for number 123.
Handle LoadModuleResource(ModuleHandle module, const char* name, uint16_t kind);
Handle LoadModuleResourceById(ModuleHandle module, uint16_t id, uint16_t kind);
// The number of the resource of that kind and name; 0 when there is none.
uint16_t FindNamedResource(ModuleHandle module, const char* name, uint16_t kind);
// Copies the name of resource `id` as a counted string (256 bytes); false,
// with an empty string, when the resource is absent or has no name.
bool GetResourceName(ModuleHandle module, uint16_t id, uint16_t kind, unsigned char* destination);
// The resources of one kind in registration order, for walking a module.
int CountModuleResources(ModuleHandle module, uint16_t kind);
// Number of the index-th resource of the kind (from 0); 0 past the end.
uint16_t GetModuleResourceId(ModuleHandle module, uint16_t kind, int index);
// The name a module was registered with (the program's is empty).
const char* GetResourceModuleName(ModuleHandle module);
// Empties one module of its strings and resources, for a library that is
// unloaded; the handle stays valid and the module can be filled again.
void ClearResourceModule(ModuleHandle module);
// Forgets every module and resource; handles of modules become invalid.
void FreeResourceModules();
