// The answer, ask and confirm commands: a script talks to the user through
// the dialog layer's modal dialogs and finds the answer in "it".
#pragma once
#include <cstdint>

inline constexpr int32_t kErrReplyExpected = 105;
inline constexpr int32_t kErrWithExpected = 153;
inline constexpr int32_t kErrDefaultExpected = 154;
inline constexpr int32_t kErrChoiceExpected = 155;

void AnswerCommand();
void AskCommand();
void ConfirmCommand();
