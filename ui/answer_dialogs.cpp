// The answer, ask and password dialogs.
#include "ui/answer_dialogs.h"

#include <cstring>
#include <string>

#include "platform/gfx/text_out.h"
#include "platform/util/resources.h"

#include "resources/dialog_resource_ids.h"
#include "ui/dialog_layer.h"
#include "ui/dialog_settings.h"

namespace {

// GetWindowRect answers screen coordinates, while MoveWindow places a child in its parent's client
// coordinates, so both corners are converted before the rectangle is used.
win::RECT ItemRectInDialog(win::HWND dialog, win::HWND item) {
    win::RECT r;
    win::GetWindowRect(item, &r);
    win::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    win::ScreenToClient(dialog, &corners[0]);
    win::ScreenToClient(dialog, &corners[1]);
    return win::RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Adds dy to the outer height and keeps the width; a negative dy shrinks the dialog. The position
// is left alone because both init functions call CenterDialogAt last, once the size is final.
void GrowDialogBy(win::HWND dialog, int dy) {
    win::RECT frame;
    win::GetWindowRect(dialog, &frame);
    win::SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + dy,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// Takes Close out of the dialog's own copy of the system menu, so that the answer dialog is left
// through one of its buttons. A dialog without a system menu has nothing to remove.
void RemoveCloseCommand(win::HWND dialog) {
    win::HMENU system = win::GetSystemMenu(dialog, win::FALSE);
    if (system != nullptr) win::DeleteMenu(system, win::UINT(win::SC_CLOSE), win::MF_BYCOMMAND);
}

// The default button and the last one change places, so the default stands
// at the right.
void SwapButtons(win::HWND dialog, int first, int second) {
    win::HWND a = win::GetDlgItem(dialog, first), b = win::GetDlgItem(dialog, second);
    if (a == nullptr || b == nullptr) return;
    // Both places are read before either button moves; read later, the second would already show
    // the exchanged position. Each button also takes the other's size.
    const win::RECT ra = ItemRectInDialog(dialog, a), rb = ItemRectInDialog(dialog, b);
    win::MoveWindow(a, rb.left, rb.top, rb.right - rb.left, rb.bottom - rb.top, win::TRUE);
    win::MoveWindow(b, ra.left, ra.top, ra.right - ra.left, ra.bottom - ra.top, win::TRUE);
}

// The prompt is measured first, because its dy decides how far the dialog grows and how far down
// the buttons below it go. Without fitToText the template's layout stays and dy is not used.
void InitAnswerDialog(win::HWND dialog, const AnswerRequest& request) {
    int dy = 0;
    if (request.fitToText) {
        dy = FitPromptToText(dialog, request.prompt);
        GrowDialogBy(dialog, dy);
        MoveDialogItemBy(dialog, kAskCancelButton, dy);
    }
    win::SetWindowText(dialog, request.caption != nullptr ? request.caption : "");
    win::SetDlgItemText(dialog, kAnswerPrompt, request.prompt != nullptr ? request.prompt : "");
    win::SetDlgItemText(dialog, kAnswerDefaultButton, request.defaultText != nullptr ? request.defaultText : "");
    if (request.fitToText) MoveDialogItemBy(dialog, kAnswerDefaultButton, dy);
    // The third button is looked at only inside this branch, so a three-button request must carry
    // both flags.
    if (request.buttonFlags & kAnswerSecondButton) {
        win::SetDlgItemText(dialog, kAnswerSecondButtonId, request.secondText != nullptr ? request.secondText : "");
        if (request.fitToText) MoveDialogItemBy(dialog, kAnswerSecondButtonId, dy);
        if (request.buttonFlags & kAnswerThirdButton) {
            win::SetDlgItemText(dialog, kAnswerThirdButtonId, request.thirdText != nullptr ? request.thirdText : "");
            if (request.fitToText) MoveDialogItemBy(dialog, kAnswerThirdButtonId, dy);
        }
    }
    // Swapped after the moves by dy, so the places exchanged are the final ones. With three
    // buttons the default changes places with 1003, with two it changes with 1004; a single button
    // stays where it is.
    if ((GetDialogSettings().hcCompatibility() & kHCCompatDefaultButtonRight) &&
        (request.buttonFlags & kAnswerSecondButton))
        SwapButtons(dialog, kAnswerDefaultButton,
                    (request.buttonFlags & kAnswerThirdButton) ? kAnswerThirdButtonId : kAnswerSecondButtonId);
    RemoveCloseCommand(dialog);
    CenterDialogAt(dialog, request.position);
}

bool IsPasswordTemplate(uint16_t id) { return id == kDlgAskPassword || id == kDlgAskPasswordPlain; }

// The field and both buttons lie below the prompt and move down by the same dy the dialog grows
// by, which keeps the template's spacing.
void InitAskDialog(win::HWND dialog, const AskRequest& request) {
    const int dy = FitPromptToText(dialog, request.prompt);
    GrowDialogBy(dialog, dy);
    MoveDialogItemBy(dialog, kAskEdit, dy);
    MoveDialogItemBy(dialog, kAnswerDefaultButton, dy);
    MoveDialogItemBy(dialog, kAskCancelButton, dy);
    win::SetDlgItemText(dialog, kAskEdit, request.answer != nullptr ? request.answer : "");
    win::SetDlgItemText(dialog, kAnswerPrompt, request.prompt != nullptr ? request.prompt : "");
    char caption[80];
    if (request.caption != nullptr) win::SetWindowText(dialog, request.caption);
    else
        win::SetWindowText(dialog, ProgramString(IsPasswordTemplate(request.templateId) ? kStrPasswordTitle : kStrAskTitle,
                                                 caption, sizeof caption));
    // Selects the whole default answer, so that typing replaces it.
    win::SendDlgItemMessage(dialog, kAskEdit, win::EM_SETSEL, 0, -1);
    // The limit counts characters without the terminating null, which is why the answer is later
    // fetched with size + 1.
    win::SendDlgItemMessage(dialog, kAskEdit, win::EM_LIMITTEXT, request.size, 0);
    CenterDialogAt(dialog, request.position);
}

// The third button's flag is tested first because a three-button request has the second button's
// flag set too and would otherwise get the two-button template.
uint16_t AnswerTemplate(uint16_t buttonFlags) {
    const bool titled = GetDialogSettings().dialogTitlebar();
    if (buttonFlags & kAnswerThirdButton) return titled ? kDlgAnswer3 : kDlgAnswer3Plain;
    if (buttonFlags & kAnswerSecondButton) return titled ? kDlgAnswer2 : kDlgAnswer2Plain;
    return titled ? kDlgAnswer1 : kDlgAnswer1Plain;
}

}  // namespace

// Answers the height the text needs less the height the control has, and resizes only the prompt;
// the caller must move everything else by the result. A control 40 high whose text needs 65 gives
// 25, and one whose text needs 13 gives -27. Without a prompt control the answer is 0.
int FitPromptToText(win::HWND dialog, const char* prompt) {
    win::HWND item = win::GetDlgItem(dialog, kAnswerPrompt);
    if (item == nullptr) return 0;
    const win::RECT place = ItemRectInDialog(dialog, item);
    win::RECT measured{0, 0, place.right - place.left, 0};
    win::HDC dc = win::GetDC(dialog);
    // Measured in the dialog's own font; in the device context's default font the line breaks and
    // the height would come out differently.
    win::HGDIOBJ before =
        win::SelectObject(dc, reinterpret_cast<win::HGDIOBJ>(win::SendMessage(dialog, win::WM_GETFONT, 0, 0)));
    const std::string text = prompt != nullptr ? prompt : "";
    // DT_CALCRECT draws nothing: it keeps the width given and sets the bottom to the wrapped
    // text's height. DT_NOPREFIX counts an ampersand as an ordinary character.
    win::DrawText(dc, text.data(), int(text.size()), &measured, win::DT_WORDBREAK | win::DT_CALCRECT | win::DT_NOPREFIX);
    win::SelectObject(dc, before);
    win::ReleaseDC(dialog, dc);
    const int height = measured.bottom - measured.top;
    const int dy = height - (place.bottom - place.top);
    win::SetWindowPos(item, nullptr, 0, 0, place.right - place.left, height,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    return dy;
}

// The request is read during WM_INITDIALOG alone, so unlike AskDialogProc this procedure does not
// keep the pointer. Afterwards the button ids are turned into the kAnswer...Chosen results.
win::LRESULT AnswerDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_INITDIALOG) {
        if (lParam == 0) return -1;
        InitAnswerDialog(dialog, *reinterpret_cast<const AnswerRequest*>(lParam));
        return win::TRUE;
    }
    if (message != win::WM_COMMAND) return win::FALSE;
    switch (win::LOWORD(win::DWORD(wParam))) {
    case kAnswerDefaultButton: win::EndDialog(dialog, kAnswerDefaultChosen); return win::TRUE;
    case kAnswerThirdButtonId: win::EndDialog(dialog, kAnswerThirdChosen); return win::TRUE;
    case kAnswerSecondButtonId: win::EndDialog(dialog, kAnswerSecondChosen); return win::TRUE;
    default: return win::TRUE;   // Escape included: only a button leaves the dialog
    }
}

win::LRESULT AskDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_INITDIALOG) {
        if (lParam == 0) return -1;
        // Stored before the set-up, since OK needs the request to write the answer back. Messages
        // that arrive before WM_INITDIALOG find null here and are left to the default handling.
        win::SetWindowLongPtr(dialog, win::DWL_USER, lParam);
        InitAskDialog(dialog, *reinterpret_cast<const AskRequest*>(lParam));
        return win::TRUE;
    }
    auto* request = reinterpret_cast<AskRequest*>(win::GetWindowLongPtr(dialog, win::DWL_USER));
    if (request == nullptr) return win::FALSE;
    // Windows uses the low four bits of a system command's wParam itself, so they are masked off
    // before the comparison.
    if (message == win::WM_SYSCOMMAND && (wParam & 0xFFF0) == win::SC_CLOSE) {
        win::EndDialog(dialog, 0);
        return win::TRUE;
    }
    if (message != win::WM_COMMAND) return win::FALSE;
    switch (win::LOWORD(win::DWORD(wParam))) {
    case kAnswerDefaultButton:
        // The answer buffer must hold size + 1 bytes, the last for the terminating null. Cancel
        // and Close skip this step and leave the buffer as it was.
        if (request->answer != nullptr) win::GetDlgItemText(dialog, kAskEdit, request->answer, request->size + 1);
        win::EndDialog(dialog, 1);
        return win::TRUE;
    case win::IDCANCEL:
    case kAskCancelButton: win::EndDialog(dialog, 0); return win::TRUE;
    default: return win::FALSE;
    }
}

