// Start and end of the utility library, and the few program-wide values it
// holds for everyone.
#pragma once
#include <cstdint>

// The program's instance (any value that identifies it; kept, not used).
// Resets the last error and the pending fatal message and seeds the random
// numbers from the clock. False when the host's clocks cannot be read.
bool InitUtilityLibrary(void* instance);
void* GetUtilityInstance();
// Checks what the library relies on after InitUtilityLibrary: that it ran,
// that the case tables are consistent and that the clock works. False ends
// start-up.
bool CheckUtilityStartup();
// Display-dependent set-up; false unless the library was started.
bool InitUtilityDisplay();

// The application object, registered at start-up for whoever needs it.
void SetApplicationObject(void* object);
void* GetApplicationObject();

// The last call at shutdown: closes the script files, forgets resource
// modules, releasers, drive folders and the application object.
void TermUtilityLibrary();
bool IsUtilityLibraryStarted();

// A string id of the program's string table shown at shutdown while
// nonzero; the program then ends with exit code 99.
extern uint16_t PendingFatalMessageId;
