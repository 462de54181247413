// The whole program run in the test's process on the headless window
// system: the start-up steps in their order from a test LUMBRA.INI, what the
// settings change in the running program, the run ending when no more input
// can come, and exit code 99 after a drawing object could not be made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics/safe_gdi.h"
#include "platform/gfx/gdi_objects.h"
#include "platform/sys/config_folder.h"
#include "platform/util/startup.h"
#include "platform/win/headless.h"
#include "shell/app_globals.h"
#include "shell/application.h"
#include "shell/application_base.h"
#include "shell/splash_window.h"
#include "shell/startup.h"
#include "shell/startup_settings.h"
#include "objects/class_registration.h"
#include "support/temp_folder.h"

namespace {

// What the running program looks like at its first quiet moment.
struct Observed {
    // Limits the record to the first quiet moment of a run, and lets a test assert that the moment
    // came at all.
    bool seen = false;
    win::RECT frame{};
    bool frameVisible = false;
    bool splash = false;
    bool applicationIsTarn = false;
    bool menuBar = false;
};
Observed g_seen;
// An extra step for a single test, run after the state has been recorded; empty means none.
std::function<void()> g_atQuiet;

// Installed as the idle hook, a plain function, which is why the record is global. Later calls in
// the same run leave the record alone until a test resets g_seen.
bool AtQuiet() {
    if (g_seen.seen) return false;
    g_seen.seen = true;
    win::GetWindowRect(AppGlobals.frame, &g_seen.frame);
    g_seen.frameVisible = win::IsWindowVisible(AppGlobals.frame) != 0;
    g_seen.splash = SplashWindow() != nullptr;
    // The null check comes first, so that ClassOf is not asked about an application object that
    // was not made.
    g_seen.applicationIsTarn = TheApplication != nullptr && ClassOf(TheApplication) == TarnApplicationClass;
    g_seen.menuBar = win::GetMenu(AppGlobals.frame) != nullptr;
    if (g_atQuiet) g_atQuiet();
    return false;
}

// Runs LumbraMain from beginning to end inside the test. The program starts and stops its own
// window system, so the fixture only sets what it reads: the backend variable, the configuration
// folder, the trace list and the idle hook.
class StartupSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LUMBRA_BACKEND", "headless", 1);
        win::SetConfigurationFolder(folder_.path());
        SetStartupTrace(&trace_);
        win::SetIdleHook(&AtQuiet);
        g_seen = Observed{};
        g_atQuiet = nullptr;
    }
    // All of these are process-wide. The trace pointer and the hook refer to the fixture or to a
    // test's locals, and the component order may have been changed by a test's settings.
    void TearDown() override {
        win::SetIdleHook(nullptr);
        SetStartupTrace(nullptr);
        win::SetConfigurationFolder("");
        ApplyComponentOrder(kDefaultComponentOrder);
        gfx::SetCreationFailure(0, 0);
        g_atQuiet = nullptr;
    }
    // The file has to be written first, because the program reads it during its own start.
    // "lumbra" goes in front as the program name, so arguments holds just the items after it.
    // Returns the program's exit code.
    int Run(const std::string& ini, std::vector<const char*> arguments = {}) {
        folder_.Make("LUMBRA.INI", ini);
        arguments.insert(arguments.begin(), "lumbra");
        return LumbraMain(int(arguments.size()), const_cast<char**>(arguments.data()));
    }
    std::vector<std::string> trace_;
    TempFolder folder_;
};

const std::vector<std::string> kStartOrder = {
    "InitUtilityLibrary", "RegisterProgramResources", "CheckFreeMemory", "HandOverKevaImports",
    "ReadStartupSettings", "StartWindowSystem", "ShowWaitCursor", "SetFileHandleCount",
    "RegisterWindowClasses", "CreateFrameWindow", "ShowSplashWindow", "InitUtilityDisplay",
    "GraphicsInit", "RegisterBuiltinClasses", "LoadExtensions", "ApplyDefaultBkgndSize", "CreateApplicationObject",
    "InstallStartupMenubar", "RunApplication", "RunMainLoop",
};
const std::vector<std::string> kShutdownOrder = {
    "ExitInstance", "ShutdownScriptEngine", "TermStackDatabase", "GraphicsTerm", "CloseHelpFiles",
    "FreeAllClasses", "ShutdownWindowSystem", "TermUtilityLibrary",
};

// The first list is taken by value, so appending to it leaves the shared constant unchanged.
std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(StartupSequenceTest, StartsInOrderRunsAndShutsDownInReverse) {
    EXPECT_EQ(Run("[FrameWindow]\nRect=10,20,610,420\n"), kExitNormal);
    // The whole list is compared, so a step that is added, dropped or moved fails here and the
    // lists above must change with it.
    EXPECT_EQ(trace_, Joined(kStartOrder, kShutdownOrder));
    ASSERT_TRUE(g_seen.seen);
    // 600 by 400, at the rectangle's corner.
    EXPECT_EQ(g_seen.frame.left, 10);
    EXPECT_EQ(g_seen.frame.top, 20);
    EXPECT_EQ(g_seen.frame.right - g_seen.frame.left, 600);
    EXPECT_EQ(g_seen.frame.bottom - g_seen.frame.top, 400);
    EXPECT_TRUE(g_seen.frameVisible);
    EXPECT_TRUE(g_seen.menuBar);
    // The splash armed with nothing opened closes after four seconds of the clock.
    EXPECT_FALSE(g_seen.splash);
}

