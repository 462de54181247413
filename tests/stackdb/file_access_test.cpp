// The file layer: every operation with its error number, sharing and locks,
// zero filling and moves chunk by chunk, and the fault-injection hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "platform/util/file_system.h"
#include "platform/util/paths.h"
#include "stackdb/block_record.h"
#include "stackdb/file_access.h"
#include "stackdb/file_faults.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/keva_test_support.h"

using namespace keva_test;

namespace {

// Shared ground for the tests of the file layer: a folder of their own and a list of the handles
// still open. Handles that go through Keep are closed in TearDown even when a failed assertion
// leaves the test early.
class FileAccess : public ::testing::Test {
protected:
    // Faults, the error number and the lock retries belong to the process and not to a handle, so
    // what an earlier test left must be reset here.
    void SetUp() override {
        ClearFileFaults();
        ClearError();
        SetHostLockRetries(1, 0);
    }
    void TearDown() override {
        // Faults go first, so that one still waiting can't reach the closing of the handles or the
        // next test.
        ClearFileFaults();
        for (int16_t h : open_) _GTN_FILECLOSE(h);
    }
    // A file with the given bytes, opened with the mode.
    int16_t OpenWith(const std::string& name, const std::vector<uint8_t>& bytes,
                     int16_t mode = kOpenReadWrite) {
        // The bytes are written outside the layer, so they don't count in FileWriteCount: a test
        // that starts with 2000 bytes still counts from 0.
        WriteFile(dir_ / name, bytes);
        Counted path = P(dir_ / name);
        return Keep(_GTN_FILEOPEN(path.data(), mode));
    }
    // Lets -1 pass through unrecorded, so it can also wrap an open that is expected to fail.
    int16_t Keep(int16_t h) {
        if (h != -1) open_.push_back(h);
        return h;
    }
    void Close(int16_t h) {
        // The handle leaves the list before it is closed. Otherwise TearDown would close the
        // number again, and by then it might belong to another file.
        std::erase(open_, h);
        EXPECT_TRUE(_GTN_FILECLOSE(h));
    }
    TempFolder dir_;
    std::vector<int16_t> open_;
};

TEST_F(FileAccess, OpeningMissingFileFailsWith202AndKeepsPath) {
    Counted path = P(dir_ / "missing.sta");
    // A copy of the whole buffer, so the comparison covers more than the text.
    Counted before = path;
    EXPECT_EQ(_GTN_FILEOPEN(path.data(), kOpenReadWrite), -1);
    EXPECT_EQ(KevaError(), kErrCantOpenStack);
    EXPECT_EQ(path, before);
}

TEST_F(FileAccess, OpeningReplacesPathByItsFullForm) {
    WriteFile(dir_ / "a.sta", {1, 2, 3});
    std::string relative = (dir_.path().filename() / "a.sta").string();
    std::filesystem::path cwd = std::filesystem::current_path();
    // The relative path starts with the temporary folder's own name, so the current folder has to
    // be its parent during the open.
    std::filesystem::current_path(dir_.path().parent_path());
    Counted path = P(relative);
    int16_t h = Keep(_GTN_FILEOPEN(path.data(), kOpenReadOnly));
    // Put back before the assertion below, which may leave the test; the current folder belongs to
    // the whole process.
    std::filesystem::current_path(cwd);
    ASSERT_NE(h, -1);
    EXPECT_EQ(S(path.data()), std::filesystem::weakly_canonical(dir_ / "a.sta").string());
}

TEST_F(FileAccess, SharingModesBetweenHandles) {
    struct Case {
        int16_t first;
        int16_t second;
        bool secondOpens;
    };
    // Two handles on one file get along only when both are read-only; the other pairs fail at the
    // second open, whichever side wants to write.
    const Case cases[] = {
        {kOpenReadWrite, kOpenReadWrite, false},
        {kOpenReadWrite, kOpenReadOnly, false},
        {kOpenReadOnly, kOpenReadWrite, false},
        {kOpenReadOnly, kOpenReadOnly, true},
        {2, kOpenReadOnly, false},   // any other mode: write-only, exclusive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        // Writes the file anew for each row, so both handles of the row before must be closed by
        // then.
        int16_t a = OpenWith("shared.sta", {1, 2, 3}, c.first);
        ASSERT_NE(a, -1);
        Counted path = P(dir_ / "shared.sta");
        int16_t b = Keep(_GTN_FILEOPEN(path.data(), c.second));
        EXPECT_EQ(b != -1, c.secondOpens);
        if (!c.secondOpens) {
            EXPECT_EQ(KevaError(), kErrCantOpenStack);
        }
        if (b != -1) Close(b);
        Close(a);
    }
}

TEST_F(FileAccess, ReadOnlyFileOpensOnlyForReading) {
    WriteFile(dir_ / "ro.sta", {1});
    // Replaces the file's permission bits with the owner's read bit alone, which the layer reports
    // as the read-only attribute.
    std::filesystem::permissions(dir_ / "ro.sta", std::filesystem::perms::owner_read);
    Counted path = P(dir_ / "ro.sta");
    EXPECT_EQ(_GTN_FILEOPEN(path.data(), kOpenReadWrite), -1);
    EXPECT_EQ(KevaError(), kErrCantOpenStack);
    int16_t h = Keep(_GTN_FILEOPEN(path.data(), kOpenReadOnly));
    EXPECT_NE(h, -1);
    EXPECT_TRUE(_GTN_ISFILEREADONLY(path.data()));
}

TEST_F(FileAccess, CreateEmptiesAnExistingFile) {
    WriteFile(dir_ / "c.sta", Pattern(100));
    Counted path = P(dir_ / "c.sta");
    int16_t h = Keep(_GTN_FILECREATE(path.data()));
    ASSERT_NE(h, -1);
    EXPECT_EQ(_GTN_FILELENGTH(h), 0u);
    // The write starts at 0 in the emptied file, so the three bytes are its whole content
    // afterwards, with nothing left of the old 100.
    EXPECT_EQ(_GTN_FILEWRITE(h, "abc", 3), 3u);
    Close(h);
    EXPECT_EQ(ReadFile(dir_ / "c.sta"), (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST_F(FileAccess, CreateNeverEmptiesAFileThatIsOpen) {
    int16_t h = OpenWith("open.sta", Pattern(300), kOpenReadOnly);
    ASSERT_NE(h, -1);
    Counted path = P(dir_ / "open.sta");
    // Even a read-only handle blocks the creation. The check has to come before the file is
    // emptied, or the 300 bytes would be gone by the time the call fails.
    EXPECT_EQ(_GTN_FILECREATE(path.data()), -1);
    EXPECT_EQ(KevaError(), kErrCantCreateStack);
    EXPECT_EQ(_GTN_FILELENGTH(h), 300u);
    EXPECT_EQ(ReadFile(dir_ / "open.sta"), Pattern(300));
}

TEST_F(FileAccess, CreateFailsWith201) {
    WriteFile(dir_ / "plain", {1});
    const std::string cases[] = {
        dir_ / "no-such-folder/x.sta",   // the folder does not exist
        dir_ / "plain/x.sta",            // a file where a folder should be
        dir_.path().string(),            // a folder
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        ClearError();
        Counted path = P(c);
        EXPECT_EQ(_GTN_FILECREATE(path.data()), -1);
        EXPECT_EQ(KevaError(), kErrCantCreateStack);
    }
}

// CreateNewStackFile looks at what the path holds before emptying it, which _GTN_FILECREATE does
// not. A missing file, an empty one or one that starts like a stack may be replaced; other content
// makes it fail.
TEST_F(FileAccess, NewStackFileNeverEmptiesAFileThatIsNotAStack) {
    std::vector<uint8_t> stackStart(176, 0);
    stackStart[16] = 0x00;
    stackStart[17] = 0x10;   // block type 0x1000
    stackStart[48] = 'N';
    stackStart[49] = 'R';
    stackStart[50] = 'A';
    stackStart[51] = 'T';    // 0x5441524E
    std::vector<uint8_t> notQuite = stackStart;
    // One byte differs from the accepted stack start, which shows that type and signature alone
    // don't let a file be emptied.
    notQuite[3] = 1;         // preamble not zero
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool created;
    };
    const Case cases[] = {
        {"document.txt", {'h', 'e', 'l', 'l', 'o'}, false},
        {"almost.sta", notQuite, false},
        {"empty.sta", {}, true},
        {"old.sta", stackStart, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir_ / c.name, c.bytes);
        ClearError();
        Counted path = P(dir_ / c.name);
        int16_t h = Keep(CreateNewStackFile(path.data()));
        EXPECT_EQ(h != -1, c.created);
        if (h == -1) {
            EXPECT_EQ(KevaError(), kErrCantCreateStack);
            // Refusing is not enough: the document must still have the bytes it had.
            EXPECT_EQ(ReadFile(dir_ / c.name), c.bytes);
        } else {
            EXPECT_EQ(_GTN_FILELENGTH(h), 0u);
            Close(h);
        }
    }
    Counted fresh = P(dir_ / "new.sta");
    int16_t h = Keep(CreateNewStackFile(fresh.data()));
    EXPECT_NE(h, -1);
}

TEST_F(FileAccess, DeleteAndRenameErrors) {
    WriteFile(dir_ / "plain", {1});
    WriteFile(dir_ / "ro", {1});
    // On POSIX systems deleting depends on the folder's permissions and not the file's, so the
    // layer has to look at this attribute itself to refuse.
    std::filesystem::permissions(dir_ / "ro", std::filesystem::perms::owner_read);
    WriteFile(dir_ / "taken", {2});
    struct Case {
        std::string path;
        int16_t error;
    };
    const Case deletes[] = {
        {dir_ / "missing", kErrFileNotFound},
        {dir_ / "ro", kErrNoAccessPermission},              // read-only attribute
        {dir_ / "plain/inside", kErrNoAccessPermission},    // through a file
        {dir_.path().string(), kErrNoAccessPermission},     // a folder
    };
    for (const Case& c : deletes) {
        SCOPED_TRACE(c.path);
        ClearError();
        Counted path = P(c.path);
        EXPECT_FALSE(_GTN_FILEDELETE(path.data()));
        EXPECT_EQ(KevaError(), c.error);
    }
    struct RenameCase {
        std::string from;
        std::string to;
        int16_t error;
    };
    // A POSIX rename would silently replace the existing target, so the second row needs a check
    // by the layer. Both failing rows leave "plain" where it was, which lets the third use it
    // again.
    const RenameCase renames[] = {
        {dir_ / "missing", dir_ / "new", kErrFileNotFound},
        {dir_ / "plain", dir_ / "taken", kErrNoAccessPermission},   // never replaces
        {dir_ / "plain", dir_ / "no-folder/x", kErrNoAccessPermission},
    };
    for (const RenameCase& c : renames) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        ClearError();
        Counted from = P(c.from);
        Counted to = P(c.to);
        EXPECT_FALSE(_GTN_FILERENAME(from.data(), to.data()));
        EXPECT_EQ(KevaError(), c.error);
    }
    EXPECT_EQ(ReadFile(dir_ / "taken"), std::vector<uint8_t>{2});
}

TEST_F(FileAccess, DeleteRenameAndExistsSucceed) {
    WriteFile(dir_ / "a", {7});
    std::filesystem::create_directory(dir_.path() / "sub");
    Counted a = P(dir_ / "a");
    Counted b = P(dir_ / "sub/b");
    EXPECT_TRUE(_GTN_FILEEXISTS(a.data()));
    EXPECT_TRUE(_GTN_FILERENAME(a.data(), b.data()));   // across folders
    EXPECT_FALSE(_GTN_FILEEXISTS(a.data()));
    EXPECT_TRUE(_GTN_FILEEXISTS(b.data()));
    EXPECT_TRUE(_GTN_FILEDELETE(b.data()));
    EXPECT_FALSE(_GTN_FILEEXISTS(b.data()));
    Counted folder = P(dir_ / "sub");
    // A folder is there but is not a file, so the answer is false.
    EXPECT_FALSE(_GTN_FILEEXISTS(folder.data()));
}

TEST_F(FileAccess, CloseOfABadHandleFailsWith203) {
    EXPECT_FALSE(_GTN_FILECLOSE(1234));
    EXPECT_EQ(KevaError(), kErrCantCloseStack);
    int16_t h = OpenWith("x", {1});
    Close(h);
    ClearError();
    // No file is opened between the two closes, so the number can't have been given to another one
    // and has to count as bad.
    EXPECT_FALSE(_GTN_FILECLOSE(h));
    EXPECT_EQ(KevaError(), kErrCantCloseStack);
}

TEST_F(FileAccess, ValuesAreLittleEndian) {
    // The first three writes follow the position: a byte at 0, a word at 1 to 2, a long at 3 to 6.
    // The others name their place: the long at 8 leaves a hole at 7, which the last write fills,
    // and the word at 14 leaves 12 and 13 as zeros. Sixteen bytes in all.
    int16_t h = OpenWith("v", {});
    EXPECT_TRUE(_GTN_FILEWRITEBYTE(h, 0x11));
    EXPECT_TRUE(_GTN_FILEWRITEWORD(h, 0x2233));
    EXPECT_TRUE(_GTN_FILEWRITELONG(h, 0x44556677));
    EXPECT_TRUE(_GTN_FILEWRITELONGAT(h, 0xA1B2C3D4, 8));
    EXPECT_TRUE(_GTN_FILEWRITEWORDAT(h, 0xBEEF, 14));
    EXPECT_TRUE(_GTN_FILEWRITEBYTEAT(h, 0x99, 7));
    const std::vector<uint8_t> expected = {0x11, 0x33, 0x22, 0x77, 0x66, 0x55, 0x44, 0x99,
                                           0xD4, 0xC3, 0xB2, 0xA1, 0,    0,    0xEF, 0xBE};
    std::vector<uint8_t> back(16);
    EXPECT_EQ(_GTN_FILEREADAT(h, back.data(), 16, 0), 16u);
    EXPECT_EQ(back, expected);
    uint8_t b;
    uint16_t w;
    uint32_t l;
    EXPECT_TRUE(_GTN_FILEREADBYTEAT(h, &b, 7));
    EXPECT_EQ(b, 0x99);
    EXPECT_TRUE(_GTN_FILEREADWORDAT(h, &w, 14));
    EXPECT_EQ(w, 0xBEEF);
    EXPECT_TRUE(_GTN_FILEREADLONGAT(h, &l, 8));
    EXPECT_EQ(l, 0xA1B2C3D4u);
    // From 1 on, the reads without an offset must advance by their own size: the word takes 1 to
    // 2, the long 3 to 6 and the byte 7.
    EXPECT_EQ(_GTN_FILESEEK(h, kSeekStart, 1), 1u);
    EXPECT_TRUE(_GTN_FILEREADWORD(h, &w));
    EXPECT_EQ(w, 0x2233);
    EXPECT_TRUE(_GTN_FILEREADLONG(h, &l));
    EXPECT_EQ(l, 0x44556677u);
    EXPECT_TRUE(_GTN_FILEREADBYTE(h, &b));
    EXPECT_EQ(b, 0x99);
}

TEST_F(FileAccess, ShortReadsReport208) {
    int16_t h = OpenWith("r", Pattern(10));
    uint8_t buffer[16];
    struct Case {
        uint32_t offset;
        uint32_t count;
        uint32_t expected;
    };
    // The file has 10 bytes: from 4 there are 6 left of the 10 asked for, and from 10 or 20 there
    // are none. A partial read still returns its count but sets the error, just as an empty one
    // does.
    const Case cases[] = {{0, 10, 10}, {4, 10, 6}, {10, 1, 0}, {20, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        ClearError();
        EXPECT_EQ(_GTN_FILEREADAT(h, buffer, c.count, c.offset), c.expected);
        EXPECT_EQ(KevaError(), c.expected == c.count ? 0 : kErrReadError);
    }
    uint32_t l;
    ClearError();
    // Only bytes 8 and 9 are left of the four needed, and the typed reads answer false instead of
    // giving a count.
    EXPECT_FALSE(_GTN_FILEREADLONGAT(h, &l, 8));
    EXPECT_EQ(KevaError(), kErrReadError);
}

TEST_F(FileAccess, InjectedShortReadReports208) {
    int16_t h = OpenWith("r", Pattern(100));
    uint8_t buffer[100] = {};
    // The second read from here on delivers 30 bytes at most; the first goes through untouched.
    FailNthFileRead(2, 30);
    EXPECT_EQ(_GTN_FILEREADAT(h, buffer, 10, 0), 10u);
    EXPECT_EQ(KevaError(), 0);
    EXPECT_EQ(_GTN_FILEREADAT(h, buffer, 100, 0), 30u);
    EXPECT_EQ(KevaError(), kErrReadError);
    ClearError();
    EXPECT_EQ(_GTN_FILEREADAT(h, buffer, 100, 0), 100u);   // not sticky
    EXPECT_EQ(KevaError(), 0);
    // Counts the requests made to the layer, the cut one included, even if the bytes were already
    // read ahead.
    EXPECT_EQ(FileReadCount(), 3u);
}

TEST_F(FileAccess, InjectedShortWriteReports207AndWritesThePrefix) {
    int16_t h = OpenWith("w", {});
    std::vector<uint8_t> data = Pattern(64);
    // The first 10 of the 64 bytes do reach the file, so its length becomes 10 and not 0 or 64.
    // The next write works, because the fault is not sticky.
    FailNthFileWrite(1, 10);
    EXPECT_EQ(_GTN_FILEWRITEAT(h, data.data(), 64, 0), 10u);
    EXPECT_EQ(KevaError(), kErrWriteError);
    EXPECT_EQ(_GTN_FILELENGTH(h), 10u);
    ClearError();
    EXPECT_TRUE(_GTN_FILEWRITELONGAT(h, 5, 0));
    EXPECT_EQ(KevaError(), 0);
}

TEST_F(FileAccess, StickyWriteFaultStopsEveryLaterWrite) {
    int16_t h = OpenWith("w", {});
    // The third argument keeps the fault in force from the second write on.
    FailNthFileWrite(2, 0, true);
    EXPECT_TRUE(_GTN_FILEWRITELONGAT(h, 1, 0));
    EXPECT_FALSE(_GTN_FILEWRITELONGAT(h, 2, 4));
    EXPECT_FALSE(_GTN_FILEWRITELONGAT(h, 3, 8));
    // Cutting the file counts as a write and so meets the fault too, but it reports a permission
    // error where a plain write reports a write error.
    EXPECT_FALSE(_GTN_FILESETLENGTH(h, 0));
    EXPECT_EQ(KevaError(), kErrNoAccessPermission);
    EXPECT_EQ(FileWriteCount(), 5u);   // three writes, the truncation and its undo
    Close(h);
    // Only the first long got through, stored low byte first.
    EXPECT_EQ(ReadFile(dir_ / "w"), (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(FileAccess, WriteZerosGoesIn512ByteChunks) {
    int16_t h = OpenWith("z", std::vector<uint8_t>(2000, 0xFF));
    // The count comes before the offset: 1300 bytes from 100 clear 100 to 1399, and the 0xFF on
    // both sides has to survive.
    EXPECT_EQ(_GTN_FILEWRITEZEROS(h, 1300, 100), 1300u);
    EXPECT_EQ(FileWriteCount(), 3u);   // 512, 512, 276
    std::vector<uint8_t> bytes(2000);
    EXPECT_EQ(_GTN_FILEREADAT(h, bytes.data(), 2000, 0), 2000u);
    for (size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i], (i >= 100 && i < 1400) ? 0 : 0xFF) << i;
    }
    // The first short chunk stops the run.
    ClearFileFaults();
    FailNthFileWrite(2, 100);
    // The whole first chunk and the 100 bytes of the second were written: 512 + 100 = 612. The
    // third chunk is not tried, so the count of writes stays at 2.
    EXPECT_EQ(_GTN_FILEWRITEZEROS(h, 1300, 0), 612u);
    EXPECT_EQ(KevaError(), kErrWriteError);
    EXPECT_EQ(FileWriteCount(), 2u);
}

TEST_F(FileAccess, SetLengthCutsAndExtendsKeepingThePosition) {
    int16_t h = OpenWith("l", Pattern(100));
    // The position is 40 throughout, even while the file is only 30 or 0 bytes long; changing the
    // length must not pull it back.
    EXPECT_EQ(_GTN_FILESEEK(h, kSeekStart, 40), 40u);
    struct Case {
        uint32_t length;
        uint32_t writes;
    };
    // Cutting is one write, and so is setting the length it already has. Growing from 30 to 1330
    // adds 1300 zeros in three chunks of up to 512, and one more byte takes a single write.
    const Case cases[] = {{30, 1}, {30, 1}, {1330, 3}, {1331, 1}, {0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Sets the write count back to 0, so that each row counts only its own writes.
        ClearFileFaults();
        EXPECT_TRUE(_GTN_FILESETLENGTH(h, c.length));
        EXPECT_EQ(_GTN_FILELENGTH(h), c.length);
        EXPECT_EQ(_GTN_FILETELL(h), 40u);
        EXPECT_EQ(FileWriteCount(), c.writes);
    }
    EXPECT_TRUE(_GTN_FILESETLENGTH(h, 30));
    // Growth is relative: 30 + 70 = 100, then 100 - 60 = 40. Taking off 41 would go below 0, so it
    // is refused and the length stays.
    EXPECT_TRUE(_GTN_FILEGROW(h, 70));
    EXPECT_EQ(_GTN_FILELENGTH(h), 100u);
    EXPECT_TRUE(_GTN_FILEGROW(h, -60));
    EXPECT_EQ(_GTN_FILELENGTH(h), 40u);
    EXPECT_FALSE(_GTN_FILEGROW(h, -41));
    EXPECT_EQ(_GTN_FILELENGTH(h), 40u);
    std::vector<uint8_t> bytes(40);
    EXPECT_EQ(_GTN_FILEREADAT(h, bytes.data(), 40, 0), 40u);
    EXPECT_EQ(bytes, std::vector<uint8_t>(40, 0));   // cut to 0 before, then grown with zeros
}

TEST_F(FileAccess, FailedGrowthRestoresTheLengthAndReports206) {
    int16_t h = OpenWith("g", Pattern(100));
    EXPECT_EQ(_GTN_FILESEEK(h, kSeekStart, 7), 7u);
    // Growing by 1400 bytes writes a chunk of 512 and then only 5 bytes of the next. The added
    // part must be cut off again, and since the fault is not sticky this undo can succeed.
    FailNthFileWrite(2, 5);
    EXPECT_FALSE(_GTN_FILESETLENGTH(h, 1500));
    // The short write inside a growth is reported as a full disk and not as kErrWriteError.
    EXPECT_EQ(KevaError(), kErrDiskFull);
    EXPECT_EQ(_GTN_FILELENGTH(h), 100u);
    EXPECT_EQ(_GTN_FILETELL(h), 7u);
    // A refused cut is a permission failure.
    ClearFileFaults();
    FailNthFileWrite(1);
    EXPECT_FALSE(_GTN_FILESETLENGTH(h, 10));
    EXPECT_EQ(KevaError(), kErrNoAccessPermission);
    EXPECT_EQ(_GTN_FILELENGTH(h), 100u);
}

TEST_F(FileAccess, MoveBytesIsOverlapSafeBothWays) {
    struct Case {
        uint32_t source;
        uint32_t destination;
        uint32_t count;
    };
    // The direction matters when the ranges overlap. Moving 0 to 1 front first, a first chunk of
    // 512 bytes would be written to 1 to 512 and spoil byte 512 before the next chunk reads it.
    // Moves up therefore have to start at the back and moves down at the front.
    const Case cases[] = {
        {100, 0, 1500},      // down, overlapping
        {0, 100, 1500},      // up, overlapping
        {0, 1, 1300},        // up by one byte, many chunks
        {600, 599, 1000},
        {0, 2000, 512},      // apart
        {300, 300, 700},     // onto itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << " -> " << c.destination);
        std::vector<uint8_t> before = Pattern(3000);
        int16_t h = OpenWith("m", before);
        EXPECT_TRUE(_GTN_FILEMOVEBYTES(h, c.source, c.destination, c.count));
        // Built from the untouched bytes, so the expected result doesn't depend on the order of
        // copying. The ranges stay inside the 3000 bytes, and the length doesn't change.
        std::vector<uint8_t> expected = before;
        std::copy(before.begin() + c.source, before.begin() + c.source + c.count,
                  expected.begin() + c.destination);
        std::vector<uint8_t> after(3000);
        EXPECT_EQ(_GTN_FILEREADAT(h, after.data(), 3000, 0), 3000u);
        EXPECT_EQ(after, expected);
        Close(h);
    }
}

TEST_F(FileAccess, MoveOfNothingTouchesNothing) {
    int16_t h = OpenWith("m", Pattern(10));
    // The two places differ, but a count of 0 succeeds before a byte is read or written.
    EXPECT_TRUE(_GTN_FILEMOVEBYTES(h, 5, 0, 0));
    EXPECT_EQ(FileWriteCount(), 0u);
    EXPECT_EQ(FileReadCount(), 0u);
}

TEST_F(FileAccess, MoveStopsAtTheFirstShortTransfer) {
    int16_t h = OpenWith("m", Pattern(2000));
    // The second write stores only 3 bytes. The count of 2 below shows that the move stops there
    // and doesn't go on with later chunks.
    FailNthFileWrite(2, 3);
    EXPECT_FALSE(_GTN_FILEMOVEBYTES(h, 1000, 0, 1000));
    EXPECT_EQ(KevaError(), kErrWriteError);
    EXPECT_EQ(FileWriteCount(), 2u);
    ClearFileFaults();
    ClearError();
    // From 1800 the file has only 200 of the 1000 bytes, so here it is the reading that falls
    // short.
    EXPECT_FALSE(_GTN_FILEMOVEBYTES(h, 1800, 0, 1000));   // reads past the end
    EXPECT_EQ(KevaError(), kErrReadError);
}

TEST_F(FileAccess, LocksConflictBetweenHandles) {
    int16_t a = OpenWith("k", Pattern(1000), kOpenReadOnly);
    Counted path = P(dir_ / "k");
    int16_t b = Keep(_GTN_FILEOPEN(path.data(), kOpenReadOnly));
    ASSERT_NE(b, -1);
    // A lock starts at the handle's current position, so a seek has to come first; this one covers
    // bytes 100 to 199.
    EXPECT_EQ(_GTN_FILESEEK(a, kSeekStart, 100), 100u);
    EXPECT_TRUE(_GTN_FILELOCK(a, 100));
    struct Case {
        uint32_t at;
        uint32_t length;
        bool locks;
    };
    // The first three ranges share at least one byte with 100 to 199: 0 to 100 touches its first,
    // 199 to 203 its last. 0 to 99 and 200 to 249 only border on it and must lock.
    const Case cases[] = {{150, 10, false}, {0, 101, false}, {199, 5, false}, {0, 100, true}, {200, 50, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        ClearError();
        EXPECT_EQ(_GTN_FILESEEK(b, kSeekStart, int32_t(c.at)), c.at);
        EXPECT_EQ(_GTN_FILELOCK(b, c.length), c.locks);
        EXPECT_EQ(KevaError(), c.locks ? 0 : kErrCantLockFile);
        if (c.locks) {
            // Released at once and from the same position, so that the row leaves no lock behind.
            EXPECT_TRUE(_GTN_FILEUNLOCK(b, c.length));
        }
    }
    // The handle itself cannot lock a range twice.
    EXPECT_EQ(_GTN_FILESEEK(a, kSeekStart, 120), 120u);
    EXPECT_FALSE(_GTN_FILELOCK(a, 5));
    EXPECT_EQ(KevaError(), kErrCantLockFile);
    // Once unlocked, the other handle gets it.
    EXPECT_EQ(_GTN_FILESEEK(a, kSeekStart, 100), 100u);
    EXPECT_TRUE(_GTN_FILEUNLOCK(a, 100));
    EXPECT_EQ(_GTN_FILESEEK(b, kSeekStart, 150), 150u);
    EXPECT_TRUE(_GTN_FILELOCK(b, 10));
}

TEST_F(FileAccess, UnlockMustNameALockedRange) {
    int16_t h = OpenWith("u", Pattern(100));
    EXPECT_FALSE(_GTN_FILEUNLOCK(h, 10));
    EXPECT_EQ(KevaError(), kErrCantUnlockFile);
    EXPECT_TRUE(_GTN_FILELOCK(h, 10));
    ClearError();
    // A range one byte shorter than the lock is refused and releases nothing: the exact range of
    // 10 can still be unlocked afterwards, but only once.
    EXPECT_FALSE(_GTN_FILEUNLOCK(h, 9));
    EXPECT_EQ(KevaError(), kErrCantUnlockFile);
    EXPECT_TRUE(_GTN_FILEUNLOCK(h, 10));
    ClearError();
    EXPECT_FALSE(_GTN_FILEUNLOCK(h, 10));
    EXPECT_EQ(KevaError(), kErrCantUnlockFile);
}

TEST_F(FileAccess, SeekTellAndLength) {
    int16_t h = OpenWith("s", Pattern(50));
    EXPECT_EQ(_GTN_FILESEEK(h, kSeekEnd, -10), 40u);
    // Asking for the length must not move the position, which the next line checks.
    EXPECT_EQ(_GTN_FILELENGTH(h), 50u);
    EXPECT_EQ(_GTN_FILETELL(h), 40u);
    EXPECT_EQ(_GTN_FILESEEK(h, kSeekCurrent, 5), 45u);
    // A place before the start and an unknown origin both give kBadFilePosition, and the position
    // stays at 45.
    EXPECT_EQ(_GTN_FILESEEK(h, kSeekStart, -1), kBadFilePosition);
    EXPECT_EQ(_GTN_FILESEEK(h, 7, 0), kBadFilePosition);
    EXPECT_EQ(_GTN_FILETELL(h), 45u);
    EXPECT_EQ(_GTN_FILETELL(999), kBadFilePosition);
    EXPECT_TRUE(_GTN_FILECOMMIT(h));
}

TEST_F(FileAccess, CopyMovesTheWholeFile) {
    struct Case {
        size_t sourceLength;
        size_t oldDestinationLength;
        uint32_t writes;
    };
    // An empty source into an empty file needs no write, and 70000 bytes go over in three chunks.
    // With 10 bytes over 500 the second write is the cut that removes the old tail.
    const Case cases[] = {{0, 0, 0}, {100, 0, 1}, {70000, 0, 3}, {10, 500, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceLength);
        int16_t source = OpenWith("from", Pattern(c.sourceLength), kOpenReadOnly);
        int16_t destination = OpenWith("to", std::vector<uint8_t>(c.oldDestinationLength, 9));
        Counted path = P(dir_ / "to");
        // Resets the count left by the row before; only the writes of the copy itself are to be
        // counted.
        ClearFileFaults();
        EXPECT_TRUE(_GTN_FILECOPYDATA(source, destination, path.data()));
        EXPECT_EQ(FileWriteCount(), c.writes);
        Close(destination);
        Close(source);
        EXPECT_EQ(ReadFile(dir_ / "to"), Pattern(c.sourceLength));
    }
}

TEST_F(FileAccess, CopyLongerThanTheFreeSpaceFailsBeforeWriting) {
    int16_t source = OpenWith("from", Pattern(1000), kOpenReadOnly);
    int16_t destination = OpenWith("to", {});
    Counted path = P(dir_ / "to");
    // One byte short of the 1000 needed. The space is checked before the first transfer, so
    // neither file is touched; exactly 1000 is enough.
    OverrideDiskFree(999);
    EXPECT_FALSE(_GTN_FILECOPYDATA(source, destination, path.data()));
    EXPECT_EQ(KevaError(), kErrDiskFull);
    EXPECT_EQ(FileWriteCount(), 0u);
    EXPECT_EQ(FileReadCount(), 0u);
    OverrideDiskFree(1000);
    EXPECT_TRUE(_GTN_FILECOPYDATA(source, destination, path.data()));
}

TEST_F(FileAccess, CopyReportsShortTransfers) {
    int16_t source = OpenWith("from", Pattern(40000), kOpenReadOnly);
    int16_t destination = OpenWith("to", {});
    Counted path = P(dir_ / "to");
    // The 40000 bytes don't fit in one chunk, so there is a second write for the fault to hit.
    FailNthFileWrite(2, 1);
    EXPECT_FALSE(_GTN_FILECOPYDATA(source, destination, path.data()));
    EXPECT_EQ(KevaError(), kErrWriteError);
    ClearFileFaults();
    // Now the source's first read is cut to 5 bytes, and the copy reports the reading side.
    FailNthFileRead(1, 5);
    EXPECT_FALSE(_GTN_FILECOPYDATA(source, destination, path.data()));
    EXPECT_EQ(KevaError(), kErrReadError);
}

TEST_F(FileAccess, CopyToCreatesTheDestination) {
    int16_t source = OpenWith("from", Pattern(600), kOpenReadOnly);
    Counted path = P(dir_ / "copy");
    EXPECT_TRUE(_GTN_FILECOPYTO(source, path.data()));
    EXPECT_EQ(ReadFile(dir_ / "copy"), Pattern(600));
    // The source has 600 bytes, so the copy has to fail for want of space.
    OverrideDiskFree(10);
    Counted tight = P(dir_ / "tight");
    EXPECT_FALSE(_GTN_FILECOPYTO(source, tight.data()));
    EXPECT_EQ(KevaError(), kErrDiskFull);   // the first cause stays reported
    ClearFileFaults();
    Counted bad = P(dir_ / "no-folder/copy");
    ClearError();
    EXPECT_FALSE(_GTN_FILECOPYTO(source, bad.data()));
    EXPECT_EQ(KevaError(), kErrCantCreateStack);
}

TEST_F(FileAccess, FreeSpaceIsReported) {
    int16_t h = OpenWith("f", {1});
    EXPECT_GT(_GTN_GETDISKFREE(h), 0u);
    // The handle -1 stands for no file and still gets an answer, whereas 999, which is not open,
    // gives 0.
    EXPECT_GT(_GTN_GETDISKFREE(-1), 0u);
    Counted path = P(dir_ / "not-yet-there.sta");
    // The file need not exist, so a caller can ask about the space before creating it.
    EXPECT_GT(_GTN_GETDISKFREEFORPATH(path.data()), 0u);
    EXPECT_EQ(_GTN_GETDISKFREE(999), 0u);
}

TEST_F(FileAccess, ReadOnlyAttribute) {
    WriteFile(dir_ / "rw", {1});
    WriteFile(dir_ / "ro", {1});
    std::filesystem::permissions(dir_ / "ro", std::filesystem::perms::owner_read);
    Counted rw = P(dir_ / "rw");
    Counted ro = P(dir_ / "ro");
    Counted missing = P(dir_ / "missing");
    EXPECT_FALSE(_GTN_ISFILEREADONLY(rw.data()));
    EXPECT_TRUE(_GTN_ISFILEREADONLY(ro.data()));
    // A missing file counts as read-only, so a false answer also tells the caller that the file is
    // there.
    EXPECT_TRUE(_GTN_ISFILEREADONLY(missing.data()));
}

TEST_F(FileAccess, TempFileNameDoesNotExist) {
    Counted full{};
    Counted name{};
    // The flag chooses between a full path (false) and the bare name (true).
    ASSERT_TRUE(_GTN_GETTEMPFILENAME(full.data(), false));
    ASSERT_TRUE(_GTN_GETTEMPFILENAME(name.data(), true));
    EXPECT_FALSE(_GTN_FILEEXISTS(full.data()));
    EXPECT_TRUE(_GTN_HASFOLDERPART(full.data()));
    EXPECT_FALSE(_GTN_HASFOLDERPART(name.data()));
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix.
    EXPECT_EQ(S(name.data()).rfind("~STK", 0), 0u);
    EXPECT_NE(S(full.data()), S(name.data()));
}

TEST_F(FileAccess, CurrentFolderRoundTrip) {
    // The current folder belongs to the process, so it is kept and put back at the end for the
    // other tests.
    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::create_directory(dir_.path() / "here");
    Counted folder = P(dir_ / "here/");
    EXPECT_TRUE(_GTN_CHANGEDIR(folder.data()));   // the trailing separator is dropped
    Counted current{};
    EXPECT_TRUE(_GTN_GETCURRENTDIR(current.data()));
    EXPECT_EQ(S(current.data()), std::filesystem::canonical(dir_.path() / "here").string());
    Counted missing = P(dir_ / "nowhere");
    EXPECT_FALSE(_GTN_CHANGEDIR(missing.data()));
    std::filesystem::current_path(cwd);
}

TEST_F(FileAccess, SystemPathsAreTranslated) {
    std::filesystem::create_directories(dir_.path() / "Stacks" / "Sub");
    WriteFile(dir_ / "Stacks/Sub/Home.sta", {5, 6});
    // Drive letters map to folders through a table that outlives the test; ClearDriveFolders
    // empties it at the end.
    SetDriveFolder('Q', dir_.path().string());
    const std::string cases[] = {
        "Q:\\Stacks\\Sub\\Home.sta",
        "q:\\STACKS\\sub\\HOME.STA",          // case-blind where the exact name is missing
        (dir_ / "stacks\\SUB/home.sta"),          // both separators
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        Counted path = P(c);
        EXPECT_TRUE(_GTN_FILEEXISTS(path.data()));
        int16_t h = Keep(_GTN_FILEOPEN(path.data(), kOpenReadOnly));
        ASSERT_NE(h, -1);
        // The open writes back the spelling found on disk, whatever case and separators the caller
        // used.
        EXPECT_EQ(S(path.data()), std::filesystem::canonical(dir_.path() / "Stacks/Sub/Home.sta").string());
        EXPECT_EQ(_GTN_FILELENGTH(h), 2u);
        Close(h);
    }
    // The folder is found as "Stacks" in spite of the lower case, while the new file keeps the
    // spelling given here.
    Counted renamed = P("Q:\\stacks\\Moved.sta");
    Counted from = P("Q:\\STACKS\\SUB\\home.sta");
    EXPECT_TRUE(_GTN_FILERENAME(from.data(), renamed.data()));
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / "Stacks" / "Moved.sta"));
    EXPECT_TRUE(_GTN_FILEDELETE(renamed.data()));
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "Stacks" / "Moved.sta"));
    ClearDriveFolders();
}

TEST_F(FileAccess, FullPathsAndDrives) {
    std::filesystem::create_directory(dir_.path() / "f");
    std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path() / "f");
    Counted relative = P("new.sta");
    Counted full{};
    // With a separate output the input stays as it was; with a null output the result replaces the
    // input.
    EXPECT_TRUE(_GTN_GETFULLPATH(relative.data(), full.data()));
    EXPECT_EQ(S(full.data()), (std::filesystem::canonical(dir_.path() / "f") / "new.sta").string());
    EXPECT_EQ(S(relative.data()), "new.sta");
    EXPECT_TRUE(_GTN_GETFULLPATH(relative.data(), nullptr));   // in place
    EXPECT_EQ(S(relative.data()), S(full.data()));
    // A name that fits, whose full form does not.
    Counted tooLong = P(std::string(250, 'x'));
    Counted out{};
    EXPECT_FALSE(_GTN_GETFULLPATH(tooLong.data(), out.data()));
    std::filesystem::current_path(cwd);
    // A medium that cannot be told is taken as removable; memory file systems are not.
    Counted missing = P("/no/such/folder/x.sta");
    EXPECT_TRUE(_GTN_ISREMOVABLEDRIVE(missing.data()));
    Counted proc = P("/proc/self");
    EXPECT_FALSE(_GTN_ISREMOVABLEDRIVE(proc.data()));
}

}  // namespace

