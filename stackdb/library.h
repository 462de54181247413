// The library's own frame: its resource module with the string table, the
// error reporter and the program's import table.
#pragma once
#include <cstdint>

#include "platform/util/errors.h"

// The library's resource module ("KEVA"), registered with its string table
// on first use and again whenever the module list was emptied.
ModuleHandle KevaModule();
// Loads a text of the library's string table as a counted string (256 bytes).
bool LoadKevaString(unsigned char* destination, uint16_t id);
