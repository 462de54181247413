// Building menus from the program's resources: a template and its command
// table of the same id make stored menus and items in a menu root, popup
// views holding the Windows popups, and the accelerator entries.
#include <cstring>

#include "platform/ui/ui.h"
#include "platform/util/resources.h"
#include "resources/menu_resource_ids.h"
#include "services/char_translation.h"
#include "stackdb/object_store.h"
#include "ui/menu_accelerators.h"
#include "ui/menu_objects.h"
#include "ui/menu_resources.h"
#include "ui/menu_root.h"
#include "ui/menu_text.h"
#include "ui/menu_views.h"

namespace {

// A template and its command table, loaded; the table holds at least one
// record per item that is not a separator (a shorter table is refused).
struct LoadedMenu {
    // The destructor frees the table and leaves the menu alone: on success the menu passes to the
    // view or the caller, and each failure path has to destroy it.
    win::HMENU menu = nullptr;
    Handle table = nullptr;
    uint32_t records = 0;
    ~LoadedMenu() { FreeHandle(table); }
};

// Holds the text of the latest recorded failure; a successful build does not clear it.
std::string g_lastBuildError;

bool Fail(const std::string& why) {
    g_lastBuildError = why;
    return false;
}

// Loads both resources under one id and checks that they fit together. GetMenuItemID gives 0 for a
// separator and -1 for a popup, so popups need a record too: three commands, a separator and a
// submenu need four. On failure the menu is destroyed here, while the table is left to the
// LoadedMenu destructor.
bool Load(ModuleHandle module, uint32_t id, LoadedMenu* out) {
    out->menu = win::LoadMenu(reinterpret_cast<win::HINSTANCE>(module), win::MAKEINTRESOURCE(int(id)));
    if (out->menu == nullptr) return Fail("no menu template " + std::to_string(id));
    out->table = LoadModuleResourceById(module, uint16_t(id), kMenuCommandTableKind);
    if (out->table == nullptr) {
        win::DestroyMenu(out->menu);
        out->menu = nullptr;
        return Fail("no command table " + std::to_string(id));
    }
    out->records = GetHandleSize(out->table) / kMenuCommandRecordSize;
    uint32_t needed = 0;
    const int n = win::GetMenuItemCount(out->menu);
    for (int i = 0; i < n; ++i)
        if (win::GetMenuItemID(out->menu, i) != 0) ++needed;
    if (out->records < needed) {
        win::DestroyMenu(out->menu);
        out->menu = nullptr;
        return Fail("command table " + std::to_string(id) + " holds " + std::to_string(out->records) +
                    " records for " + std::to_string(needed) + " items");
    }
    return true;
}

// The item's text from the Windows menu, in the system's set, and its mnemonic.
std::string ItemText(win::HMENU menu, int position, uint8_t* mnemonic) {
    char buffer[256] = {};
    win::GetMenuString(menu, win::UINT(position), buffer, 255, win::MF_BYPOSITION);
    std::string text(buffer);
    TextFromWindows(text.data(), text.data(), uint32_t(text.size()));
    *mnemonic = MenuMnemonicChar(&text);
    return text;
}

ObjectHandle NewMenuObject(ObjectHandle root, const std::string& name, uint8_t mnemonic, uint32_t osId) {
    ObjectHandle menu = CreateMenuIn(root, name);
    if (menu == nullptr) return nullptr;
    if (mnemonic != 0) MenuSetMenuChar(menu, mnemonic);
    MenuSetOSID(menu, osId);
    return menu;
}

// With MF_POPUP the id argument of ModifyMenu is the handle of the submenu, so sub must have been
// built and hold its Windows menu before this runs.
void ReplaceByPopup(win::HMENU menu, int position, uint32_t id, ObjectHandle sub) {
    win::ModifyMenu(menu, win::UINT(position), win::MF_BYPOSITION | win::MF_POPUP,
                    reinterpret_cast<win::UINT_PTR>(AsMenuView(sub)->menu), MenuViewCharText(sub).c_str());
    (void)id;
}

// The sub view takes its own reference on the model, which lets callers release theirs afterwards.
// If the model is already set, neither the reference nor the dependent is added a second time.
void AttachSubView(ObjectHandle parent, ObjectHandle sub, ObjectHandle model) {
    AsView(sub)->parent = parent;
    if (AsView(sub)->model != model) {
        Retain(model);
        AsView(sub)->model = model;
        Send<DependentMethod>(model, kSelAddDependent, sub);
    }
}

bool BuildPopup(ObjectHandle view, ObjectHandle menu, uint32_t id, ObjectHandle root, int depth);

}  // namespace