// The layer keeps each handle's position, length and the bytes it read
// ahead: whatever mix of writes, reads, seeks, truncations, growth and
// failed writes a handle sees, every read and length agrees with a model of
// the file's bytes, and so does the file itself.
TEST_F(FileAccess, ReadsAndLengthsFollowEveryChangeThroughTheHandle) {
    std::vector<uint8_t> model(40000);
    // A fixed seed gives the same steps on every run, so the step number in a failure message can
    // be reached again.
    std::mt19937 random(5);
    for (uint8_t& b : model) b = uint8_t(random());
    int16_t h = OpenWith("model.sta", model);
    ASSERT_NE(h, -1);
    // Gives 0 to n - 1. n must not be 0, so the calls with the current length add something to it:
    // the file may have been cut to nothing.
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const uint32_t length = uint32_t(model.size());
        // Draws 5 and 6 both fall to the default branch, so reads past or inside the file come up
        // twice as often as the other steps.
        switch (pick(7)) {
        case 0: {   // a write somewhere, sometimes past the end
            // One write in four may be up to 30000 bytes long, the others up to 200. The start can
            // lie up to 99 bytes beyond the end.
            const uint32_t at = pick(length + 100), n = 1 + pick(pick(4) == 0 ? 30000 : 200);
            std::vector<uint8_t> bytes(n);
            for (uint8_t& b : bytes) b = uint8_t(random());
            ASSERT_EQ(_GTN_FILEWRITEAT(h, bytes.data(), n, at), n);
            // A write beyond the end leaves a gap, which the file fills with zeros; the model does
            // the same before it takes the new bytes.
            if (at > model.size()) model.resize(at, 0);
            if (at + n > model.size()) model.resize(at + n);
            std::copy(bytes.begin(), bytes.end(), model.begin() + at);
            break;
        }
        case 1: {   // a write that a fault takes whole leaves everything as it was
            uint8_t byte = 7;
            const uint32_t at = pick(length + 1);
            FailNthFileWrite(1, 0, false);
            EXPECT_EQ(_GTN_FILEWRITEAT(h, &byte, 1, at), 0u);
            ClearFileFaults();
            // At the very end there is no byte to read back. Elsewhere the old byte must come
            // back, not the refused 7, even if the layer holds that stretch in memory.
            if (at < length) {
                EXPECT_EQ(_GTN_FILEREADAT(h, &byte, 1, at), 1u);
                EXPECT_EQ(byte, model[at]);
            }
            break;
        }
        case 2: {   // shorter or longer
            // Half of the draws cut, down to 0 at the least; the others keep the length or add up
            // to 4999 zeros.
            const uint32_t to = pick(2) ? pick(length + 1) : length + pick(5000);
            ASSERT_TRUE(_GTN_FILESETLENGTH(h, to));
            model.resize(to, 0);
            break;
        }
        case 3:
            EXPECT_EQ(_GTN_FILELENGTH(h), length);
            break;
        case 4: {   // a read at the current position after a seek
            const uint32_t at = pick(length + 1);
            EXPECT_EQ(_GTN_FILESEEK(h, 0, int32_t(at)), at);
            EXPECT_EQ(_GTN_FILETELL(h), at);
            uint32_t value = 0;
            // Near the end fewer than four bytes are left; the long must then fail, and its value
            // is not looked at.
            const bool whole = at + 4 <= length;
            EXPECT_EQ(_GTN_FILEREADLONG(h, &value), whole);
            if (whole) {
                EXPECT_EQ(value, GetLE32(model.data() + at));
            }
            break;
        }
        default: {   // reads near and far, short and long, some past the end
            const uint32_t at = pick(length + 10), n = 1 + pick(pick(5) == 0 ? 40000 : 300);
            std::vector<uint8_t> got(n, 0xEE);
            // Beyond the end nothing is expected, otherwise the smaller of what is asked for and
            // what is left.
            const uint32_t expected = at >= length ? 0 : std::min(n, length - at);
            EXPECT_EQ(_GTN_FILEREADAT(h, got.data(), n, at), expected);
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + expected, model.begin() + at));
            break;
        }
        }
        if (HasFatalFailure()) return;
    }
    Close(h);
    EXPECT_EQ(ReadFile(dir_ / "model.sta"), model);
}

