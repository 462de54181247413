// Stored menus and menu items:
//
//   Menu          Menu  a resource container of menu items (script word
//                       "menu"), in a stack or in a menu root
//   MenuItem      MItm  an item of a menu ("menuitem")
//   MenuInfo      MINF  the menu's info record
//   MenuItemInfo  MIIN  the item's info record
//
// Stored part of MenuInfo, after the info-record part (little-endian):
//   0  u8   menuchar (mnemonic, 0 none)
//   1  u8   autoinsert
//   2  i16  default item number, from 0
//
// Stored part of MenuItemInfo, after the info-record part: 40 bytes, then
// the menu message when there is one:
//   0  u8   accelerator key        1  u8  accelerator modifiers
//   2  u8   menuchar               3  u8  markchar
//   4  u8   enabled (1)            5  u8  checkmark
//   6  u8   lockadjust             7  u8  version, written as 1
//   8  u32  command selector (kNoBuiltInCommand)
//  12  u32  command argument      16  u16 check mode (0, 1, 2)
//  18  u16  type: 1 command, 5 submenu, 6 separator
//  20  u32  icon id               24  u32 submenu id (same stack or root)
//  28  u16  text style (version 1 only)   30  3 x u16 zero
//  36  4    reserved, zero
//  40  the menu message as a padded counted string, only when there is one
//
// Choosing an item sends "domenu" to it; unless a script takes that, the
// item's menu message goes to it and then its command runs on the command
// handler that accepts it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "objects/property_access.h"
#include "parts/button.h"
#include "runtime/call.h"
#include "stackdb/contracts/info_record.h"
#include "stackdb/contracts/persistent_object.h"

struct ClassRegistration;
struct ChunkList;
struct ScriptValue;

extern ClassRecord* MenuClass;
extern ClassRecord* MenuItemClass;
extern ClassRecord* MenuInfoClass;
extern ClassRecord* MenuItemInfoClass;
extern const ClassRegistration kMenuRegistration;
extern const ClassRegistration kMenuItemRegistration;
extern const ClassRegistration kMenuInfoRegistration;
extern const ClassRegistration kMenuItemInfoRegistration;

// An item that runs only its script message.
inline constexpr Selector kNoBuiltInCommand = 0x0b11a74e;

inline constexpr uint16_t kMenuItemCommand = 1;
inline constexpr uint16_t kMenuItemSubmenu = 5;
inline constexpr uint16_t kMenuItemSeparator = 6;

inline constexpr uint32_t kMenuInfoPartSize = 4;
inline constexpr uint32_t kMenuItemInfoPartSize = 40;

// UpdateMenuItemState's answer.
inline constexpr uint32_t kItemStateDisable = 1, kItemStateEnable = 2, kItemStateCheck = 4, kItemStateUncheck = 8;

#pragma pack(push, 2)
// The command of an item: the first 10 bytes of a command-table record.
struct MenuItemCommand {
    uint32_t selector;
    uint32_t argument;
    uint16_t checkMode;
};
#pragma pack(pop)
static_assert(sizeof(MenuItemCommand) == 10);

struct MenuObject {
    PersistentObject base;
    uint32_t osId;     // Windows command id of its item in a parent; not stored
    uint8_t enabled;   // in memory only
};

struct MenuItemObject {
    PersistentObject base;
    ObjectHandle submenu;   // retained; loaded from the stored id on first use
    uint32_t osId;          // 0 until a view gives it one; not stored
};

struct MenuInfo {
    InfoRecord info;
    uint8_t menuChar;
    uint8_t autoInsert;
    int16_t defaultItem;
};

struct MenuItemInfo {
    InfoRecord info;
    uint8_t key;
    uint8_t modifiers;
    uint8_t menuChar;
    uint8_t markChar;
    uint8_t enabled;
    uint8_t checkmark;
    uint8_t lockAdjust;
    uint8_t version;
    MenuItemCommand command;
    uint16_t type;
    uint32_t iconId;
    uint32_t submenuId;
    uint16_t textStyle;
    Handle message;   // string handle, or null
};

