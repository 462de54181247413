// The two password dialogs and the wrong-password message, run through the
// program's dialog services (the import table).
#pragma once
#include <cstdint>

#include "stackdb/keva_imports.h"

// Controls of the dialogs.
inline constexpr uint16_t kItemPrompt = 100;
inline constexpr uint16_t kItemPassword = 101;
inline constexpr uint16_t kItemConfirmLabel = 102;
inline constexpr uint16_t kItemConfirm = 103;
inline constexpr uint16_t kItemNone = 104;

// The dialogs' templates, for the dialog runner: caption, size in dialog
// units and controls.
enum class DialogItemKind { StaticText, PasswordEdit, DefaultButton, Button };
struct DialogItemTemplate {
    uint16_t id;
    DialogItemKind kind;
    const char* text;
};
struct DialogTemplate {
    uint16_t id;
    const char* caption;
    uint16_t width;
    uint16_t height;
    const DialogItemTemplate* items;
    uint16_t itemCount;
};
// The template with the id (1000 or 1001); null for other ids.
const DialogTemplate* FindKevaDialogTemplate(uint16_t id);

// Dialog 1000 with the prompt: true with the digest (folded) of what was
// typed, 0 for nothing; false when cancelled or when the program offers no
// dialogs. (A flag rather than a reserved digest value: any 32-bit value may
// be a real digest.)
bool AskPassword(uint16_t promptId, uint32_t* digest);
// Dialog 1001 with the prompt: true with the digest of the new password
// typed twice, 0 for None; false when cancelled.
bool AskNewPassword(uint16_t promptId, uint32_t* digest);
// "Password invalid, please try again." in a message box.
void SayPasswordWrong();
// The alert shown before passwords are typed anew for a stack of another
// format: "Passwords cannot be transferred between stack types. ..."
void AlertPasswordsNotTransferred();

// The dialog procedures (the runner calls them).
intptr_t PasswordDialogProcedure(DialogControls* dialog, uint16_t message, uintptr_t wParam,
                                 intptr_t lParam);
intptr_t NewPasswordDialogProcedure(DialogControls* dialog, uint16_t message, uintptr_t wParam,
                                    intptr_t lParam);
