// Splitting and joining counted paths.
#include <gtest/gtest.h>

#include "stackdb/keva.h"
#include "stackdb/keva_test_support.h"

using namespace keva_test;

namespace {

// Runs the path helpers over tables of plain strings and compares the text left in the counted
// buffers. The splitting helpers write to an output buffer, or back into the source when the
// output is null; joining and setting an extension edit their first argument and return whether
// the result fitted. Byte 0 of a buffer holds the length, so a path ends at 255 characters, and a
// refused edit must leave it as it was.
TEST(FilePaths, Parts) {
    struct Case {
        const char* path;
        bool hasFolder;
        const char* name;
        const char* folder;
        const char* extension;
    };
    // The last separator of either kind splits the path and stays with the folder, so folder plus
    // name gives the path again: "a\b/c.d.e" splits into "a\b/" and "c.d.e". The extension starts
    // after the last period of the name.
    const Case cases[] = {
        {"C:\\DIR\\FILE.STA", true, "FILE.STA", "C:\\DIR\\", "STA"},
        {"FILE.STA", false, "FILE.STA", "", "STA"},
        {"C:\\A.B\\FILE", true, "FILE", "C:\\A.B\\", ""},   // a period in a folder is no extension
        {"C:\\", true, "", "C:\\", ""},
        {"", false, "", "", ""},
        {"/home/u/stacks/Home.sta", true, "Home.sta", "/home/u/stacks/", "sta"},
        {"a\\b/c.d.e", true, "c.d.e", "a\\b/", "e"},
        {"NAME.", false, "NAME.", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Counted path = P(c.path);
        EXPECT_EQ(_GTN_HASFOLDERPART(path.data()), c.hasFolder);
        // One buffer serves all three calls, so each must set the length anew, even for an empty
        // result: "C:\A.B\FILE" leaves a 7-character folder here before its empty extension.
        Counted out{};
        EXPECT_EQ(_GTN_GETFILENAMEPART(path.data(), out.data()), std::string(c.name).size());
        EXPECT_EQ(S(out.data()), c.name);
        _GTN_GETFOLDERPART(path.data(), out.data());
        EXPECT_EQ(S(out.data()), c.folder);
        _GTN_GETEXTENSION(path.data(), out.data());
        EXPECT_EQ(S(out.data()), c.extension);
        EXPECT_EQ(S(path.data()), c.path);   // the source stays
        Counted inPlace = path;
        _GTN_GETFILENAMEPART(inPlace.data(), nullptr);
        EXPECT_EQ(S(inPlace.data()), c.name);
        // The name call has overwritten this copy; without a fresh one the folder would be sought
        // in a bare name.
        inPlace = path;
        _GTN_GETFOLDERPART(inPlace.data(), nullptr);
        EXPECT_EQ(S(inPlace.data()), c.folder);
    }
}

TEST(FilePaths, JoinPath) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // A backslash is added unless the folder already ends in a separator, and "/" counts as one.
    // An empty folder or an empty name still gets it.
    const Case cases[] = {
        {"C:\\", "X", "C:\\X"},
        {"C:\\DIR", "X", "C:\\DIR\\X"},
        {"", "X", "\\X"},
        {"/tmp/", "a.sta", "/tmp/a.sta"},
        {"C:\\DIR", "", "C:\\DIR\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        Counted path = P(c.folder);
        Counted name = P(c.name);
        EXPECT_TRUE(_GTN_JOINPATH(path.data(), name.data()));
        EXPECT_EQ(S(path.data()), c.joined);
    }
}

TEST(FilePaths, JoinPathNeverCutsAPath) {
    // 200 + 1 for the added separator + 54 = 255, the most the length byte can hold.
    Counted folder = P(std::string(200, 'f'));
    Counted name = P(std::string(54, 'n'));
    EXPECT_TRUE(_GTN_JOINPATH(folder.data(), name.data()));   // exactly 255
    EXPECT_EQ(folder[0], 255);
    Counted longer = P(std::string(200, 'f'));
    Counted tooLong = P(std::string(55, 'n'));
    EXPECT_FALSE(_GTN_JOINPATH(longer.data(), tooLong.data()));
    // One character more makes 256. The refusal must come before the separator is written, or the
    // folder would be left with 201 characters.
    EXPECT_EQ(S(longer.data()), std::string(200, 'f'));
}

TEST(FilePaths, SetExtension) {
    struct Case {
        const char* path;
        const char* extension;   // null: only remove
        const char* result;
    };
    const Case cases[] = {
        {"C:\\A.B\\FILE", ".STA", "C:\\A.B\\FILE.STA"},
        {"C:\\DIR\\FILE.TXT", ".STA", "C:\\DIR\\FILE.STA"},
        {"FILE.TAR.GZ", ".DLL", "FILE.TAR.DLL"},
        {"FILE.TXT", nullptr, "FILE"},
        {"FILE", nullptr, "FILE"},
        {"FILE.", ".X", "FILE.X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Counted path = P(c.path);
        Counted extension = P(c.extension != nullptr ? c.extension : "");
        // Null asks for removal, which is not the same argument as a counted string of length 0.
        EXPECT_TRUE(_GTN_SETEXTENSION(path.data(), c.extension != nullptr ? extension.data() : nullptr));
        EXPECT_EQ(S(path.data()), c.result);
    }
    // There is no period to cut off first, so 253 + 4 = 257 does not fit.
    Counted full = P(std::string(253, 'f'));
    Counted ext = P(".STA");
    EXPECT_FALSE(_GTN_SETEXTENSION(full.data(), ext.data()));
    EXPECT_EQ(S(full.data()), std::string(253, 'f'));
}

}  // namespace
