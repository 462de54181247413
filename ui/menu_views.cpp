// MenuView, PopupMenuView and MenuBarView.
#include "ui/menu_views.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "objects/property_access.h"
#include "objects/property_errors.h"
#include "platform/ui/ui.h"
#include "platform/util/counted_text.h"
#include "script/property_values.h"
#include "script/script_value.h"
#include "shell/app_globals.h"
#include "shell/card_navigation.h"
#include "shell/window_handler.h"
#include "shell/window_peer.h"
#include "stackdb/object_store.h"
#include "ui/menu_accelerators.h"
#include "ui/menu_objects.h"
#include "ui/menu_road.h"
#include "ui/menu_text.h"

// Mirrors menu models as Windows menus: a view keeps a list of entries, each pairing an optional
// submenu view with an optional model object, and an entry's index in the list gives its place in
// the Windows menu. Insertions, updates and deletions change the list and the Windows menu
// together, the place being worked out by WindowsPlace. Model changes arrive as update messages
// and become edits of single entries, while accelerators and delete notices travel up the parent
// links, the accelerators ending in the menu bar's table. A popup fills itself when it gets its
// model, so its parent has to be set before that. Lookups by Windows id or handle return a
// retained object that the caller must release.
ClassRecord* MenuViewClass = nullptr;
ClassRecord* PopupMenuViewClass = nullptr;
ClassRecord* MenuBarViewClass = nullptr;

namespace {

// Dereferences the list pointer unchecked, so the view must be non-null and between MV_Init and
// MV_Free; MenuViewEntries is the form that accepts a null view.
std::vector<MenuViewEntry>& Entries(ObjectHandle view) { return *AsMenuView(view)->entries; }

ObjectHandle Parent(ObjectHandle view) { return AsView(view)->parent; }
ObjectHandle Model(ObjectHandle view) { return AsView(view)->model; }

// The walks up the parent links use this test to stop at the first object that is not a menu view,
// where casting to a menu view would read the wrong fields.
bool IsMenuViewObject(ObjectHandle o) { return o != nullptr && MenuViewClass != nullptr && _GTN_ISCLASS(o, MenuViewClass); }

// Answers the first match or -1. A null model matches the first entry that has none, such as a
// menu on a bar, so null does not mean "no entry" here.
int32_t IndexOfModel(ObjectHandle view, ObjectHandle model) {
    const auto& e = Entries(view);
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i].model == model) return int32_t(i);
    return -1;
}
// As with models, a null sub matches the first entry without a submenu view.
int32_t IndexOfSubView(ObjectHandle view, ObjectHandle sub) {
    const auto& e = Entries(view);
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i].subView == sub) return int32_t(i);
    return -1;
}

// The Windows menu and the position of entry p there.
bool WindowsPlace(ObjectHandle view, int32_t p, win::HMENU* menu, int32_t* position) {
    // With a handle of its own, list index and Windows position are the same number.
    if (AsMenuView(view)->menu != nullptr) {
        *menu = AsMenuView(view)->menu;
        *position = p;
        return true;
    }
    // A view without a handle has its entries inside a menu held further up. The parent answers
    // with that menu and the position of this view's first entry, so with first 3, entry 2 sits at
    // position 5.
    ObjectHandle parent = Parent(view);
    if (parent == nullptr) return false;
    int32_t first = 0;
    win::HMENU handle = nullptr;
    if (Send<intptr_t(ObjectHandle, int32_t*, win::HMENU*)>(parent, kSelFindMenuPosition, view, &first, &handle) == 0 ||
        handle == nullptr)
        return false;
    *menu = handle;
    *position = first + p;
    return true;
}

void Redraw(ObjectHandle view) { Send<InvalidateRectMethod>(view, kSelInvalidateViewRect, nullptr, nullptr); }

// Label and flags of a submenu entry: grey when its menu or the item that
// holds it is disabled.
void SubmenuLabelAndFlags(ObjectHandle sub, ObjectHandle item, std::string* label, uint32_t* flags) {
    *label = MenuViewCharText(sub);
    *flags = win::MF_POPUP;
    if (MenuGetEnabled(Model(sub)) == 0 || (item != nullptr && MenuItemGetEnabled(item) == 0)) *flags |= win::MF_GRAYED;
}

// Writes entry p of the list to the Windows menu, as a new item or over the existing one. The
// entry must already be in the list, because label, flags and id are all derived from there;
// without a Windows menu nothing happens.
void PutEntry(ObjectHandle view, int32_t p, bool insert) {
    win::HMENU menu = nullptr;
    int32_t position = 0;
    if (!WindowsPlace(view, p, &menu, &position)) return;
    // Taken as a copy, so the entry stays readable even if a message sent below changes the list.
    const MenuViewEntry entry = Entries(view)[size_t(p)];
    std::string label;
    uint32_t flags = 0;
    win::UINT_PTR id = 0;
    if (entry.subView != nullptr) {
        SubmenuLabelAndFlags(entry.subView, entry.model, &label, &flags);
        // For an item flagged MF_POPUP, Windows takes the id argument as the handle of the
        // submenu.
        id = reinterpret_cast<win::UINT_PTR>(AsMenuView(entry.subView)->menu);
    } else if (entry.model != nullptr) {
        MenuItemLabelAndFlags(entry.model, &label, &flags);
        // A separator cannot be chosen, so it gets neither an accelerator nor an id.
        if ((flags & win::MF_SEPARATOR) == 0) {
            uint8_t key = 0, mods = 0;
            MenuItemGetAccelerator(entry.model, &key, &mods);
            // Key 0 means the item has no accelerator. This step only adds; taking an old
            // accelerator away is left to the callers.
            if (key != 0 && Parent(view) != nullptr)
                Send<intptr_t(ObjectHandle, ObjectHandle, uint8_t, uint8_t)>(Parent(view), kSelAddAccelerator, view,
                                                                              entry.model, key, mods);
            // An id is handed out the first time the item is put in a menu and stored in the item,
            // so later updates show it under the same id.
            uint32_t osId = MenuItemGetOSID(entry.model);
            if (osId == 0) {
                osId = NextMenuItemId();
                // Once the ids are used up the item cannot be told apart:
                // it shows grey and chooses nothing.
                if (osId == 0) flags |= win::MF_GRAYED;
                else static_cast<MenuItemObject*>(entry.model)->osId = osId;
            }
            // Windows gets the low 16 bits only: 0x12345 would be passed as 0x2345. When no id was
            // left this is 0, which the lookup in MenuViewItemByOSID refuses.
            id = osId & 0xFFFF;
        }
    }
    const win::UINT how = win::UINT(flags) | win::MF_BYPOSITION;
    if (insert) win::InsertMenu(menu, win::UINT(position), how, id, label.c_str());
    else win::ModifyMenu(menu, win::UINT(position), how, id, label.c_str());
}

// ---- MenuView ----------------------------------------------------------------------

intptr_t MV_Init(MenuViewObject* self) {
    SendSuper<OperationMethod>(MenuViewClass, self, kSelInit);
    self->menu = nullptr;
    self->osId = 0;
    self->entries = new std::vector<MenuViewEntry>();
    self->unregister = 1;
    return 0;
}

