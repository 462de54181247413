/*
 * Turns the frame window's menu messages and accelerator keys into choices of menu item objects.
 * Two globals carry the state between messages, the tracked popup and the active view, each
 * holding its own reference. An init message sets the active view, a popup message then refreshes
 * the items about to show, and a command looks its item up from that view outward, sends it and
 * clears the active view. Accelerators and Quit do not wait for an init message, so they set the
 * active view themselves before SendDoMenu reads it.
 */
#include "ui/menu_road.h"

#include "platform/ui/ui.h"
#include "shell/app_globals.h"
#include "shell/main_loop.h"
#include "shell/menu_routing.h"
#include "ui/menu_accelerators.h"
#include "ui/menu_objects.h"
#include "ui/menu_views.h"

namespace {

ObjectHandle g_activeView = nullptr;
ObjectHandle g_activePopup = nullptr;

// The File menu's Quit item.
constexpr uint32_t kFileQuitItemId = 1016;

// Null when there is no application or it does not understand GetMenubar; otherwise the caller
// owns the reference and releases it.
ObjectHandle Menubar() {
    if (TheApplication == nullptr || !_GTN_UNDERSTANDS(TheApplication, SelectorOf("GetMenubar"))) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetMenubar")));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool RoadInitMenu(win::HMENU menu) {
    MenuRoadInitMenu(menu);
    return true;
}
bool RoadInitPopup(win::HMENU popup) {
    MenuRoadInitPopup(popup);
    return true;
}
bool RoadMenubarVisible() {
    ObjectHandle bar = Menubar();
    const bool visible = bar != nullptr && Send<intptr_t(uint8_t)>(bar, kSelGetUserSelectable, uint8_t(0)) != 0;
    Release(bar);
    return visible;
}

// Filled by position, so the order must match the fields of MenuRoutingHooks.
const MenuRoutingHooks kHooks = {
    &RoadInitMenu, &RoadInitPopup, &MenuRoadCommand, &MenuRoadQuit, &RoadMenubarVisible,
};

// Ignores the window the loop passes: accelerators are looked up against the main frame.
bool Translate(win::HWND window, win::MSG* message) {
    (void)window;
    return TranslateMenuAccelerator(AppGlobals.frame, message);
}

}  // namespace

// The new view is retained before the old one is released, and the global is switched in between,
// so code run by a final release already sees the new view.
void SetActiveMenuViewObject(ObjectHandle view) {
    if (view == g_activeView) return;
    Retain(view);
    ObjectHandle old = g_activeView;
    g_activeView = view;
    Release(old);
}

ObjectHandle ActiveMenuViewObject() { return g_activeView; }

// Setting a popup leaves the active view alone; MenuRoadInitMenu makes it active when the menu
// opens.
void SetActivePopupMenu(ObjectHandle view) {
    if (view == nullptr) {
        ObjectHandle old = g_activePopup;
        g_activePopup = nullptr;
        Release(old);
        SetActiveMenuViewObject(nullptr);
        return;
    }
    Retain(view);
    ObjectHandle old = g_activePopup;
    g_activePopup = view;
    Release(old);
}

// Reads the active view, so that must be set first. With title parts Recent and File and an item
// named Open the result is "Recent Open","File"; with both parts empty it is just "Open".
std::string DoMenuParameters(ObjectHandle item) {
    std::string first, second;
    MenuViewTitleChars(g_activeView, &first, &second);
    const std::string name = ObjectName(item);
    std::string text = Quoted(first.empty() ? name : first + " " + name);
    if (!second.empty()) text += "," + Quoted(second);
    return text;
}

bool SendDoMenu(ObjectHandle item) {
    if (item == nullptr) return false;
    // Held across the send, so the item outlives handlers that drop other references to it.
    Retain(item);
    const bool done = MenuItemDoCommand(item, false, DoMenuParameters(item));
    Release(item);
    return done;
}

bool PerformMenuItem(ObjectHandle item) {
    if (item == nullptr || MenuItemGetEnabled(item) == 0) return false;
    return SendDoMenu(item);
}

