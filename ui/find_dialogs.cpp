// The Find and Replace dialogs and their script-level forms.
#include "ui/find_dialogs.h"

#include <cstring>

#include "resources/dialog_resource_ids.h"
#include "ui/dialog_layer.h"

namespace {

// Fills the controls from the request before the dialog shows. The replacement and restriction
// pointers act as switches: a null one means the field is not set up here and not read back in
// FindReplaceDialogProc. One label buffer serves each string in turn, since the system copies a
// control's text when it is set.
void InitFindDialog(win::HWND dialog, const FindDialogRequest& request) {
    char label[256];
    win::SetWindowText(dialog, request.caption);
    win::SetDlgItemText(dialog, kFindTextLabel, ProgramString(kStrFindWhatLabel, label, sizeof label));
    if (request.replacementText != nullptr) {
        win::SetDlgItemText(dialog, kFindReplaceLabel, ProgramString(kStrReplaceWithLabel, label, sizeof label));
        win::SetDlgItemText(dialog, kFindReplaceEdit, request.replacementText);
        win::SendDlgItemMessage(dialog, kFindReplaceEdit, win::EM_LIMITTEXT, request.size, 0);
    }
    // Literal and Whole Word are two buttons over one bit: flags 4 ticks Literal and clears Whole
    // Word, flags 0 does the reverse.
    win::CheckDlgButton(dialog, kFindLiteralButton, (request.flags & kFindLiteral) ? win::BST_CHECKED : win::BST_UNCHECKED);
    win::CheckDlgButton(dialog, kFindWholeWordButton,
                        (request.flags & kFindLiteral) ? win::BST_UNCHECKED : win::BST_CHECKED);
    win::CheckDlgButton(dialog, kFindCaseBox, (request.flags & kFindCaseSensitive) ? win::BST_CHECKED : win::BST_UNCHECKED);
    win::CheckDlgButton(dialog, kFindBackwardsBox, (request.flags & kFindBackwards) ? win::BST_CHECKED : win::BST_UNCHECKED);
    if (request.restrictionText != nullptr) {
        win::SetDlgItemText(dialog, kFindInLabel, ProgramString(kStrFindInLabel, label, sizeof label));
        win::SetDlgItemText(dialog, kFindInEdit, request.restrictionText);
        win::SendDlgItemMessage(dialog, kFindInEdit, win::EM_LIMITTEXT, request.size, 0);
    }
    win::SetDlgItemText(dialog, kFindTextEdit, request.findText);
    // The old text starts selected, so typing replaces it at once.
    win::SendDlgItemMessage(dialog, kFindTextEdit, win::EM_SETSEL, 0, -1);
    // The limit holds for typing, not for text already set, which is why RunFindReplace cuts the
    // find text beforehand.
    win::SendDlgItemMessage(dialog, kFindTextEdit, win::EM_LIMITTEXT, request.size, 0);
}

// Runs the template modally. The caption buffer lives in this frame, which lasts as long as the
// dialog that shows it.
int RunFindReplace(win::HWND owner, FindDialogRequest* request, uint16_t templateId, uint16_t captionId) {
    char caption[32];
    request->caption = ProgramString(captionId, caption, sizeof caption);
    // A longer text is shown cut to what the dialog takes.
    if (std::strlen(request->findText) > request->size) request->findText[request->size] = 0;
    if (request->restrictionText != nullptr && std::strlen(request->restrictionText) > request->size)
        request->restrictionText[request->size] = 0;
    const win::LRESULT result = ModalDialogBoxParam(nullptr, templateId, owner, &FindReplaceDialogProc,
                                                    reinterpret_cast<win::LPARAM>(request));
    // A negative result, such as the system's -1 for a dialog that could not be made, has the
    // confirmed bit set; turning it into 0 makes it count as a cancel.
    return result > 0 ? int(result) : 0;
}

}  // namespace

