// The built-in function table: the function words scripts call as
// "the f of x", "f of x" or "f(x)", their routines, and the argument readers
// the routines share. A routine is called with (modifier id or -1, form):
// form 0 reads one factor, form 1 full expressions separated by commas up to
// the closing parenthesis, which the caller takes.
#pragma once
#include <cstdint>
#include "platform/util/handles.h"
#include "script/registries.h"

inline constexpr int16_t kFunctionFormFactor = 0;
inline constexpr int16_t kFunctionFormParenthesised = 1;

// Registers the table's rows in FunctionDictionary and interns the modifier
// words (called by InitScriptEngine).
void RegisterBuiltinFunctions();
// Installs the routine of a function word that a higher layer serves (the
// clock and input functions); it stays installed across engine restarts and
// takes effect at once when the engine runs. Replaces an earlier routine.
void InstallBuiltinFunction(const unsigned char* name, BuiltinFunction routine);
// The number of rows the table registers, and the name of row n (counted).
uint32_t BuiltinFunctionCount();
const unsigned char* BuiltinFunctionName(uint32_t n);

// The ids of the modifier words global, local, long, short, relative, rel.
int16_t GlobalModifierId();
int16_t LocalModifierId();
int16_t LongModifierId();
int16_t ShortModifierId();
int16_t RelativeModifierId();
int16_t RelModifierId();

// Argument readers.
void ReadFunctionArgument(int16_t form);
int32_t ReadIntegerArgument(int16_t form);
long double ReadRealArgument(int16_t form);
// Raises 68 "unknown modifier" unless the modifier is -1.
void RejectModifier(int16_t modifier);

// The first match of the pattern in text[0..length), or -1; an empty pattern
// finds nothing. Whole words only when `anywhere` is false.
int32_t FindTextInRange(const unsigned char* text, uint32_t length, const unsigned char* pattern,
                        bool caseSensitive, bool backwards, bool anywhere);
