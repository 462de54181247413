/*
 * Shows the password dialogs and messages through function pointers of the import table. RunDialog
 * hands a PasswordRequest on its own stack to the dialog; the procedure keeps that pointer in
 * userData, reads the prompt from it at init and writes the digest into it before ending with 1.
 * Ending with 0 means cancelled, and then the caller's digest stays as it was. Typed text does not
 * leave the procedures: it is turned into a digest at once.
 */
#include "stackdb/password_dialogs.h"

#include <string>

#include "stackdb/keva_constants.h"
#include "stackdb/library.h"
#include "stackdb/passwords.h"

namespace {

constexpr DialogItemTemplate kPasswordItems[] = {
    {kItemPrompt, DialogItemKind::StaticText, ""},
    {kItemPassword, DialogItemKind::PasswordEdit, ""},
    {kDialogItemOk, DialogItemKind::DefaultButton, "&OK"},
    {kDialogItemCancel, DialogItemKind::Button, "&Cancel"},
};
// The confirm label's text given here is replaced at init by the string kStrConfirmNewPassword.
constexpr DialogItemTemplate kNewPasswordItems[] = {
    {kItemPrompt, DialogItemKind::StaticText, ""},
    {kItemPassword, DialogItemKind::PasswordEdit, ""},
    {kItemConfirmLabel, DialogItemKind::StaticText, "Confirm new password:"},
    {kItemConfirm, DialogItemKind::PasswordEdit, ""},
    {kDialogItemOk, DialogItemKind::DefaultButton, "&OK"},
    {kDialogItemCancel, DialogItemKind::Button, "&Cancel"},
    {kItemNone, DialogItemKind::Button, "&None"},
};
// The last number must equal the length of the item array, since the template keeps only a pointer
// to it: 4 for the first, 7 for the second.
constexpr DialogTemplate kTemplates[] = {
    {kDialogPassword, "Password", 144, 44, kPasswordItems, 4},
    {kDialogChangePassword, "Change Password", 144, 77, kNewPasswordItems, 7},
};

// What a dialog procedure gets at its start and leaves for its caller.
struct PasswordRequest {
    uint16_t promptId;
    uint32_t digest;
};

// Valid only once the init message has stored the pointer, and only while RunDialog's frame is
// alive.
PasswordRequest* RequestOf(DialogControls* dialog) {
    return reinterpret_cast<PasswordRequest*>(dialog->userData);
}

KevaWindow Owner() {
    const KevaImportTable& imports = KevaImports();
    return imports.ownerWindow != nullptr ? *imports.ownerWindow : nullptr;
}

// The text is counted, with its length in byte 0, so lowering that byte is enough to cut a long
// prompt.
void SetPrompt(DialogControls* dialog, uint16_t item, uint16_t id) {
    unsigned char text[256];
    LoadKevaString(text, id);
    if (text[0] > kMaxPromptLength) text[0] = kMaxPromptLength;
    dialog->setItemText(dialog, item, text);
}

// The buffer has one byte more than the longest password, for the length. The length is capped
// before PasswordDigest runs, because that loop trusts byte 0 and would otherwise read past the
// buffer.
uint32_t DigestOfItem(DialogControls* dialog, uint16_t item) {
    unsigned char text[kMaxPasswordLength + 1] = {};
    dialog->getItemText(dialog, item, text, kMaxPasswordLength);
    if (text[0] > kMaxPasswordLength) text[0] = kMaxPasswordLength;
    return PasswordDigest(text, true);
}

bool RunDialog(uint16_t templateId, DialogProcedure procedure, uint16_t promptId, uint32_t* digest) {
    const KevaImportTable& imports = KevaImports();
    if (imports.modalDialogBoxParam == nullptr) return false;
    PasswordRequest request{promptId, 0};
    // The address of a local can be passed because the call is modal: request is still in scope
    // when it returns.
    intptr_t result = imports.modalDialogBoxParam(KevaModule(), templateId, Owner(), procedure,
                                                  reinterpret_cast<intptr_t>(&request));
    if (result == 0) return false;
    *digest = request.digest;
    return true;
}

void ShowInvalid(KevaWindow owner) {
    const KevaImportTable& imports = KevaImports();
    if (imports.modalMessageBox == nullptr) return;
    unsigned char text[256];
    LoadKevaString(text, kStrPasswordInvalid);
    // Byte 0 becomes the string's length and is not part of the message; c_str then supplies the
    // terminator the message box needs.
    std::string message(reinterpret_cast<const char*>(text) + 1, text[0]);
    imports.modalMessageBox(owner, message.c_str(), nullptr, 0);
}

}  // namespace