// Blocks added at the end and read back at once, as a save does, among reads
// further back, rewrites and cuts: every read sees what the file holds.
TEST_F(FileAccess, BytesAddedAtTheEndReadBackAsWritten) {
    std::vector<uint8_t> model(3000);
    std::mt19937 random(11);
    for (uint8_t& b : model) b = uint8_t(random());
    int16_t h = OpenWith("appends.sta", model);
    ASSERT_NE(h, -1);
    auto pick = [&](uint32_t n) { return uint32_t(random() % n); };
    for (int step = 0; step < 2000; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_EQ(_GTN_FILELENGTH(h), model.size());
        const uint32_t length = uint32_t(model.size());
        // Draws 3 and 4 both append, so about two steps in five make the file longer.
        switch (pick(5)) {
        case 0: {   // something further back, to fill a window there
            // The length can't be 0 here: cuts happen only above 200 bytes and take off at most
            // 199.
            const uint32_t at = pick(length), n = 1 + pick(64);
            std::vector<uint8_t> got(n);
            const uint32_t expected = std::min(n, length - at);
            EXPECT_EQ(_GTN_FILEREADAT(h, got.data(), n, at), expected);
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + expected, model.begin() + at));
            break;
        }
        case 1:   // a rewrite over bytes already there
            // The guard keeps the argument of pick above 0. The highest start is length - 17, so
            // the 16 bytes stay inside the file and its length doesn't change.
            if (length > 16) {
                const uint32_t at = pick(length - 16);
                uint8_t bytes[16];
                for (uint8_t& b : bytes) b = uint8_t(random());
                ASSERT_EQ(_GTN_FILEWRITEAT(h, bytes, 16, at), 16u);
                std::copy(bytes, bytes + 16, model.begin() + at);
            }
            break;
        case 2:   // shorter now and then
            if (pick(8) == 0 && length > 200) {
                const uint32_t to = length - pick(200);
                ASSERT_TRUE(_GTN_FILESETLENGTH(h, to));
                model.resize(to);
            }
            break;
        default: {   // a block at the end, read back at once
            // Blocks are multiples of 16: mostly 16 to 192 bytes, and in about one of six draws up
            // to 24000.
            const uint32_t n = 16 * (1 + pick(pick(6) == 0 ? 1500 : 12));
            std::vector<uint8_t> bytes(n);
            for (uint8_t& b : bytes) b = uint8_t(random());
            ASSERT_EQ(_GTN_FILEWRITEAT(h, bytes.data(), n, length), n);
            model.insert(model.end(), bytes.begin(), bytes.end());
            // n is at least 16, so this is 12. With 3000 bytes and a block of 32, the read starts
            // at 3020, asks for 16 bytes and gets the last 12.
            const uint32_t back = std::min<uint32_t>(n, 12);
            std::vector<uint8_t> got(back + 4, 0xEE);
            // Asking for more than there is reads up to the end.
            EXPECT_EQ(_GTN_FILEREADAT(h, got.data(), back + 4, length + n - back), back);
            EXPECT_TRUE(std::equal(got.begin(), got.begin() + back, bytes.end() - back));
            break;
        }
        }
        if (HasFatalFailure()) return;
    }
    // Everything the handle wrote is in the file, in order.
    std::vector<uint8_t> all(model.size());
    EXPECT_EQ(_GTN_FILEREADAT(h, all.data(), uint32_t(all.size()), 0), all.size());
    EXPECT_EQ(all, model);
    Close(h);
    EXPECT_EQ(ReadFile(dir_ / "appends.sta"), model);
}