// A position outside the list appends, so -1 means the end and 7 in a list of three becomes 3. The
// list takes its own references to sub and model, and callers still release theirs. The answer
// tells only whether a Windows menu was changed.
intptr_t MV_InsertMenu(MenuViewObject* self, int32_t p, ObjectHandle sub, ObjectHandle model) {
    auto& e = *self->entries;
    if (p < 0 || p > int32_t(e.size())) p = int32_t(e.size());
    Retain(sub);
    Retain(model);
    // The list comes first, since PutEntry reads the entry back from it.
    e.insert(e.begin() + p, MenuViewEntry{sub, model});
    if (sub != nullptr) Send<intptr_t(ObjectHandle)>(sub, kSelSetParentView, self);
    // From here on the model reports its changes to this view's update method; the deletion paths
    // undo this before they release the model.
    if (model != nullptr) Send<DependentMethod>(model, kSelAddDependent, self);
    win::HMENU menu = nullptr;
    int32_t position = 0;
    // Without a Windows menu the entry stays in the list all the same, and 0 is returned.
    if (!WindowsPlace(self, p, &menu, &position)) return 0;
    PutEntry(self, p, true);
    Redraw(self);
    return 1;
}

// With p at -1 the second argument is looked up, first as a submenu view and then as a model. This
// lets a popup ask its parent to refresh its title without knowing its own position.
intptr_t MV_UpdateMenu(MenuViewObject* self, int32_t p, ObjectHandle subOrModel) {
    if (p == -1) p = IndexOfSubView(self, subOrModel);
    if (p == -1) p = IndexOfModel(self, subOrModel);
    if (p < 0 || p >= int32_t(self->entries->size())) return 0;
    PutEntry(self, p, false);
    Redraw(self);
    return 1;
}

// RemoveMenu only detaches a submenu, whose handle still belongs to its view, while DeleteMenu
// would destroy that handle along with the item.
void RemoveWindowsItem(MenuViewObject* self, int32_t p, bool popup) {
    win::HMENU menu = nullptr;
    int32_t position = 0;
    if (!WindowsPlace(self, p, &menu, &position)) return;
    if (popup) win::RemoveMenu(menu, win::UINT(position), win::MF_BYPOSITION);
    else win::DeleteMenu(menu, win::UINT(position), win::MF_BYPOSITION);
}

// With p at -1 the entry is found by its submenu view. The bar argument is where the submenu's
// accelerators are withdrawn; with null that step is left out. Answers 0 when there is no such
// entry.
intptr_t MV_DeleteMenu(MenuViewObject* self, int32_t p, ObjectHandle sub, ObjectHandle bar) {
    if (p == -1) p = IndexOfSubView(self, sub);
    auto& e = *self->entries;
    if (p < 0 || p >= int32_t(e.size())) return 0;
    // Copied before the erase, which would invalidate a reference into the list. The references
    // held by the entry are now this function's to release.
    const MenuViewEntry entry = e[size_t(p)];
    RemoveWindowsItem(self, p, entry.subView != nullptr);
    e.erase(e.begin() + p);
    if (entry.model != nullptr && Parent(self) != nullptr)
        Send<intptr_t(ObjectHandle, ObjectHandle)>(Parent(self), kSelRemoveAccelerator, self, entry.model);
    // The accelerators go while the submenu view is still held. Its parent link is cleared before
    // the release, because another holder may keep the view alive after it has left this menu.
    if (entry.subView != nullptr) {
        if (bar != nullptr) Send<intptr_t(ObjectHandle)>(entry.subView, kSelRemoveSubAccels, bar);
        Send<intptr_t(ObjectHandle)>(entry.subView, kSelSetParentView, static_cast<ObjectHandle>(nullptr));
        Release(entry.subView);
    }
    // The view leaves the model's dependents first, as the release may drop the last reference to
    // the model.
    if (entry.model != nullptr) {
        Send<DependentMethod>(entry.model, kSelRemoveDependent, self);
        Release(entry.model);
    }
    Redraw(self);
    return 1;
}

// Empties the view and destroys its Windows menu. A second call finds an empty list and a null
// handle, and after MV_Free it returns at once.
intptr_t MV_DeleteAll(MenuViewObject* self) {
    if (self->entries == nullptr) return 0;
    // Sent once with a null item for the whole view, rather than once for each entry.
    if (self->unregister != 0 && Parent(self) != nullptr)
        Send<intptr_t(ObjectHandle, ObjectHandle)>(Parent(self), kSelRemoveAccelerator, self,
                                                   static_cast<ObjectHandle>(nullptr));
    win::HMENU menu = MenuViewHandle(self);
    std::vector<MenuViewEntry> entries;
    // The list is swapped out before anything is released, so a message that comes back during the
    // teardown sees an empty view and cannot delete an entry twice.
    entries.swap(*self->entries);
    // Going backwards keeps the remaining positions valid: taking off position 2 leaves 0 and 1
    // where they were, whereas going forwards would shift them.
    for (size_t i = entries.size(); i-- > 0;) {
        const MenuViewEntry& entry = entries[i];
        if (entry.subView != nullptr) {
            // Taken off first, so that destroying this menu spares it.
            if (menu != nullptr && self->menu != nullptr) win::RemoveMenu(menu, win::UINT(i), win::MF_BYPOSITION);
            // A cleared flag is handed down level by level, so that no submenu view withdraws
            // accelerators either.
            if (self->unregister == 0) AsMenuView(entry.subView)->unregister = 0;
            // With a count above 1 the view outlives this one, so it must not keep a link to a
            // parent that is going away. With a count of 1 the link stays, because the view's own
            // teardown still sends accelerator removals through it.
            if (static_cast<ObjectHeader*>(entry.subView)->referenceCount > 1) {
                Send<OperationMethod>(entry.subView, kSelForgetMenuHandles);
                AsView(entry.subView)->parent = nullptr;
            }
            Release(entry.subView);
        }
        if (entry.model != nullptr) {
            Send<DependentMethod>(entry.model, kSelRemoveDependent, self);
            Release(entry.model);
        }
    }
    if (self->menu != nullptr) {
        win::DestroyMenu(self->menu);
        self->menu = nullptr;
    }
    return 0;
}

// The entries are released while the list still exists. The null pointer then marks the view as
// empty for MV_DeleteAll, and the inherited free comes last because it ends the object.
intptr_t MV_Free(MenuViewObject* self) {
    MV_DeleteAll(self);
    delete self->entries;
    self->entries = nullptr;
    return SendSuper<OperationMethod>(MenuViewClass, self, kSelFree);
}

// Drops the entry of the submenu view and passes this view's parent as the place to withdraw its
// accelerators. PV_MenuDeleted replaces this for popups, where an item holds the submenu.
intptr_t MV_MenuDeleted(MenuViewObject* self, ObjectHandle sub) {
    return MV_DeleteMenu(self, -1, sub, Parent(self));
}

// Greys or enables the entry that shows sub. Enabling is refused while the item holding the
// submenu is disabled, since both must be enabled for the entry to open; disabling needs no such
// check.
intptr_t MV_SetMenuEnabled(MenuViewObject* self, ObjectHandle sub, uint8_t enable) {
    const int32_t p = IndexOfSubView(self, sub);
    if (p < 0) return 0;
    const MenuViewEntry& entry = (*self->entries)[size_t(p)];
    if (enable != 0 && entry.model != nullptr && MenuItemGetEnabled(entry.model) == 0) return 0;
    win::HMENU menu = nullptr;
    int32_t position = 0;
    if (!WindowsPlace(self, p, &menu, &position)) return 0;
    win::EnableMenuItem(menu, win::UINT(position), win::MF_BYPOSITION | (enable != 0 ? win::MF_ENABLED : win::MF_GRAYED));
    // Only a view without its own handle redraws here, because its entries are part of a menu held
    // above it.
    if (self->menu == nullptr) Redraw(self);
    return 1;
}

