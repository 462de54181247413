// The dialogs' settings seam and the defaults kept until the application
// installs its own.
#include "ui/dialog_settings.h"

namespace {

// Gives the dialogs their settings through a table of function pointers, answering from three
// variables of its own until SetDialogSettings installs another table. The SetDefault functions
// change only those variables.
bool DefaultTitlebar = true;
uint32_t DefaultCompatibility = 0;
bool DefaultNewWindow = false;

bool ReadTitlebar() { return DefaultTitlebar; }
uint32_t ReadCompatibility() { return DefaultCompatibility; }
bool ReadNewWindow() { return DefaultNewWindow; }
void WriteNewWindow(bool on) { DefaultNewWindow = on; }

const DialogSettings kOwnSettings{&ReadTitlebar, &ReadCompatibility, &ReadNewWindow, &WriteNewWindow};
// Never null, so GetDialogSettings needs no check. An installed table is kept by address and must
// outlive its use.
const DialogSettings* Installed = &kOwnSettings;

}  // namespace

void SetDialogSettings(const DialogSettings* settings) { Installed = settings != nullptr ? settings : &kOwnSettings; }
const DialogSettings& GetDialogSettings() { return *Installed; }
void SetDefaultDialogTitlebar(bool on) { DefaultTitlebar = on; }
void SetDefaultHCCompatibility(uint32_t value) { DefaultCompatibility = value; }
