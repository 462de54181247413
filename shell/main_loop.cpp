// The main loop, the idle pass and quitting.
#include "shell/main_loop.h"

#include <string>

#include "graphics/cursors.h"
#include "platform/ui/ui.h"
#include "platform/util/errors.h"
#include "platform/util/resources.h"
#include "script/library_stacks.h"
#include "shell/app_globals.h"
#include "shell/card_navigation.h"
#include "shell/card_window_entries.h"
#include "shell/command_handler.h"
#include "shell/shell_errors.h"
#include "shell/window_procedures.h"
#include "stackdb/contracts/class_ids.h"
#include "stackdb/keva.h"
#include "stackdb/save_groups.h"

namespace {

// Runs the program from its first message to its end: messages are taken from the queue one at a
// time, and when the queue is empty an idle pass does background work and waits. RunMainLoop
// alternates between DispatchAppMessage and IdleStep, with the installed poll looked at in both
// cases. AppGlobals holds the shared state: the running flag that ends the loop, the tracked mouse
// button, the frame and the document area. QueryQuit belongs before QuitApplication, because it
// asks the windows and saves while the latter closes them.
AcceleratorTranslator g_accelerators = nullptr;
MainLoopPoll g_poll = nullptr;
// The poll's last answer. IdleStep reads it only while the program is inactive, to choose a timed
// wait over an open-ended one.
bool g_pollWaiting = false;

void Poll() {
    if (g_poll != nullptr) g_pollWaiting = g_poll();
}


std::string ProgramString(uint16_t id) {
    // A counted string: byte 0 is the length and the text starts at byte 1, so 256 bytes hold the
    // longest one, 255 characters.
    unsigned char text[256] = {0};
    if (!LoadStringResource(text, nullptr, id)) return std::string();
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// The error dialog of a failed save: continue without saving (true) or cancel.
bool ContinueWithoutSaving(uint16_t messageId) {
    const std::string text = ProgramString(messageId);
    return win::MessageBox(OwnerWindow(), text.c_str(), "Lumbra", win::MB_OKCANCEL | win::MB_ICONSTOP) == win::IDOK;
}

// The high bit of the key state means down at this moment; key 0 stands for no button and answers
// false.
bool ButtonHeld(uint16_t key) { return key != 0 && (win::GetAsyncKeyState(key) & 0x8000) != 0; }

// While a button is tracked: the still-down tick, or the release when the
// button came up without the window seeing it.
void TrackHeldButton() {
    const bool primary = AppGlobals.stillDownState == kStillDownPrimary;
    const uint16_t key = primary ? AppGlobals.primaryButtonKey : AppGlobals.secondaryButtonKey;
    win::HWND target = AppGlobals.mouseDownWindow;
    if (ButtonHeld(key)) {
        win::SendMessage(target, kStillDownMessage, primary ? 1 : 0, 0);
        return;
    }
    // The release message of that button: left for the primary unless swapped.
    const bool left = key == win::VK_LBUTTON;
    const win::UINT release = left ? win::WM_LBUTTONUP : win::WM_RBUTTONUP;
    win::MSG queued;
    // Only this one message is looked for, so other input keeps its place in the queue. The
    // tracking state is left to the code that handles the release; if it is still set, the next
    // idle pass comes here again.
    if (win::PeekMessage(&queued, nullptr, release, release, win::PM_REMOVE)) {
        DispatchAppMessage(&queued);
        return;
    }
    // With no release queued, one is made up at the pointer's present position, in the target's
    // client coordinates as a real one would carry.
    win::POINT point{};
    win::GetCursorPos(&point);
    win::ScreenToClient(target, &point);
    if (!win::IsWindow(target)) {
        AppGlobals.stillDownState = kStillDownNone;
        return;
    }
    win::SendMessage(target, release, 0, win::MAKELPARAM(point.x, point.y));
    // A window that is gone, or that ignored the release, ends the tracking.
    AppGlobals.stillDownState = kStillDownNone;
}

ClassRecord* WindowHandlerClassRecord() { return _GTN_GETCLASSPTR(kClassIdWindowHandler); }
inline constexpr Selector kSelCloseWindows = SelectorOf("CloseWindows");
inline constexpr Selector kSelGetActiveWindow = SelectorOf("GetActiveWindow");
inline constexpr Selector kSelSetFocus = SelectorOf("SetFocus");

}  // namespace

void SetAcceleratorTranslator(AcceleratorTranslator translator) { g_accelerators = translator; }

void SetMainLoopPoll(MainLoopPoll poll) {
    g_poll = poll;
    g_pollWaiting = false;
}

bool TranslateProgramAccelerator(win::HWND window, win::MSG* message) {
    return g_accelerators != nullptr && g_accelerators(window, message);
}

void DispatchAppMessage(win::MSG* message) {
    // A message taken by either accelerator step must not be translated as well, or the same key
    // would also arrive as a character.
    if (AppGlobals.documentArea != nullptr && win::TranslateMDISysAccel(AppGlobals.documentArea, message)) return;
    if (TranslateProgramAccelerator(AppGlobals.frame, message)) return;
    win::TranslateMessage(message);
    win::DispatchMessage(message);
}

bool PumpOneMessage() {
    win::MSG message;
    const int got = win::GetMessage(&message, nullptr, 0, 0);
    // GetMessage answers 0 for the quit message and -1 for an error; both end the run.
    if (got <= 0) {
        AppGlobals.running = 0;
        return false;
    }
    DispatchAppMessage(&message);
    return true;
}

bool IdleStep(bool modal) {
    if (!AppGlobals.applicationActive) {
        // Partners may send while the program is in the background.
        if (g_pollWaiting) return win::WaitMessageTimeout(kIdleIntervalMs) != 0;
        return win::WaitMessage() != 0;
    }
    // A held button takes the whole pass: focus restore, idle messages and the wait are skipped
    // until the tracking ends.
    if (AppGlobals.stillDownState != kStillDownNone) {
        TrackHeldButton();
        return true;
    }
    if (RestoreFocusPending() != 0 && AppGlobals.systemKey == 0 && CommandHandlerClass != nullptr)
        SendClass<intptr_t()>(CommandHandlerClass, kSelDoRestoreFocus);
    ObjectHandle current = CurrentCommandTarget();
    // An absent target counts as an answer of 0, so the other slot still gets its idle time.
    const intptr_t taken = current != nullptr ? Send<intptr_t()>(current, kSelIdle) : 0;
    Release(current);
    if (taken == 0 && !modal) {
        ObjectHandle other = OtherSlotHandler();
        if (other != nullptr) Send<intptr_t()>(other, kSelIdle);
        Release(other);
    }
    return win::WaitMessageTimeout(kIdleIntervalMs) != 0;
}

int RunMainLoop() {
    for (;;) {
        win::MSG message;
        // The queue is emptied before the running flag is tested below, so messages already
        // waiting when the flag is cleared are still dispatched as long as the frame exists.
        if (win::PeekMessage(&message, nullptr, 0, 0, win::PM_REMOVE)) {
            if (message.message == win::WM_QUIT) {
                AppGlobals.running = 0;
                return int(message.wParam);
            }
            DispatchAppMessage(&message);
            // Between messages a row of new cards has ended: their saves are
            // finished (a failure leaves the stack changed for its next save).
            EndCreationGroup();
            Poll();
            // A frame destroyed while a fatal message waits ends the run at once.
            if (!AppGlobals.running && AppGlobals.frame == nullptr) return 0;
            continue;
        }
        if (!AppGlobals.running) return 0;
        Poll();
        if (IdleStep(false)) continue;
        // Nothing can arrive any more: the program is closed as by a person.
        CloseMainWindow(true);
        if (win::IsWindow(AppGlobals.frame)) {
            // A window refused; with nobody left to answer, the run ends.
            AppGlobals.running = 0;
            return 0;
        }
    }
}

// With force every top-level window is still asked, but a refusal no longer stops the round.
bool QueryEndSessionAll(bool force) {
    win::HWND area = AppGlobals.documentArea;
    if (area == nullptr) return true;
    for (win::HWND child = win::GetWindow(area, win::GW_CHILD); child != nullptr;) {
        // Fetched before the message is sent, since the child may be destroyed while it answers.
        win::HWND next = win::GetWindow(child, win::GW_HWNDNEXT);
        if (win::GetWindow(child, win::GW_OWNER) == nullptr &&
            win::SendMessage(child, win::WM_QUERYENDSESSION, 0, 0) == 0 && !force)
            return false;
        child = next;
    }
    return true;
}

bool QueryQuit(bool force) {
    SetUtilityError(0, 0);
    if (!QueryEndSessionAll(force)) return false;
    // An error raised while the windows were asked suppresses the question below when the cache
    // flush fails too.
    const bool errorBefore = GetUtilityError() != 0;
    if (!_GTN_CACHEFLUSH(true) && !errorBefore) {
        // With force the question still appears, but quitting goes on whatever the answer.
        if (!ContinueWithoutSaving(kMsgSaveFailed) && !force) return false;
    }
    if (ObjectHandle failed = SaveLibraryStacks()) {
        Release(failed);
        return ContinueWithoutSaving(kMsgSaveLibrariesFailed) || force;
    }
    return true;
}

bool CloseAllWindows() {
    if (ClassRecord* handlers = WindowHandlerClassRecord())
        if (_GTN_CLASSUNDERSTANDS(handlers, kSelCloseWindows))
            SendClass<intptr_t(int16_t)>(handlers, kSelCloseWindows, int16_t(0));
    win::HWND area = AppGlobals.documentArea;
    if (area != nullptr) {
        // One by one, until none is left (a refusal is a window that stays).
        for (int guard = 0; guard < 10000; ++guard) {
            // The search starts again from the first child each time, because closing one window
            // can change the list. Owned children, such as the title of a minimized document, are
            // passed over.
            win::HWND child = win::GetWindow(area, win::GW_CHILD);
            while (child != nullptr && win::GetWindow(child, win::GW_OWNER) != nullptr)
                child = win::GetWindow(child, win::GW_HWNDNEXT);
            if (child == nullptr) break;
            win::SendMessage(area, win::WM_MDIDESTROY, win::WPARAM(reinterpret_cast<uintptr_t>(child)), 0);
            if (win::IsWindow(child)) break;
        }
    }
    DestroyLargeViewWindow();
    return true;
}

win::HWND QuitApplication() {
    SetCursorByNumber(kWaitCursorNumber);
    SetCursorHidden(false);
    if (ClassRecord* handlers = WindowHandlerClassRecord())
        if (_GTN_CLASSUNDERSTANDS(handlers, kSelGetActiveWindow)) {
            ObjectHandle active = reinterpret_cast<ObjectHandle>(SendClass<intptr_t()>(handlers, kSelGetActiveWindow));
            if (active != nullptr) {
                if (_GTN_UNDERSTANDS(active, kSelSetFocus)) Send<intptr_t()>(active, kSelSetFocus);
                Release(active);
            }
        }
    // Set before the windows close, so that whatever their closing runs already finds the quit
    // pending.
    SetQuitPending(true);
    CloseAllWindows();
    ClosePrinting();
    AppGlobals.running = 0;
    win::HWND remaining = AppGlobals.documentArea != nullptr ? win::GetWindow(AppGlobals.documentArea, win::GW_CHILD)
                                                             : nullptr;
    // A window that stayed cancels the quit: the flag is set again and the main loop goes on.
    if (remaining != nullptr) AppGlobals.running = 1;
    return remaining;
}