intptr_t MV_GetOSHandle(MenuViewObject* self) { return reinterpret_cast<intptr_t>(MenuViewHandle(self)); }

// Looks through the direct submenus first and only then asks each of them to search deeper, so a
// match at this level wins. The retain is done where the match is made; results from deeper levels
// already carry theirs.
intptr_t MV_GetMenuByOSID(MenuViewObject* self, uint32_t id) {
    for (const MenuViewEntry& e : *self->entries)
        if (e.subView != nullptr && AsMenuView(e.subView)->osId == id) {
            Retain(e.subView);
            return reinterpret_cast<intptr_t>(e.subView);
        }
    for (const MenuViewEntry& e : *self->entries)
        if (e.subView != nullptr)
            if (intptr_t found = Send<intptr_t(uint32_t)>(e.subView, kSelGetMenuByOSID, id)) return found;
    return 0;
}

// Asks only the submenus and does not look at this view's own models; the popup version is the one
// that compares items.
intptr_t MV_GetMenuItemByOSID(MenuViewObject* self, uint32_t id, ObjectHandle* view) {
    for (const MenuViewEntry& e : *self->entries)
        if (e.subView != nullptr)
            if (intptr_t found = Send<intptr_t(uint32_t, ObjectHandle*)>(e.subView, kSelGetMenuItemByOSID, id, view))
                return found;
    return 0;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    // The casts matter: tolower is undefined for negative values, which a plain char can hold for
    // characters above 127.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Takes a counted string, with the length in the first byte. The model is asked for the full name
// first; after that the name is read as a path of menu name, space and rest. "File Open" matches a
// submenu named "File" by the prefix "File " and asks it for "Open".
intptr_t MV_GetMenuItemByName(MenuViewObject* self, const unsigned char* counted) {
    const std::string name(reinterpret_cast<const char*>(counted + 1), counted[0]);
    if (Model(self) != nullptr && MenuItemClass != nullptr)
        if (intptr_t item = Send<SubObjectByNameMethod>(Model(self), kSelGetSubObjectByName, MenuItemClass,
                                                        intptr_t(0), counted))
            return item;
    for (const MenuViewEntry& e : *self->entries) {
        if (e.subView == nullptr) continue;
        const std::string prefix = ObjectName(Model(e.subView)) + " ";
        // The prefix must be shorter than the name, so the rest passed on has at least one
        // character.
        if (prefix.size() >= name.size() || !StartsWithNoCase(name, prefix)) continue;
        const std::string rest = name.substr(prefix.size());
        unsigned char inner[256];
        // The rest fits: a name has at most 255 characters and a prefix at least one, which leaves
        // 254 or fewer for the buffer of 256.
        inner[0] = uint8_t(rest.size());
        std::memcpy(inner + 1, rest.data(), rest.size());
        if (intptr_t item = Send<intptr_t(const unsigned char*)>(e.subView, kSelGetMenuItemByName, inner)) return item;
    }
    return 0;
}

intptr_t MV_GetSubObjectCount(MenuViewObject* self, ClassRecord*) { return intptr_t(self->entries->size()); }

// Requests for classes that fail the check against MenuViewClass go to the model. Otherwise n
// counts from 0 over all entries, so it can name one without a submenu view, and the answer is
// then 0.
intptr_t MV_GetSubObjectByNumber(MenuViewObject* self, ClassRecord* cls, intptr_t extra, int32_t n) {
    if (cls != nullptr && !_GTN_ISSUPERCLASS(cls, MenuViewClass)) {
        return Model(self) != nullptr
                   ? Send<SubObjectByNumberMethod>(Model(self), kSelGetSubObjectByNumber, cls, extra, n)
                   : 0;
    }
    if (n < 0 || n >= int32_t(self->entries->size())) return 0;
    ObjectHandle sub = (*self->entries)[size_t(n)].subView;
    Retain(sub);
    return reinterpret_cast<intptr_t>(sub);
}

// For menu views the id is taken as the value of a Windows menu handle, not as the osId that
// MV_GetMenuByOSID compares.
intptr_t MV_GetSubObjectByID(MenuViewObject* self, ClassRecord* cls, intptr_t extra, uint32_t id) {
    if (cls != nullptr && !_GTN_ISSUPERCLASS(cls, MenuViewClass)) {
        return Model(self) != nullptr ? Send<SubObjectByIdMethod>(Model(self), kSelGetSubObjectByID, cls, extra, id)
                                      : 0;
    }
    ObjectHandle found = MenuViewByHandle(self, reinterpret_cast<win::HMENU>(uintptr_t(id)));
    return reinterpret_cast<intptr_t>(found);
}

intptr_t MV_GetSubObjectByName(MenuViewObject* self, ClassRecord* cls, intptr_t extra, const unsigned char* name) {
    return Model(self) != nullptr ? Send<SubObjectByNameMethod>(Model(self), kSelGetSubObjectByName, cls, extra, name)
                                  : 0;
}

// Passes the question up. Each popup on the way first checks its own model and the bar answers 1
// if it has a parent, so one disabled menu on the path is enough for 0 when enabled menus are
// required.
intptr_t MV_GetUserSelectable(MenuViewObject* self, uint8_t enabledRequired) {
    return Parent(self) != nullptr ? Send<intptr_t(uint8_t)>(Parent(self), kSelGetUserSelectable, enabledRequired) : 0;
}
// The view argument is passed up unchanged, so the bar's table records the view that holds the
// item and not the one that forwarded it.
intptr_t MV_AddAccelerator(MenuViewObject* self, ObjectHandle view, ObjectHandle item, uint8_t key, uint8_t mods) {
    return Parent(self) != nullptr
               ? Send<intptr_t(ObjectHandle, ObjectHandle, uint8_t, uint8_t)>(Parent(self), kSelAddAccelerator, view,
                                                                              item, key, mods)
               : 0;
}
intptr_t MV_RemoveAccelerator(MenuViewObject* self, ObjectHandle view, ObjectHandle item) {
    return Parent(self) != nullptr
               ? Send<intptr_t(ObjectHandle, ObjectHandle)>(Parent(self), kSelRemoveAccelerator, view, item)
               : 0;
}
// Covers the submenus as well as this view, and addresses the bar directly instead of going
// through the parent links.
intptr_t MV_RemoveSubAccels(MenuViewObject* self, ObjectHandle bar) {
    for (const MenuViewEntry& e : *self->entries)
        if (e.subView != nullptr) Send<intptr_t(ObjectHandle)>(e.subView, kSelRemoveSubAccels, bar);
    if (bar != nullptr)
        Send<intptr_t(ObjectHandle, ObjectHandle)>(bar, kSelRemoveAccelerator, self, static_cast<ObjectHandle>(nullptr));
    return 0;
}
// Clears the handles of this view and all views below it without destroying anything. Afterwards
// WindowsPlace has to ask the parent for a place.
intptr_t MV_ForgetMenuHandles(MenuViewObject* self) {
    self->menu = nullptr;
    for (const MenuViewEntry& e : *self->entries)
        if (e.subView != nullptr) Send<OperationMethod>(e.subView, kSelForgetMenuHandles);
    return 0;
}
// The answer 0 tells a popup below that its parent adds nothing to the title, which makes that
// popup the top menu of the path.
intptr_t MV_GetMenuTitleChars(MenuViewObject*, std::string* first, std::string* second) {
    if (first != nullptr) first->clear();
    if (second != nullptr) second->clear();
    return 0;
}
intptr_t MV_GetMenuCharText(MenuViewObject*, std::string* label) {
    if (label != nullptr) label->clear();
    return 0;
}
// Answers that there is no place, so a view without a handle under a parent using this version
// keeps its entries in the list only.
intptr_t MV_FindMenuPosition(MenuViewObject*, ObjectHandle, int32_t*, win::HMENU*) { return 0; }

intptr_t MV_Update(MenuViewObject* self, ObjectHandle sender, Selector selector, intptr_t value) {
    // A deleted item's entry goes; the entry is found by the sender, never
    // through the announced value.
    if (selector == kSelDelete) {
        const int32_t p = IndexOfModel(self, sender);
        // Passing the parent here also withdraws the accelerators of a submenu the deleted item
        // may have held.
        if (p >= 0) MV_DeleteMenu(self, p, nullptr, Parent(self));
        return 0;
    }
    return SendSuper<UpdateMethod>(MenuViewClass, self, kSelUpdate, sender, selector, value);
}

// Each Send spells out the argument types at the call, so changing a handler's signature means
// changing every Send for its selector too.
const MethodBinding kMenuViewOperations[] = {
    Bind<&MV_AddAccelerator>(kSelAddAccelerator),
    Bind<&MV_DeleteAll>(kSelDeleteAll),
    Bind<&MV_DeleteMenu>(kSelDeleteMenu),
    Bind<&MV_GetMenuTitleChars>(kSelGetMenuTitleChars),
    Bind<&MV_GetMenuByOSID>(kSelGetMenuByOSID),
    Bind<&MV_GetMenuItemByOSID>(kSelGetMenuItemByOSID),
    Bind<&MV_GetMenuItemByName>(kSelGetMenuItemByName),
    Bind<&MV_GetMenuCharText>(kSelGetMenuCharText),
    Bind<&MV_GetOSHandle>(kSelMenuGetOSHandle),
    Bind<&MV_FindMenuPosition>(kSelFindMenuPosition),
    Bind<&MV_GetSubObjectCount>(kSelGetSubObjectCount),
    Bind<&MV_GetSubObjectByNumber>(kSelGetSubObjectByNumber),
    Bind<&MV_GetSubObjectByID>(kSelGetSubObjectByID),
    Bind<&MV_GetSubObjectByName>(kSelGetSubObjectByName),
    Bind<&MV_GetUserSelectable>(kSelGetUserSelectable),
    Bind<&MV_InsertMenu>(kSelInsertMenu),
    Bind<&MV_MenuDeleted>(kSelMenuDeleted),
    Bind<&MV_RemoveAccelerator>(kSelRemoveAccelerator),
    Bind<&MV_RemoveSubAccels>(kSelRemoveSubAccels),
    Bind<&MV_SetMenuEnabled>(kSelSetMenuEnabled),
    Bind<&MV_ForgetMenuHandles>(kSelForgetMenuHandles),
    Bind<&MV_UpdateMenu>(kSelUpdateMenu),
};
// Each of these calls the inherited method at some point, and MV_Update does so for whatever it
// does not handle itself.
const MethodBinding kMenuViewOverrides[] = {
    Bind<&MV_Free>(kSelFree),
    Bind<&MV_Init>(kSelInit),
    Bind<&MV_Update>(kSelUpdate),
};

// ---- PopupMenuView -----------------------------------------------------------------

intptr_t PV_SetModel(MenuViewObject* self, ObjectHandle menu) {
    if (self->menu != nullptr) MV_DeleteAll(self);
    self->menu = win::CreatePopupMenu();
    const int32_t n = MenuItemCount(menu);
    for (int32_t i = 0; i < n; ++i) {
        ObjectHandle item = MenuItemAt(menu, i);
        // A missing item leaves no gap: if item 1 of three is null, item 2 is inserted at 2 in a
        // list of one entry and so lands at 1.
        if (item == nullptr) continue;
        ObjectHandle sub = nullptr;
        if (MenuItemGetType(item) == kMenuItemSubmenu) {
            ObjectHandle submenu = MenuItemGetSubMenu(item);
            // The new view gets this one as its parent, so accelerators found while it fills
            // itself already travel up. A submenu item without a menu is inserted as a plain
            // entry.
            if (submenu != nullptr) sub = NewPopupMenuView(submenu, self);
            Release(submenu);
        }
        MV_InsertMenu(self, i, sub, item);
        // The list now holds its own references, so the local ones are given back.
        Release(sub);
        Release(item);
    }
    return SendSuper<intptr_t(ObjectHandle)>(PopupMenuViewClass, self, kSelSetModel, menu);
}

// Builds the title path from the top down. The menu directly under the bar puts its name in second
// and deeper ones append to first: for File, Recent, Old the result is "Recent Old" in first and
// "File" in second.
intptr_t PV_GetMenuTitleChars(MenuViewObject* self, std::string* first, std::string* second) {
    std::string a, b;
    const bool parentAnswered =
        Parent(self) != nullptr &&
        Send<intptr_t(std::string*, std::string*)>(Parent(self), kSelGetMenuTitleChars, &a, &b) != 0;
    const std::string name = ObjectName(Model(self));
    std::string& target = parentAnswered ? a : b;
    if (!target.empty()) target += " ";
    target += name;
    if (first != nullptr) *first = a;
    if (second != nullptr) *second = b;
    return 1;
}

intptr_t PV_GetMenuCharText(MenuViewObject* self, std::string* label) {
    if (label == nullptr) return 0;
    // Zeroed so that a view without a model reads a length of 0 and gives an empty text.
    unsigned char name[256] = {};
    if (Model(self) != nullptr) Send<GetTextMethod>(Model(self), kSelGetDisplayName, name);
    *label = MenuTextWithMnemonic(std::string(reinterpret_cast<const char*>(name + 1), name[0]),
                                  MenuGetMenuChar(Model(self)));
    return 1;
}

// Searches in menu order and enters an entry's submenu before looking at the entry itself. Only
// command items can match, so separators and submenu titles are passed over. On a match, view
// receives the popup that holds the item; otherwise this method leaves it untouched.
intptr_t PV_GetMenuItemByOSID(MenuViewObject* self, uint32_t id, ObjectHandle* view) {
    for (const MenuViewEntry& e : *self->entries) {
        if (e.subView != nullptr)
            if (intptr_t found = Send<intptr_t(uint32_t, ObjectHandle*)>(e.subView, kSelGetMenuItemByOSID, id, view))
                return found;
        if (e.model != nullptr && MenuItemGetType(e.model) == kMenuItemCommand && MenuItemGetOSID(e.model) == id) {
            if (view != nullptr) *view = self;
            Retain(e.model);
            return reinterpret_cast<intptr_t>(e.model);
        }
    }
    return 0;
}

intptr_t PV_GetUserSelectable(MenuViewObject* self, uint8_t enabledRequired) {
    if (enabledRequired != 0 && MenuGetEnabled(Model(self)) == 0) return 0;
    return MV_GetUserSelectable(self, enabledRequired);
}

// When an item holds the submenu, the item is told to drop it and the entry stays; a submenu
// change announced by the item is handled in PV_Update. An entry without an item is removed whole.
intptr_t PV_MenuDeleted(MenuViewObject* self, ObjectHandle sub) {
    const int32_t p = IndexOfSubView(self, sub);
    if (p < 0) return 0;
    ObjectHandle item = (*self->entries)[size_t(p)].model;
    if (item != nullptr) MenuItemSetSubMenu(item, nullptr);
    else MV_DeleteMenu(self, p, nullptr, Parent(self));
    return 1;
}

// Works with two independent pairs of bits, and a pair with neither bit set leaves that aspect of
// the Windows item as it is. If both bits of a pair are set, disable and check win.
void ApplyState(MenuViewObject* self, int32_t p, uint32_t state) {
    win::HMENU menu = nullptr;
    int32_t position = 0;
    if (!WindowsPlace(self, p, &menu, &position)) return;
    if (state & (kItemStateDisable | kItemStateEnable))
        win::EnableMenuItem(menu, win::UINT(position),
                            win::MF_BYPOSITION | ((state & kItemStateDisable) ? win::MF_GRAYED : win::MF_ENABLED));
    if (state & (kItemStateCheck | kItemStateUncheck))
        win::CheckMenuItem(menu, win::UINT(position),
                           win::MF_BYPOSITION | ((state & kItemStateCheck) ? win::MF_CHECKED : win::MF_UNCHECKED));
}

intptr_t PV_UpdateMenuItemState(MenuViewObject* self) {
    // Items may announce changes as they are asked; the list is walked by index.
    for (size_t p = 0; p < self->entries->size(); ++p) {
        ObjectHandle item = (*self->entries)[p].model;
        // Separators have no state, and an item whose id is 0 cannot be chosen.
        if (item == nullptr || MenuItemGetType(item) == kMenuItemSeparator || MenuItemGetOSID(item) == 0) continue;
        // Held during the call, as a change the item announces may remove its entry and with it
        // the list's reference.
        Retain(item);
        ApplyState(self, int32_t(p), MenuItemUpdateState(item));
        Release(item);
    }
    return 0;
}

intptr_t PV_AdjustMenuItem(MenuViewObject* self, ObjectHandle item) {
    const int32_t p = IndexOfModel(self, item);
    if (p < 0) return 0;
    ApplyState(self, p, MenuItemUpdateState(item));
    return 1;
}

intptr_t PV_BuildFromResource(MenuViewObject* self, ObjectHandle menu, uint32_t id, ObjectHandle root) {
    return BuildPopupFromResource(self, menu, id, root) ? 1 : 0;
}

win::HWND CardWindowHandle(ObjectHandle window) {
    auto* handler = static_cast<WindowHandler*>(window);
    return handler->peer != nullptr ? static_cast<WindowPeer*>(handler->peer)->window : nullptr;
}

// The active card window's point in screen coordinates.
win::POINT ScreenPoint(const PortPoint* point) {
    // A null point stands for the top left corner, and the front card window is used before the
    // document area.
    win::POINT p{point != nullptr ? point->h : 0, point != nullptr ? point->v : 0};
    win::HWND area = AppGlobals.documentArea;
    ObjectHandle window = FindFrontCardWindow();
    win::HWND hwnd = window != nullptr ? CardWindowHandle(window) : area;
    Release(window);
    if (hwnd != nullptr) win::ClientToScreen(hwnd, &p);
    // A given point moves up and left by one pixel: client point (10, 20) in a window whose client
    // area starts at (100, 200) becomes (110, 220) and then (109, 219). The default corner is not
    // moved.
    if (point != nullptr) {
        p.x -= 1;
        p.y -= 1;
    }
    return p;
}

// In number mode the answer is the chosen entry's index, counted from 0. In every other case it is
// -1, even when an item was chosen and carried out.
intptr_t PV_PopUp(MenuViewObject* self, const PortPoint* point, uint8_t numberMode, const PortRect* rect) {
    auto& e = *self->entries;
    if (e.empty()) return -1;
    bool hasSub = false;
    for (const MenuViewEntry& entry : e) hasSub = hasSub || entry.subView != nullptr;
    const win::POINT at = PopupMenuOrigin(self, point);
    // States are refreshed before the menu opens, because the tracking call below does not return
    // until the menu is closed. The active popup is set for that same span.
    PopupMenuViewUpdateStates(self);
    SetActivePopupMenu(self);
    // With TPM_RETURNCMD the chosen id comes back as the result instead of as a command message,
    // and 0 means nothing was chosen.
    const int chosen = win::TrackPopupMenu(self->menu, win::TPM_LEFTBUTTON | win::TPM_RETURNCMD, at.x, at.y, 0,
                                           AppGlobals.frame, nullptr);
    intptr_t answer = -1;
    if (chosen != 0) {
        ObjectHandle owner = nullptr;
        ObjectHandle item = MenuViewItemByOSID(self, uint32_t(chosen), &owner);
        if (numberMode != 0) {
            // A menu with any submenu answers -1, since an index can only name an entry of this
            // list and not one in a nested popup.
            if (!hasSub) answer = item != nullptr ? IndexOfModel(self, item) : -1;
        } else if (item != nullptr) {
            // Set before the command is sent, so code run by it sees the popup that really holds
            // the item, which may be a nested one.
            SetActiveMenuViewObject(owner != nullptr ? owner : self);
            SendDoMenu(item);
        }
        Release(item);
    } else if (rect != nullptr && AppGlobals.mouseDownWindow != nullptr) {
        // Dismissed over the clicked object: it still ends its tracking.
        win::POINT mouse{};
        win::GetCursorPos(&mouse);
        // The rectangle is in client coordinates and the cursor in screen coordinates, so its
        // corners are converted before the comparison. Left and top edges count as inside, right
        // and bottom edges do not.
        win::POINT corner{rect->left, rect->top};
        win::POINT far{rect->right, rect->bottom};
        ObjectHandle window = FindFrontCardWindow();
        win::HWND hwnd = window != nullptr ? CardWindowHandle(window) : AppGlobals.documentArea;
        Release(window);
        if (hwnd != nullptr) {
            win::ClientToScreen(hwnd, &corner);
            win::ClientToScreen(hwnd, &far);
        }
        if (mouse.x >= corner.x && mouse.x < far.x && mouse.y >= corner.y && mouse.y < far.y) {
            // A press still waiting in the queue is taken out first, so that it is not handled as
            // a fresh click around the release posted below.
            win::MSG pending{};
            win::PeekMessage(&pending, nullptr, win::WM_LBUTTONDOWN, win::WM_LBUTTONDOWN, win::PM_REMOVE);
            // A button message carries client coordinates of the window it goes to, here the one
            // where the press began and not necessarily the front card window.
            win::POINT client = mouse;
            win::ScreenToClient(AppGlobals.mouseDownWindow, &client);
            win::PostMessage(AppGlobals.mouseDownWindow, win::WM_LBUTTONUP, 0,
                             win::MAKELPARAM(uint16_t(client.x), uint16_t(client.y)));
        }
    }
    SetActivePopupMenu(nullptr);
    return answer;
}

// Moves an entry while keeping its references, dependents, id and accelerator. An invalid source
// does nothing and an invalid target means the last place. The target is the final index: in A B C
// D, moving 0 to 2 gives B C A D.
void MovePopupEntry(MenuViewObject* self, int32_t from, int32_t to) {
    auto& e = *self->entries;
    if (from < 0 || from >= int32_t(e.size())) return;
    if (to < 0 || to >= int32_t(e.size())) to = int32_t(e.size()) - 1;
    if (from == to) return;
    win::HMENU menu = nullptr;
    int32_t base = 0;
    // Entry 0 gives the offset of the whole list in the Windows menu, to which the indexes are
    // added.
    const bool onMenu = WindowsPlace(self, 0, &menu, &base);
    const MenuViewEntry entry = e[size_t(from)];
    win::UINT state = 0;
    char text[256] = {};
    win::UINT_PTR id = 0;
    if (onMenu) {
        // State, text and id are read before the item is taken off, because Windows no longer has
        // them afterwards.
        state = win::GetMenuState(menu, win::UINT(base + from), win::MF_BYPOSITION);
        win::GetMenuString(menu, win::UINT(base + from), text, sizeof text, win::MF_BYPOSITION);
        // GetMenuItemID gives no usable id for an item that opens a submenu, so the submenu's
        // handle is used, as in PutEntry.
        id = entry.subView != nullptr ? reinterpret_cast<win::UINT_PTR>(AsMenuView(entry.subView)->menu)
                                      : win::UINT_PTR(win::GetMenuItemID(menu, base + from));
        win::RemoveMenu(menu, win::UINT(base + from), win::MF_BYPOSITION);
    }
    e.erase(e.begin() + from);
    e.insert(e.begin() + to, entry);
    if (onMenu) {
        const win::UINT keep = state & (win::MF_GRAYED | win::MF_DISABLED | win::MF_CHECKED | win::MF_SEPARATOR);
        win::InsertMenu(menu, win::UINT(base + to),
                        win::MF_BYPOSITION | keep | (entry.subView != nullptr ? win::MF_POPUP : 0), id, text);
    }
    Redraw(self);
}

// The sender is either this popup's own menu or one of its items. Changes to the menu itself show
// in the parent's entry and are sent up, while changes to an item are applied at p, which is -1
// for an unknown sender. Whatever no branch takes goes to MV_Update, including the deletion of an
// item.
intptr_t PV_Update(MenuViewObject* self, ObjectHandle sender, Selector selector, intptr_t value) {
    const bool own = sender == Model(self);
    const int32_t p = own ? -1 : IndexOfModel(self, sender);
    // The item is placed where its own number says and without a submenu view; one can follow
    // through the submenu branch below.
    if (selector == kSelCreateSubObject && own) {
        auto item = reinterpret_cast<ObjectHandle>(value);
        if (item == nullptr) return 0;
        const auto at = int32_t(Send<GetNumberMethod>(item, kSelGetNumber, uint8_t(1)));
        MV_InsertMenu(self, at, nullptr, item);
        return 0;
    }
    // An item's name matters only while its label is empty. Renaming an item labelled "Open"
    // changes nothing here.
    if (selector == kSelSetName && !own) {
        unsigned char label[256] = {};
        if (p >= 0) Send<GetTextMethod>(sender, kSelGetLabel, label);
        if (p >= 0 && label[0] == 0) MV_UpdateMenu(self, p, sender);
        return 0;
    }
    // For the menu itself the title is redrawn by the parent, which finds the entry by this view
    // because the position is sent as -1.
    if (selector == kSelSetName || selector == kSelSetLabel || selector == kSelSetMenuChar ||
        selector == kSelSetMenuItemType || selector == kSelSetOSID) {
        if (own) {
            if (Parent(self) != nullptr)
                Send<intptr_t(int32_t, ObjectHandle)>(Parent(self), kSelUpdateMenu, -1, self);
        } else if (p >= 0) {
            MV_UpdateMenu(self, p, sender);
        }
        return 0;
    }
    if (selector == kSelSetEnabled) {
        if (own) {
            if (Parent(self) != nullptr)
                Send<intptr_t(ObjectHandle, uint8_t)>(Parent(self), kSelSetMenuEnabled, self, uint8_t(value != 0));
            return 0;
        }
        if (p < 0) return 0;
        bool enabled = value != 0;
        ObjectHandle sub = (*self->entries)[size_t(p)].subView;
        // An item that holds a submenu is shown enabled only if the submenu's menu is enabled too,
        // the same rule MV_SetMenuEnabled applies from the other side.
        if (enabled && sub != nullptr) enabled = MenuGetEnabled(Model(sub)) != 0;
        ApplyState(self, p, enabled ? kItemStateEnable : kItemStateDisable);
        return 0;
    }
    // Highlighting an item shows as a check mark.
    if (selector == kSelSetHilite && p >= 0) {
        ApplyState(self, p, value != 0 ? kItemStateCheck : kItemStateUncheck);
        return 0;
    }
    if (selector == kSelSetAccelerator && p >= 0) {
        const uint32_t id = MenuItemGetOSID(sender);
        if (id == 0 || id == 0xFFFFFFFF) return 0;
        // The value is a pointer to bytes whose first is the key. A null pointer or key 0
        // withdraws the accelerator explicitly, because the update that follows only registers
        // keys other than 0.
        const auto* pair = reinterpret_cast<const uint8_t*>(value);
        if ((pair == nullptr || pair[0] == 0) && Parent(self) != nullptr)
            Send<intptr_t(ObjectHandle, ObjectHandle)>(Parent(self), kSelRemoveAccelerator, self, sender);
        MV_UpdateMenu(self, p, sender);
        return 0;
    }
    if (selector == kSelSetNumber && p >= 0) {
        // Only the low 16 bits count, and they are read as signed: 0x2FFFF becomes -1, which
        // MovePopupEntry takes as the last place.
        const int32_t to = int16_t(uint32_t(value) & 0xFFFF);
        MovePopupEntry(self, p, to);
        return 0;
    }
    // Swaps the submenu by deleting the entry and inserting a new one at the same position. A null
    // menu leaves a plain item there. Redrawing is held back until both steps are done.
    if (selector == kSelSetSubMenu && p >= 0) {
        MenuBarDeferRedraw(Parent(self), true);
        ObjectHandle item = sender;
        // The deletion releases the list's reference to the item, so it is held until the new
        // entry has taken its own.
        Retain(item);
        MV_DeleteMenu(self, p, nullptr, Parent(self));
        auto menu = reinterpret_cast<ObjectHandle>(value);
        ObjectHandle sub = menu != nullptr ? NewPopupMenuView(menu, self) : nullptr;
        MV_InsertMenu(self, p, sub, item);
        Release(sub);
        Release(item);
        MenuBarDeferRedraw(Parent(self), false);
        return 0;
    }
    if (selector == kSelDelete && own) {
        // Only a deletion announced with the value -1 is passed to the parent.
        if (value == -1 && Parent(self) != nullptr) Send<intptr_t(ObjectHandle)>(Parent(self), kSelMenuDeleted, self);
        return 0;
    }
    return MV_Update(self, sender, selector, value);
}

const MethodBinding kPopupOperations[] = {
    Bind<&PV_UpdateMenuItemState>(kSelUpdateMenuItemState),
    Bind<&PV_AdjustMenuItem>(kSelAdjustMenuItem),
    Bind<&PV_BuildFromResource>(kSelBuildFromResource),
    Bind<&PV_PopUp>(kSelPopUp),
};
const MethodBinding kPopupOverrides[] = {
    Bind<&PV_GetMenuTitleChars>(kSelGetMenuTitleChars),
    Bind<&PV_GetMenuItemByOSID>(kSelGetMenuItemByOSID),
    Bind<&PV_GetMenuCharText>(kSelGetMenuCharText),
    Bind<&PV_GetUserSelectable>(kSelGetUserSelectable),
    Bind<&PV_MenuDeleted>(kSelMenuDeleted),
    Bind<&PV_SetModel>(kSelSetModel),
    Bind<&PV_Update>(kSelUpdate),
};

// ---- MenuBarView -------------------------------------------------------------------

uint16_t g_visibleWord = 0;
const unsigned char* const kBarWords[] = {"visible"_counted};


// The inherited initialisation sets up the entry list first; the bar then adds the accelerator
// table at which its menus' registrations end.
intptr_t MB_Init(MenuBarObject* self) {
    SendSuper<OperationMethod>(MenuBarViewClass, self, kSelInit);
    self->accelerators = NewAcceleratorTable();
    self->visible = 1;
    return 0;
}
intptr_t MB_Free(MenuBarObject* self) {
    // The table is thrown away as a whole, so the menus need not withdraw their accelerators one
    // at a time. The flag must be cleared before the entries go, as MV_DeleteAll hands it down.
    self->base.unregister = 0;
    MV_DeleteAll(&self->base);
    DisposeAcceleratorTable(self->accelerators);
    self->accelerators = nullptr;
    return SendSuper<OperationMethod>(MenuBarViewClass, self, kSelFree);
}
intptr_t MB_BuildFromResource(MenuBarObject* self, uint32_t id, ObjectHandle root) {
    return reinterpret_cast<intptr_t>(BuildMenuBarFromResource(self, id, root));
}
// Compares menu models, not views, and answers a position counted from 0, or -1 when the menu is
// not on this bar.
intptr_t MB_GetMenuNumber(MenuBarObject* self, ObjectHandle menu) {
    const auto& e = *self->base.entries;
    for (size_t i = 0; i < e.size(); ++i)
        if (e[i].subView != nullptr && Model(e[i].subView) == menu) return intptr_t(i);
    return -1;
}
intptr_t MB_GetVisible(MenuBarObject* self) { return self->visible; }
// Any nonzero argument counts as 1, and 1 is returned only for a real change. The bar merely keeps
// the flag and tells its parent, which is not told again when the value stays the same.
intptr_t MB_SetVisible(MenuBarObject* self, uint8_t visible) {
    const uint8_t v = visible != 0 ? 1 : 0;
    if (self->visible == v) return 0;
    self->visible = v;
    if (Parent(self) != nullptr)
        Send<intptr_t(ObjectHandle, uint8_t)>(Parent(self), kSelVisibleChanged, self, v);
    return 1;
}
intptr_t MB_VisibleChanged(MenuBarObject*, ObjectHandle, uint8_t) { return 0; }
intptr_t MB_GetPropertyById(MenuBarObject* self, int32_t request, ChunkList* chunk) {
    // Without the test for 0, a request with property id 0 would match while the word has not been
    // interned.
    if (g_visibleWord == 0 || PropertyIdOf(request) != int16_t(g_visibleWord)) return kErrUnknownProperty;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    SetValueBoolean(&ResultRegister, Send<intptr_t()>(self, kSelBarGetVisible) != 0, true);
    return 0;
}
intptr_t MB_SetPropertyById(MenuBarObject* self, int32_t request, ChunkList* chunk) {
    if (g_visibleWord == 0 || PropertyIdOf(request) != int16_t(g_visibleWord)) return kErrUnknownProperty;
    RejectModifierAndChunk(ModifierIdOf(request), chunk);
    // The new value is evaluated only after the request has been recognised.
    Send<intptr_t(uint8_t)>(self, kSelBarSetVisible, uint8_t(EvaluateBoolean()));
    return 0;
}
// Without a reference the menu goes to the end. Otherwise mode 1 replaces the reference, mode 3
// inserts after it and other modes insert before it. With File and Edit on the bar and Edit as
// reference, mode 3 gives position 2, while mode 1 deletes position 1 and inserts there. An
// unknown reference answers -1 and changes nothing.
intptr_t MB_Insert(MenuBarObject* self, ObjectHandle menu, int16_t mode, ObjectHandle reference) {
    int32_t position = -1;
    if (reference != nullptr) {
        const auto at = int32_t(MB_GetMenuNumber(self, reference));
        if (at < 0) return -1;
        position = at;
        if (mode == 1) MV_DeleteMenu(&self->base, at, nullptr, self);
        else if (mode == 3) position = at + 1;
    }
    MenuBarDeferRedraw(self, true);
    ObjectHandle view = NewPopupMenuView(menu, self);
    // Menus on a bar have no item behind them, so the model of the entry is null.
    MV_InsertMenu(&self->base, position, view, nullptr);
    Release(view);
    MenuBarDeferRedraw(self, false);
    return 0;
}
intptr_t MB_Remove(MenuBarObject* self, ObjectHandle menu) {
    const auto at = int32_t(MB_GetMenuNumber(self, menu));
    if (at < 0) return -1;
    MV_DeleteMenu(&self->base, at, nullptr, self);
    return 0;
}
// Ends the upward path: the request is stored in the bar's own table instead of being passed to a
// parent.
intptr_t MB_AddAccelerator(MenuBarObject* self, ObjectHandle view, ObjectHandle item, uint8_t key, uint8_t mods) {
    return AddAcceleratorEntry(self->accelerators, view, item, key, mods, 0) ? 1 : 0;
}
intptr_t MB_RemoveAccelerator(MenuBarObject* self, ObjectHandle view, ObjectHandle item) {
    return RemoveAccelerators(self->accelerators, view, item) ? 1 : 0;
}
// Unlike the general version this asks no model of its own, so the first menu that knows the name
// wins.
intptr_t MB_GetMenuItemByName(MenuBarObject* self, const unsigned char* name) {
    for (const MenuViewEntry& e : *self->base.entries)
        if (e.subView != nullptr)
            if (intptr_t item = Send<intptr_t(const unsigned char*)>(e.subView, kSelGetMenuItemByName, name)) return item;
    return 0;
}
// Ends the upward question. A bar without a parent makes every item that asks through it
// unselectable.
intptr_t MB_GetUserSelectable(MenuBarObject* self, uint8_t) { return Parent(self) != nullptr ? 1 : 0; }
intptr_t MB_MarkReferences(MenuBarObject* self) {
    return SendSuper<OperationMethod>(MenuBarViewClass, self, kSelMarkReferences);
}
intptr_t MB_ForgetMenuHandles(MenuBarObject* self) {
    // A hidden bar's menus are not in the window's menu.
    if (self->visible == 0) return 0;
    return MV_ForgetMenuHandles(&self->base);
}
intptr_t MB_InitClass(ClassRecord*) {
    uint16_t id = 0;
    InternPropertyNames(kBarWords, &id, 1, kObjectPropertyKind);
    g_visibleWord = id;
    return 0;
}

const MethodBinding kBarOperations[] = {
    Bind<&MB_BuildFromResource>(kSelBuildFromResource),
    Bind<&MB_GetMenuNumber>(kSelGetMenuNumber),
    Bind<&MB_GetPropertyById>(kSelGetPropertyById),
    Bind<&MB_GetVisible>(kSelBarGetVisible),
    Bind<&MB_Insert>(kSelBarInsert),
    Bind<&MB_Remove>(kSelRemove),
    Bind<&MB_SetPropertyById>(kSelSetPropertyById),
    Bind<&MB_SetVisible>(kSelBarSetVisible),
    Bind<&MB_VisibleChanged>(kSelVisibleChanged),
};
const MethodBinding kBarOverrides[] = {
    Bind<&MB_AddAccelerator>(kSelAddAccelerator),
    Bind<&MB_Free>(kSelFree),
    Bind<&MB_GetMenuItemByName>(kSelGetMenuItemByName),
    Bind<&MB_GetUserSelectable>(kSelGetUserSelectable),
    Bind<&MB_Init>(kSelInit),
    Bind<&MB_MarkReferences>(kSelMarkReferences),
    Bind<&MB_ForgetMenuHandles>(kSelForgetMenuHandles),
    Bind<&MB_RemoveAccelerator>(kSelRemoveAccelerator),
    Bind<&MB_InitClass>(kSelInitClass),
};

// Gives MenuViewEntries something to refer to when there is no view or no list.
const std::vector<MenuViewEntry> kNoEntries;

}  // namespace

