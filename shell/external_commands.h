// External commands and functions: the names that libraries list in their
// strings from 30000 up ("XCMDname", "XFCNname"), bound to the libraries'
// exports of those names in one command and one function dictionary per
// library; the call of such a routine with a parameter block; and the
// callback through which the routine asks the program for services.
//
// The message path reaches them after a stack's scripts (the stack's own
// library) and after the library stacks (the extension folder's libraries,
// the one registered last first), before the built-in commands.
#pragma once
#include <cstdint>

#include "graphics/drawing_port.h"
#include "platform/sys/extension_interface.h"
#include "platform/sys/library.h"
#include "platform/util/handles.h"
#include "runtime/korvin.h"
#include "shell/shell_errors.h"

// ---- Names ---------------------------------------------------------------

// Whether the library's string 30000 is longer than 4 characters and starts
// with "XCMD" or "XFCN".
bool IsExternalLibrary(win::HINSTANCE library);
// Reads the library's list into the two dictionary fields (created on first
// use) and sets the flags (names loaded, commands, functions).
void LoadExternalNames(win::HINSTANCE library, void** commands, void** functions, uint32_t* flags);
// The lists of every external-command library of the registry not yet read.
void LoadAllExternalNames();
void LoadStackExternalNames(LumbraStackLibrary* record);
// The routine bound to the name (counted, folded to lower case): in the
// stack's own library with a stack, else in the registry's libraries (the
// last one registered first). Null when none.
LumbraExternalRoutine FindExternalHandler(ObjectHandle stack, const unsigned char* name, bool function);
// Lets go of a stack library's dictionaries and clears its three name bits.
void ReleaseExternalNameTables(LumbraStackLibrary* record);
void ReleaseEntryNameTables(LumbraExtensionEntry* entry);
// Clears the "some names" flags and the scanned flag (the registry went).
void ForgetExternalNames();
// How a stack's library record is found; the stack object's by default.
using StackLibrarySource = Handle (*)(ObjectHandle stack);
void SetStackLibrarySource(StackLibrarySource source);

// ---- Calls -----------------------------------------------------------------

// Runs one routine for the current message; the scanner stands on the
// message word (a command) or on the first token inside the parenthesis (a
// function). Parameters are evaluated into the block; more than 16 raise 174.
// The routine's return value goes into the result (a command) or the value
// register (a function). Answers false when the routine passed the message on.
bool CallExternalCommand(bool function, LumbraExternalRoutine routine);
// Serves the request of the block that is running.
void ExternalCallback();

// The block of the routine running now, null when none; the port that was
// current when it was called; whether a callback caught a script error.
extern LumbraParamBlock* CurrentExternalBlock;
extern GraphicsPort* ExternalCallerPort;
extern uint8_t ExternalPendingError;

// What the calls take from the windows: the port of the front card window,
// the frame's client size and the window handles of request 114. Null
// entries: no port is selected, and the answers are 0.
struct ExternalWindows {
    GraphicsPort* (*frontCardPort)();
    void (*frameClientSize)(int32_t* width, int32_t* height);
    void* (*lastCardWindow)();
    void* (*frontCardDC)();
    void* (*documentArea)();
    // Called after the routine with the port frontCardPort gave (null: kept).
    void (*doneWithPort)(GraphicsPort* port);
};
void SetExternalWindows(const ExternalWindows* windows);
// The running program's: the front card window's port (dialog card windows
// first) and its device context, the frame's client size and document area
// and the card window activated last, as the application's globals hold them.
const ExternalWindows* CardWindowExternals();

// What the word-processor field requests (101 to 106) take from the text
// engine, a layer above this one: the start-up installs the text fields'.
// Without it those requests fail.
struct TextEditRecord;
struct ExternalFieldRecords {
    // A new copy of the field's edit record, or null.
    TextEditRecord* (*copyOf)(ObjectHandle field);
    // The record's text and styles put into the field, which stores and
    // redraws them; false when they cannot be.
    bool (*putInto)(TextEditRecord* record, ObjectHandle field);
    void (*dispose)(TextEditRecord* record);
};
void SetExternalFieldRecords(const ExternalFieldRecords* records);

// Installs the message path's way to external handlers (start-up).
void InstallExternalCommands();

