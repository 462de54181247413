/*
 * Checks that paths written with either slash, a drive letter or the wrong case are turned into
 * the spelling found on disk, and covers the helpers that split, join, probe and create paths. The
 * fixture builds a small tree of mixed-case names in a temporary folder, and the tests ask for
 * them in other spellings. Drive mappings, the current folder and HOME belong to the whole
 * process, so whatever changes them has to put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/util/paths.h"
#include "support/temp_folder.h"
#include "util_test_support.h"

namespace {

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test builds paths on an
        // empty root.
        ASSERT_FALSE(temp.path().empty());
        temp.Make("Stacks/Home.STK", "home");
        temp.Make("Stacks/Sub Folder/Notes.Txt", "notes");
        temp.Make("Stacks/\xC3\x89t\xC3\xA9.stk", "accented");   // "Été.stk" in UTF-8
        temp.MakeFolder("Empty");
    }
    // The drive mappings are not part of the fixture object and would otherwise carry over into
    // the next test.
    void TearDown() override { ClearDriveFolders(); }
    TempFolder temp;
};

TEST_F(PathsTest, ResolvesComponentsWithoutRegardToCase) {
    const std::string root = temp.path();
    struct Case {
        std::string given;
        std::string expected;
    };
    // Each component is matched in the folder resolved so far. Once one is missing, there is
    // nothing to match the rest against, so NoSuch/Home.stk stays as given although Home.STK
    // exists one level up.
    const Case cases[] = {
        {root + "/Stacks/Home.STK", root + "/Stacks/Home.STK"},
        {root + "/stacks/home.stk", root + "/Stacks/Home.STK"},
        {root + "\\STACKS\\HOME.STK", root + "/Stacks/Home.STK"},
        {root + "/stacks\\sub folder/NOTES.TXT", root + "/Stacks/Sub Folder/Notes.Txt"},
        {root + "//stacks///home.stk", root + "/Stacks/Home.STK"},
        {root + "/stacks/new.stk", root + "/Stacks/new.stk"},                 // new file keeps its spelling
        {root + "/stacks/NoSuch/Home.stk", root + "/Stacks/NoSuch/Home.stk"},  // and so does all after it
        {root + "/stacks/\xC3\xA9t\xC3\xA9.STK", root + "/Stacks/\xC3\x89t\xC3\xA9.stk"},  // accents fold by case
        {root + "/stacks/ete.stk", root + "/Stacks/ete.stk"},                  // but do not vanish
        {root + "/STACKS/", root + "/Stacks/"},
        {root + "/empty/./../Stacks/home.stk", root + "/Empty/./../Stacks/Home.STK"},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslatePath(c.given), c.expected) << c.given;
}

TEST_F(PathsTest, SystemCharacterSetNamesAreConverted) {
    // 0x83 is E acute, 0x8E e acute in the system's character set.
    std::string systemName = temp.path() + "/stacks/\x83t\x8E.stk";
    EXPECT_EQ(TranslateSystemPath(systemName), temp.path() + "/Stacks/\xC3\x89t\xC3\xA9.stk");
    EXPECT_EQ(TranslateCountedPath(Counted(systemName)), temp.path() + "/Stacks/\xC3\x89t\xC3\xA9.stk");
}

TEST_F(PathsTest, RelativeNamesResolveFromTheCurrentFolder) {
    std::string old = std::filesystem::current_path().string();
    // The checks up to the restoring call are EXPECT, not ASSERT, so a failure still reaches it.
    std::filesystem::current_path(temp.path());
    EXPECT_EQ(TranslatePath("stacks\\home.stk"), "Stacks/Home.STK");
    // Home.STK lies in Stacks and not in the current folder, so this name has no match and keeps
    // its case.
    EXPECT_EQ(TranslatePath("home.stk"), "home.stk");
    std::filesystem::current_path(old);
}

TEST_F(PathsTest, DriveLettersMapToFolders) {
    SetDriveFolder('d', temp.path() + "/Stacks");
    EXPECT_EQ(GetDriveFolder('D'), temp.path() + "/Stacks");
    EXPECT_EQ(TranslatePath("D:\\HOME.STK"), temp.path() + "/Stacks/Home.STK");
    EXPECT_EQ(TranslatePath("d:/sub folder\\notes.txt"), temp.path() + "/Stacks/Sub Folder/Notes.Txt");
    // Without a slash after the colon, the name still starts at the drive's folder.
    EXPECT_EQ(TranslatePath("d:home.stk"), temp.path() + "/Stacks/Home.STK");
    // An empty folder removes the mapping, and the drive falls back to the home folder.
    SetDriveFolder('D', "");
    EXPECT_EQ(GetDriveFolder('d'), GetHomeFolder());
    SetDriveFolder('1', "/nowhere");   // not a letter: ignored
    EXPECT_EQ(TranslatePath("1:x"), "1:x");
}

TEST_F(PathsTest, UnsetDrivesMeanTheHomeFolder) {
    const char* savedHome = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards that pointer
    // only tells whether HOME was set.
    std::string saved = savedHome ? savedHome : "";
    setenv("HOME", temp.path().c_str(), 1);
    EXPECT_EQ(GetHomeFolder(), temp.path());
    EXPECT_EQ(TranslatePath("C:\\Stacks\\home.stk"), temp.path() + "/Stacks/Home.STK");
    if (savedHome) setenv("HOME", saved.c_str(), 1);
    else unsetenv("HOME");
}

TEST_F(PathsTest, ExistenceAndKinds) {
    EXPECT_TRUE(FileExists(temp.path() + "/Stacks/Home.STK"));
    EXPECT_FALSE(FileExists(temp.path() + "/Stacks"));
    EXPECT_TRUE(IsDirectory(temp.path() + "/Stacks"));
    EXPECT_FALSE(IsDirectory(temp.path() + "/Stacks/Home.STK"));
    EXPECT_TRUE(PathExists(temp.path() + "/Empty"));
    EXPECT_FALSE(PathExists(temp.path() + "/missing"));
    EXPECT_FALSE(FileExists(""));
}

TEST(Paths, FolderAndFileNames) {
    struct Case {
        std::string path;
        std::string folder;
        std::string name;
    };
    // A root keeps its separator, so /c gives / and not an empty folder. Elsewhere the separators
    // before the name are dropped, even doubled ones, and a trailing separator means an empty
    // name.
    const Case cases[] = {
        {"a/b/c.txt", "a/b", "c.txt"}, {"a\\b\\c.txt", "a\\b", "c.txt"}, {"c.txt", "", "c.txt"},
        {"/c", "/", "c"},              {"C:\\a.txt", "C:\\", "a.txt"},   {"a/b/", "a/b", ""},
        {"a//b", "a", "b"},            {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(FileNameOfPath(c.path), c.name) << c.path;
    }
    EXPECT_EQ(JoinPath("a", "b"), "a/b");
    EXPECT_EQ(JoinPath("a/", "/b"), "a/b");
    EXPECT_EQ(JoinPath("", "b"), "b");
    EXPECT_EQ(JoinPath("/", "b"), "/b");
}

TEST_F(PathsTest, TempFilesAreNewAndDistinct) {
    std::string first = MakeTempFileName(temp.path(), "LUM");
    // The first call has already created its file, so the same name is taken when the second call
    // looks for one.
    std::string second = MakeTempFileName(temp.path(), "LUM");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(FileExists(first));
    EXPECT_EQ(FolderOfPath(first), temp.path());
    EXPECT_EQ(FileNameOfPath(first).substr(0, 3), "LUM");
    EXPECT_EQ(MakeTempFileName(temp.path() + "/missing", "X"), "");
}

TEST_F(PathsTest, FreeSpaceIsKnownForRealVolumes) {
    EXPECT_GE(GetVolumeFreeSpace(temp.path()), 0);
    // Failure is -1 because 0 is a real answer for a full volume.
    EXPECT_EQ(GetVolumeFreeSpace(temp.path() + "/missing"), -1);
}

}  // namespace
