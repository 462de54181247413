/*
 * Builds the application's menu bar at start-up and lets the menu state go at shutdown. Resources
 * and message routing are installed first, then the bar is built into the system root with class
 * messages off and redrawing deferred. Shutdown drops the views before the roots that hold their
 * menus.
 */
#include "ui/menu_startup.h"

#include "resources/menu_resource_ids.h"
#include "shell/app_globals.h"
#include "shell/views.h"
#include "ui/class_menus.h"
#include "ui/menu_names.h"
#include "ui/menu_objects.h"
#include "ui/menu_resources.h"
#include "ui/menu_road.h"
#include "ui/menu_root.h"
#include "ui/menu_views.h"

namespace {

// An id of 0 or less fails without sending, which moves the caller on to the default bar.
bool Build(ObjectHandle bar, int id, ObjectHandle root) {
    return id > 0 && Send<intptr_t(uint32_t, ObjectHandle)>(bar, kSelBuildFromResource, uint32_t(id), root) != 0;
}

}  // namespace

int InstallStartupMenubar(int menubarId) {
    RegisterMenuResources();
    InstallMenuRoad();
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, SelectorOf("GetMenubar"))) return -1;
    ObjectHandle bar = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetMenubar")));
    ObjectHandle root = SystemMenuRoot();
    // Called only to create the root now; its global keeps the reference.
    TemporaryMenuRoot();
    if (bar == nullptr || root == nullptr) {
        Release(bar);
        return -1;
    }
    // Building sends no new-object messages for the built-in menus.
    SetMenuClassMessages(false);
    Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(1));
    const bool built = Build(bar, menubarId, root) || Build(bar, int(kDefaultMenubarId), root);
    // The class submenus, and again after each reset of the bar.
    if (built) RebuildClassMenus(nullptr);
    SetClassMenuRebuilder([] { RebuildClassMenus(nullptr); });
    Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(0));
    SetMenuClassMessages(true);
    // The active view takes its own reference, so the local one can be released next.
    if (built) SetActiveMenuViewObject(bar);
    Release(bar);
    return built ? 0 : -1;
}

void TerminateMenus() {
    FreeLanguageLibrary();
    SetActivePopupMenu(nullptr);
    SetActiveMenuViewObject(nullptr);
    ReleaseMenuRoots();
}