// The rectangle needs four numbers; with three, none of them is used.
TEST_F(StartupSequenceTest, ABadRectGivesTheWholeScreen) {
    EXPECT_EQ(Run("[FrameWindow]\nRect=1,2,3\n"), kExitNormal);
    ASSERT_TRUE(g_seen.seen);
    EXPECT_EQ(g_seen.frame.left, 0);
    EXPECT_EQ(g_seen.frame.top, 0);
    EXPECT_EQ(g_seen.frame.right, kVirtualScreenWidth);
    EXPECT_EQ(g_seen.frame.bottom, kVirtualScreenHeight);
}

TEST_F(StartupSequenceTest, SettingsReachTheRunningProgram) {
    // The number of file handles is kept between 20 and 100: 5 is raised to 20 and 200 is lowered
    // to 100.
    struct Case {
        const char* ini;
        int fileHandleCount;
    } cases[] = {
        {"[Init]\nFileHandles=5\n", 20},
        {"[Init]\nFileHandles=200\n", 100},
    };
    for (const Case& c : cases) {
        trace_.clear();
        // Without the reset AtQuiet would skip the next run, as seen would still be true.
        g_seen = Observed{};
        EXPECT_EQ(Run(c.ini), kExitNormal) << c.ini;
        EXPECT_EQ(ProgramSettings().fileHandleCount, c.fileHandleCount) << c.ini;
    }
    g_seen = Observed{};
    EXPECT_EQ(Run("[Init]\nApplicationClass=Abcdefg\nMaxRecentFiles=-3\n[CardComponent]\nOrder=field, button\n"),
              kExitNormal);
    // Seven characters are no class id: the program's application class runs.
    EXPECT_EQ(ProgramSettings().applicationClass, 0u);
    EXPECT_TRUE(g_seen.applicationIsTarn);
    // A negative count is taken as 0.
    EXPECT_EQ(ProgramSettings().maxRecentFiles, 0);
    // Positions count from 0 in the order of the list, and the space after the comma does not
    // matter.
    EXPECT_EQ(ComponentOrderOf("field"), 0);
    EXPECT_EQ(ComponentOrderOf("button"), 1);
}

TEST_F(StartupSequenceTest, NoLogoShowsNoSplash) {
    // Starts as true so that the test fails if the quiet moment never comes.
    bool splashDuringRun = true;
    g_atQuiet = [&] { splashDuringRun = SplashWindow() != nullptr; };
    EXPECT_EQ(Run("[Init]\nNoLogo=1\n"), kExitNormal);
    EXPECT_FALSE(splashDuringRun);
    // The clock never waited for a splash timer.
    EXPECT_LT(win::VirtualClock(), kSplashTimeoutMs);
}

// Compared with kStartOrder, ShowSplashWindow moves ahead of the window classes and the frame, and
// ShowDelayedFrame comes in after the menu bar. The shutdown is the same.
TEST_F(StartupSequenceTest, DelayMainWindowShowsTheSplashFirstAndTheFrameLast) {
    EXPECT_EQ(Run("[Init]\nDelayMainWindow=1\n"), kExitNormal);
    const std::vector<std::string> expected = {
        "InitUtilityLibrary", "RegisterProgramResources", "CheckFreeMemory", "HandOverKevaImports",
        "ReadStartupSettings", "StartWindowSystem", "ShowWaitCursor", "SetFileHandleCount",
        "ShowSplashWindow", "RegisterWindowClasses", "CreateFrameWindow", "InitUtilityDisplay",
        "GraphicsInit", "RegisterBuiltinClasses", "LoadExtensions", "ApplyDefaultBkgndSize", "CreateApplicationObject",
        "InstallStartupMenubar", "ShowDelayedFrame", "RunApplication", "RunMainLoop",
    };
    EXPECT_EQ(trace_, Joined(expected, kShutdownOrder));
    EXPECT_TRUE(g_seen.frameVisible);
}

TEST_F(StartupSequenceTest, ADrawingObjectThatCannotBeMadeEndsWithExitCode99) {
    g_atQuiet = [] {
        // Creation fails only around this one brush; it is restored at once so that the shutdown
        // can still make drawing objects.
        gfx::SetCreationFailure(0, -1);
        SafeCreateSolidBrush(0);
        gfx::SetCreationFailure(0, 0);
    };
    EXPECT_EQ(Run("[Init]\nNoLogo=1\n"), kExitFatalMessage);
    // The fatal message changes the exit code but does not cut the shutdown short: its last step
    // is still recorded.
    EXPECT_EQ(trace_.back(), "TermUtilityLibrary");
    // The pending message is global and survives the run, so it is cleared for the tests that
    // follow.
    PendingFatalMessageId = 0;
}

}  // namespace