win::POINT PopupMenuOrigin(ObjectHandle view, const PortPoint* point) {
    const auto& e = MenuViewEntries(view);
    win::POINT at = ScreenPoint(point);
    int32_t d = MenuGetDefaultItem(Model(view));
    // The signed arithmetic matters: an empty list gives -1 here, and like a default item of 0
    // this leaves the point unshifted.
    if (d > int32_t(e.size()) - 1) d = int32_t(e.size()) - 1;
    // The default item opens under the point.
    if (d > 0) {
        const int h = win::GetSystemMetrics(win::SM_CYMENU);
        at.y -= d * h;
        // A separator is counted as two fifths of a normal item. With a height of 20 and default
        // item 3 behind one separator, y first drops by 60 and then regains 20 - 8 = 12, so the
        // menu opens 48 pixels higher.
        for (int32_t i = 0; i < d; ++i)
            if (e[size_t(i)].model != nullptr && MenuItemGetType(e[size_t(i)].model) == kMenuItemSeparator)
                at.y += h - (2 * h) / 5;
    }
    return at;
}

// ---- Typed calls -------------------------------------------------------------------

const std::vector<MenuViewEntry>& MenuViewEntries(ObjectHandle view) {
    return view != nullptr && AsMenuView(view)->entries != nullptr ? *AsMenuView(view)->entries : kNoEntries;
}

