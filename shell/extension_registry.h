// The extension registry: every library found in the extension folder and
// every class entry such a library brings, in the order they were added;
// their initialisation in passes by class requirements; the drawing
// procedures of drawing-procedure libraries; a stack's own library; and the
// freeing of each library once at shutdown.
//
// Libraries come from one folder only: "TARNDLL" beside the program, or the
// folder the Init section's ExtensionFolder names. Each is loaded by its full
// path, never looked for in the current folder or beside a document.
#pragma once
#include <cstdint>
#include <string>

#include "platform/sys/extension_interface.h"
#include "platform/sys/library.h"
#include "platform/util/handles.h"

// Answers of the registry's operations.
inline constexpr int32_t kExtensionOk = 0;
inline constexpr int32_t kExtensionNoRoom = 1;
inline constexpr int32_t kExtensionLoadFailed = 3;
inline constexpr int32_t kExtensionNullEntry = 6;
inline constexpr int32_t kExtensionClassNotCreated = 7;
inline constexpr int32_t kExtensionRequirementsUnmet = 8;
inline constexpr int32_t kExtensionPostRequisiteMissing = 9;

// "Can't load Software Slot Extension: " followed by the file name.
inline constexpr uint16_t kCantLoadExtensionMessage = 365;
// The folder beside the program, and the settings key that names another.
inline constexpr const char* kExtensionFolderName = "TARNDLL";
inline constexpr const char* kExtensionFolderKey = "ExtensionFolder";

int32_t CreateExtensionRegistry();
// The entries, in order; null before CreateExtensionRegistry.
LumbraExtensionEntry* GetExtensionRegistry();
int32_t ExtensionEntryCount();

int32_t AddClassEntryExtension(win::HINSTANCE library, LumbraEntryFunction function);
int32_t AddEntryExtension(win::HINSTANCE library, LumbraEntryFunction entry);
int32_t AddExternalCommandLibrary(win::HINSTANCE library);
int32_t AddPlainLibrary(win::HINSTANCE library);
int32_t AddXDrawProcedures(win::HINSTANCE library, LumbraXDrawProcEntry entry);
// The drawing procedures by folded name (a sorted dictionary whose values
// are {procedure, library}), or null while no library brought any.
void* GetXDrawProcDictionary();
struct XDrawProcValue {
    LumbraXDrawProcedure procedure;
    win::HINSTANCE library;   // only on the first name of each library
};

// The procedure registered under a folded name, or null (also while no
// library brought any).
LumbraXDrawProcedure FindXDrawProcedure(const unsigned char* foldedName);

// The folder the libraries come from (host path, no closing slash).
std::string GetExtensionDirectory();
// Loads the folder's libraries in scan order; a library that fails is
// reported (the alert of kCantLoadExtensionMessage) and the scan goes on.
// A missing folder is no error. Answers 0.
int32_t LoadExtensions();
// Loads one library by its full host path.
int32_t LoadSlotLibrary(const std::string& path);
int32_t LoadPlainLibrary(const std::string& path);
int32_t LoadXDrawLibrary(const std::string& path);
void UnloadLibrary(win::HINSTANCE library);
// Initialises the registry in passes: 0, or 7, 8 or 9.
int32_t InitExtensions();
// Lets go of the name and procedure dictionaries while their class is
// still there (shutdown runs it before the classes go; FreeExtensions too).
void ReleaseExtensionDictionaries();
// Frees every library once, the registry and the drawing procedures.
void FreeExtensions();

// How a failed library is told; tests replace it. Null: ScriptAlert.
using ExtensionAlert = void (*)(const std::string& message);
void SetExtensionAlert(ExtensionAlert alert);

// A stack's own library: the path (counted; with `replaceExtension` its
// extension becomes ".DLL") loaded into a new LumbraStackLibrary record;
// null when it can't be loaded. FreeStackLibrary frees library, names and record.
Handle LoadStackLibrary(const unsigned char* path, bool replaceExtension);
void FreeStackLibrary(Handle record);
// The record inside a stack library handle; null for a handle too small.
LumbraStackLibrary* StackLibraryRecord(Handle record);
