/*
 * Hands the script engine its menu bars by kind and runs popups built from text lines.
 * FillMenuReferences installs MenubarOfKind as the environment's lookup, while PopUpTextMenu
 * builds a short-lived menu in the temporary root, shows it and deletes it.
 */
#include "ui/menu_references.h"

#include "shell/app_globals.h"
#include "ui/menu_objects.h"
#include "ui/menu_root.h"
#include "ui/menu_views.h"

namespace {

ObjectHandle AskApplication(const char* selector) {
    // The selector is tested first, so a missing application or one without this method gives null
    // instead of a failed send.
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, SelectorOf(selector))) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf(selector)));
}

}  // namespace

ObjectHandle MenubarOfKind(int32_t kind) {
    ObjectHandle found = nullptr;
    switch (kind) {
    case kMenubarSystem: found = SystemMenuRoot(); break;
    case kMenubarTemporary: found = TemporaryMenuRoot(); break;
    case kMenubarLocal: return AskApplication("GetLocalMenubar");
    case kMenubarGlobal: return AskApplication("GetGlobalMenubar");
    case kMenubarCurrent: return AskApplication("GetMenubar");
    default: return nullptr;
    }
    // Only the two roots reach this line. The application's answers return above as they come,
    // with no extra reference added.
    Retain(found);
    return found;
}

void FillMenuReferences(ReferenceEnvironment* environment) {
    if (environment != nullptr) environment->menubar = &MenubarOfKind;
}

int32_t PopUpTextMenu(const std::string& items, PortPoint point, const PortRect* within, int32_t hilite) {
    ObjectHandle menu = CreateMenuIn(TemporaryMenuRoot(), "popup");
    if (menu == nullptr) return -1;
    std::string lines = items;
    // One item a line, commas kept inside names.
    if (lines.find('\r') == std::string::npos) lines += "\r";
    MenuCreateItems(menu, lines, -1);
    // A negative hilite leaves the new menu's default item untouched.
    if (hilite >= 0) Send<intptr_t(int16_t)>(menu, kSelSetDefaultItemNumber, int16_t(hilite));
    const auto answer = int32_t(Send<intptr_t(const PortPoint*, uint8_t, const PortRect*)>(
        menu, kSelPopUp, &point, uint8_t(1), within));
    // Delete takes over the reference.
    Send<intptr_t()>(menu, kSelDelete);
    return answer;
}