win::LRESULT FindReplaceDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_INITDIALOG) {
        if (lParam == 0) return -1;
        // The request travels in the dialog's user data, so that later commands can find it
        // without a global.
        win::SetWindowLongPtr(dialog, win::DWL_USER, lParam);
        InitFindDialog(dialog, *reinterpret_cast<const FindDialogRequest*>(lParam));
        return win::TRUE;
    }
    auto* request = reinterpret_cast<FindDialogRequest*>(win::GetWindowLongPtr(dialog, win::DWL_USER));
    // Messages such as WM_SETFONT arrive before WM_INITDIALOG, when no request is stored yet.
    if (request == nullptr || message != win::WM_COMMAND) return win::FALSE;
    const int id = win::LOWORD(win::DWORD(wParam));
    // IDCANCEL is what Escape sends; kFindCancelButton is the template's own button. The request's
    // buffers stay untouched either way.
    if (id == win::IDCANCEL || id == kFindCancelButton) {
        win::EndDialog(dialog, 0);
        return win::TRUE;
    }
    if (id != kFindOkButton && id != kFindReplaceAllButton) return win::FALSE;
    // Replace All also counts as confirmed: 1 | 32 = 33, and 41 with Case Sensitive.
    int result = id == kFindReplaceAllButton ? kFindConfirmed | kFindReplaceAll : kFindConfirmed;
    // The count includes the closing zero, so size 255 needs a buffer of 256.
    win::GetDlgItemText(dialog, kFindTextEdit, request->findText, request->size + 1);
    if (request->replacementText != nullptr)
        win::GetDlgItemText(dialog, kFindReplaceEdit, request->replacementText, request->size + 1);
    if (request->restrictionText != nullptr)
        win::GetDlgItemText(dialog, kFindInEdit, request->restrictionText, request->size + 1);
    if (win::IsDlgButtonChecked(dialog, kFindCaseBox)) result |= kFindCaseSensitive;
    if (win::IsDlgButtonChecked(dialog, kFindBackwardsBox)) result |= kFindBackwards;
    // Whole Word is not read: it is the absence of the Literal bit.
    if (win::IsDlgButtonChecked(dialog, kFindLiteralButton)) result |= kFindLiteral;
    win::EndDialog(dialog, result);
    return win::TRUE;
}

int FindDialog(win::HWND owner, char* findText, uint16_t flags, uint16_t size) {
    // The null caption is filled in by RunFindReplace; the null replacement and restriction leave
    // those fields out.
    FindDialogRequest request{findText, nullptr, nullptr, size, flags, nullptr};
    return RunFindReplace(owner, &request, kDlgFind, kStrFindTitle);
}

int ReplaceDialog(win::HWND owner, char* findText, char* replacementText, uint16_t flags, uint16_t size) {
    FindDialogRequest request{findText, replacementText, nullptr, size, flags, nullptr};
    return RunFindReplace(owner, &request, kDlgReplace, kStrReplaceTitle);
}

// The dialog edits a local copy, and findText and flags are written after a confirmation alone.
// The flags then hold the whole result, so Literal with Case Sensitive gives 1 + 4 + 8 = 13; the
// confirmed bit does no harm when passed in again, as InitFindDialog tests the option bits alone.
bool FindTextDialog(unsigned char* findText, uint16_t* flags) {
    char text[256];
    CountedToWindows(findText, text);
    const int result = FindDialog(DialogOwnerWindow(), text, *flags, 255);
    if (result & kFindConfirmed) {
        WindowsToCounted(text, findText);
        *flags = uint16_t(result);
    }
    PumpPaintMessages();
    return (result & kFindConfirmed) != 0;
}

int ReplaceTextDialog(unsigned char* findText, unsigned char* replacementText, uint16_t* flags) {
    char text[256], replacement[256];
    CountedToWindows(findText, text);
    CountedToWindows(replacementText, replacement);
    const int result = ReplaceDialog(DialogOwnerWindow(), text, replacement, *flags, 255);
    if (result & (kFindConfirmed | kFindReplaceAll)) {
        WindowsToCounted(text, findText);
        WindowsToCounted(replacement, replacementText);
        *flags = uint16_t(result);
    }
    PumpPaintMessages();
    // Tested first, because a Replace All result carries the confirmed bit too.
    if (result & kFindReplaceAll) return kFindReplaceAll;
    return (result & kFindConfirmed) ? kFindConfirmed : 0;
}

// The Find command asks through the dialog and is given what was typed.
bool AskFindText(unsigned char* findText, unsigned char* restriction, uint16_t* flags) {
    // Both buffers hold 256 bytes to match the size 255 given in the request.
    char text[256], in[256];
    CountedToWindows(findText, text);
    CountedToWindows(restriction, in);
    FindDialogRequest request{text, nullptr, nullptr, 255, *flags, in};
    const int result = RunFindReplace(DialogOwnerWindow(), &request, kDlgFindIn, kStrFindTitle);
    if (result & kFindConfirmed) {
        WindowsToCounted(text, findText);
        WindowsToCounted(in, restriction);
        *flags = uint16_t(result);
    }
    PumpPaintMessages();
    return (result & kFindConfirmed) != 0;
}
