// The shell's tests on the headless window system: the classes registered,
// the window classes, a frame of TN_MainWindow with its document area and
// the application object, taken down again in reverse order.
#pragma once
#include <gtest/gtest.h>

#include "platform/util/startup.h"
#include "platform/win/headless.h"
#include "platform/win/win.h"
#include "resources/program_strings.h"
#include "script/registries.h"
#include "shell/app_globals.h"
#include "shell/application_base.h"
#include "shell/class_table.h"
#include "shell/command_handler.h"
#include "shell/menu_routing.h"
#include "shell/window_procedures.h"

// Gives a test a running shell without the full start-up: window system, program strings, classes,
// window classes, frame and application object, made in that order. Tests derive from it and use
// frame_, AppGlobals and TheApplication, which all point at live objects until TearDown. A derived
// fixture has to call SetUp before its own steps and TearDown after them.
class ShellWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win::InitWindowSystemWith("headless", 800, 600));
        RegisterProgramStrings();
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        AppGlobals = AppGlobalsRecord{};
        SetButtonKeys();
        ASSERT_TRUE(RegisterWindowClasses());
        frame_ = win::CreateWindow(kFrameClassName, "Lumbra", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 640,
                                   480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(frame_, nullptr);
        // The globals are filled in before the application object is created, so its creation
        // already finds the frame.
        AppGlobals.frame = frame_;
        AppGlobals.applicationActive = 1;
        TheApplication = NewObject(ApplicationClass);
        ASSERT_NE(TheApplication, nullptr);
        // Delivers what the creation left in the queue before the test begins.
        win::PumpMessages();
    }
    void TearDown() override {
        // A test may have destroyed the frame itself.
        if (win::IsWindow(frame_)) win::DestroyWindow(frame_);
        SendClass<intptr_t()>(CommandHandlerClass, kSelReleaseAllHandlers);
        Release(TheApplication);
        TheApplication = nullptr;
        FreeWindowClasses();
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
        win::ShutdownWindowSystem();
        // These globals outlive the fixture and would carry stale window handles into the next
        // test.
        AppGlobals = AppGlobalsRecord{};
        PendingFatalMessageId = 0;
    }
    win::HWND frame_ = nullptr;
};