// The request and the caption live on this stack frame, which is enough because the modal call
// returns only after the dialog has ended.
win::LRESULT AnswerDialog(win::HWND owner, const char* prompt, const char* thirdText, const char* secondText,
                          const char* defaultText, uint16_t buttonFlags, PortPoint position) {
    char caption[80];
    AnswerRequest request{prompt,     ProgramString(kStrAnswerTitle, caption, sizeof caption),
                          thirdText,  secondText,
                          defaultText, buttonFlags,
                          position,   true,
                          AnswerTemplate(buttonFlags)};
    return ModalDialogBoxParam(nullptr, request.templateId, owner, &AnswerDialogProc,
                               reinterpret_cast<win::LPARAM>(&request));
}

int RunAskDialog(win::HWND owner, const char* prompt, char* answer, uint16_t size, PortPoint position,
                 uint16_t templateId) {
    AskRequest request{prompt, nullptr, answer, size, templateId, position};
    const win::LRESULT result = ModalDialogBoxParam(nullptr, templateId, owner, &AskDialogProc,
                                                    reinterpret_cast<win::LPARAM>(&request));
    // Only the OK result counts as 1; whatever else the modal call returns is taken as Cancel.
    return result == 1 ? 1 : 0;
}

int AskDialog(win::HWND owner, const char* prompt, char* answer, uint16_t size, PortPoint position) {
    return RunAskDialog(owner, prompt, answer, size, position,
                        GetDialogSettings().dialogTitlebar() ? kDlgAsk : kDlgAskPlain);
}

