// SystemMenuBar: the frame window's menu bar, a global part and a local part.
#include "objects/class_registration.h"
#include "platform/ui/ui.h"
#include "shell/app_globals.h"
#include "stackdb/object_store.h"
#include "ui/menu_accelerators.h"
#include "ui/menu_objects.h"
#include "ui/menu_views.h"

// Presents two menu bar views, a global part followed by a local one, as one Windows menu on the
// frame window. Installing, showing or hiding a part inserts or removes its popups on that shared
// menu, at positions counted from the visible parts and from the system menu that a maximised
// document puts first. Lookups and edits are passed to the global part and, if it has no answer,
// to the local one. The object holds a reference to each part and to the window menu, and Sys_Free
// gives them up. When Windows has already destroyed the frame's menus, Sys_Deleted has to run
// before Sys_Free so that the dead handles are forgotten.
ClassRecord* SystemMenuBarClass = nullptr;

namespace {

// Stands on the frame while the bar is hidden, so the bar's own menu stays whole for the next
// showing. One menu serves the class, from Sys_InitClass to Sys_ExitClass.
win::HMENU g_emptyMenu = nullptr;

SystemMenuBarObject* Sys(ObjectHandle o) { return static_cast<SystemMenuBarObject*>(o); }
MenuBarObject* BarOf(ObjectHandle o) { return static_cast<MenuBarObject*>(o); }

bool PartVisible(ObjectHandle part) { return part != nullptr && BarOf(part)->visible != 0; }
int32_t PartCount(ObjectHandle part) { return int32_t(MenuViewEntries(part).size()); }

win::HMENU WindowMenuHandle(SystemMenuBarObject* self) {
    return self->windowMenu != nullptr ? AsMenuView(self->windowMenu)->menu : nullptr;
}

// Puts the menu on the frame and tells the MDI client about it, naming the popup in which the
// client lists its document windows. The MDI message does not redraw the bar, so callers follow
// with Sys_Draw.
void ShowOwnMenu(SystemMenuBarObject* self) {
    if (AppGlobals.frame == nullptr) return;
    win::SetMenu(AppGlobals.frame, self->bar.base.menu);
    if (AppGlobals.documentArea != nullptr)
        win::SendMessage(AppGlobals.documentArea, win::WM_MDISETMENU,
                         reinterpret_cast<win::WPARAM>(self->bar.base.menu),
                         reinterpret_cast<win::LPARAM>(WindowMenuHandle(self)));
}

intptr_t Sys_Draw(SystemMenuBarObject* self) {
    // While redraws are held back, any number of requests collapse into one pending flag, which
    // the last Sys_DeferRedraw acts on.
    if (self->deferCount > 0) {
        self->redrawPending = 1;
        return 0;
    }
    self->redrawPending = 0;
    // The frame may be showing another menu, such as the empty one; then there is nothing of this
    // bar to redraw.
    if (self->bar.visible != 0 && AppGlobals.frame != nullptr && self->bar.base.menu != nullptr &&
        win::GetMenu(AppGlobals.frame) == self->bar.base.menu)
        win::DrawMenuBar(AppGlobals.frame);
    return 0;
}

// Calls nest: after two begins, only the second end can draw, and only if a draw was asked for
// meanwhile. An end without a begin leaves the count at 0.
intptr_t Sys_DeferRedraw(SystemMenuBarObject* self, uint8_t begin) {
    if (begin != 0) {
        ++self->deferCount;
        return 0;
    }
    if (self->deferCount > 0) --self->deferCount;
    if (self->deferCount == 0 && self->redrawPending != 0) Sys_Draw(self);
    return 0;
}

// A menu bar cannot be redrawn in part, so the rectangle is ignored and the whole bar drawn.
intptr_t Sys_InvalidateViewRect(SystemMenuBarObject* self, const PortRect*, ObjectHandle) { return Sys_Draw(self); }
intptr_t Sys_InvalidateViewRects(SystemMenuBarObject*, const PortRect*, const PortRect*) { return 0; }

intptr_t Sys_FindMenuPosition(SystemMenuBarObject* self, ObjectHandle part, int32_t* position, win::HMENU* handle) {
    if (part != self->local && part != self->global) return 0;
    int32_t at = 0;
    if (part == self->local && PartVisible(self->global)) at += PartCount(self->global);
    at += MaximisedMenuOffset(self);
    // Adds to the caller's value instead of replacing it, so a position within the part becomes
    // one on the bar. With 3 visible global menus and a maximised document, local position 2
    // becomes 2 + 3 + 1 = 6.
    if (position != nullptr) *position += at;
    if (handle != nullptr) *handle = self->bar.base.menu;
    return 1;
}

void RemoveAt(SystemMenuBarObject* self, int32_t first, int32_t count) {
    // The index stays the same because the following items move up into the gap. RemoveMenu only
    // detaches a popup, so the sub views' menus live on and can be inserted again.
    for (int32_t i = 0; i < count; ++i) win::RemoveMenu(self->bar.base.menu, win::UINT(first), win::MF_BYPOSITION);
}

// Goes through the entries backwards and inserts each at the same position, pushing earlier ones
// to the right: C, B, A inserted at 1 stand as A, B, C.
void InsertPartMenus(SystemMenuBarObject* self, ObjectHandle part, int32_t first, bool greyDisabled) {
    const auto& entries = MenuViewEntries(part);
    for (size_t i = entries.size(); i-- > 0;) {
        ObjectHandle sub = entries[i].subView;
        if (sub == nullptr) continue;
        win::UINT flags = win::MF_POPUP | win::MF_BYPOSITION;
        if (greyDisabled && MenuGetEnabled(AsView(sub)->model) == 0) flags |= win::MF_GRAYED;
        win::InsertMenu(self->bar.base.menu, win::UINT(first), flags,
                        reinterpret_cast<win::UINT_PTR>(AsMenuView(sub)->menu), MenuViewCharText(sub).c_str());
    }
}

void InstallPart(SystemMenuBarObject* self, ObjectHandle* slot, ObjectHandle part, bool global) {
    // Installing the part already there changes nothing, not even its accelerators or its
    // reference count.
    if (*slot == part) return;
    AcceleratorTable* table = part != nullptr ? BarOf(part)->accelerators : nullptr;
    if (global) SetGlobalAccelerators(table);
    else SetLocalAccelerators(table);
    ObjectHandle old = *slot;
    // Before a menu has been built there is nothing to insert into; the part is then only stored.
    if (self->bar.base.menu != nullptr) {
        int32_t first = 0;
        // Local menus start behind the global ones, but a hidden global part has no items on the
        // bar and takes up no positions.
        if (!global && PartVisible(self->global)) first = PartCount(self->global);
        first += MaximisedMenuOffset(self);
        // The old items go first, since `first` and the old part's count describe the bar as it
        // stands now. A hidden part has nothing on it to remove.
        if (old != nullptr && PartVisible(old)) RemoveAt(self, first, PartCount(old));
        if (part != nullptr && PartVisible(part)) InsertPartMenus(self, part, first, false);
    }
    if (old != nullptr) AsView(old)->parent = nullptr;
    // The slot owns one reference. The old part's is given up only at the end, after its menus and
    // its parent link are gone.
    Retain(part);
    *slot = part;
    if (part != nullptr) AsView(part)->parent = self;
    Release(old);
    Sys_Draw(self);
}

intptr_t Sys_SetGlobalMenubar(SystemMenuBarObject* self, ObjectHandle part) {
    InstallPart(self, &self->global, part, true);
    return 0;
}
intptr_t Sys_SetLocalMenubar(SystemMenuBarObject* self, ObjectHandle part) {
    InstallPart(self, &self->local, part, false);
    return 0;
}
// Adds a reference for the caller, who has to release what the getters answer.
intptr_t Held(ObjectHandle o) {
    Retain(o);
    return reinterpret_cast<intptr_t>(o);
}
intptr_t Sys_GetGlobalMenubar(SystemMenuBarObject* self) { return Held(self->global); }
intptr_t Sys_GetLocalMenubar(SystemMenuBarObject* self) { return Held(self->local); }
intptr_t Sys_GetWindowMenu(SystemMenuBarObject* self) { return Held(self->windowMenu); }
intptr_t Sys_SetWindowMenu(SystemMenuBarObject* self, ObjectHandle view) {
    // The new view is retained before the old one is released, so setting the same view again
    // cannot free it in between.
    Retain(view);
    ObjectHandle old = self->windowMenu;
    self->windowMenu = view;
    Release(old);
    return 0;
}
intptr_t Sys_Deleted(SystemMenuBarObject* self) {
    // From here on Sys_Remove does nothing, and Sys_Free drops menu handles instead of using them.
    self->deleted = 1;
    return 0;
}

intptr_t Sys_BuildFromResource(SystemMenuBarObject* self, uint32_t id, ObjectHandle root) {
    if (self->global == nullptr) {
        ObjectHandle part = NewObject(MenuBarViewClass);
        if (part == nullptr) return 0;
        Sys_SetGlobalMenubar(self, part);
        // The setter took its own reference, so the one from creation is given back.
        Release(part);
    }
    auto menu = reinterpret_cast<win::HMENU>(
        Send<intptr_t(uint32_t, ObjectHandle)>(self->global, kSelBuildFromResource, id, root));
    // On failure the bar keeps the menu it had.
    if (menu == nullptr) return 0;
    win::HMENU previous = self->bar.base.menu;
    self->bar.base.menu = menu;
    // The global part's entries stand on the bar's own menu now.
    AsMenuView(self->global)->menu = nullptr;
    // InstallPart may have set the table before the resource was read, so the part's present table
    // is set again.
    SetGlobalAccelerators(BarOf(self->global)->accelerators);
    ObjectHandle window = MenuViewMenuByOSID(self->global, kWindowMenuId);
    Sys_SetWindowMenu(self, window);
    // The lookup answers a reference of its own, which is not needed once the setter holds the
    // view.
    Release(window);
    if (self->bar.visible != 0) {
        ShowOwnMenu(self);
        Sys_Draw(self);
    }
    // The old menu is destroyed last, when a visible bar already shows the new one on the frame.
    if (previous != nullptr && previous != menu) win::DestroyMenu(previous);
    return 1;
}

intptr_t Sys_SetVisible(SystemMenuBarObject* self, uint8_t visible) {
    const uint8_t v = visible != 0 ? 1 : 0;
    // Answers 1 only for a real change; repeating the present state leaves the frame alone.
    if (self->bar.visible == v) return 0;
    self->bar.visible = v;
    if (AppGlobals.frame != nullptr) {
        if (v != 0) {
            ShowOwnMenu(self);
            Sys_Draw(self);
        } else {
            win::SetMenu(AppGlobals.frame, g_emptyMenu);
            win::DrawMenuBar(AppGlobals.frame);
        }
    }
    return 1;
}

intptr_t Sys_GetUserSelectable(SystemMenuBarObject* self, uint8_t) { return self->bar.visible; }

intptr_t Sys_VisibleChanged(SystemMenuBarObject* self, ObjectHandle part, uint8_t visible) {
    int32_t first = 0;
    win::HMENU handle = nullptr;
    // `first` has to start at 0, because the call adds to it. A part that is not on this bar, or a
    // bar with no menu yet, ends the work here.
    if (Sys_FindMenuPosition(self, part, &first, &handle) == 0 || handle == nullptr) return 0;
    if (PartCount(part) == 0) return 0;
    // Menus that were disabled while the part was hidden come back grey.
    if (visible != 0) InsertPartMenus(self, part, first, true);
    else RemoveAt(self, first, PartCount(part));
    Sys_Draw(self);
    return 0;
}

// The count covers visible parts only and takes no account of the class asked for or of a
// maximised document's system menu.
intptr_t Sys_GetSubObjectCount(SystemMenuBarObject* self, ClassRecord*) {
    int32_t n = 0;
    if (PartVisible(self->global)) n += PartCount(self->global);
    if (PartVisible(self->local)) n += PartCount(self->local);
    return n;
}

// The part and position that Windows position n falls on.
ObjectHandle PartAt(SystemMenuBarObject* self, int32_t* n) {
    // With 3 visible global menus, n = 2 stays in the global part, while n = 4 becomes 1 in the
    // local part. The caller's n is changed to the position within the part answered.
    const int32_t g = PartVisible(self->global) ? PartCount(self->global) : 0;
    if (*n < g) return self->global;
    *n -= g;
    if (PartVisible(self->local) && *n < PartCount(self->local)) return self->local;
    return nullptr;
}

intptr_t Sys_GetSubObjectByNumber(SystemMenuBarObject* self, ClassRecord* cls, intptr_t extra, int32_t n) {
    const bool views = cls == nullptr || _GTN_ISSUPERCLASS(cls, MenuViewClass);
    // When views are asked for, the number is a position on the Windows bar, where a maximised
    // document's system menu comes first. Models are numbered without it.
    if (views) n -= MaximisedMenuOffset(self);
    // Number 0 falls on that system menu, which belongs to neither part.
    if (n < 0) return 0;
    ObjectHandle part = PartAt(self, &n);
    if (part == nullptr) return 0;
    if (views) {
        ObjectHandle sub = MenuViewEntries(part)[size_t(n)].subView;
        Retain(sub);
        return reinterpret_cast<intptr_t>(sub);
    }
    ObjectHandle sub = MenuViewEntries(part)[size_t(n)].subView;
    ObjectHandle model = sub != nullptr ? AsView(sub)->model : nullptr;
    if (model == nullptr) return 0;
    Retain(model);
    return reinterpret_cast<intptr_t>(model);
    (void)extra;
}

// The first answer other than 0 wins, and the local part is asked only when the global one found
// nothing. Both get the same arguments.
template <class M, class... A>
intptr_t GlobalThenLocal(SystemMenuBarObject* self, Selector selector, A... args) {
    if (self->global != nullptr)
        if (intptr_t found = Send<M>(self->global, selector, args...)) return found;
    if (self->local != nullptr) return Send<M>(self->local, selector, args...);
    return 0;
}

intptr_t Sys_GetSubObjectByID(SystemMenuBarObject* self, ClassRecord* cls, intptr_t extra, uint32_t id) {
    return GlobalThenLocal<SubObjectByIdMethod>(self, kSelGetSubObjectByID, cls, extra, id);
}
intptr_t Sys_GetSubObjectByName(SystemMenuBarObject* self, ClassRecord* cls, intptr_t extra, const unsigned char* name) {
    // Menus by name: the models of the parts' entries.
    for (ObjectHandle part : {self->global, self->local}) {
        for (const MenuViewEntry& e : MenuViewEntries(part)) {
            ObjectHandle menu = e.subView != nullptr ? AsView(e.subView)->model : nullptr;
            // Entries without a sub view or model are passed over, as are models that are not of
            // the class asked for; a null class accepts any.
            if (menu == nullptr || (cls != nullptr && !_GTN_ISCLASS(menu, cls))) continue;
            unsigned char own[256] = {};
            Send<intptr_t(unsigned char*)>(menu, kSelGetName, own);
            // Names carry their length in the first byte, so unequal lengths rule out a match
            // before any letter is compared. Case is ignored: File matches FILE.
            if (own[0] != name[0]) continue;
            bool same = true;
            for (int i = 1; i <= own[0] && same; ++i)
                same = std::tolower(own[i]) == std::tolower(name[i]);
            if (!same) continue;
            // As with the other lookups here, the caller gets a reference to release.
            Retain(menu);
            return reinterpret_cast<intptr_t>(menu);
        }
    }
    (void)extra;
    return 0;
}
intptr_t Sys_GetMenuByOSID(SystemMenuBarObject* self, uint32_t id) {
    return GlobalThenLocal<intptr_t(uint32_t)>(self, kSelGetMenuByOSID, id);
}
intptr_t Sys_GetMenuItemByName(SystemMenuBarObject* self, const unsigned char* name) {
    return GlobalThenLocal<intptr_t(const unsigned char*)>(self, kSelGetMenuItemByName, name);
}
intptr_t Sys_GetMenuItemByOSID(SystemMenuBarObject* self, uint32_t id, ObjectHandle* view) {
    return GlobalThenLocal<intptr_t(uint32_t, ObjectHandle*)>(self, kSelGetMenuItemByOSID, id, view);
}

intptr_t Sys_Insert(SystemMenuBarObject* self, ObjectHandle menu, int16_t mode, ObjectHandle reference) {
    intptr_t answer = -1;
    if (self->global != nullptr)
        answer = Send<intptr_t(ObjectHandle, int16_t, ObjectHandle)>(self->global, kSelBarInsert, menu, mode, reference);
    // Here -1 is the answer that sends the request on to the local part, unlike the lookups above,
    // where it is 0. Any other answer from the global part is final.
    if (answer == -1 && self->local != nullptr)
        answer = Send<intptr_t(ObjectHandle, int16_t, ObjectHandle)>(self->local, kSelBarInsert, menu, mode, reference);
    return answer;
}
intptr_t Sys_Remove(SystemMenuBarObject* self, ObjectHandle menu) {
    // The menus are already gone with the frame, so nothing is passed to the parts.
    if (self->deleted != 0) return 0;
    intptr_t answer = -1;
    if (self->global != nullptr) answer = Send<intptr_t(ObjectHandle)>(self->global, kSelRemove, menu);
    if (answer == -1 && self->local != nullptr) answer = Send<intptr_t(ObjectHandle)>(self->local, kSelRemove, menu);
    return answer;
}
intptr_t Sys_RemoveAll(SystemMenuBarObject* self) {
    for (ObjectHandle part : {self->global, self->local}) {
        if (part == nullptr) continue;
        // Deletes position 0 until the list is empty, so the loop relies on each delete message
        // taking an entry out.
        while (!MenuViewEntries(part).empty())
            Send<intptr_t(int32_t, ObjectHandle, ObjectHandle)>(part, kSelDeleteMenu, 0,
                                                                static_cast<ObjectHandle>(nullptr), part);
    }
    return 0;
}

intptr_t Sys_Free(SystemMenuBarObject* self) {
    if (self->deleted != 0) {
        // Windows destroyed the menus the frame showed.
        if (self->bar.visible != 0) self->bar.base.menu = nullptr;
    }
    // The window menu is released before the parts.
    Sys_SetWindowMenu(self, nullptr);
    for (ObjectHandle* slot : {&self->global, &self->local}) {
        ObjectHandle part = *slot;
        *slot = nullptr;
        if (part == nullptr) continue;
        // Only a visible part had its popups on the frame's menu, so only its handles died with
        // it; a hidden part keeps its own.
        if (self->deleted != 0 && BarOf(part)->visible != 0) Send<OperationMethod>(part, kSelForgetMenuHandles);
        // The global and local settings must not go on pointing at a table of a part about to be
        // released.
        if (BarOf(part)->accelerators == GlobalAccelerators()) SetGlobalAccelerators(nullptr);
        if (BarOf(part)->accelerators == LocalAccelerators()) SetLocalAccelerators(nullptr);
        AsView(part)->parent = nullptr;
        Release(part);
    }
    // The superclass comes last, once the handles, parts and links it should not meet have been
    // cleared.
    return SendSuper<OperationMethod>(SystemMenuBarClass, self, kSelFree);
}

intptr_t Sys_MarkReferences(SystemMenuBarObject* self) {
    SendSuper<OperationMethod>(SystemMenuBarClass, self, kSelMarkReferences);
    // The parts point back to this bar as their parent, so only unmarked objects are visited;
    // otherwise marking could run in a circle.
    for (ObjectHandle o : {self->global, self->local, self->windowMenu})
        if (o != nullptr && static_cast<ObjectHeader*>(o)->mark == 0) Send<OperationMethod>(o, kSelMarkReferences);
    return 0;
}

intptr_t Sys_Init(SystemMenuBarObject* self) {
    // The superclass sets up the base fields first, and the bar's own start values follow, hidden
    // and without parts.
    SendSuper<OperationMethod>(SystemMenuBarClass, self, kSelInit);
    self->bar.visible = 0;
    self->windowMenu = self->local = self->global = nullptr;
    self->deferCount = 0;
    self->redrawPending = 0;
    self->deleted = 0;
    return 0;
}

intptr_t Sys_InitClass(ClassRecord*) {
    // The null test keeps a second call from creating another menu and losing the first.
    if (g_emptyMenu == nullptr) g_emptyMenu = win::CreateMenu();
    return 0;
}
intptr_t Sys_ExitClass(ClassRecord*) {
    if (g_emptyMenu != nullptr) win::DestroyMenu(g_emptyMenu);
    // Cleared so that a later Sys_InitClass creates a new menu instead of keeping a dead handle.
    g_emptyMenu = nullptr;
    return 0;
}

const MethodBinding kSysOperations[] = {
    Bind<&Sys_Deleted>(kSelDeleted),
    Bind<&Sys_GetGlobalMenubar>(kSelBarGetGlobalMenubar),
    Bind<&Sys_GetLocalMenubar>(kSelBarGetLocalMenubar),
    Bind<&Sys_GetWindowMenu>(kSelGetWindowMenu),
    Bind<&Sys_SetGlobalMenubar>(kSelBarSetGlobalMenubar),
    Bind<&Sys_SetLocalMenubar>(kSelBarSetLocalMenubar),
    Bind<&Sys_SetWindowMenu>(kSelSetWindowMenu),
    Bind<&Sys_RemoveAll>(kSelRemoveAll),
};
const MethodBinding kSysOverrides[] = {
    Bind<&Sys_BuildFromResource>(kSelBuildFromResource),
    Bind<&Sys_Draw>(kSelDraw),
    Bind<&Sys_DeferRedraw>(kSelDeferRedraw),
    Bind<&Sys_Free>(kSelFree),
    Bind<&Sys_GetMenuByOSID>(kSelGetMenuByOSID),
    Bind<&Sys_GetMenuItemByName>(kSelGetMenuItemByName),
    Bind<&Sys_GetMenuItemByOSID>(kSelGetMenuItemByOSID),
    Bind<&Sys_FindMenuPosition>(kSelFindMenuPosition),
    Bind<&Sys_GetSubObjectCount>(kSelGetSubObjectCount),
    Bind<&Sys_GetSubObjectByID>(kSelGetSubObjectByID),
    Bind<&Sys_GetSubObjectByNumber>(kSelGetSubObjectByNumber),
    Bind<&Sys_GetSubObjectByName>(kSelGetSubObjectByName),
    Bind<&Sys_GetUserSelectable>(kSelGetUserSelectable),
    Bind<&Sys_Init>(kSelInit),
    Bind<&Sys_Insert>(kSelBarInsert),
    Bind<&Sys_MarkReferences>(kSelMarkReferences),
    Bind<&Sys_InvalidateViewRect>(kSelInvalidateViewRect),
    Bind<&Sys_InvalidateViewRects>(kSelInvalidateViewRects),
    Bind<&Sys_Remove>(kSelRemove),
    Bind<&Sys_SetVisible>(kSelBarSetVisible),
    Bind<&Sys_VisibleChanged>(kSelVisibleChanged),
    Bind<&Sys_InitClass>(kSelInitClass),
    Bind<&Sys_ExitClass>(kSelExitClass),
};

}  // namespace

// Answers 0 or 1, the number of places by which the parts' menus are shifted. Without an MDI
// client, an active document or a maximised one, it is 0.
int32_t MaximisedMenuOffset(ObjectHandle systemBar) {
    if (systemBar == nullptr || AppGlobals.documentArea == nullptr) return 0;
    win::BOOL maximised = win::FALSE;
    // The message answers the active document window and writes through the last argument whether
    // it is maximised.
    auto active = reinterpret_cast<win::HWND>(win::SendMessage(
        AppGlobals.documentArea, win::WM_MDIGETACTIVE, 0, reinterpret_cast<win::LPARAM>(&maximised)));
    if (active == nullptr || maximised == win::FALSE) return 0;
    // Counted only while the document window's system menu really stands
    // first on the bar, so positions follow the menu as it is.
    win::HMENU own = Sys(systemBar)->bar.base.menu;
    return own != nullptr && win::GetSubMenu(own, 0) == win::GetSystemMenu(active, win::FALSE) ? 1 : 0;
}

const ClassRegistration kSystemMenuBarRegistration = {
    &SystemMenuBarClass, kCommandHandlerClassDataSize, sizeof(SystemMenuBarObject), kSysOperations, kSysOverrides,
    &Sys_InitClass, nullptr,
};
