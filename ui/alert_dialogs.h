// The warning and error alerts (an "Edit Script" button for script errors,
// "Additional Information:" for an error the utility library recorded), the
// continue-without-saving alert and the pending-error display.
#pragma once
#include <cstdint>
#include <string>

#include "platform/ui/ui.h"
#include "platform/util/handles.h"

// Control ids of the alert templates.
inline constexpr int kAlertFirstText = 1001;
inline constexpr int kAlertThirdText = 1002;
inline constexpr int kAlertEditScript = 1003;
inline constexpr int kAlertIcon = 1004;
inline constexpr int kAlertSecondText = 1006;
// Results.
inline constexpr int kAlertOk = 0;          // button 1 (OK, Continue Without Saving)
inline constexpr int kAlertCancel = 1;      // button 2
inline constexpr int kAlertEditChosen = 2;  // Edit Script

// Each text comes from its string id of the module when the id is not 0,
// else from the counted text (null: nothing).
struct AlertRequest {
    uint16_t firstId, secondId, thirdId;
    ModuleHandle module;
    const unsigned char* firstText;
    const unsigned char* secondText;
    const unsigned char* thirdText;
    bool editScript;
};

win::LRESULT AlertDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
// Template 0 means the warning (2100).
int RunAlertDialog(uint16_t templateId, const AlertRequest& request);
int WarningDialog(ModuleHandle module, uint16_t firstId, const unsigned char* firstText, uint16_t secondId,
                  const unsigned char* secondText, uint16_t thirdId, const unsigned char* thirdText);
// The error alert: with an error pending in the utility library its text is
// the additional information (and the error is cleared) on 2103, else 2102;
// a template given wins.
int RunErrorDialog(uint16_t templateId, const unsigned char* text, bool editScript);
// True when Edit Script was chosen.
bool ScriptErrorDialog(const unsigned char* text, bool editScript);
// 0 Continue Without Saving, 1 Cancel.
int ContinueWithoutSavingDialog(uint16_t stringId);
int ShowErrorTextDialog(const unsigned char* text);
// Shows the utility library's pending error, if any, and clears it.
void ShowPendingError();
// False while the utility library holds an error; with `show` the error is
// shown (and cleared) first.
bool NoPendingError(bool show);

// The script engine's error report: the text of the error in the alert.
bool ShowScriptErrorReport(const std::string& text, int32_t offset);
