// The menu tests' world: the shell's headless frame with the application
// object and its system menu bar, the menu roots, and the built-in bar built
// from the program's resources on request.
#pragma once
#include <string>
#include <vector>

#include "../shell/shell_test_support.h"
#include "platform/ui/ui.h"
#include "platform/util/resources.h"
#include "ui/menu_objects.h"
#include "ui/menu_resources.h"
#include "ui/menu_road.h"
#include "ui/menu_root.h"
#include "ui/menu_startup.h"
#include "ui/menu_text.h"
#include "ui/menu_views.h"

class MenuWorldTest : public ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        ResetMenuItemIds();
        AppGlobals.documentArea = nullptr;
    }
    void TearDown() override {
        for (ObjectHandle o : held_) Release(o);
        held_.clear();
        SetMenuRoutingHooks(nullptr);
        if (win::IsWindow(frame_)) win::DestroyWindow(frame_);
        SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
        Release(TheApplication);
        TheApplication = nullptr;
        TerminateMenus();
        ShellWindowTest::TearDown();
    }
    // The application's system menu bar (not retained).
    ObjectHandle Bar() {
        ObjectHandle bar = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, kSelGetMenubar));
        Release(bar);
        return bar;
    }
    ObjectHandle Global() { return static_cast<SystemMenuBarObject*>(Bar())->global; }
    ObjectHandle Hold(ObjectHandle o) {
        if (o != nullptr) held_.push_back(o);
        return o;
    }
    // A menu of the temporary root with items from text.
    ObjectHandle TempMenu(const std::string& name, const std::string& items) {
        ObjectHandle menu = Hold(CreateMenuIn(TemporaryMenuRoot(), name));
        if (menu != nullptr && !items.empty()) MenuCreateItems(menu, items, -1);
        return menu;
    }
    std::vector<ObjectHandle> held_;
};