// Takes the first handle found from the view upwards, and null once the path reaches a parent that
// is not a menu view.
win::HMENU MenuViewHandle(ObjectHandle view) {
    for (ObjectHandle v = view; v != nullptr; v = Parent(v)) {
        if (!IsMenuViewObject(v)) return nullptr;
        if (AsMenuView(v)->menu != nullptr) return AsMenuView(v)->menu;
    }
    return nullptr;
}

// The result belongs to the caller, while the parent is stored without a reference.
ObjectHandle NewPopupMenuView(ObjectHandle menu, ObjectHandle parent) {
    if (PopupMenuViewClass == nullptr || menu == nullptr) return nullptr;
    ObjectHandle view = NewObject(PopupMenuViewClass);
    if (view == nullptr) return nullptr;
    // Must come before the model is set: filling the menu registers accelerators through the
    // parent, and without one they would be skipped.
    AsView(view)->parent = parent;
    Send<intptr_t(ObjectHandle)>(view, kSelSetModel, menu);
    return view;
}

intptr_t PopupMenuViewPopUp(ObjectHandle view, const PortPoint* point, bool numberMode, const PortRect* rect) {
    if (view == nullptr) return -1;
    return Send<intptr_t(const PortPoint*, uint8_t, const PortRect*)>(view, kSelPopUp, point, uint8_t(numberMode), rect);
}

