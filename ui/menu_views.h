// Menu views put stored menus on Windows menus and keep them in step:
//
//   MenuView       VMst  a Windows menu handle and an ordered list of
//                        entries {sub-view, model item}
//   PopupMenuView  VMen  one Menu as a Windows popup; refreshes its items'
//                        states before it opens and can float as a popup
//   MenuBarView    Mbar  a bar of popup views with its accelerator table
//                        and the script property "visible"
//   SystemMenuBar  SyMb  the frame's bar: a global part (the built-in
//                        menus) and a local part (the active stack's),
//                        and the popup of the Window menu (1200)
//
// Views follow their menus and items through Update; the menu road asks
// them for the item of a command id.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graphics_types.h"
#include "platform/win/win.h"
#include "runtime/call.h"
#include "shell/views.h"

struct ClassRegistration;
struct AcceleratorTable;

extern ClassRecord* MenuViewClass;
extern ClassRecord* PopupMenuViewClass;
extern ClassRecord* MenuBarViewClass;
extern ClassRecord* SystemMenuBarClass;
extern const ClassRegistration kMenuViewRegistration;
extern const ClassRegistration kPopupMenuViewRegistration;
extern const ClassRegistration kMenuBarViewRegistration;
extern const ClassRegistration kSystemMenuBarRegistration;

struct MenuViewEntry {
    ObjectHandle subView;   // retained, or null
    ObjectHandle model;     // retained item, or null
};

struct MenuViewObject {
    View view;
    win::HMENU menu;                       // null: the parent's menu (parts of a bar)
    uint32_t osId;                         // the resource id it was built from
    std::vector<MenuViewEntry>* entries;   // in Windows menu order
    uint8_t unregister;                    // releasing takes its accelerators out
};

struct MenuBarObject {
    MenuViewObject base;
    AcceleratorTable* accelerators;   // owned
    uint8_t visible;
};

struct SystemMenuBarObject {
    MenuBarObject bar;
    ObjectHandle windowMenu;   // retained popup view of menu 1200
    ObjectHandle local;        // retained MenuBarView, or null
    ObjectHandle global;       // retained MenuBarView, or null
    uint16_t deferCount;
    uint8_t redrawPending;
    uint8_t deleted;
};

// The Window menu's resource id.
inline constexpr uint32_t kWindowMenuId = 1200;

// Selectors of the views' own operations.
inline constexpr Selector kSelInsertMenu = SelectorOf("InsertMenu");
inline constexpr Selector kSelUpdateMenu = SelectorOf("UpdateMenu");
inline constexpr Selector kSelDeleteMenu = SelectorOf("DeleteMenu");
inline constexpr Selector kSelDeleteAll = SelectorOf("DeleteAll");
inline constexpr Selector kSelMenuDeleted = SelectorOf("MenuDeleted");
inline constexpr Selector kSelSetMenuEnabled = SelectorOf("SetMenuEnabled");
inline constexpr Selector kSelMenuGetOSHandle = SelectorOf("GetOSHandle");
inline constexpr Selector kSelGetMenuByOSID = SelectorOf("GetMenuByOSID");
inline constexpr Selector kSelGetMenuItemByOSID = SelectorOf("GetMenuItemByOSID");
inline constexpr Selector kSelGetMenuItemByName = SelectorOf("GetMenuItemByName");
inline constexpr Selector kSelAddAccelerator = SelectorOf("AddAccelerator");
inline constexpr Selector kSelRemoveAccelerator = SelectorOf("RemoveAccelerator");
inline constexpr Selector kSelRemoveSubAccels = SelectorOf("RemoveSubAccels");
inline constexpr Selector kSelForgetMenuHandles = SelectorOf("ForgetMenuHandles");
inline constexpr Selector kSelGetMenuTitleChars = SelectorOf("GetMenuTitleChars");
inline constexpr Selector kSelGetMenuCharText = SelectorOf("GetMenuCharText");
inline constexpr Selector kSelFindMenuPosition = SelectorOf("FindMenuPosition");
inline constexpr Selector kSelAdjustMenuItem = SelectorOf("AdjustMenuItem");
inline constexpr Selector kSelBuildFromResource = SelectorOf("BuildFromResource");
inline constexpr Selector kSelGetMenuNumber = SelectorOf("GetMenuNumber");
inline constexpr Selector kSelBarGetVisible = SelectorOf("GetVisible");
inline constexpr Selector kSelBarSetVisible = SelectorOf("SetVisible");
inline constexpr Selector kSelVisibleChanged = SelectorOf("VisibleChanged");
inline constexpr Selector kSelBarInsert = SelectorOf("Insert");
inline constexpr Selector kSelRemove = SelectorOf("Remove");
inline constexpr Selector kSelBarGetGlobalMenubar = SelectorOf("GetGlobalMenubar");
inline constexpr Selector kSelBarGetLocalMenubar = SelectorOf("GetLocalMenubar");
inline constexpr Selector kSelGetWindowMenu = SelectorOf("GetWindowMenu");
inline constexpr Selector kSelBarSetGlobalMenubar = SelectorOf("SetGlobalMenubar");
inline constexpr Selector kSelBarSetLocalMenubar = SelectorOf("SetLocalMenubar");
inline constexpr Selector kSelSetWindowMenu = SelectorOf("SetWindowMenu");
inline constexpr Selector kSelRemoveAll = SelectorOf("RemoveAll");
inline constexpr Selector kSelDeleted = SelectorOf("Deleted");

