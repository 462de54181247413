// The answer, ask and confirm commands: a script talks to the user through
// the dialog layer's modal dialogs and finds the answer in "it".
#pragma once
#include <cstdint>
#include "commands/command_errors.h"

void AnswerCommand();
void AskCommand();
void ConfirmCommand();