// Reads through two handles in turn, one of them closed and another file
// opened (most often under the same handle number): each read sees its own
// file's bytes, never what the layer held for the file read before.
TEST_F(FileAccess, ReadsInTurnThroughHandlesSeeTheirOwnFiles) {
    std::vector<uint8_t> a(5000), b(5000), c(5000);
    for (size_t i = 0; i < a.size(); ++i) {
        // At equal offsets a differs from b and from c: the differences 6i + 1 and 12i + 5 are
        // odd, so they can't be multiples of 256. Bytes from the wrong file therefore show at
        // once.
        a[i] = uint8_t(i);
        b[i] = uint8_t(i * 7 + 1);
        c[i] = uint8_t(i * 13 + 5);
    }
    int16_t ha = OpenWith("a.sta", a);
    int16_t hb = OpenWith("b.sta", b);
    ASSERT_NE(ha, -1);
    ASSERT_NE(hb, -1);
    uint8_t got[16];
    // Reads the same offsets from both files in turn, so that bytes held for one would be the
    // wrong answer for the other.
    for (uint32_t at = 0; at < 4000; at += 997) {
        ASSERT_EQ(_GTN_FILEREADAT(ha, got, 16, at), 16u);
        EXPECT_TRUE(std::equal(got, got + 16, a.begin() + at));
        ASSERT_EQ(_GTN_FILEREADAT(hb, got, 16, at), 16u);
        EXPECT_TRUE(std::equal(got, got + 16, b.begin() + at));
    }
    EXPECT_EQ(_GTN_FILELENGTH(hb), 5000u);
    Close(hb);
    // Shorter than b, so a length kept from the closed file would show as 5000 and not 3000.
    WriteFile(dir_ / "c.sta", std::vector<uint8_t>(c.begin(), c.begin() + 3000));
    Counted path = P(dir_ / "c.sta");
    int16_t hc = Keep(_GTN_FILEOPEN(path.data(), kOpenReadWrite));
    ASSERT_NE(hc, -1);
    EXPECT_EQ(_GTN_FILELENGTH(hc), 3000u);
    // The loop read b at 997 too, and b and c have no equal bytes in this stretch, so leftovers
    // under a reused handle number can't pass.
    ASSERT_EQ(_GTN_FILEREADAT(hc, got, 16, 997), 16u);
    EXPECT_TRUE(std::equal(got, got + 16, c.begin() + 997));
    // Closing b and opening c must not disturb what the first handle reads.
    ASSERT_EQ(_GTN_FILEREADAT(ha, got, 16, 1994), 16u);
    EXPECT_TRUE(std::equal(got, got + 16, a.begin() + 1994));
}