// ---- Typed calls -------------------------------------------------------------------

inline MenuViewObject* AsMenuView(ObjectHandle view) { return static_cast<MenuViewObject*>(view); }
// The entries of a view (empty for null).
const std::vector<MenuViewEntry>& MenuViewEntries(ObjectHandle view);
// Its own menu handle, else its parent's.
win::HMENU MenuViewHandle(ObjectHandle view);
// A new popup view of the menu with the parent (the Windows popup built).
ObjectHandle NewPopupMenuView(ObjectHandle menu, ObjectHandle parent);
// Shows the popup floating; the answer is -1 or, in number mode, the
// number of the chosen item.
intptr_t PopupMenuViewPopUp(ObjectHandle view, const PortPoint* point, bool numberMode, const PortRect* rect);
// Where the popup's top-left corner goes on the screen for a point in the
// active card window's view (null: the document area's corner): the point
// less one pixel, moved up so that the default item opens under it.
win::POINT PopupMenuOrigin(ObjectHandle view, const PortPoint* point);
// Refreshes every item's enabled and check state (before it opens).
void PopupMenuViewUpdateStates(ObjectHandle view);
// The same for one item.
void PopupMenuViewAdjustItem(ObjectHandle view, ObjectHandle item);
// The item with the Windows command id, retained, with the view showing it.
ObjectHandle MenuViewItemByOSID(ObjectHandle view, uint32_t id, ObjectHandle* itemView);
// The popup view with the resource id or Windows menu handle, retained.
ObjectHandle MenuViewMenuByOSID(ObjectHandle view, uint32_t id);
ObjectHandle MenuViewByHandle(ObjectHandle view, win::HMENU handle);
ObjectHandle MenuViewItemByName(ObjectHandle view, const std::string& name);
// The two title texts of an item's place: the enclosing submenus and the menu.
void MenuViewTitleChars(ObjectHandle view, std::string* first, std::string* second);
// The label of a popup on its parent: the menu's name with its mnemonic.
std::string MenuViewCharText(ObjectHandle view);
// The menu bar's hold on DrawMenuBar.
void MenuBarDeferRedraw(ObjectHandle bar, bool begin);

// The system menu bar's offset on the Windows menu: 1 while a maximised
// document window's system menu stands first.
int32_t MaximisedMenuOffset(ObjectHandle systemBar);

// Builds a whole bar into a MenuBarView from resource N; answers the new
// Windows menu, null on failure.
win::HMENU BuildMenuBarFromResource(ObjectHandle bar, uint32_t resourceId, ObjectHandle root);
// Fills a popup view and its menu from resource N; false on failure.
bool BuildPopupFromResource(ObjectHandle view, ObjectHandle menu, uint32_t resourceId, ObjectHandle root);
// Why the last build failed (a missing resource, a short command table).
std::string LastMenuBuildError();
