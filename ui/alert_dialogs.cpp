// The alert dialogs over the dialog layer.
#include "ui/alert_dialogs.h"

#include <cstring>

#include "platform/util/errors.h"
#include "platform/util/pstring.h"
#include "platform/util/resources.h"
#include "resources/dialog_resource_ids.h"
#include "ui/dialog_layer.h"

namespace {

// Shows modal alerts with up to three texts and returns the code of the button pressed. The
// callers fill an AlertRequest on the stack, and RunAlertDialog passes its address to
// AlertDialogProc, which reads it while the dialog initializes; the modal call keeps it alive. In
// each text slot a nonzero string id wins over the pointer, and a slot with neither keeps the
// template's text. Pending utility errors are copied and then cleared before their dialog opens.
void SetAlertText(win::HWND dialog, int control, uint16_t id, ModuleHandle module, const unsigned char* text) {
    unsigned char loaded[256];
    const unsigned char* shown = text;
    if (id != 0) {
        LoadStringResource(loaded, module, id);
        shown = loaded;
    }
    if (shown == nullptr) return;
    char windows[256];
    CountedToWindows(shown, windows);
    win::SetDlgItemText(dialog, control, windows);
}

}  // namespace

win::LRESULT AlertDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == win::WM_INITDIALOG) {
        // The texts come from the request, so there is nothing to set up without one.
        if (lParam == 0) return -1;
        const auto& request = *reinterpret_cast<const AlertRequest*>(lParam);
        SetAlertText(dialog, kAlertFirstText, request.firstId, request.module, request.firstText);
        SetAlertText(dialog, kAlertSecondText, request.secondId, request.module, request.secondText);
        SetAlertText(dialog, kAlertThirdText, request.thirdId, request.module, request.thirdText);
        if (!request.editScript) win::ShowWindow(win::GetDlgItem(dialog, kAlertEditScript), win::SW_HIDE);
        return win::TRUE;
    }
    if (message != win::WM_COMMAND) return win::FALSE;
    // The code given to EndDialog becomes the result of the modal call, and so of RunAlertDialog.
    switch (win::LOWORD(win::DWORD(wParam))) {
    case win::IDOK: win::EndDialog(dialog, kAlertOk); return win::TRUE;
    case win::IDCANCEL: win::EndDialog(dialog, kAlertCancel); return win::TRUE;
    case kAlertEditScript: win::EndDialog(dialog, kAlertEditChosen); return win::TRUE;
    default: return win::FALSE;
    }
}

int RunAlertDialog(uint16_t templateId, const AlertRequest& request) {
    const win::LRESULT result = ModalDialogBoxParam(nullptr, templateId != 0 ? templateId : kDlgWarning,
                                                    DialogOwnerWindow(), &AlertDialogProc,
                                                    reinterpret_cast<win::LPARAM>(&request));
    PumpPaintMessages();
    return int(result);
}

int WarningDialog(ModuleHandle module, uint16_t firstId, const unsigned char* firstText, uint16_t secondId,
                  const unsigned char* secondText, uint16_t thirdId, const unsigned char* thirdText) {
    const AlertRequest request{firstId, secondId, thirdId, module, firstText, secondText, thirdText, false};
    return RunAlertDialog(kDlgWarning, request);
}

// A pending utility error is added as the third text and selects the template with room for it. An
// explicit templateId overrides that choice, but the third text is still passed.
int RunErrorDialog(uint16_t templateId, const unsigned char* text, bool editScript) {
    unsigned char information[256] = {0};
    uint16_t chosen = kDlgError;
    const unsigned char* third = nullptr;
    if (GetUtilityError() != 0) {
        // The text must be copied before the error is cleared.
        GetUtilityErrorText(information);
        SetUtilityError(0, nullptr);
        third = information;
        chosen = kDlgErrorWithInfo;
    }
    if (templateId != 0) chosen = templateId;
    // Zero ids make the dialog use the text pointers.
    const AlertRequest request{0, 0, 0, nullptr, text, nullptr, third, editScript};
    return RunAlertDialog(chosen, request);
}

// OK and Cancel both give false.
bool ScriptErrorDialog(const unsigned char* text, bool editScript) {
    return RunErrorDialog(0, text, editScript) == kAlertEditChosen;
}

int ContinueWithoutSavingDialog(uint16_t stringId) {
    unsigned char text[256];
    LoadStringResource(text, nullptr, stringId);
    // The first byte is the length, so lowering it cuts the text: a count of 200 becomes 127 and
    // the later bytes are ignored.
    if (text[0] > 127) text[0] = 127;
    return RunErrorDialog(kDlgContinueWithoutSaving, text, false);
}

// Leaves any pending utility error untouched, unlike RunErrorDialog.
int ShowErrorTextDialog(const unsigned char* text) {
    const AlertRequest request{0, 0, 0, nullptr, text, nullptr, nullptr, false};
    return RunAlertDialog(kDlgError, request);
}

void ShowPendingError() {
    if (GetUtilityError() == 0) return;
    unsigned char text[256] = {0};
    GetUtilityErrorText(text);
    SetUtilityError(0, nullptr);
    ShowErrorTextDialog(text);
}

// With show false the error stays pending for a later call; with show true it is cleared as it is
// shown.
bool NoPendingError(bool show) {
    if (GetUtilityError() == 0) return true;
    // Asked to, the pending error is shown before the answer; the old
    // program's flag showed nothing at all.
    if (show) ShowPendingError();
    return false;
}

bool ShowScriptErrorReport(const std::string& text, int32_t offset) {
    unsigned char counted[256];
    // A counted string keeps its length in one byte, so longer text is cut to fit.
    BytesToPString(reinterpret_cast<const unsigned char*>(text.data()),
                   text.size() > kMaxCountedLength ? kMaxCountedLength : uint32_t(text.size()), counted);
    // The offset's value is not passed on: zero or more, including 0 itself, only offers the edit
    // button.
    return ScriptErrorDialog(counted, offset >= 0);
}
