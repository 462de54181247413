/*
 * Implements an in-memory container of menus and the two shared instances the program keeps.
 * Lookups walk the menus by index and hand a match to the caller with its reference, releasing
 * whatever they pass over. Reset empties the bar, deletes the root's menus, builds the bar again
 * from the stored resource id and then runs the installed rebuilder. The lookup, reset and set
 * functions exported below send the matching message rather than calling the method directly. The
 * shared roots sit in two globals that own one reference each until ReleaseMenuRoots.
 */
#include "ui/menu_root.h"

#include <cstring>

#include "objects/class_registration.h"
#include "objects/persistent_operations.h"
#include "objects/storage_classes.h"
#include "platform/util/string_handles.h"
#include "shell/app_globals.h"
#include "shell/views.h"
#include "stackdb/keva.h"
#include "ui/menu_objects.h"
#include "ui/menu_views.h"

ClassRecord* MenuRootClass = nullptr;

namespace {

ObjectHandle g_system = nullptr;
ObjectHandle g_temporary = nullptr;
ClassMenuRebuilder g_rebuildClassMenus = nullptr;

// The buffer holds a counted string: a length byte, then up to 255 characters. For "system"
// text[0] is 6 and the characters start at text[1].
std::string TextOf(Handle h) {
    unsigned char text[256] = {};
    GetStringHandle(h, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// Answers 0 until MenuClass is registered, which also keeps the loops below from calling MenuAt
// with a null class.
int32_t MenuCount(ObjectHandle root) {
    return MenuClass != nullptr ? int32_t(Send<SubObjectCountMethod>(root, kSelGetSubObjectCount, MenuClass)) : 0;
}
// Counts from 0; the caller releases the menu it gets.
ObjectHandle MenuAt(ObjectHandle root, int32_t n) {
    return reinterpret_cast<ObjectHandle>(
        Send<SubObjectByNumberMethod>(root, kSelGetSubObjectByNumber, MenuClass, intptr_t(0), n));
}

intptr_t Root_GetRootName(MenuRootObject* self, unsigned char* out) {
    if (out != nullptr) GetStringHandle(self->name, out);
    return 0;
}
intptr_t Root_SetRootName(MenuRootObject* self, const unsigned char* name) {
    ReplaceStringHandle(&self->name, name);
    return 0;
}
intptr_t Root_SetResourceID(MenuRootObject* self, uint32_t id) {
    self->resourceId = id;
    return 0;
}
// The match goes out still retained; each menu that does not match is released before the next is
// fetched.
intptr_t Root_GetMenuByOSID(MenuRootObject* self, uint32_t id) {
    const int32_t n = MenuCount(self);
    for (int32_t i = 0; i < n; ++i) {
        ObjectHandle menu = MenuAt(self, i);
        if (menu != nullptr && MenuGetOSID(menu) == id) return reinterpret_cast<intptr_t>(menu);
        Release(menu);
    }
    return 0;
}
// On a match the menu is released but the item is not, so the caller owns just the item.
intptr_t Root_GetMenuItemByOSID(MenuRootObject* self, uint32_t id) {
    const int32_t n = MenuCount(self);
    for (int32_t i = 0; i < n; ++i) {
        ObjectHandle menu = MenuAt(self, i);
        const int32_t items = MenuItemCount(menu);
        for (int32_t k = 0; k < items; ++k) {
            ObjectHandle item = MenuItemAt(menu, k);
            if (item != nullptr && MenuItemGetOSID(item) == id) {
                Release(menu);
                return reinterpret_cast<intptr_t>(item);
            }
            Release(item);
        }
        Release(menu);
    }
    return 0;
}

// The order matters: the bar lets go of its views before the menus they show are deleted, and
// redrawing is deferred until everything is back, so the half-built states are not drawn.
intptr_t Root_Reset(MenuRootObject* self) {
    ObjectHandle bar = TheApplication != nullptr
                           ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetMenubar")))
                           : nullptr;
    if (bar != nullptr) Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(1));
    if (bar != nullptr) Send<OperationMethod>(bar, kSelRemoveAll);
    // Takes index 0 each time because the remaining menus move down as one is deleted. With three
    // menus, counting i upward would skip the second. A null menu ends the loop, which could
    // otherwise spin on an unchanged count.
    while (MenuCount(self) > 0) {
        ObjectHandle menu = MenuAt(self, 0);
        if (menu == nullptr) break;
        // Delete takes over the reference.
        Send<OperationMethod>(menu, kSelDelete);
    }
    // With id 0 there is nothing to build from, and the bar holds only what the rebuilder below
    // puts there.
    if (bar != nullptr && self->resourceId != 0) {
        // Built-in menus are made without new-object messages; they must be switched on again
        // right after the build so that later menus send them.
        SetMenuClassMessages(false);
        Send<intptr_t(uint32_t, ObjectHandle)>(bar, kSelBuildFromResource, self->resourceId, self);
        SetMenuClassMessages(true);
    }
    if (g_rebuildClassMenus != nullptr) g_rebuildClassMenus();
    if (bar != nullptr) Send<DeferRedrawMethod>(bar, kSelDeferRedraw, uint8_t(0));
    Release(bar);
    return 0;
}

// The name must start as null, because Root_SetRootName replaces whatever handle it finds there.
intptr_t Root_Init(MenuRootObject* self) {
    SendSuper<OperationMethod>(MenuRootClass, self, kSelInit);
    self->resourceId = 0;
    self->name = nullptr;
    return 0;
}
// The name is freed before the inherited Free, after which self is not touched again.
intptr_t Root_Free(MenuRootObject* self) {
    FreeHandle(self->name);
    self->name = nullptr;
    return SendSuper<OperationMethod>(MenuRootClass, self, kSelFree);
}
// The long name is just the root's name; the form arguments are ignored.
intptr_t Root_GetLongName(MenuRootObject* self, uint8_t, int16_t, unsigned char* buffer) {
    if (buffer != nullptr) GetStringHandle(self->name, buffer);
    return 0;
}

// Messages this class adds; the table after it replaces inherited ones.
const MethodBinding kRootOperations[] = {
    Bind<&Root_GetMenuByOSID>(kSelGetMenuByOSID),
    Bind<&Root_GetMenuItemByOSID>(kSelGetMenuItemByOSID),
    Bind<&Root_GetRootName>(kSelGetRootName),
    Bind<&Root_Reset>(kSelReset),
    Bind<&Root_SetResourceID>(kSelSetResourceID),
    Bind<&Root_SetRootName>(kSelSetRootName),
};
const MethodBinding kRootOverrides[] = {
    Bind<&Root_Free>(kSelFree),
    Bind<&Root_GetLongName>(kSelGetLongName),
    Bind<&Root_Init>(kSelInit),
};

// The slot owns the reference and callers only borrow it. When creation fails the slot stays null,
// so the next call tries again.
ObjectHandle MakeRoot(ObjectHandle* slot, const char* name) {
    if (*slot == nullptr) *slot = NewMenuRoot(name);
    return *slot;
}

}  // namespace

// A name longer than 255 bytes is cut to fit the length byte: 300 bytes keep the first 255, which
// with the length fill the buffer exactly.
ObjectHandle NewMenuRoot(const std::string& name) {
    if (MenuRootClass == nullptr) return nullptr;
    ObjectHandle root = _GTN_CREATEROOT(MenuRootClass, nullptr);
    if (root == nullptr) return nullptr;
    unsigned char counted[256];
    counted[0] = uint8_t(name.size() > 255 ? 255 : name.size());
    std::memcpy(counted + 1, name.data(), counted[0]);
    Send<intptr_t(const unsigned char*)>(root, kSelSetRootName, counted);
    return root;
}

// The cast is unchecked, so root must be null or a MenuRoot object.
std::string MenuRootName(ObjectHandle root) {
    return root != nullptr ? TextOf(static_cast<MenuRootObject*>(root)->name) : std::string();
}
// Other kinds of root are ignored, since the class is checked before sending.
void MenuRootSetResourceID(ObjectHandle root, uint32_t id) {
    if (root != nullptr && MenuRootClass != nullptr && _GTN_ISCLASS(root, MenuRootClass))
        Send<intptr_t(uint32_t)>(root, kSelSetResourceID, id);
}
uint32_t MenuRootResourceID(ObjectHandle root) {
    return root != nullptr ? static_cast<MenuRootObject*>(root)->resourceId : 0;
}
ObjectHandle MenuRootMenuByOSID(ObjectHandle root, uint32_t id) {
    return root != nullptr ? reinterpret_cast<ObjectHandle>(Send<intptr_t(uint32_t)>(root, kSelGetMenuByOSID, id))
                           : nullptr;
}
ObjectHandle MenuRootItemByOSID(ObjectHandle root, uint32_t id) {
    return root != nullptr ? reinterpret_cast<ObjectHandle>(Send<intptr_t(uint32_t)>(root, kSelGetMenuItemByOSID, id))
                           : nullptr;
}
void MenuRootReset(ObjectHandle root) {
    if (root != nullptr) Send<OperationMethod>(root, kSelReset);
}

ObjectHandle SystemMenuRoot() { return MakeRoot(&g_system, "system"); }
ObjectHandle TemporaryMenuRoot() { return MakeRoot(&g_temporary, "temporary"); }

// Both globals are cleared before either release, so code run by a release cannot pick up a root
// that is going away.
void ReleaseMenuRoots() {
    ObjectHandle s = g_system, t = g_temporary;
    g_system = g_temporary = nullptr;
    Release(t);
    Release(s);
}

void SetClassMenuRebuilder(ClassMenuRebuilder rebuilder) { g_rebuildClassMenus = rebuilder; }

const ClassRegistration kMenuRootRegistration = {
    &MenuRootClass, kRootClassDataSize, sizeof(MenuRootObject), kRootOperations, kRootOverrides, nullptr, nullptr,
};
