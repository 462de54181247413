// The application base class: the end of every command-handler chain.
#include "shell/application_base.h"

#include "objects/class_registration.h"
#include "shell/main_loop.h"
#include "shell/menu_routing.h"
#include "shell/views.h"
#include "shell/window_handler.h"
#include "shell/window_procedures.h"
#include "stackdb/contracts/class_ids.h"
#include "stackdb/object_store.h"

// Builds the system menu bar, passes menu requests on to it and stands in as the active target
// when no window does. Init makes the bar with its redrawing deferred, and Run shows it and ends
// the deferral, so Init has to come first and menus can be set up in between. The menu methods
// share the one field menuBar, which stays null when the menu bar class is not registered; they
// then answer 0. The table at the end ties these functions to their selectors for the class
// registration.
ClassRecord* ApplicationClass = nullptr;

namespace {

inline constexpr Selector kSelSetGlobalMenubar = SelectorOf("SetGlobalMenubar");
inline constexpr Selector kSelShowMenubar = SelectorOf("SetVisible");
inline constexpr Selector kSelGetActiveWindow = SelectorOf("GetActiveWindow");

// The base class initialises first; the menu bar is set to null before anything else can look at
// it, since the field is filled only if class and object can both be had.
intptr_t Appl_Init(Application* self) {
    SendSuper<OperationMethod>(ApplicationClass, self, kSelInit);
    self->menuBar = nullptr;
    ActivateHandler(self);
    // The system menu bar and its view, once the menu classes exist (the
    // program registers them before the application is made).
    if (ClassRecord* bars = _GTN_GETCLASSPTR(kClassIdSystemMenuBar)) {
        self->menuBar = NewObject(bars);
        if (self->menuBar != nullptr) {
            // Deferral starts here with 1 and ends in Appl_Run with 0.
            Send<DeferRedrawMethod>(self->menuBar, kSelDeferRedraw, uint8_t(1));
            if (ClassRecord* views = _GTN_GETCLASSPTR(kClassIdMenuBarView)) {
                ObjectHandle view = NewObject(views);
                if (view != nullptr) {
                    Send<intptr_t(ObjectHandle)>(self->menuBar, kSelSetGlobalMenubar, view);
                    // Init gives up its own reference from NewObject; it does not use the view
                    // after this.
                    Release(view);
                }
            }
        }
    }
    return 0;
}

// Shows the bar before ending the deferral. Without a bar it still answers 1.
intptr_t Appl_Run(Application* self) {
    if (self->menuBar != nullptr) {
        Send<intptr_t(uint8_t)>(self->menuBar, kSelShowMenubar, uint8_t(1));
        Send<DeferRedrawMethod>(self->menuBar, kSelDeferRedraw, uint8_t(0));
    }
    return 1;
}

// Shared by Quit and ApplicationHook, which do nothing at this level.
intptr_t Appl_Zero(Application*) { return 0; }

intptr_t Appl_GetName(Application*, unsigned char* destination) {
    if (destination != nullptr) destination[0] = 0;
    return 0;
}

intptr_t Appl_CmdQuit(Application*, uint16_t mode, uint32_t, void*) {
    if (mode == kCommandQuery) return 1;
    if (mode == kCommandPerform) {
        CloseMainWindow(true);
        return 1;
    }
    return 0;
}

// Looks for the target in three steps: the active window's view, then the window itself, then the
// application. The window class is looked up by id and asked whether it knows the selector, so
// this works before windows are registered.
intptr_t Appl_GetActiveTarget(Application* self) {
    if (ClassRecord* handlers = _GTN_GETCLASSPTR(kClassIdWindowHandler))
        if (_GTN_CLASSUNDERSTANDS(handlers, kSelGetActiveWindow)) {
            ObjectHandle window = reinterpret_cast<ObjectHandle>(SendClass<intptr_t()>(handlers, kSelGetActiveWindow));
            if (window != nullptr) {
                ObjectHandle view = _GTN_UNDERSTANDS(window, kSelGetView)
                                        ? reinterpret_cast<ObjectHandle>(Send<intptr_t()>(window, kSelGetView))
                                        : nullptr;
                if (view != nullptr) {
                    // The window's reference is dropped here because the view is returned in its
                    // place; on the path below the reference passes to the caller.
                    Release(window);
                    return reinterpret_cast<intptr_t>(view);
                }
                return reinterpret_cast<intptr_t>(window);
            }
        }
    // Retained so that the caller receives a reference of its own here too.
    Retain(self);
    return reinterpret_cast<intptr_t>(self);
}

intptr_t Appl_ForwardGet(Application* self, Selector selector) {
    return self->menuBar != nullptr ? Send<intptr_t()>(self->menuBar, selector) : 0;
}
intptr_t Appl_GetLocalMenubar(Application* self) { return Appl_ForwardGet(self, kSelGetLocalMenubar); }
intptr_t Appl_GetGlobalMenubar(Application* self) { return Appl_ForwardGet(self, kSelGetGlobalMenubar); }
intptr_t Appl_SetLocalMenubar(Application* self, ObjectHandle bar) {
    return self->menuBar != nullptr ? Send<intptr_t(ObjectHandle)>(self->menuBar, kSelSetLocalMenubar, bar) : 0;
}

// Unlike the two getters above, this returns the application's own bar, with a reference the
// caller must release.
intptr_t Appl_GetMenubar(Application* self) {
    Retain(self->menuBar);
    return reinterpret_cast<intptr_t>(self->menuBar);
}

// A menu item that only sends its doMenu message: its argument.
intptr_t Appl_CmdUserMenuItem(Application*, uint16_t, uint32_t argument, void*) { return intptr_t(argument); }

intptr_t Appl_Free(Application* self) {
    ObjectHandle bar = self->menuBar;
    // The field is cleared before the release, so code run by the release finds no bar rather than
    // a dying one.
    self->menuBar = nullptr;
    Release(bar);
    return SendSuper<OperationMethod>(ApplicationClass, self, kSelFree);
}

intptr_t Appl_MarkReferences(Application* self) {
    SendSuper<OperationMethod>(ApplicationClass, self, kSelMarkReferences);
    // A bar already marked is skipped, which keeps objects that refer to each other from being
    // walked without end.
    if (self->menuBar != nullptr && static_cast<ObjectHeader*>(self->menuBar)->mark == 0)
        Send<OperationMethod>(self->menuBar, kSelMarkReferences);
    return 0;
}

// The order matches the selectors in the header, which is the method-table order.
const MethodBinding kNewOperations[] = {
    Bind<&Appl_Run>(kSelRun),
    Bind<&Appl_Zero>(kSelQuit),
    Bind<&Appl_GetName>(kSelGetName),
    Bind<&Appl_CmdQuit>(kSelCmdQuit),
    Bind<&Appl_GetActiveTarget>(kSelGetActiveTarget),
    Bind<&Appl_GetLocalMenubar>(kSelGetLocalMenubar),
    Bind<&Appl_GetGlobalMenubar>(kSelGetGlobalMenubar),
    Bind<&Appl_GetMenubar>(kSelGetMenubar),
    Bind<&Appl_SetLocalMenubar>(kSelSetLocalMenubar),
    Bind<&Appl_CmdUserMenuItem>(kSelCmdUserMenuItem),
    Bind<&Appl_Zero>(kSelApplicationHook),
};

const MethodBinding kOverrides[] = {
    Bind<&Appl_Init>(kSelInit),
    Bind<&Appl_Free>(kSelFree),
    Bind<&Appl_MarkReferences>(kSelMarkReferences),
};

}  // namespace

const ClassRegistration kApplicationRegistration = {
    &ApplicationClass, kCommandHandlerClassDataSize, sizeof(Application), kNewOperations, kOverrides, nullptr, nullptr,
};
