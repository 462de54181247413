/*
 * Opens, reads, writes, seeks and closes real files in a temporary folder through numeric
 * references. A second table maps names to open references, and closing a file must also drop its
 * name there. Both tables are shared by the whole process, so the fixture closes everything after
 * each test. Failures are reported by return values: -1, false or kNoFileRef.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/util/files.h"
#include "support/temp_folder.h"
#include "util_test_support.h"

namespace {

class ScriptFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(temp.path().empty()); }
    // Runs before the folder member is destroyed, so no script file is still open when the folder
    // goes away.
    void TearDown() override { CloseAllScriptFiles(); }
    Counted PathOf(const std::string& name) { return Counted(temp.path() + "/" + name); }
    // Reads from the current position, not from the start, and at most 1024 bytes. A failed read
    // gives an empty string, just like the end of the file.
    std::string ReadAll(FileRef ref) {
        std::string text(1024, '\0');
        int32_t n = ReadFileBytes(ref, text.data(), uint32_t(text.size()));
        text.resize(n < 0 ? 0 : size_t(n));
        return text;
    }
    TempFolder temp;
};

TEST_F(ScriptFilesTest, ModesDecideWhatMayBeOpenedAndDone) {
    temp.Make("exists.txt", "abc");
    struct Case {
        std::string name;
        int mode;
        bool opens;
        bool reads;
        bool writes;
    };
    // Any and write mode create a missing file; read and update mode need an existing one. Mode 4
    // is refused even for a file that exists.
    const Case cases[] = {
        {"exists.txt", kFileModeAny, true, true, true},
        {"exists.txt", kFileModeRead, true, true, false},
        {"exists.txt", kFileModeWrite, true, false, true},
        {"exists.txt", kFileModeUpdate, true, true, true},
        {"new0.txt", kFileModeAny, true, true, true},
        {"new1.txt", kFileModeRead, false, false, false},
        {"new2.txt", kFileModeWrite, true, false, true},
        {"new3.txt", kFileModeUpdate, false, false, false},
        {"exists.txt", 4, false, false, false},
        {"", kFileModeAny, false, false, false},   // the folder itself
    };
    for (const auto& c : cases) {
        FileRef ref = OpenScriptFile(PathOf(c.name), c.mode);
        EXPECT_EQ(ref != kNoFileRef, c.opens) << c.name << " mode " << c.mode;
        // Cases that are expected not to open end here; the flags for reading and writing are not
        // looked at.
        if (ref == kNoFileRef) continue;
        char byte;
        // A newly created file has nothing to read, so 0 bytes counts as permission and only a
        // negative result as refusal.
        EXPECT_EQ(ReadFileBytes(ref, &byte, 1) >= 0, c.reads) << c.name << " mode " << c.mode;
        EXPECT_EQ(WriteFileBytes(ref, "z", 1) == 1, c.writes) << c.name << " mode " << c.mode;
        EXPECT_TRUE(CloseFileRef(ref));
    }
    EXPECT_EQ(OpenScriptFile(Counted(""), kFileModeAny), kNoFileRef);
}

TEST_F(ScriptFilesTest, WriteSeekReadAndCut) {
    temp.Make("a.txt", "xyzxyz");
    FileRef ref = OpenScriptFile(PathOf("a.txt"), kFileModeUpdate);
    ASSERT_NE(ref, kNoFileRef);
    EXPECT_EQ(WriteFileBytes(ref, "abc", 3), 3);
    // Writing replaces bytes in place and does not shorten the file: the last three letters stay
    // and the position is now 3.
    EXPECT_EQ(temp.Read("a.txt"), "abcxyz");
    // The cut is made at the current position, so everything from offset 3 on goes.
    EXPECT_TRUE(SetFileEndHere(ref));
    EXPECT_EQ(temp.Read("a.txt"), "abc");
    EXPECT_EQ(GetFileLength(ref), 3);
    // One back from the end of a 3-byte file is offset 2, where the next write puts its Q.
    EXPECT_EQ(SeekFile(ref, -1, kSeekFromEnd), 2);
    EXPECT_EQ(WriteFileBytes(ref, "Q", 1), 1);
    EXPECT_EQ(temp.Read("a.txt"), "abQ");
    EXPECT_EQ(SeekFile(ref, 0, kSeekFromStart), 0);
    EXPECT_EQ(ReadAll(ref), "abQ");
    // Moving by zero from the current position asks where it is; the read before left it at 3.
    EXPECT_EQ(SeekFile(ref, 0, kSeekFromCurrent), 3);
    char buffer[4];
    EXPECT_EQ(ReadFileBytes(ref, buffer, 4), 0);   // at the end
    EXPECT_EQ(SeekFile(ref, -10, kSeekFromStart), -1);
    EXPECT_EQ(SeekFile(ref, 0, kSeekFromCurrent), 3);   // unchanged by the failed move
    // 9 is not one of the known origins.
    EXPECT_EQ(SeekFile(ref, 1, 9), -1);
    EXPECT_EQ(SeekFile(ref, 1, kSeekFromStart), 1);
    EXPECT_EQ(ReadFileBytes(ref, buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'b');
    EXPECT_TRUE(CloseFileRef(ref));
    // A reference is good for one close only.
    EXPECT_FALSE(CloseFileRef(ref));
}

TEST_F(ScriptFilesTest, ClosedAndUnknownReferencesFail) {
    char byte;
    // No file is open here, so even small positive numbers must be refused by every call.
    for (FileRef ref : {FileRef(0), FileRef(1), FileRef(-3), FileRef(999)}) {
        EXPECT_EQ(ReadFileBytes(ref, &byte, 1), -1);
        EXPECT_EQ(WriteFileBytes(ref, "x", 1), -1);
        EXPECT_EQ(SeekFile(ref, 0, kSeekFromStart), -1);
        EXPECT_EQ(GetFileLength(ref), -1);
        EXPECT_FALSE(SetFileEndHere(ref));
        EXPECT_FALSE(CloseFileRef(ref));
    }
}

TEST_F(ScriptFilesTest, NamesFindTheirFilesWithoutRegardToCase) {
    temp.Make("Notes.txt", "n");
    // The file on disk is found although the case of the name differs.
    FileRef notes = OpenScriptFile(PathOf("notes.TXT"), kFileModeRead);
    ASSERT_NE(notes, kNoFileRef);
    EXPECT_EQ(ReadAll(notes), "n");
    Counted name("Notes.txt");
    EXPECT_TRUE(RegisterOpenFile(name, notes));
    EXPECT_FALSE(RegisterOpenFile(Counted("NOTES.TXT"), notes));   // taken
    EXPECT_FALSE(RegisterOpenFile(Counted("other"), 999));         // not open
    EXPECT_EQ(FindOpenFile(Counted("notes.txt")), notes);
    EXPECT_EQ(FindOpenFile(Counted("never.txt")), kNoFileRef);
    // Removing a name gives back its reference but leaves the file open, which is why it can be
    // registered again below.
    EXPECT_EQ(RemoveOpenFile(Counted("NOTES.txt")), notes);
    EXPECT_EQ(FindOpenFile(name), kNoFileRef);
    EXPECT_EQ(RemoveOpenFile(name), kNoFileRef);
    EXPECT_TRUE(RegisterOpenFile(name, notes));
    EXPECT_TRUE(CloseFileRef(notes));
    EXPECT_EQ(FindOpenFile(name), kNoFileRef);   // closing forgets the name
}

TEST_F(ScriptFilesTest, CloseAllClosesEveryFileAndName) {
    FileRef a = OpenScriptFile(PathOf("one.txt"), kFileModeAny);
    FileRef b = OpenScriptFile(PathOf("two.txt"), kFileModeAny);
    ASSERT_NE(a, kNoFileRef);
    ASSERT_NE(b, kNoFileRef);
    EXPECT_NE(a, b);
    RegisterOpenFile(Counted("one"), a);
    RegisterOpenFile(Counted("two"), b);
    EXPECT_EQ(CountOpenScriptFiles(), 2);
    CloseAllScriptFiles();
    EXPECT_EQ(CountOpenScriptFiles(), 0);
    EXPECT_EQ(FindOpenFile(Counted("one")), kNoFileRef);
    // The old reference is dead as well, not just its name.
    EXPECT_EQ(WriteFileBytes(a, "x", 1), -1);
    // References are used again once free.
    FileRef c = OpenScriptFile(PathOf("one.txt"), kFileModeAny);
    // A reference kept after its file was closed can therefore come to mean a later file.
    EXPECT_EQ(c, a);
}

}  // namespace