void PopupMenuViewUpdateStates(ObjectHandle view) {
    // The selector is bound for popups only, so other menu views are passed over silently.
    if (view != nullptr && PopupMenuViewClass != nullptr && _GTN_ISCLASS(view, PopupMenuViewClass))
        Send<OperationMethod>(view, kSelUpdateMenuItemState);
}

void PopupMenuViewAdjustItem(ObjectHandle view, ObjectHandle item) {
    if (view != nullptr && PopupMenuViewClass != nullptr && _GTN_ISCLASS(view, PopupMenuViewClass))
        Send<intptr_t(ObjectHandle)>(view, kSelAdjustMenuItem, item);
}

// The holder is cleared first, so it reads null when nothing is found. Id 0 is refused because
// items that have not been given an id carry it.
ObjectHandle MenuViewItemByOSID(ObjectHandle view, uint32_t id, ObjectHandle* itemView) {
    if (itemView != nullptr) *itemView = nullptr;
    if (view == nullptr || id == 0) return nullptr;
    return reinterpret_cast<ObjectHandle>(
        Send<intptr_t(uint32_t, ObjectHandle*)>(view, kSelGetMenuItemByOSID, id, itemView));
}

ObjectHandle MenuViewMenuByOSID(ObjectHandle view, uint32_t id) {
    if (view == nullptr) return nullptr;
    return reinterpret_cast<ObjectHandle>(Send<intptr_t(uint32_t)>(view, kSelGetMenuByOSID, id));
}

