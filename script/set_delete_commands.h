// The set and delete commands. set parses a property reference and "to";
// the owner's setter reads the value from the rest of the statement.
// delete removes, in the order tried: a user property name of a class, a
// variable, a file (a stack file through its stack), a chunk of a
// container, or an object.
#pragma once
#include <cstdint>

// The command bodies, called with the command word consumed.
void SetCommand();
void DeleteCommand();

// The variable of the running handler (at the message box's level a
// global) goes; a name declared global in the handler loses only its link.
// Answers a script error id or 0.
int32_t DeleteVariable(const unsigned char* name);

// Installs set and delete in the command table and the engine's own global
// properties (engine start-up).
void InstallPropertyCommands();
