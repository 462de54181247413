// Import and export filters of the card-part classes: two registries per
// class (class variables of ComponentBase), each an array of DataFilterEntry
// records: a name shown to the user, a tag that doubles as the file
// extension in the file dialog, and a handler. ComponentBase's class and
// instance operations are thin bindings over the functions here.
//
// A class's class variables start as a copy of its superclass's, so a
// subclass registered after its superclass had filters holds the same
// registry and offers the same filters. Each registry remembers the class
// that created it, and only that class frees it at exit, whatever order the
// classes receive ExitClass in.
#pragma once
#include <cstdint>

#include "objects/property_errors.h"
#include "platform/util/lists.h"
#include "runtime/call.h"

struct ChunkList;
struct ScriptValue;

// Reads the file into a new text handle (and, where the format has it, an
// additional-data record) stored in the content value. On failure answers
// false with the utility error set: kErrUnrecognizedImportFormat when the
// file is not in the handler's format, any other number otherwise.
using ComponentImportHandler = bool (*)(const unsigned char* fileName, ScriptValue* content);

// The two registries of a class and the class that created each.
struct FilterRegistries {
    ArrayHandle importFilters;      // null: no import filter
    ArrayHandle exportFilters;      // null: no export filter
    ClassRecord* importOwner;       // the class that created importFilters
    ClassRecord* exportOwner;
};

inline constexpr uint32_t kFilterNameLength = 31;
inline constexpr uint32_t kFilterTagLength = 3;

// One element of a registry: 40 bytes. The handler is kept as a 32-bit
// number of the program-wide handler table (0: none), so the record keeps
// its size whatever the width of a function address.
struct DataFilterEntry {
    unsigned char name[kFilterNameLength + 1];   // counted; the registry's key
    unsigned char tag[kFilterTagLength + 1];     // counted; empty when none
    uint32_t handler;
};
static_assert(sizeof(DataFilterEntry) == 40);

// Registry creation: element size, initial room and growth step.
inline constexpr uint32_t kFilterRegistryCapacity = 1;
inline constexpr uint32_t kFilterRegistryGrowth = 1;

// Kinds: nonzero import, 0 export.
inline constexpr uint8_t kExportFilters = 0;
inline constexpr uint8_t kImportFilters = 1;

// ImportData's answers.
inline constexpr int32_t kImportFailed = 0;
inline constexpr int32_t kImported = 1;
inline constexpr int32_t kImportCancelled = 2;

// Error numbers: objects/property_errors.h.

// The texts of the dialogs.
inline constexpr char kImportDialogTitle[] = "Import";
inline constexpr char kExportDialogTitle[] = "Export";
inline constexpr char kOpenedAsFormat[] = "The file will be opened as a %s file.";
inline constexpr char kOpenedAsTitle[] = "File Open";

// What the filters show the user. Tests replace them to script the choice.
struct FilterDialogs {
    // The file dialog over the registry of `kind`, titled "Import" or
    // "Export", with the filter of index `preselect` (-1: the first)
    // selected; answers the chosen filter's index with the counted file
    // name in `fileName` (256 bytes), or -1 with `fileName` emptied.
    int32_t (*chooseFile)(ClassRecord* classRecord, const FilterRegistries* registries,
                          uint8_t kind, unsigned char* fileName, int32_t preselect);
    // Tells the user which filter opened the file (counted name).
    void (*showOpenedAs)(const unsigned char* filterName);
};
// Installs the entries (null: the defaults); answers the ones before.
const FilterDialogs* SetFilterDialogs(const FilterDialogs* dialogs);

// The defaults: the document services' chooseFilterFile and showOpenedAs
// (shell/filter_dialogs.h holds the window system's); without them no file
// is chosen and nothing is shown.
// The message's text for a counted name, as a counted string (256 bytes).
void FormatOpenedAsMessage(const unsigned char* filterName, unsigned char* destination);

// ---- Class operations over a class's registries

// Enters a filter: the name cut to 31 characters (empty when null), the tag
// cut to 3 (empty when null). An entry of the same name is overwritten in
// its place and its old handler answered; otherwise the entry is appended
// (the registry created first, owned by `classRecord`) and null answered.
// Null also when memory for the registry or the entry is short.
ComponentImportHandler RegisterFilterProc(ClassRecord* classRecord, FilterRegistries* registries,
                                          uint8_t kind, const unsigned char* name,
                                          const unsigned char* tag,
                                          ComponentImportHandler handler);
// The number of entries; 0 without a registry.
int32_t GetFilterCount(const FilterRegistries* registries, uint8_t kind);
// The index of the entry named `name`, or -1; when found, its tag is copied
// into `tag` (4 bytes) when given; the buffer is untouched otherwise.
int32_t GetFilter(const FilterRegistries* registries, uint8_t kind, const unsigned char* name,
                  unsigned char* tag);
// The entry's handler, filling the buffers given (name 32 bytes, tag 4);
// null, with nothing filled, for an index outside 0 to count - 1.
ComponentImportHandler GetFilterInfo(const FilterRegistries* registries, uint8_t kind,
                                     int32_t index, unsigned char* name, unsigned char* tag);
// Reads a file into the content value through the class's import filters:
// the named one, the one chosen in the file dialog (when no file name is
// given), or each in turn. kImported, kImportFailed (utility error set) or
// kImportCancelled. `filterName` (32 bytes) receives each filter's name as
// it is tried in turn.
int32_t ImportData(ClassRecord* classRecord, const FilterRegistries* registries,
                   const unsigned char* fileName, unsigned char* filterName,
                   ScriptValue* content);

// ---- Instance operations

// False when the part's data may not be changed now or the class has no
// import filter; with no name (or an empty one) true; else whether an import
// filter of that name exists.
bool CanImport(ObjectHandle part, const FilterRegistries* registries, const unsigned char* name);
// The same over the export filters, without the modification test.
bool CanExport(const FilterRegistries* registries, const unsigned char* name);
// Imports into the part: ImportData into a fresh content value, then the
// part's SetData (content, chunk, put mode). True when imported or when the
// user cancelled; false with the utility error set otherwise.
bool ImportIntoPart(ObjectHandle part, ClassRecord* classRecord,
                    const FilterRegistries* registries, ChunkList* chunk, uint16_t putMode,
                    const unsigned char* fileName, unsigned char* filterName);

// At the class's ExitClass: frees the registries the class created and
// forgets every registry it holds.
void FreeFilterRegistries(ClassRecord* classRecord, FilterRegistries* registries);

// ---- Helpers

// The index of the first entry whose name equals `name` (letter case and
// diacritics ignored), or -1; each entry looked at is copied into `entry`
// when given.
int32_t FindFilterByName(ArrayHandle registry, const unsigned char* name, DataFilterEntry* entry);
// The file dialog of the class's filters of `kind`, with the named filter
// preselected when registered (else the first); the chosen index, or -1
// with `fileName` emptied.
int32_t ChooseFilterFile(ClassRecord* classRecord, const FilterRegistries* registries,
                         uint8_t kind, unsigned char* fileName, const unsigned char* filterName);

// What FindImportHandler found: a handler, or one of three markers.
enum class ImportHandlerKind { kHandler, kCancelled, kAnyFilter, kNoFilter };
struct ImportHandlerChoice {
    ImportHandlerKind kind;
    ComponentImportHandler handler;   // with kHandler
};
ImportHandlerChoice FindImportHandler(ClassRecord* classRecord,
                                      const FilterRegistries* registries,
                                      unsigned char* fileName, const unsigned char* filterName);