// Goes depth first through the submenus and does not test the view itself. A null handle is
// refused, as it would match a submenu view whose handle was forgotten.
ObjectHandle MenuViewByHandle(ObjectHandle view, win::HMENU handle) {
    if (view == nullptr || handle == nullptr) return nullptr;
    for (const MenuViewEntry& e : MenuViewEntries(view)) {
        if (e.subView == nullptr) continue;
        if (AsMenuView(e.subView)->menu == handle) {
            Retain(e.subView);
            return e.subView;
        }
        if (ObjectHandle found = MenuViewByHandle(e.subView, handle)) return found;
    }
    return nullptr;
}

ObjectHandle MenuViewItemByName(ObjectHandle view, const std::string& name) {
    if (view == nullptr) return nullptr;
    unsigned char counted[256];
    // A length byte holds at most 255, so a name of 300 characters is cut to its first 255.
    const size_t n = name.size() > 255 ? 255 : name.size();
    counted[0] = uint8_t(n);
    std::memcpy(counted + 1, name.data(), n);
    return reinterpret_cast<ObjectHandle>(Send<intptr_t(const unsigned char*)>(view, kSelGetMenuItemByName, counted));
}

// Both texts are cleared here, so a null view still leaves defined, empty results.
void MenuViewTitleChars(ObjectHandle view, std::string* first, std::string* second) {
    if (first != nullptr) first->clear();
    if (second != nullptr) second->clear();
    if (view != nullptr) Send<intptr_t(std::string*, std::string*)>(view, kSelGetMenuTitleChars, first, second);
}

