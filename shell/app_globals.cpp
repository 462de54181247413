// The program-wide window and input record.
#include "shell/app_globals.h"

#include "platform/util/startup.h"

// Starts all zero, so both button keys are 0 until SetButtonKeys runs.
AppGlobalsRecord AppGlobals = {};
uint8_t StartingUp = 0;
ObjectHandle TheApplication = nullptr;

void SetButtonKeys() {
    const bool swapped = win::GetSystemMetrics(win::SM_SWAPBUTTON) != 0;
    AppGlobals.primaryButtonKey = uint16_t(swapped ? win::VK_RBUTTON : win::VK_LBUTTON);
    AppGlobals.secondaryButtonKey = uint16_t(swapped ? win::VK_LBUTTON : win::VK_RBUTTON);
}

namespace {
// The high bit means the key is down now; the low bit is ignored.
bool AsyncDown(int key) { return (win::GetAsyncKeyState(key) & 0x8000) != 0; }
}  // namespace

uint16_t GetModifierState() {
    uint16_t bits = 0;
    // Asynchronous state follows the physical buttons, hence the swapped key; an unset key is
    // skipped.
    if (AppGlobals.primaryButtonKey != 0 && AsyncDown(AppGlobals.primaryButtonKey)) bits |= kModifierPrimaryButton;
    if (AsyncDown(win::VK_CONTROL)) bits |= kModifierCtrl;
    if (AsyncDown(win::VK_SHIFT)) bits |= kModifierShift;
    if (AsyncDown(win::VK_MENU)) bits |= kModifierAlt;
    return bits;
}

bool FatalMessagePending() { return PendingFatalMessageId != 0; }