// Selectors of the menu classes' own operations.
inline constexpr Selector kSelCreateMenuItems = SelectorOf("CreateMenuItems");
inline constexpr Selector kSelGetAutoInsert = SelectorOf("GetAutoInsert");
inline constexpr Selector kSelSetAutoInsert = SelectorOf("SetAutoInsert");
inline constexpr Selector kSelGetDefaultItemNumber = SelectorOf("GetDefaultItemNumber");
inline constexpr Selector kSelSetDefaultItemNumber = SelectorOf("SetDefaultItemNumber");
inline constexpr Selector kSelGetEnabled = SelectorOf("GetEnabled");
inline constexpr Selector kSelSetEnabled = SelectorOf("SetEnabled");
inline constexpr Selector kSelGetMenuChar = SelectorOf("GetMenuChar");
inline constexpr Selector kSelSetMenuChar = SelectorOf("SetMenuChar");
inline constexpr Selector kSelGetOSID = SelectorOf("GetOSID");
inline constexpr Selector kSelSetOSID = SelectorOf("SetOSID");
inline constexpr Selector kSelMenuNewDefaultView = SelectorOf("NewDefaultView");
inline constexpr Selector kSelPopUp = SelectorOf("PopUp");
inline constexpr Selector kSelTestSubMenu = SelectorOf("TestSubMenu");
inline constexpr Selector kSelCreateMenu = SelectorOf("CreateMenu");
inline constexpr Selector kSelMenuGetData = SelectorOf("GetData");
inline constexpr Selector kSelMenuSetData = SelectorOf("SetData");
inline constexpr Selector kSelMenuGetDataFormat = SelectorOf("GetDataFormat");
inline constexpr Selector kSelUpdateMenuItemState = SelectorOf("UpdateMenuItemState");
inline constexpr Selector kSelDoCommand = SelectorOf("DoCommand");
inline constexpr Selector kSelGetAccelerator = SelectorOf("GetAccelerator");
inline constexpr Selector kSelSetAccelerator = SelectorOf("SetAccelerator");
inline constexpr Selector kSelSetAcceleratorText = SelectorOf("SetAcceleratorText");
inline constexpr Selector kSelGetCommand = SelectorOf("GetCommand");
inline constexpr Selector kSelSetCommand = SelectorOf("SetCommand");
// GetHilite and SetHilite: objects/property_access.h; GetIconID and
// SetIconID: the buttons', parts/button.h.
inline constexpr Selector kSelGetItemLabel = SelectorOf("GetItemLabel");
inline constexpr Selector kSelGetLockAdjust = SelectorOf("GetLockAdjust");
inline constexpr Selector kSelSetLockAdjust = SelectorOf("SetLockAdjust");
inline constexpr Selector kSelGetMarkChar = SelectorOf("GetMarkChar");
inline constexpr Selector kSelSetMarkChar = SelectorOf("SetMarkChar");
inline constexpr Selector kSelGetMenuItemMessage = SelectorOf("GetMenuItemMessage");
inline constexpr Selector kSelSetMenuItemMessage = SelectorOf("SetMenuItemMessage");
inline constexpr Selector kSelGetMenuItemType = SelectorOf("GetMenuItemType");
inline constexpr Selector kSelSetMenuItemType = SelectorOf("SetMenuItemType");
inline constexpr Selector kSelGetSelectableMenu = SelectorOf("GetSelectableMenu");
inline constexpr Selector kSelGetSubMenu = SelectorOf("GetSubMenu");
inline constexpr Selector kSelSetSubMenu = SelectorOf("SetSubMenu");
inline constexpr Selector kSelGetSubMenuID = SelectorOf("GetSubMenuID");
inline constexpr Selector kSelSetSubMenuID = SelectorOf("SetSubMenuID");
inline constexpr Selector kSelItemGetTextStyle = SelectorOf("GetTextStyle");
inline constexpr Selector kSelItemSetTextStyle = SelectorOf("SetTextStyle");
inline constexpr Selector kSelGetUserSelectable = SelectorOf("GetUserSelectable");

