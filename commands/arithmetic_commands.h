// Small commands: add, subtract, multiply and divide change a container in
// place; wait waits for a time or a condition; beep sounds the system beep;
// export only reads its operands. Each body is called with its word consumed.
#pragma once
#include <cstdint>

#include "script/script_value.h"

// The arithmetic of the four commands on two numbers (integers or reals):
// the container's value on the left, the command's operand on the right.
// Integers stay integers while the exact result fits; divide gives 64
// "divide by zero" (answered, not raised) for a nonzero left value over 0.
enum class ArithmeticOperation { Add, Subtract, Multiply, Divide };
int32_t ApplyArithmetic(ArithmeticOperation operation, const ScriptValue& left, const ScriptValue& right,
                        ScriptValue* result);

// What the waiting and beeping commands need of the program; a missing
// entry is the plain default (the window system's beep, a short sleep).
struct WaitBeepHost {
    void (*beep)();        // one system beep
    void (*pause)();       // between two looks at the clock or the condition
};
void SetWaitBeepHost(const WaitBeepHost* host);

void AddCommand();
void SubtractCommand();
void MultiplyCommand();
void DivideCommand();
void WaitCommand();
void BeepCommand();
void ExportCommand();
void ImportCommand();

void InstallArithmeticCommands();