std::string MenuViewCharText(ObjectHandle view) {
    std::string label;
    if (view != nullptr) Send<intptr_t(std::string*)>(view, kSelGetMenuCharText, &label);
    return label;
}

// Starts with the given view and climbs to the system menu bar, giving up at the first parent that
// is not a menu view. Callers pair a call with true with one with false once their changes are
// done.
void MenuBarDeferRedraw(ObjectHandle bar, bool begin) {
    for (ObjectHandle v = bar; v != nullptr; v = Parent(v)) {
        if (SystemMenuBarClass != nullptr && _GTN_ISCLASS(v, SystemMenuBarClass)) {
            Send<DeferRedrawMethod>(v, kSelDeferRedraw, uint8_t(begin));
            return;
        }
        if (!IsMenuViewObject(v)) return;
    }
}

const ClassRegistration kMenuViewRegistration = {
    &MenuViewClass, kCommandHandlerClassDataSize, sizeof(MenuViewObject), kMenuViewOperations, kMenuViewOverrides, nullptr,
    nullptr,
};
// Popups add no fields, so they share the object size of MenuView; a handler that needed new
// fields would need its own type and size here.
const ClassRegistration kPopupMenuViewRegistration = {
    &PopupMenuViewClass, kCommandHandlerClassDataSize, sizeof(MenuViewObject), kPopupOperations, kPopupOverrides, nullptr,
    nullptr,
};
// The size covers the accelerator table pointer and the visible flag that the bar keeps beyond its
// base part.
const ClassRegistration kMenuBarViewRegistration = {
    &MenuBarViewClass, kCommandHandlerClassDataSize, sizeof(MenuBarObject), kBarOperations, kBarOverrides, &MB_InitClass,
    nullptr,
};
