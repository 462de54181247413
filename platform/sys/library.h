// Libraries and their resources.
//
// Extension libraries are Linux shared objects, loaded with dlopen (every
// symbol bound at once, none shared with other libraries). A loaded library
// is also a resource module of the utility layer's one registry
// (platform/util/resources.h): the table it exports under
// LUMBRA_RESOURCES_SYMBOL (extension_resources.h) fills the module, so
// LoadString and FindResource work the same for the program and for
// libraries.
//
// Handles: the program's instance is GetModuleHandle(nullptr) (null stands
// for it too). A library handle counts its loads; FreeLibrary unloads on the
// last one. Errors come back as handle values below 32 (sys_constants.h),
// as the old call gave them: 2 no such file, 3 no such folder, 5 not
// readable, 11 not a library of this host, 20 an unusable resource table.
#pragma once
#include <cstdint>
#include <string>

#include "platform/sys/sys_types.h"
#include "platform/util/errors.h"
#include "platform/util/handles.h"

namespace win {

using HMODULE = HINSTANCE;
using FARPROC = void (*)();
struct ResourceLocation;
using HRSRC = const ResourceLocation*;

// Loads the library a name in the system's character set gives. A name with
// a folder is translated as paths.h says; a bare name is looked for in the
// current folder, then beside the program. A name without an extension that
// names no file is tried with ".DLL" and then ".so" added.
HINSTANCE LoadLibrary(const char* name);
// The load error of a LoadLibrary or WinExec answer; 0 for a valid handle.
unsigned LoadErrorOf(HINSTANCE instance);
inline bool IsLoadError(HINSTANCE instance) { return reinterpret_cast<uintptr_t>(instance) < 32; }
// The host's explanation of the last failed load ("" when there is none).
std::string GetLastLoadErrorText();
// Drops one load; unloads on the last. False for a handle that is not loaded.
BOOL FreeLibrary(HINSTANCE instance);
// The exported function of that name; null when absent or the handle is not a library.
FARPROC GetProcAddress(HINSTANCE instance, const char* name);
// An exported data symbol of that name; null when absent.
void* GetProcData(HINSTANCE instance, const char* name);
// The program's instance for null; a loaded library by its file name
// (without regard to case, with or without the extension); else null.
HINSTANCE GetModuleHandle(const char* name);
// How many loads a library has; 0 when it is not loaded.
int GetModuleUsage(HINSTANCE instance);
// The file of the program (null or its instance) or of a library, in the
// system's character set, cut to size - 1 characters; the characters copied
// (0 for an unknown handle).
int GetModuleFileName(HINSTANCE instance, char* buffer, int size);
// The resource module of the program (null) or of a loaded library; null
// too for a handle that is not loaded.
ModuleHandle GetResourceModuleOf(HINSTANCE instance);
// Unloads every library (shutdown).
void FreeAllLibraries();

// String resources: string `id` zero-terminated into buffer, cut to size - 1
// characters; the characters copied, 0 when absent.
int LoadString(HINSTANCE instance, UINT id, char* buffer, int size);
// Named resources: a name is a text ("#12" for number 12) or a number made
// with MAKEINTRESOURCE; the type is the kind number, given the same way.
// Null when the module has no such resource.
HRSRC FindResource(HINSTANCE instance, const char* name, const char* type);
// A new handle with the resource's bytes; FreeResource frees it.
Handle LoadResource(HINSTANCE instance, HRSRC resource);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
void* LockResource(Handle loaded);
BOOL FreeResource(Handle loaded);

}  // namespace win
