// The expression evaluator: computes expressions straight from the token
// stream into ResultRegister. Operands are read by recursive descent, binary
// operators combined by precedence with LeftOperand, PendingOperator and
// the operand stack.
//
// The throwing entry points raise script errors; the Try forms answer the
// error id instead (0 on success). Every entry point saves the pending state
// of an outer evaluation, so it may be called from inside an operand.
#pragma once
#include <cstdint>
#include "platform/util/handles.h"
#include "platform/util/rect.h"
#include "script/script_value.h"
#include "script/property_values.h"

struct ChunkList;

// Nesting of expressions, factors and function calls deeper than this raises
// 81 "recursion too deep" instead of exhausting the stack.
inline constexpr int32_t kMaxEvaluationDepth = 200;

// Binary operators by index (token code - 22).
struct OperatorPrecedence {
    int16_t left;    // of a waiting operator
    int16_t right;   // of an arriving operator
};
inline constexpr int16_t kFirstOperatorToken = 22;
inline constexpr int16_t kLastOperatorToken = 48;
// The precedence pair of an operator index (27 = end of expression: 0, 0).
OperatorPrecedence GetOperatorPrecedence(int16_t index);

void EvaluateFactor();
bool EvaluateBooleanFactor();
int32_t EvaluateIntegerFactor();
long double EvaluateRealFactor();
int32_t EvaluateChars(void* buffer, int32_t maxChars);
int32_t EvaluateCharsFactor(void* buffer, int32_t maxChars);
unsigned char EvaluateFirstChar();
unsigned char EvaluateFirstCharFactor();
void EvaluateStringFactor(unsigned char* counted);
uint32_t EvaluateCString(char* buffer, uint32_t maxChars);
uint32_t EvaluateCStringFactor(char* buffer, uint32_t maxChars);
Handle EvaluateHandle();
Handle EvaluateHandleFactor();
void EvaluatePointPair(int32_t* h, int32_t* v);
PortPoint EvaluatePointRecord();
void EvaluateRectValues(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
PortRect EvaluateRectRecord();
// An expression that ends the line, else the raw word at its start.
void EvaluateTextOrRestOfLine(unsigned char* counted);
// The text now in ResultRegister, scanned as an expression (the value function).
int32_t EvaluateResultText();
int32_t EvaluateResultTextWith(void (*evaluator)());

int32_t TryEvaluateFactor();
int32_t TryEvaluateBoolean(bool* out);
int32_t TryEvaluateInteger(int32_t* out);
int32_t TryEvaluateReal(long double* out);
int32_t TryEvaluateString(unsigned char* counted);
int32_t TryEvaluateHandle(Handle* out);
int32_t TryEvaluatePoint(PortPoint* out);
int32_t TryEvaluateRect(PortRect* out);

// Whether the searched text occurs in the text, letter case and diacritics
// ignored; never for an empty searched text.
bool FindTextNoCase(const void* text, uint32_t textLength, const void* searched, uint32_t searchedLength);

// The content of a resolved container into `value`: the message box (kind
// 4) by the engine, every other kind by the object services; 60 "object may
// not have data" when nothing keeps content there.
int32_t GetObjectContents(ScriptValue* value, ObjectHandle object, int16_t containerKind, ChunkList* chunks,
                          bool release);
ScriptValue* GetResultRegister();

// Cuts ResultRegister by a chunk list the way every operand is cut (texts of
// a chunk class that refuses the chunk are cut as plain text); raises errors.
void CutResultByChunks(ChunkList* chunks);

// The current depth of nested evaluations (for tests and the statement driver).
int32_t EvaluationDepth();

// An expression whose operands are already read (the statement plans):
// `operands[0] op[0] operands[1] ...`, combined by precedence as the
// evaluator combines them, the value left in ResultRegister. The operands
// are moved out. Answers the error id (0 on success); the caller makes sure
// the nesting depth leaves room for two more levels.
int32_t EvaluateReadOperands(ScriptValue* operands, const int16_t* operators, int32_t count);
// Read operands that are all numbers, joined by + and - only, summed left
// to right as the operators combine them (integers while in range, reals
// past it), the value left in ResultRegister. False, with nothing changed,
// when an operand is not a number: the caller then evaluates them.
bool AddReadNumbers(const ScriptValue* operands, const int16_t* operators, int32_t count);
// Whether the operator index is one EvaluateReadOperands takes (every
// binary operator but is a and is not a).
bool IsPlainBinaryOperator(int16_t index);
// Raises 81 when one more level would pass kMaxEvaluationDepth; the guard
// takes the level back when it goes.
class EvaluationLevel {
public:
    EvaluationLevel();
    ~EvaluationLevel();
    EvaluationLevel(const EvaluationLevel&) = delete;
    EvaluationLevel& operator=(const EvaluationLevel&) = delete;
};
