/*
 * Fills the New and Delete submenus from the engine's class table, for one class or for the whole
 * table. RebuildClassMenus finds both submenus under the system menu root and hands each class to
 * AddClass, which reads the script name and has AddClassMenuItem append one item to each submenu.
 * The items carry the class id with their command. Items are only added here, none are removed,
 * and redrawing of the menu bar is deferred while that happens.
 */
#include "ui/class_menus.h"

#include <cstring>

#include "objects/persistent_operations.h"
#include "script/registries.h"
#include "shell/app_globals.h"
#include "shell/views.h"
#include "ui/menu_objects.h"
#include "ui/menu_root.h"

namespace {

constexpr uint32_t kNewMenuId = 1410, kDeleteMenuId = 1420;

void AddClass(ObjectHandle newMenu, ObjectHandle deleteMenu, ClassRecord* cls) {
    if (cls == nullptr) return;
    // Titled with the class's script name.
    unsigned char name[256] = {};
    // A class that does not understand the selector leaves the name empty and gets no items.
    if (_GTN_CLASSUNDERSTANDS(cls, kSelGetClassName)) SendClass<ClassTextMethod>(cls, kSelGetClassName, name);
    if (name[0] == 0) return;
    AddClassMenuItem(newMenu, name, SelectorOf("CmdNewCardComponent"), cls->classId);
    AddClassMenuItem(deleteMenu, name, SelectorOf("CmdDeleteCardComponent"), cls->classId);
}

ObjectHandle Menubar() {
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, SelectorOf("GetMenubar"))) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetMenubar")));
}

}  // namespace

void AddClassMenuItem(ObjectHandle menu, const unsigned char* name, Selector command, uint32_t classId) {
    if (menu == nullptr || MenuItemClass == nullptr) return;
    auto item = reinterpret_cast<ObjectHandle>(
        Send<CreateSubObjectMethod>(menu, kSelCreateSubObject, MenuItemClass, intptr_t(0), name, -1));
    if (item == nullptr) return;
    MenuItemSetType(item, kMenuItemCommand);
    MenuItemSetCommand(item, MenuItemCommand{command, classId, 0});
    MenuItemSetLockAdjust(item, true);
    // Gives up this function's reference to the new item once it is set up.
    Release(item);
}

void RebuildClassMenus(ClassRecord* cls) {
    ObjectHandle bar = Menubar();
    if (bar != nullptr) Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(1));
    ObjectHandle root = SystemMenuRoot();
    ObjectHandle newMenu = MenuRootMenuByOSID(root, kNewMenuId);
    ObjectHandle deleteMenu = MenuRootMenuByOSID(root, kDeleteMenuId);
    if (newMenu != nullptr && deleteMenu != nullptr) {
        if (cls != nullptr) {
            AddClass(newMenu, deleteMenu, cls);
        } else {
            const int32_t count = CountClasses();
            for (int32_t i = 0; i < count; ++i) AddClass(newMenu, deleteMenu, GetClassById(int16_t(i)));
        }
    }
    Release(deleteMenu);
    Release(newMenu);
    // Must follow every deferral above, also when a submenu was not found.
    if (bar != nullptr) Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(0));
    Release(bar);
}