// A card's blocks and its parts' lie in neighbouring stretches of the file,
// and a visit walks forward through both, each block read as its header and
// then the rest: one walk takes the even blocks, the other the odd ones a few
// blocks behind. Every read sees the file's bytes, and the file is read from
// the host about once over, not once for each walk.
TEST_F(FileAccess, TwoWalksForwardThroughNeighbouringBlocksReadTheFileAboutOnce) {
    for (const uint32_t lag : {1u, 3u, 12u}) {
        SCOPED_TRACE("lag " + std::to_string(lag));
        std::vector<uint8_t> model(600000);
        std::mt19937 random(lag);
        for (uint8_t& b : model) b = uint8_t(random());
        int16_t h = OpenWith("walks" + std::to_string(lag) + ".sta", model);
        ASSERT_NE(h, -1);
        std::vector<std::pair<uint32_t, uint32_t>> blocks;   // place, length
        // Blocks of 40 to 299 bytes follow each other without gaps. Stopping while 300 bytes are
        // left keeps the last one inside the file.
        for (uint32_t at = 0; at + 300 < model.size();) {
            const uint32_t n = 40 + uint32_t(random() % 260);
            blocks.push_back({at, n});
            at += n;
        }
        // Sets the counters to 0, so that the limit below applies to the two walks alone.
        ClearFileFaults();
        auto readBlock = [&](size_t b) {
            const auto [at, n] = blocks[b];
            std::vector<uint8_t> got(n);
            // The first 12 bytes come as a request of their own, as a reader must see the header
            // before it knows the length. The shortest block has 40, so at least 28 remain.
            ASSERT_EQ(_GTN_FILEREADAT(h, got.data(), 12, at), 12u);
            ASSERT_EQ(_GTN_FILEREADAT(h, got.data() + 12, n - 12, at + 12), n - 12);
            ASSERT_TRUE(std::equal(got.begin(), got.end(), model.begin() + at)) << "block " << b;
        };
        // The extra rounds let the later walk finish. With a lag of 3, round 3 reads blocks 6 and
        // 1, round 4 blocks 8 and 3; the two conditions skip a walk that hasn't begun or is done.
        for (size_t i = 0; i < blocks.size() / 2 + lag; ++i) {
            if (2 * i < blocks.size()) readBlock(2 * i);
            if (i >= lag && 2 * (i - lag) + 1 < blocks.size()) readBlock(2 * (i - lag) + 1);
            // A failed assertion in the lambda only leaves the lambda, so the test has to ask for
            // it here and stop.
            if (HasFatalFailure()) return;
        }
        // One pass takes about the file's size divided by the read-ahead, and 2 is left for the
        // edges. If the walks kept pushing out each other's bytes, the count would be far higher.
        EXPECT_LE(FileHostReadCount(), model.size() / kReadAheadBytes + 2);
        Close(h);
    }
}
