// Menu activity from the frame into the menu layer's road.
#include "shell/menu_routing.h"

#include "script/message_path.h"
#include "script/object_path.h"
#include "shell/app_globals.h"
#include "shell/command_handler.h"

namespace {

// Passes the frame's menu messages to the installed hook table; without one, each entry point does
// nothing or answers false, except QuitCommand, which has its own road through the card window and
// the application object. The table is kept by pointer, so it must outlive its use here.
const MenuRoutingHooks* g_hooks = nullptr;

}  // namespace

void PrepareMenubar(win::HMENU menu) {
    if (g_hooks != nullptr) g_hooks->initMenu(menu);
}

void PreparePopupMenu(win::HMENU popup, int) {
    if (popup != nullptr && g_hooks != nullptr) g_hooks->initPopup(popup);
}

bool DoMenuCommand(win::HWND, unsigned command) { return g_hooks != nullptr && g_hooks->command(command); }

bool QuitCommand(win::HWND, win::WPARAM systemCommand) {
    // The system uses the low four bits itself: 0xF063 masked is 0xF060, which is SC_CLOSE.
    if ((systemCommand & 0xFFF0) != win::SC_CLOSE) return false;
    if (g_hooks != nullptr && g_hooks->quit()) return true;
    if (SendToCardWindowObject("domenu \"quit\"", kSendSystem)) return false;
    if (TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, SelectorOf("CmdQuit"))) {
        Send<CommandMethod>(TheApplication, SelectorOf("CmdQuit"), kCommandPerform, 0u, static_cast<void*>(nullptr));
        return true;
    }
    return false;
}

bool MenubarVisible() { return g_hooks != nullptr && g_hooks->menubarVisible(); }

void SetMenuRoutingHooks(const MenuRoutingHooks* hooks) { g_hooks = hooks; }
