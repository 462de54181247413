// The command table: the 89 command words registered at start-up, each
// leading to its body in CommandDictionary. The bodies belong to the command
// layer, which installs them by word; debug is the engine's own.
#pragma once
#include <cstdint>
#include "script/registries.h"

inline constexpr uint32_t kBuiltinCommandCount = 89;

// The command words in table order (counted strings).
const unsigned char* BuiltinCommandWord(uint32_t index);
// The body a word will be registered with (null while not installed).
CommandBody BuiltinCommandBody(const unsigned char* word);
// Installs the body of a built-in command word; when the engine is running
// the dictionary entry changes at once. False for a word not in the table.
bool InstallBuiltinCommandBody(const unsigned char* word, CommandBody body);

// Registers the 89 rows (called by InitScriptEngine).
void RegisterBuiltinCommands();
// The command table's shutdown step: it holds nothing to free.
void ShutdownCommandTable();

// The debug command: one option word.
void DebugCommand();