void RunAcceleratorItem(win::HWND frame, ObjectHandle view, ObjectHandle item) {
    if (frame != nullptr && (win::IsIconic(frame) || !win::IsWindowEnabled(frame) || win::GetCapture() != nullptr))
        return;
    SetActiveMenuViewObject(view);
    Retain(item);
    ObjectHandle menu = view != nullptr ? AsView(view)->model : nullptr;
    // A view without a menu counts as enabled; a disabled menu blocks its items before they are
    // even refreshed.
    if (menu == nullptr || MenuGetEnabled(menu) != 0) {
        PopupMenuViewAdjustItem(view, item);
        // Read after the adjustment, so the decision uses the refreshed state.
        if (MenuItemGetEnabled(item) != 0) SendDoMenu(item);
    }
    Release(item);
    SetActiveMenuViewObject(nullptr);
}

void MenuRoadInitMenu(win::HMENU) {
    if (g_activePopup != nullptr) {
        SetActiveMenuViewObject(g_activePopup);
        return;
    }
    ObjectHandle bar = Menubar();
    SetActiveMenuViewObject(bar);
    Release(bar);
}

// The popup view with the Windows menu handle, below the view (the system
// bar's parts included), retained.
ObjectHandle FindPopupView(ObjectHandle view, win::HMENU popup) {
    if (view == nullptr) return nullptr;
    if (AsMenuView(view)->menu == popup && PopupMenuViewClass != nullptr && _GTN_ISCLASS(view, PopupMenuViewClass)) {
        Retain(view);
        return view;
    }
    // The system bar keeps its menus in two separate views, so both are searched, global first.
    if (SystemMenuBarClass != nullptr && _GTN_ISCLASS(view, SystemMenuBarClass)) {
        auto* bar = static_cast<SystemMenuBarObject*>(view);
        if (ObjectHandle found = MenuViewByHandle(bar->global, popup)) return found;
        return MenuViewByHandle(bar->local, popup);
    }
    return MenuViewByHandle(view, popup);
}

void MenuRoadInitPopup(win::HMENU popup) {
    ObjectHandle view = nullptr;
    // Climbs through parents that are menu views and stops at the first hit. The bar is tried
    // afterwards, for a popup outside that chain.
    for (ObjectHandle at = g_activeView; at != nullptr && view == nullptr; at = AsView(at)->parent) {
        view = FindPopupView(at, popup);
        if (AsView(at)->parent == nullptr || !_GTN_ISCLASS(AsView(at)->parent, MenuViewClass)) break;
    }
    if (view == nullptr) {
        ObjectHandle bar = Menubar();
        view = FindPopupView(bar, popup);
        Release(bar);
    }
    if (view != nullptr && MenuGetEnabled(AsView(view)->model) != 0) PopupMenuViewUpdateStates(view);
    Release(view);
}

// Searches the active view, its parent and last the bar. True means an item was found, whatever
// SendDoMenu answered.
bool MenuRoadCommand(unsigned command) {
    ObjectHandle active = g_activeView;
    // Either way there is one reference to release below: this one, or the one Menubar gives.
    Retain(active);
    if (active == nullptr) active = Menubar();
    ObjectHandle owner = nullptr;
    ObjectHandle item = MenuViewItemByOSID(active, command, &owner);
    if (item == nullptr && active != nullptr && AsView(active)->parent != nullptr)
        item = MenuViewItemByOSID(AsView(active)->parent, command, &owner);
    if (item == nullptr) {
        ObjectHandle bar = Menubar();
        item = MenuViewItemByOSID(bar, command, &owner);
        Release(bar);
    }
    Release(active);
    if (item == nullptr) return false;
    SetActiveMenuViewObject(owner);
    SendDoMenu(item);
    Release(item);
    SetActiveMenuViewObject(nullptr);
    return true;
}

// Searches the bar only, so a tracked popup has no influence on closing.
bool MenuRoadQuit() {
    ObjectHandle bar = Menubar();
    ObjectHandle owner = nullptr;
    ObjectHandle item = MenuViewItemByOSID(bar, kFileQuitItemId, &owner);
    Release(bar);
    if (item == nullptr) return false;
    SetActiveMenuViewObject(owner);
    SendDoMenu(item);
    Release(item);
    SetActiveMenuViewObject(nullptr);
    return true;
}

void InstallMenuRoad() {
    SetMenuRoutingHooks(&kHooks);
    SetAcceleratorRunner(&RunAcceleratorItem);
    SetAcceleratorTranslator(&Translate);
}
