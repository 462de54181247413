// The script engine's user-break host over the keyboard, the current stack,
// the user level and the card views' idle pause.
#include "ui/user_break_host.h"

#include "objects/stack_info.h"
#include "platform/util/ticks.h"
#include "platform/win/win.h"
#include "runtime/call.h"
#include "script/modification_checks.h"
#include "script/object_path.h"
#include "script/user_break.h"
#include "shell/card_view_input.h"
#include "ui/dialog_layer.h"

namespace {

// Supplies the script engine with a table of callbacks for polling the break keys, deciding
// whether a break is permitted and delaying idle work. Installing passes the table's address, and
// removing passes null.
constexpr int16_t kScriptingUserLevel = 5;

// The high bit means the key is down now; the other bits are ignored.
bool Down(int key) { return (win::GetAsyncKeyState(key) & 0x8000) != 0; }

bool BreakKeysDown() { return Down(win::VK_CONTROL) && (Down(win::VK_OEM_PERIOD) || Down(win::VK_OEM_COMMA)); }

bool CanAbortCurrentStack() {
    ObjectHandle stack = GetCurrentStackObject();
    // With no current stack, nothing can forbid the break.
    if (stack == nullptr) return true;
    const bool cantAbort = Send<intptr_t()>(stack, kSelGetCantAbort) != 0;
    // The answer is already copied out, so the reference can be dropped.
    Release(stack);
    return !cantAbort;
}

bool ScriptingAllowed() { return CurrentUserLevel() >= kScriptingUserLevel; }

void PauseIdle(uint32_t ticks) { SetIdleDeadline(GetTicks() + ticks); }

// Entries are positional, and static storage keeps the installed pointer valid.
const UserBreakHost kHost{&GetTicks, &BreakKeysDown, &CanAbortCurrentStack, &ScriptingAllowed, &AskCancelRequested,
                          &PauseIdle};

}  // namespace

void InstallUserBreakHost() { SetUserBreakHost(&kHost); }
void RemoveUserBreakHost() { SetUserBreakHost(nullptr); }
