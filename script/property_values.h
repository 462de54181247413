// What the object model's property setters and getters take from the script
// engine, and nothing else of it: the value a setter evaluates at the
// scanner (an expression, a number, a truth value, a text, a point, a
// rectangle, a font, a text style, a colour, a list of flag words), the
// interned property names, the number of chunks a request came with, and
// the raising of a script error. Getters answer into ResultRegister
// (script/script_value.h). The engine's own headers include this one, so
// each of these is declared here only.
#pragma once
#include <cstdint>

#include "platform/util/rect.h"
#include "script/script_constants.h"
#include "script/script_value.h"

struct ChunkList;

// Raises the error; never returns.
[[noreturn]] void RaiseScriptError(int32_t id, int32_t extra = 0);

// The expression at the scanner, into ResultRegister (raising its errors),
// or as the typed value.
void EvaluateExpression();
bool EvaluateBoolean();
int32_t EvaluateInteger();
long double EvaluateReal();
void EvaluateString(unsigned char* counted);
PortPoint EvaluatePoint();
PortRect EvaluateRect();
// The same, answering the error id instead of raising it (0: evaluated).
int32_t TryEvaluateExpression();

// Option words at the scanner; each raises its error when nothing fits.
void EvaluateTextStyle(int32_t* style);      // 112 "Text style expected"
uint32_t EvaluateColorIndex();               // 113 "Color name expected"
void EvaluateFontName(int16_t* fontNumber);
// A text style's words ("bold,italic", "plain"), counted.
void FormatTextStyle(int32_t style, unsigned char* counted);

// Flag tables: {counted name, mask}, ended by a null name.
struct FlagTableEntry {
    const unsigned char* name;
    uint32_t mask;
};
// A comma-separated list of flag words at the scanner; "all" or "none" end it
// at once. With expressions allowed, a word that is no flag is evaluated
// (at most 255 characters) and its text read as such a list. Raises the
// given error when a word matches nothing.
uint32_t ParseFlagSet(const FlagTableEntry* table, bool allowExpression, int32_t errorId);
// One to three comma-separated string expressions into the counted buffers
// (256 bytes each; null ends the list); 0, the evaluation's error, or 109
// when a requested one is not preceded by a comma.
int32_t ParseStringParameters(unsigned char* first, unsigned char* second, unsigned char* third);

// The property names of a kind: 0 object properties, 1 application
// properties, 2 modifiers. Interning gives each name its id.
enum PropertyNameKind : int16_t { kObjectPropertyKind = 0, kApplicationPropertyKind = 1, kModifierKind = 2 };
void InternPropertyNames(const unsigned char* const* names, uint16_t* ids, int32_t count, int16_t kind);

// The number of chunk specifications in the list (0 for null).
int32_t CountChunkSpecs(const ChunkList* list);
