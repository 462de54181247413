/*
 * Drives the utility library's start, check and end calls against the state it keeps for the whole
 * process. Each test starts the library, changes something global such as the application object,
 * an open file or a drive folder, then calls TermUtilityLibrary and reads what is left.
 */
#include <gtest/gtest.h>

#include "platform/util/util.h"
#include "support/temp_folder.h"
#include "util_test_support.h"

namespace {

TEST(Startup, StartCheckAndEnd) {
    int instance = 0;
    // Brings the library down first, as an earlier test in the same process may have left it
    // started and the next two checks need it stopped.
    TermUtilityLibrary();
    EXPECT_FALSE(CheckUtilityStartup());
    EXPECT_FALSE(InitUtilityDisplay());
    // Plants a stale error and message id, so the zeros read after InitUtilityLibrary prove that
    // starting clears them.
    SetUtilityError(5, nullptr);
    PendingFatalMessageId = 183;
    ASSERT_TRUE(InitUtilityLibrary(&instance));
    EXPECT_EQ(GetUtilityInstance(), &instance);
    EXPECT_EQ(GetUtilityError(), 0);
    EXPECT_EQ(PendingFatalMessageId, 0);
    EXPECT_TRUE(CheckUtilityStartup());
    EXPECT_TRUE(InitUtilityDisplay());
    int app = 0;
    SetApplicationObject(&app);
    EXPECT_EQ(GetApplicationObject(), &app);
    TermUtilityLibrary();
    EXPECT_FALSE(IsUtilityLibraryStarted());
    EXPECT_EQ(GetApplicationObject(), nullptr);
}

uint32_t Releaser(uint32_t) { return 0; }

TEST(Startup, EndClosesFilesAndForgetsRegistries) {
    TempFolder temp;
    ASSERT_TRUE(InitUtilityLibrary(nullptr));
    FileRef ref = OpenScriptFile(Counted(temp.path() + "/f.txt"), kFileModeAny);
    ASSERT_NE(ref, kNoFileRef);
    ModuleHandle m = AddResourceModule("startup-test");
    int modulesBefore = GetResourceModuleCount();
    EXPECT_GE(modulesBefore, 2);
    EXPECT_EQ(GetResourceModule(modulesBefore - 1), m);
    RegisterMemoryReleaser(Releaser, 1);
    SetDriveFolder('E', temp.path());
    TermUtilityLibrary();
    EXPECT_EQ(CountOpenScriptFiles(), 0);
    // The count falls to 1, not 0, so one entry outlasts the end while the added module is gone.
    EXPECT_EQ(GetResourceModuleCount(), 1);
    EXPECT_EQ(GetMemoryReleaser(0, 1), kPastLastReleaser);
    EXPECT_EQ(GetDriveFolder('E'), GetHomeFolder());
}

}  // namespace
