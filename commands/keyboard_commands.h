// Commands that act as if the user had done something: the six keyboard
// commands press a special key in the current card window, reset puts a
// window, the paint or print settings, the menu bar or a card's id counter
// back to its first state, and do runs a text as a statement.
#pragma once
#include <cstdint>

// The key code functionkey gives for n: F1 to F24 cycling, 0 below F1.
uint16_t FunctionKeyCode(int32_t n);

void ReturnKeyCommand();
void EnterKeyCommand();
void TabKeyCommand();
void ArrowKeyCommand();
void ExtArrowKeyCommand();
void FunctionKeyCommand();
void ResetCommand();
void DoCommand();

void InstallKeyboardCommands();
