// The stack database's dialogs through the dialog layer: the database hands
// the program a template id of its own and a dialog procedure over its
// DialogControls record; the runner builds the window from the database's
// template table and translates the window messages and control calls.
#pragma once
#include <cstdint>

#include "stackdb/keva_imports.h"

// Runs the database's dialog (0 when the template is unknown, or when
// cancelled).
intptr_t RunDatabaseDialog(ModuleHandle module, uint16_t templateId, KevaWindow owner, DialogProcedure procedure,
                           intptr_t parameter);
// A message box for the database (no caption: the default "Alert" one).
int16_t DatabaseMessageBox(KevaWindow owner, const char* text, const char* caption, uint16_t style);
// Fills the dialog entries of the database's import table: the modal
// dialog, the message box and the script alert.
void FillDatabaseDialogImports(KevaImportTable* table);
