/*
 * Commands that choose a menu item or show a menu as a popup. An item is first looked for as a
 * reference, and only when that fails is the statement's text taken as an item name. Installing
 * the commands also connects script-made keys to the menus.
 */
#include "commands/menu_commands.h"
#include "commands/menu_keys.h"

#include <string>

#include "commands/command_errors.h"
#include "script/vocabulary.h"
#include "script/command_table.h"
#include "script/evaluator.h"
#include "script/property_values.h"
#include "script/reference_resolution.h"
#include "script/scanner.h"
#include "script/script_constants.h"
#include "shell/app_globals.h"
#include "ui/menu_names.h"
#include "ui/menu_objects.h"
#include "ui/menu_road.h"

namespace {

// hccompatibility: a HyperCard item without a counterpart does nothing.
constexpr uint32_t kIgnoreUnsupportedHyperCardItems = 128;

// With no application object, or one that lacks the operation, the answer is no and the caller
// raises its error.
bool IgnoresUnsupportedItems() {
    const Selector is = SelectorOf("IsHCCompatibility");
    return TheApplication != nullptr && _GTN_UNDERSTANDS(TheApplication, is) &&
           Send<intptr_t(uint32_t)>(TheApplication, is, kIgnoreUnsupportedHyperCardItems) != 0;
}

void DoMenuCommand() {
    ObjectHandle item = nullptr;
    // The resolver reports failure by its return value, so the same words can still be read as a
    // name below.
    if (TryResolveMenuItem(&item) == 0 && item != nullptr) {
        PerformMenuItem(item);
        Release(item);
        return;
    }
    unsigned char counted[256] = {};
    EvaluateTextOrRestOfLine(counted);
    const std::string name(reinterpret_cast<const char*>(counted + 1), counted[0]);
    // 0 means no such item, a negative number a HyperCard item that is not supported here, and a
    // positive one success.
    int32_t found = DoMenuByName(name);
    if (found == 0) {
        // For example, "Find Again" is tried whole and then as "Find". A name without a blank has
        // nothing left to try.
        const size_t blank = name.find(' ');
        if (blank == std::string::npos) RaiseScriptError(kErrMenuItemDoesNotExist);
        found = DoMenuByName(name.substr(0, blank));
    }
    if (found == 0) RaiseScriptError(kErrMenuItemDoesNotExist);
    if (found < 0 && !IgnoresUnsupportedItems()) RaiseScriptError(kErrHyperCardItemNotSupported);
}

void DoPopupMenuCommand() {
    ObjectHandle menu = nullptr;
    if (TryResolveMenu(&menu) != 0 || menu == nullptr) RaiseScriptError(kErrMenuExpected);
    PortPoint point{};
    PortRect rect{};
    bool hasPoint = false, hasRect = false;
    // Errors are kept until the menu has been released and raised only then. A failed point also
    // stops the rectangle from being read and the popup from being shown. A clause that was left
    // out is passed on as null.
    int32_t error = 0;
    if (AcceptWord(kWordAt)) {
        error = TryEvaluatePoint(&point);
        hasPoint = error == 0;
    }
    if (error == 0 && AcceptWord(kWordWithin)) {
        error = TryEvaluateRect(&rect);
        hasRect = error == 0;
    }
    if (error == 0)
        Send<intptr_t(const PortPoint*, uint8_t, const PortRect*)>(menu, kSelPopUp, hasPoint ? &point : nullptr,
                                                                   uint8_t(0), hasRect ? &rect : nullptr);
    Release(menu);
    if (error != 0) RaiseScriptError(error);
}

}  // namespace

void InstallMenuCommands() {
    InstallMenuKeys();
    InstallBuiltinCommandBody(kWordDoMenu, &DoMenuCommand);
    InstallBuiltinCommandBody(kWordDoPopupMenu, &DoPopupMenuCommand);
}