int AskPasswordDialog(win::HWND owner, const char* prompt, char* answer, uint16_t size, PortPoint position) {
    return RunAskDialog(owner, prompt, answer, size, position,
                        GetDialogSettings().dialogTitlebar() ? kDlgAskPassword : kDlgAskPasswordPlain);
}

// The replies fill the buttons so that the last one lands on the default button, and the result is
// mapped back to the reply's number. With "Yes", "No" and "Cancel", Yes goes to 1003 and answers
// 1, No to 1004 and answers 2, Cancel to the default button and answers 3. A null second reply
// means one button, even if a third is given.
int ScriptAnswer(const unsigned char* prompt, const unsigned char* first, const unsigned char* second,
                 const unsigned char* third, const PortPoint* point) {
    char shown[256], one[256], two[256], three[256];
    CountedToWindows(prompt, shown);
    CountedToWindows(first, one);
    if (second != nullptr) CountedToWindows(second, two);
    if (third != nullptr) CountedToWindows(third, three);
    const PortPoint position = point != nullptr ? *point : kCentredOnScreen;
    win::LRESULT result;
    int chosen;
    if (second == nullptr) {
        result = AnswerDialog(DialogOwnerWindow(), shown, nullptr, nullptr, one, 0, position);
        chosen = 1;
    } else if (third == nullptr) {
        result = AnswerDialog(DialogOwnerWindow(), shown, nullptr, one, two, kAnswerSecondButton, position);
        chosen = result == kAnswerSecondChosen ? 1 : 2;
    } else {
        result = AnswerDialog(DialogOwnerWindow(), shown, one, two, three, kAnswerSecondButton | kAnswerThirdButton,
                              position);
        chosen = result == kAnswerThirdChosen ? 1 : result == kAnswerSecondChosen ? 2 : 3;
    }
    PumpPaintMessages();
    return chosen;
}