// The result points into a static table, so it stays valid and is not to be freed.
const DialogTemplate* FindKevaDialogTemplate(uint16_t id) {
    for (const DialogTemplate& t : kTemplates) {
        if (t.id == id) return &t;
    }
    return nullptr;
}

intptr_t PasswordDialogProcedure(DialogControls* dialog, uint16_t message, uintptr_t wParam,
                                 intptr_t lParam) {
    switch (message) {
    case kDialogMessageInit:
        // Must come first, since the next line already reads the request through userData.
        dialog->userData = lParam;
        SetPrompt(dialog, kItemPrompt, RequestOf(dialog)->promptId);
        dialog->limitItemText(dialog, kItemPassword, kMaxPasswordLength);
        return 1;
    case kDialogMessageCommand:
        if (wParam == kDialogItemOk) {
            RequestOf(dialog)->digest = DigestOfItem(dialog, kItemPassword);
            dialog->endDialog(dialog, 1);
            return 1;
        }
        if (wParam == kDialogItemCancel) {
            dialog->endDialog(dialog, 0);
            return 1;
        }
        return 0;
    // Closing the window counts as Cancel.
    case kDialogMessageClose:
        dialog->endDialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

intptr_t NewPasswordDialogProcedure(DialogControls* dialog, uint16_t message, uintptr_t wParam,
                                    intptr_t lParam) {
    switch (message) {
    case kDialogMessageInit:
        dialog->userData = lParam;
        SetPrompt(dialog, kItemPrompt, RequestOf(dialog)->promptId);
        SetPrompt(dialog, kItemConfirmLabel, kStrConfirmNewPassword);
        dialog->limitItemText(dialog, kItemPassword, kMaxPasswordLength);
        dialog->limitItemText(dialog, kItemConfirm, kMaxPasswordLength);
        return 1;
    case kDialogMessageCommand:
        if (wParam == kDialogItemOk) {
            uint32_t first = DigestOfItem(dialog, kItemPassword);
            // Digests are compared, not texts, so entries that differ only in case agree. Two
            // empty fields both give 0 and are accepted with the same result as None.
            if (first != DigestOfItem(dialog, kItemConfirm)) {
                // The message belongs to the dialog: it owns it for the moment.
                const KevaImportTable& imports = KevaImports();
                KevaWindow saved = Owner();
                if (imports.ownerWindow != nullptr) *imports.ownerWindow = dialog->window;
                ShowInvalid(dialog->window);
                if (imports.ownerWindow != nullptr) *imports.ownerWindow = saved;
                const unsigned char empty[1] = {0};
                dialog->setItemText(dialog, kItemPassword, empty);
                dialog->setItemText(dialog, kItemConfirm, empty);
                dialog->focusItem(dialog, kItemPassword);
                // Returning without endDialog keeps the dialog open for another try.
                return 1;
            }
            RequestOf(dialog)->digest = first;
            dialog->endDialog(dialog, 1);
            return 1;
        }
        // None ends with 1 and digest 0, so the caller can tell it from Cancel, which ends with 0.
        if (wParam == kItemNone) {
            RequestOf(dialog)->digest = 0;
            dialog->endDialog(dialog, 1);
            return 1;
        }
        if (wParam == kDialogItemCancel) {
            dialog->endDialog(dialog, 0);
            return 1;
        }
        return 0;
    case kDialogMessageClose:
        dialog->endDialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

bool AskPassword(uint16_t promptId, uint32_t* digest) {
    return RunDialog(kDialogPassword, &PasswordDialogProcedure, promptId, digest);
}

bool AskNewPassword(uint16_t promptId, uint32_t* digest) {
    return RunDialog(kDialogChangePassword, &NewPasswordDialogProcedure, promptId, digest);
}

void SayPasswordWrong() { ShowInvalid(Owner()); }

// The alert takes the counted text as it is, unlike the message box in ShowInvalid.
void AlertPasswordsNotTransferred() {
    const KevaImportTable& imports = KevaImports();
    if (imports.scriptAlert == nullptr) return;
    unsigned char text[256];
    LoadKevaString(text, kStrPasswordsNotTransferred);
    imports.scriptAlert(text);
}
