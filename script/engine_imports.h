// The entries of the stack database's import table that the script engine
// supplies: the user-property registration, the word-character table and
// the alert box.
#pragma once
#include "stackdb/keva_imports.h"

// Fills registerUserProperty, unregisterUserProperty, wordCharTable and scriptAlert;
// the other entries are left as they are.
void FillScriptEngineImports(KevaImportTable* table);