namespace {

// `typed` carries the default answer in and the typed text out. The size is 255 because a counted
// text has one length byte, and with the terminating null that fills the 256 bytes exactly.
bool RunScriptAsk(const unsigned char* prompt, unsigned char* answer, const PortPoint* point, bool password) {
    char shown[256], typed[256];
    CountedToWindows(prompt, shown);
    CountedToWindows(answer, typed);
    const PortPoint position = point != nullptr ? *point : kCentredOnScreen;
    const int ok = password ? AskPasswordDialog(DialogOwnerWindow(), shown, typed, 255, position)
                            : AskDialog(DialogOwnerWindow(), shown, typed, 255, position);
    // After Cancel the caller's answer keeps its old text.
    if (ok) WindowsToCounted(typed, answer);
    PumpPaintMessages();
    return ok != 0;
}

}  // namespace

bool ScriptAsk(const unsigned char* prompt, unsigned char* answer, const PortPoint* point) {
    return RunScriptAsk(prompt, answer, point, false);
}

bool ScriptAskPassword(const unsigned char* prompt, unsigned char* answer, const PortPoint* point) {
    // Declared outside the if because `prompt` may point into it until RunScriptAsk returns.
    unsigned char fallback[256];
    if (prompt == nullptr) {
        LoadStringResource(fallback, nullptr, kStrEnterNewPassword);
        prompt = fallback;
    }
    return RunScriptAsk(prompt, answer, point, true);
}
