// What the dialogs read of the application's settings: dialogtitlebar,
// hccompatibility and openwithnewwindow. The application object installs
// its own; until then the layer keeps the settings' defaults itself.
#pragma once
#include <cstdint>

struct DialogSettings {
    bool (*dialogTitlebar)();
    uint32_t (*hcCompatibility)();
    bool (*openWithNewWindow)();
    void (*setOpenWithNewWindow)(bool on);
};
// Null restores the layer's own settings.
void SetDialogSettings(const DialogSettings* settings);
const DialogSettings& GetDialogSettings();

// The layer's own settings (used while nothing is installed; tests set them).
void SetDefaultDialogTitlebar(bool on);
void SetDefaultHCCompatibility(uint32_t value);

// The compatibility bit that puts the default answer button on the right.
inline constexpr uint32_t kHCCompatDefaultButtonRight = 512;
