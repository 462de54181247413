// The Find and Replace dialogs: a search text (and a replacement) with the
// options Literal or Whole Word, Case Sensitive and Search Backwards.
#pragma once
#include <cstdint>

#include "platform/ui/ui.h"

// Option bits of the flags and of the result.
inline constexpr uint16_t kFindLiteral = 4;           // else Whole Word
inline constexpr uint16_t kFindCaseSensitive = 8;
inline constexpr uint16_t kFindBackwards = 16;
// Result bits besides the options: the dialog was confirmed; Replace All.
inline constexpr uint16_t kFindConfirmed = 1;
inline constexpr uint16_t kFindReplaceAll = 32;

// Control ids of the templates.
inline constexpr int kFindTextLabel = 1005;
inline constexpr int kFindTextEdit = 1006;
inline constexpr int kFindLiteralButton = 1007;
inline constexpr int kFindWholeWordButton = 1008;
inline constexpr int kFindCaseBox = 1009;
inline constexpr int kFindBackwardsBox = 1010;
inline constexpr int kFindReplaceAllButton = 1011;
inline constexpr int kFindReplaceLabel = 1012;
inline constexpr int kFindReplaceEdit = 1013;
inline constexpr int kFindInLabel = 1014;
inline constexpr int kFindInEdit = 1015;
inline constexpr int kFindOkButton = 1000;
inline constexpr int kFindCancelButton = 1002;

struct FindDialogRequest {
    char* findText;          // in: shown; out: typed
    char* replacementText;   // null for the Find dialog
    const char* caption;
    uint16_t size;           // characters of each text
    uint16_t flags;
    char* restrictionText;   // in: shown; out: typed; null without the field
};

win::LRESULT FindReplaceDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// The dialog result: 0 for Cancel, else kFindConfirmed (with kFindReplaceAll)
// and the option bits as the user left them. The buffers hold size + 1 bytes.
int FindDialog(win::HWND owner, char* findText, uint16_t flags, uint16_t size);
int ReplaceDialog(win::HWND owner, char* findText, char* replacementText, uint16_t flags, uint16_t size);
// Counted texts in the system's set. Find answers whether it was confirmed;
// Replace answers kFindReplaceAll, kFindConfirmed or 0. A cancel leaves the
// texts and the flags as they were.
bool FindTextDialog(unsigned char* findText, uint16_t* flags);
int ReplaceTextDialog(unsigned char* findText, unsigned char* replacementText, uint16_t* flags);
// The card view's Find command: asks for the text to find and, in a field
// of its own, where to search (script text naming a part, such as
// "card field 2"; empty for everywhere). Counted texts of 256 bytes.
bool AskFindText(unsigned char* findText, unsigned char* restriction, uint16_t* flags);
