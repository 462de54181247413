// What stacks, cards and backgrounds take from the application shell, the
// script engine and the window system: the lockmessages switch, the global
// script variables of the search path, the stack's own extension library,
// window titles and refreshes, the recent-file list and the fatal end of a
// failed compaction. The shell installs its entries when it starts; an
// entry left null keeps the behaviour described at each one.
#pragma once
#include <cstdint>

#include "objects/property_errors.h"
#include "platform/sys/profile.h"
#include "platform/util/handles.h"
#include "runtime/korvin.h"
#include "script/script_constants.h"

struct FilterRegistries;

struct DocumentServices {
    // The application's lockmessages; null: messages are not locked.
    bool (*lockMessages)();
    // Lines of a global script variable (one folder per line); null: the
    // script engine's own global variables.
    int32_t (*countVariableLines)(const unsigned char* name);
    bool (*getVariableLine)(const unsigned char* name, int32_t line, unsigned char* counted);
    void (*addVariableLineOnce)(const unsigned char* name, const unsigned char* text);
    // Loads the library at the path (its extension already ".DLL"); answers
    // a new 16-byte stack library record whose first field is the module, or
    // null. Null: the platform's library loader.
    Handle (*loadStackLibrary)(const unsigned char* path);
    void (*freeStackLibrary)(Handle record);
    // The user is told that a file was opened by another format (the
    // format's name); null: nothing is shown.
    void (*showOpenedAs)(const unsigned char* formatName);
    // Whether the stack may be deleted, with the reasons shown when `report`;
    // null: when neither its cantdelete nor its cantmodify is set.
    bool (*canDeleteObject)(ObjectHandle object, bool report);
    // Window work for a stack; null: no windows to update.
    void (*updateStackWindowTitles)(ObjectHandle stack);
    void (*refreshStackWindows)(ObjectHandle stack);
    void (*removeRecentFile)(ObjectHandle stack);
    // Ends the program with the message of the string id (a failed compaction).
    void (*endWithFatalMessage)(int32_t messageId);
    // The global menu bar, retained, or null; its Insert and Remove take the
    // stack's auto-insert menus.
    ObjectHandle (*globalMenubar)();
    // The file dialog over a part class's import or export filters and the
    // note of which filter opened a file (objects/component_filters.h has
    // their contracts); null: no file is chosen, and the note is
    // showOpenedAs's.
    int32_t (*chooseFilterFile)(ClassRecord* classRecord, const FilterRegistries* registries, uint8_t kind,
                                unsigned char* fileName, int32_t preselect);
    void (*showFilterOpenedAs)(const unsigned char* filterName);
};

// Installs the entries (null: none); answers the ones before.
const DocumentServices* SetDocumentServices(const DocumentServices* services);
const DocumentServices* CurrentDocumentServices();

bool MessagesAreLocked();

// The settings file and the switch that lets stacks load their own
// extension libraries (off unless the Init section says otherwise).
inline constexpr const char* kSettingsFileName = win::kProgramSettingsName;
inline constexpr const char* kInitSection = win::kInitSectionName;
inline constexpr const char* kLoadStackLibrariesKey = win::kLoadStackLibrariesName;
bool StackLibrariesAllowed();

// Error numbers the documents answer: objects/property_errors.h.

// The installed entries, or the defaults above.
int32_t CountGlobalLines(const unsigned char* name);
bool GetGlobalLine(const unsigned char* name, int32_t line, unsigned char* counted);
void AddGlobalLineOnce(const unsigned char* name, const unsigned char* text);
Handle LoadStackLibraryAt(const unsigned char* path);
void FreeStackLibraryRecord(Handle record);
