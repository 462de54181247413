// What the card views' commands and keys use of the program: the save, find
// and warning dialogs, the conversion progress, and card navigation by the
// keys. Installed with the application's windows.
#include "shell/application.h"

#include "commands/card_history.h"
#include "commands/find_command.h"

#include "platform/win/win.h"
#include "shell/application_internal.h"
#include "shell/card_navigation.h"
#include "shell/card_view_input.h"
#include "shell/card_view_operations.h"
#include "ui/alert_dialogs.h"
#include "ui/file_dialogs.h"
#include "ui/find_dialogs.h"
#include "ui/print_outs.h"
#include "ui/recent_dialogs.h"

namespace {

bool ConfirmWarning(uint16_t titleId, uint16_t textId) {
    return WarningDialog(nullptr, titleId, nullptr, textId, nullptr, 0, nullptr) == win::IDOK;
}

bool Progress(uint16_t code, uintptr_t value) { return ConvertingProgress(int16_t(code), intptr_t(value)); }

// The print device is always there; a printing error was shown by the print job.
bool PrintCardImage(CardView* view) {
    PrintObjectImage(view, nullptr);
    return true;
}

const CardViewServices kCardViewServices = {
    &SaveStackDialog, &ConfirmWarning, &AskFindText, &Progress, &PrintCardImage, nullptr, nullptr, &ReadFindRestriction,
};

bool GoRelative(CardView*, int16_t position, int16_t mode) { return GoToRelativeCard(position, false, uint16_t(mode)); }

// Back and forth through the cards seen: back is the application's Back
// command; forth a forward step of the card history, shown the same way.
bool StepThroughHistory(CardView*, int16_t direction, int16_t) {
    if (App() == nullptr) return false;
    if (direction == 0)
        return Send<AppCommandMethod>(App(), kSelCmdGoBack, uint16_t(1), uint32_t(0), static_cast<void*>(nullptr)) != 0;
    ObjectHandle card = StepHistory(true);
    if (card == nullptr) return false;
    if (TheApplicationHost().openCardInWindow != nullptr)
        TheApplicationHost().openCardInWindow(card, false, 0, kOpenModeBack);
    Release(card);
    return true;
}

const CardNavigation kCardNavigation = {&GoRelative, &StepThroughHistory};

}  // namespace

void InstallCardViewServices() {
    SetCardViewServices(&kCardViewServices);
    SetCardNavigation(&kCardNavigation);
}

void RemoveCardViewServices() {
    SetCardViewServices(nullptr);
    SetCardNavigation(nullptr);
}