bool BuildPopupFromResource(ObjectHandle view, ObjectHandle menu, uint32_t id, ObjectHandle root) {
    return BuildPopup(view, menu, id, root, 0);
}

namespace {

// Walks the template position by position, creates a stored item in menu for each, pairs it with
// its command record and calls itself for submenus. The view receives the Windows menu at the very
// end; until then loaded.menu belongs to this call.
bool BuildPopup(ObjectHandle view, ObjectHandle menu, uint32_t id, ObjectHandle root, int depth) {
    // Popups come from the program's own module only.
    if (depth > 8) return Fail("submenus nest too deep at " + std::to_string(id));
    LoadedMenu loaded;
    if (!Load(GetResourceModule(0), id, &loaded)) return false;
    MenuViewObject* self = AsMenuView(view);
    const auto* records = static_cast<const uint8_t*>(HandleData(loaded.table));
    // Counts records, not positions, since separators have none: in Open, separator, Close, the
    // item at position 2 reads record 1.
    uint32_t next = 0;
    const int count = win::GetMenuItemCount(loaded.menu);
    for (int i = 0; i < count; ++i) {
        uint8_t mnemonic = 0;
        const std::string text = ItemText(loaded.menu, i, &mnemonic);
        const win::UINT itemId = win::GetMenuItemID(loaded.menu, i);
        ObjectHandle item = nullptr;
        {
            unsigned char counted[256];
            const size_t n = text.size() > 255 ? 255 : text.size();
            // The name is passed as a counted string: one length byte, then at most 255 characters
            // with no terminator.
            counted[0] = uint8_t(n);
            std::memcpy(counted + 1, text.data(), n);
            item = reinterpret_cast<ObjectHandle>(Send<CreateSubObjectMethod>(
                menu, kSelCreateSubObject, MenuItemClass, intptr_t(0), counted, -1));
        }
        if (item == nullptr) {
            win::DestroyMenu(loaded.menu);
            return Fail("no memory for the items of " + std::to_string(id));
        }
        MenuItemSetLockAdjust(item, true);
        if (mnemonic != 0) MenuItemSetMenuChar(item, mnemonic);
        static_cast<MenuItemObject*>(item)->osId = itemId;
        ObjectHandle sub = nullptr;
        if (itemId == 0) {
            MenuItemSetType(item, kMenuItemSeparator);
        } else {
            const MenuCommandEntry record = ReadCommandEntry(records, next++);
            // A zero selector marks a submenu, and the record's argument is then the id of the
            // template to build; other records describe a command.
            if (record.selector != 0) {
                // Read before the ModifyMenu call below, which is given no grayed or checked flag
                // and would reset the state set by the template.
                const win::UINT state = win::GetMenuState(loaded.menu, win::UINT(i), win::MF_BYPOSITION);
                if (record.key != 0) {
                    // The null table means the current global one, so a popup built on its own
                    // adds its keys to whichever table is global at that time.
                    AddAcceleratorEntry(nullptr, view, item, record.key, uint8_t(record.modifiers), record.flag);
                    // The tab puts the key text in the right-hand column of the menu; key 0x53
                    // with modifiers 1 adds "Ctrl+S" there.
                    const std::string label = MenuTextWithMnemonic(text, mnemonic) + "\t" +
                                              FormatAcceleratorText(record.key, uint8_t(record.modifiers));
                    win::ModifyMenu(loaded.menu, win::UINT(i), win::MF_BYPOSITION | win::MF_STRING, itemId,
                                    label.c_str());
                    MenuItemSetAccelerator(item, record.key, uint8_t(record.modifiers));
                }
                MenuItemSetCommand(item, MenuItemCommand{record.selector, record.argument, record.checkMode});
                MenuItemSetEnabled(item, (state & (win::MF_GRAYED | win::MF_DISABLED)) == 0);
                MenuItemSetHilite(item, (state & win::MF_CHECKED) != 0);
            } else {
                ObjectHandle submenu = NewMenuObject(root, text, mnemonic, itemId);
                sub = submenu != nullptr ? NewObject(PopupMenuViewClass) : nullptr;
                // A failure further down unwinds level by level: each enclosing call releases the
                // objects of its current item, destroys its own Windows menu and returns false.
                if (sub == nullptr || !BuildPopup(sub, submenu, record.argument, root, depth + 1)) {
                    Release(sub);
                    Release(submenu);
                    Release(item);
                    win::DestroyMenu(loaded.menu);
                    return false;
                }
                AttachSubView(view, sub, submenu);
                ReplaceByPopup(loaded.menu, i, itemId, sub);
                MenuItemSetType(item, kMenuItemSubmenu);
                MenuItemSetSubMenu(item, submenu);
                Release(submenu);
            }
        }
        // Separators get an entry too, so this call adds one entry for each position of the
        // Windows menu, in order.
        self->entries->push_back(MenuViewEntry{sub, item});
        Send<DependentMethod>(item, kSelAddDependent, view);
    }
    self->menu = loaded.menu;
    self->osId = id;
    return true;
}

}  // namespace