// ---- Typed calls (null objects answer 0 or nothing) --------------------------------

std::string ObjectName(ObjectHandle object);
void SetObjectName(ObjectHandle object, const std::string& name);

uint8_t MenuGetEnabled(ObjectHandle menu);
void MenuSetEnabled(ObjectHandle menu, bool enabled);
uint8_t MenuGetMenuChar(ObjectHandle menu);
void MenuSetMenuChar(ObjectHandle menu, uint8_t c);
uint32_t MenuGetOSID(ObjectHandle menu);
void MenuSetOSID(ObjectHandle menu, uint32_t id);
int16_t MenuGetDefaultItem(ObjectHandle menu);
int32_t MenuItemCount(ObjectHandle menu);
// The item at a position from 0, retained, or null.
ObjectHandle MenuItemAt(ObjectHandle menu, int32_t number);
// Makes items from text (start -1 replaces, else inserts from start);
// the created items come back retained in `made` when it is given.
void MenuCreateItems(ObjectHandle menu, const std::string& text, int32_t start,
                     std::vector<ObjectHandle>* made = nullptr);
// The names of the items, a return between ("-" for a separator).
std::string MenuContents(ObjectHandle menu);
// False when the candidate would make a cycle.
bool MenuTestSubMenu(ObjectHandle menu, ObjectHandle candidate);
// A new menu in a stack or menu root, appended; retained.
ObjectHandle CreateMenuIn(ObjectHandle container, const std::string& name);

uint8_t MenuItemGetEnabled(ObjectHandle item);
void MenuItemSetEnabled(ObjectHandle item, bool enabled);
uint8_t MenuItemGetHilite(ObjectHandle item);
void MenuItemSetHilite(ObjectHandle item, bool checked);
uint16_t MenuItemGetType(ObjectHandle item);
void MenuItemSetType(ObjectHandle item, uint16_t type);
uint8_t MenuItemGetMenuChar(ObjectHandle item);
void MenuItemSetMenuChar(ObjectHandle item, uint8_t c);
uint32_t MenuItemGetOSID(ObjectHandle item);
void MenuItemSetOSID(ObjectHandle item, uint32_t id);
void MenuItemGetAccelerator(ObjectHandle item, uint8_t* key, uint8_t* modifiers);
void MenuItemSetAccelerator(ObjectHandle item, uint8_t key, uint8_t modifiers);
MenuItemCommand MenuItemGetCommand(ObjectHandle item);
void MenuItemSetCommand(ObjectHandle item, const MenuItemCommand& command);
void MenuItemSetLockAdjust(ObjectHandle item, bool lock);
std::string MenuItemGetMessage(ObjectHandle item);
void MenuItemSetMessage(ObjectHandle item, const std::string& message);
// The display name, a tab and the accelerator text (no tab without one).
std::string MenuItemLabel(ObjectHandle item);
// The attached submenu, retained, or null.
ObjectHandle MenuItemGetSubMenu(ObjectHandle item);
bool MenuItemSetSubMenu(ObjectHandle item, ObjectHandle menu);
// The menu that holds the item (not retained).
ObjectHandle MenuOfItem(ObjectHandle item);
uint32_t MenuItemUpdateState(ObjectHandle item);
// Chooses the item; `parameters` follow "domenu " (the quoted names).
bool MenuItemDoCommand(ObjectHandle item, bool updateEnabled, const std::string& parameters);

// The menu classes' new and delete messages are off while the built-in
// menus are built.
void SetMenuClassMessages(bool on);
