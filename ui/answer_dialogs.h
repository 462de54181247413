// The answer, ask and password dialogs behind the script's answer and ask
// commands and the user-break dialog: a prompt with one to three buttons, a
// prompt with a text field, a prompt with a hidden-text field. The prompt
// area grows or shrinks to its text and the dialog with it.
#pragma once
#include <cstdint>

#include "platform/ui/ui.h"
#include "platform/util/rect.h"

// Button flags of an answer request.
inline constexpr uint16_t kAnswerThirdButton = 1;    // button 1003 is used (with 1004)
inline constexpr uint16_t kAnswerSecondButton = 2;   // button 1004 is used
// The dialog's results.
inline constexpr win::LRESULT kAnswerDefaultChosen = 0;   // button 1000
inline constexpr win::LRESULT kAnswerThirdChosen = 1;     // button 1003
inline constexpr win::LRESULT kAnswerSecondChosen = 2;    // button 1004

// Control ids of the templates.
inline constexpr int kAnswerDefaultButton = 1000;
inline constexpr int kAskCancelButton = 1002;
inline constexpr int kAnswerThirdButtonId = 1003;
inline constexpr int kAnswerSecondButtonId = 1004;
inline constexpr int kAnswerPrompt = 1005;
inline constexpr int kAskEdit = 1006;

// The answer dialog's creation parameter (Windows-set texts).
struct AnswerRequest {
    const char* prompt;
    const char* caption;
    const char* thirdText;    // button 1003, or null
    const char* secondText;   // button 1004, or null
    const char* defaultText;  // button 1000
    uint16_t buttonFlags;
    PortPoint position;       // in the owner's client coordinates; -1 centres
    bool fitToText;
    uint16_t templateId;
};

// The ask dialogs' creation parameter.
struct AskRequest {
    const char* prompt;
    const char* caption;   // null: "Password" for the password templates, else "Ask"
    char* answer;          // in: the default answer; out: the typed text
    uint16_t size;         // characters the answer may hold
    uint16_t templateId;
    PortPoint position;
};

win::LRESULT AnswerDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
win::LRESULT AskDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Answers the dialog's result (kAnswer...Chosen).
win::LRESULT AnswerDialog(win::HWND owner, const char* prompt, const char* thirdText, const char* secondText,
                          const char* defaultText, uint16_t buttonFlags, PortPoint position);
// 1 for OK, 0 for Cancel.
int RunAskDialog(win::HWND owner, const char* prompt, char* answer, uint16_t size, PortPoint position,
                 uint16_t templateId);
int AskDialog(win::HWND owner, const char* prompt, char* answer, uint16_t size, PortPoint position);
int AskPasswordDialog(win::HWND owner, const char* prompt, char* answer, uint16_t size, PortPoint position);

// Script level: counted texts in the system's set. The last reply given is
// the default button; answers the 1-based number of the chosen reply.
int ScriptAnswer(const unsigned char* prompt, const unsigned char* first, const unsigned char* second,
                 const unsigned char* third, const PortPoint* point);
// True for OK, with the typed text in `answer` (counted, 256 bytes).
bool ScriptAsk(const unsigned char* prompt, unsigned char* answer, const PortPoint* point);
// A null prompt asks "Enter new password".
bool ScriptAskPassword(const unsigned char* prompt, unsigned char* answer, const PortPoint* point);

// The vertical distance the prompt control 1005 must grow (negative: shrink)
// to hold its text at its width; the control takes that height.
int FitPromptToText(win::HWND dialog, const char* prompt);