// Returns the bar's Windows menu to the caller, or null on failure. The bar's template and command
// table come from the first resource module that has the template, while the popups its records
// name are loaded by BuildPopup from module 0.
win::HMENU BuildMenuBarFromResource(ObjectHandle bar, uint32_t id, ObjectHandle root) {
    // The bar's template may also come from a loaded resource module.
    ModuleHandle module = nullptr;
    bool found = false;
    for (int index = 0; index < GetResourceModuleCount() && !found; ++index) {
        module = GetResourceModule(index);
        // Loaded merely to learn whether this module has the template; Load fetches it again as a
        // menu.
        if (Handle h = LoadModuleResourceById(module, uint16_t(id), kMenuTemplateKind)) {
            FreeHandle(h);
            found = true;
        }
    }
    if (!found) {
        Fail("no menu bar " + std::to_string(id));
        return nullptr;
    }
    LoadedMenu loaded;
    if (!Load(module, id, &loaded)) return nullptr;
    const auto* records = static_cast<const uint8_t*>(HandleData(loaded.table));
    // The new menus are the bar's own while it builds, so that accelerators
    // land in its table.
    SetGlobalAccelerators(static_cast<MenuBarObject*>(bar)->accelerators);
    // Finished popups wait here and join the bar after the loop, so a failed build leaves the
    // bar's entries as they were.
    std::vector<MenuViewEntry> built;
    const int count = win::GetMenuItemCount(loaded.menu);
    uint32_t next = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t mnemonic = 0;
        const std::string text = ItemText(loaded.menu, i, &mnemonic);
        const win::UINT itemId = win::GetMenuItemID(loaded.menu, i);
        // For a bar item the record's argument is the id of its popup; the selector is not
        // consulted.
        const MenuCommandEntry record = ReadCommandEntry(records, next);
        if (itemId != 0) ++next;
        ObjectHandle menu = NewMenuObject(root, text, mnemonic, itemId);
        ObjectHandle sub = menu != nullptr ? NewObject(PopupMenuViewClass) : nullptr;
        if (sub == nullptr || !BuildPopup(sub, menu, record.argument, root, 0)) {
            Release(sub);
            Release(menu);
            for (MenuViewEntry& e : built) Release(e.subView);
            win::DestroyMenu(loaded.menu);
            return nullptr;
        }
        AttachSubView(bar, sub, menu);
        ReplaceByPopup(loaded.menu, i, itemId, sub);
        // Bar entries carry no item, unlike those BuildPopup makes.
        built.push_back(MenuViewEntry{sub, nullptr});
        Release(menu);
    }
    std::vector<MenuViewEntry>* entries = AsMenuView(bar)->entries;
    entries->insert(entries->end(), built.begin(), built.end());
    AsMenuView(bar)->osId = id;
    MenuRootSetResourceID(root, id);
    return loaded.menu;
}

std::string LastMenuBuildError() { return g_lastBuildError; }
