// Running the application once at start-up: the stack format, the home
// names, the recent files, the tool bar and the start stacks.
#include "objects/card_object.h"
#include "objects/persistent_operations.h"
#include "objects/stack_object.h"
#include "platform/util/counted_text.h"
#include "platform/util/errors.h"
#include "platform/util/pstring.h"
#include "platform/util/resources.h"
#include "script/script_runtime.h"
#include "shell/application_internal.h"
#include "shell/startup_command_line.h"
#include "shell/startup_settings.h"
#include "stackdb/keva.h"

namespace {

// Start-up runs from RunTarnApplication, which sets the stack format, home names and recent files
// before any stack opens. It then tries the stacks named on the command line, falls back to the
// home stack, and arms the splash timer when it finds neither. These paths and OpenStackByPath all
// go through OpenFirstCard, which shows a stack by opening its first card. Failures are reported
// through the host's hook, but a cancelled password is cleared silently. The flag below turns true
// when start-up ends, whether or not a stack opened.
bool g_startupComplete = false;
// Packed with the first character in the lowest byte, giving 0x33544D53, so little-endian memory
// reads S, M, T, 3.
constexpr uint32_t kBuiltinStackFormat = 'S' | 'M' << 8 | 'T' << 16 | uint32_t('3') << 24;

void ShowPendingError() {
    if (TheApplicationHost().showPendingError != nullptr) TheApplicationHost().showPendingError();
}

// Sub-objects count from 0. The caller owns the returned card and must release it.
ObjectHandle FirstCard(ObjectHandle stack) {
    return reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(stack, kSelGetSubObjectByNumber, CardClass, intptr_t(0), int32_t(0)));
}

// False covers three cases: a stack without cards, a host without the window hook, and a failed
// open. The stack stays the caller's to release.
bool OpenFirstCard(ObjectHandle stack, bool newWindow, int16_t style, int16_t mode) {
    ObjectHandle card = FirstCard(stack);
    if (card == nullptr) return false;
    const bool opened = TheApplicationHost().openCardInWindow != nullptr &&
                        TheApplicationHost().openCardInWindow(card, newWindow, style, mode);
    Release(card);
    return opened;
}

// The command line's stacks; whether one was opened.
bool OpenCommandLineStacks(TarnApplication* self) {
    const bool readOnly = (GetCommandLineSwitches() & kSwitchReadOnly) != 0;
    bool opened = false;
    bool failed = false;
    // Arguments count from 1 up to and including the count; names with a zero length byte are
    // skipped.
    for (int n = 1; n <= CountCommandLineArgs(); ++n) {
        unsigned char name[256];
        GetCommandLineName(n, name);
        if (name[0] == 0) continue;
        ObjectHandle stack = OpenStackAt(name, readOnly ? kOpenReadOnly : kOpenReadWrite);
        if (stack == nullptr) {
            // Cancelling the password is the user's choice, so the error is cleared and does not
            // count as a failure.
            if (GetUtilityError() == kErrPasswordCancelled) SetUtilityError(0, nullptr);
            else failed = true;
            continue;
        }
        if (OpenFirstCard(stack, true, self->newDocumentStyle, kOpenModeCommandLine)) opened = true;
        else failed = true;
        Release(stack);
    }
    // Reported once after the loop, so one bad stack neither stops the others nor brings up a
    // message of its own.
    if (failed) ShowPendingError();
    return opened;
}

}  // namespace

bool StartupComplete() { return g_startupComplete; }
void SetStartupComplete(bool complete) { g_startupComplete = complete; }

// The stack joins the recent files after its card has opened, while the reference is still held.
bool OpenStackByPath(TarnApplication* self, const unsigned char* path, bool readOnly, bool newWindow) {
    ObjectHandle stack = OpenStackAt(path, readOnly ? kOpenReadOnly : kOpenReadWrite);
    if (stack == nullptr) {
        if (GetUtilityError() == kErrPasswordCancelled) SetUtilityError(0, nullptr);
        else ShowPendingError();
        return false;
    }
    const bool opened = OpenFirstCard(stack, newWindow, self->newDocumentStyle, kOpenModeCommandLine);
    if (opened) Send<AppObjectMethod>(self, kSelAddRecentFile, stack);
    else ShowPendingError();
    Release(stack);
    return opened;
}

void RunTarnApplication(TarnApplication* self) {
    _GTN_MOVESTACKFORMAT(kBuiltinStackFormat, 0);
    unsigned char first[256] = {0};
    // Without the resource, the first home name becomes an empty counted string; the other three
    // are fixed.
    if (LoadStringResource(first, nullptr, kStringHomeName)) CopyPStringMax(first, self->homeNames[0], 16);
    else self->homeNames[0][0] = 0;
    CStringToPString("Home", self->homeNames[1]);
    CStringToPString("Start", self->homeNames[2]);
    CStringToPString("Master", self->homeNames[3]);
    ReadRecentFiles(self);
    SetSystemMessagesHeld(false);
    const bool commandLineStacks = [] {
        for (int n = 1; n <= CountCommandLineArgs(); ++n) {
            unsigned char name[256];
            GetCommandLineName(n, name);
            if (name[0] != 0) return true;
        }
        return false;
    }();
    const ApplicationHost& host = TheApplicationHost();
    // The short circuit skips the home search when the command line names a stack.
    if (commandLineStacks || FindHomeStack(self, true)) {
        if (host.destroySplash != nullptr) host.destroySplash();
        const bool opened = commandLineStacks && OpenCommandLineStacks(self);
        // When every command-line stack failed, the home stack is looked
        // for now (the search above was not needed to get here).
        if (!opened && commandLineStacks) FindHomeStack(self, true);
        // A cancelled password also leaves opened false, so the home stack appears then too.
        if (!opened && self->homeStack != nullptr &&
            !OpenFirstCard(self->homeStack, true, int16_t(ProgramSettings().homeWindowType), kOpenModeHome))
            ShowPendingError();
        if (!opened && self->homeStack == nullptr && !commandLineStacks && host.armSplashTimer != nullptr)
            host.armSplashTimer();
    } else if (host.armSplashTimer != nullptr) {
        host.armSplashTimer();
    }
    g_startupComplete = true;
}
