// The palettes' tests: the shell's window world with the program's
// application object (which makes and owns the palettes), the control
// pictures, a stand-in edit target whose model the test chooses, clicks and
// screen pixels in a window's client coordinates.
#pragma once
#include <gtest/gtest.h>

#include "platform/win/headless.h"
#include "resources/dialog_resource_ids.h"
#include "shell/application.h"
#include "shell/shell_test_support.h"

namespace palette_test {

// The model the stand-in view answers (retained by the fixture).
inline ObjectHandle g_model = nullptr;
inline intptr_t FakeView_GetModel(ObjectHeader*) {
    Retain(g_model);
    return reinterpret_cast<intptr_t>(g_model);
}

class PaletteWindowTest : public ShellWindowTest {
protected:
    void SetUp() override {
        ShellWindowTest::SetUp();
        // The program's application object in place of the generic one.
        Release(TheApplication);
        TheApplication = NewObject(TarnApplicationClass);
        ASSERT_NE(TheApplication, nullptr);
        RegisterControlImages();
        MethodBinding view[] = {Bind<&FakeView_GetModel>(SelectorOf("GetModel"))};
        viewClass_ = _GTN_NEWCLASS2(ClassIdOf("TPvw"), _GTN_GETCLASSPTR(kClassIdObject), kObjectClassDataSize, 1, 0,
                                    sizeof(ObjectHeader), 0, view, nullptr);
        ASSERT_NE(viewClass_, nullptr);
    }
    void TearDown() override {
        SetEditTarget(nullptr);
        Release(view_);
        view_ = nullptr;
        Release(g_model);
        g_model = nullptr;
        ShellWindowTest::TearDown();
    }
    // The model (taken over) becomes the application's edit target's.
    void SetTargetModel(ObjectHandle model) {
        Release(g_model);
        g_model = model;
        if (view_ == nullptr) view_ = NewObject(viewClass_);
        SetEditTarget(nullptr);
        SetEditTarget(view_);
    }
    static void SetEditTarget(ObjectHandle view) {
        if (TheApplication != nullptr)
            Send<intptr_t(ObjectHandle, uint8_t)>(TheApplication, kSelSetEditTarget, view, uint8_t(1));
    }
    // A click at the client point, far enough in time from the last one not
    // to make a double click (with `twice`, a double click).
    static void ClickAt(win::HWND window, int x, int y, bool twice = false) {
        win::AdvanceClock(1000);
        win::POINT p{x, y};
        win::ClientToScreen(window, &p);
        win::InjectClick(p.x, p.y);
        if (twice) win::InjectClick(p.x, p.y);
        win::PumpMessages();
    }
    static win::COLORREF PixelAt(win::HWND window, int x, int y) {
        win::PumpMessages();
        win::POINT p{x, y};
        win::ClientToScreen(window, &p);
        win::HDC dc = win::GetDC(nullptr);
        const win::COLORREF colour = win::GetPixel(dc, p.x, p.y);
        win::ReleaseDC(nullptr, dc);
        return colour;
    }
    ClassRecord* viewClass_ = nullptr;
    ObjectHandle view_ = nullptr;
};

}  // namespace palette_test
