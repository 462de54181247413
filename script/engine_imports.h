// The entries of the stack database's import table that the script engine
// supplies: the user-property registration and the word-character table.
#pragma once
#include "stackdb/keva_imports.h"

// Fills registerUserProperty, unregisterUserProperty and wordCharTable;
// the other entries are left as they are.
void FillScriptEngineImports(KevaImportTable* table);
