// Libraries: loading shared objects, their procedures, their resources
// through the one resource registry, reference counts and load errors.
#include "platform/sys/library.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/sys/extension_resources.h"
#include "platform/sys/sys_constants.h"
#include "platform/util/charset.h"
#include "platform/util/handles.h"
#include "platform/util/resources.h"
#include "support/temp_folder.h"

namespace {

// The build must define both macros. The first names a library that loads, the second one that
// LoadLibrary has to reject with kLoadErrorInvalidLibrary.
const char* kExtension = LUMBRA_TEST_EXTENSION;
const char* kBadExtension = LUMBRA_TEST_BAD_EXTENSION;

// Stores the number in the pointer value itself, so IntName(2) is the pointer 2. The result must
// never be dereferenced or printed as text.
const char* IntName(int id) { return reinterpret_cast<const char*>(uintptr_t(id)); }

class LibraryTest : public ::testing::Test {
protected:
    // Loaded libraries outlive a test body, and gtest runs this even after a fatal ASSERT. Tests
    // may therefore end with a library still loaded without changing the counts the next test
    // sees.
    void TearDown() override { win::FreeAllLibraries(); }
};

TEST_F(LibraryTest, LoadsAndFindsProcedures) {
    win::HINSTANCE lib = win::LoadLibrary(kExtension);
    // A failed load also returns a handle, with the error code inside it, so a null check would
    // not do here.
    ASSERT_FALSE(win::IsLoadError(lib)) << win::LoadErrorOf(lib) << " " << win::GetLastLoadErrorText();
    EXPECT_EQ(win::LoadErrorOf(lib), 0u);
    // The cast must match the exported function's real signature. The compiler can't check it, and
    // calling through a wrong type is undefined.
    auto add = reinterpret_cast<int (*)(int, int)>(win::GetProcAddress(lib, "TestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 40), 42);
    EXPECT_EQ(win::GetProcAddress(lib, "NoSuchFunction"), nullptr);
    EXPECT_EQ(win::GetProcAddress(lib, IntName(1)), nullptr);   // exports are found by name only
    EXPECT_NE(win::GetProcData(lib, LUMBRA_RESOURCES_SYMBOL), nullptr);

    char path[512];
    int n = win::GetModuleFileName(lib, path, sizeof path);
    EXPECT_GT(n, 0);
    EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/') + 1), "sys_test_extension.so");
    // A path that is too long is cut, not refused: 5 bytes give the answer 4, which leaves one
    // byte for the terminating zero.
    char cut[5];
    EXPECT_EQ(win::GetModuleFileName(lib, cut, sizeof cut), 4);
    // A loaded module is found by its file name without the folder, in any letter case, with or
    // without the extension.
    EXPECT_EQ(win::GetModuleHandle("SYS_TEST_EXTENSION"), lib);
    EXPECT_EQ(win::GetModuleHandle("sys_test_extension.SO"), lib);
    EXPECT_EQ(win::GetModuleHandle("other"), nullptr);
    EXPECT_TRUE(win::FreeLibrary(lib));
    EXPECT_FALSE(win::FreeLibrary(lib));
}

TEST_F(LibraryTest, StringsAndResourcesComeThroughTheRegistry) {
    win::HINSTANCE lib = win::LoadLibrary(kExtension);
    ASSERT_FALSE(win::IsLoadError(lib)) << win::GetLastLoadErrorText();
    // The size is the buffer size given to LoadString and includes the terminating zero, so 5 cuts
    // "XFCNStackSize" to "XFCN". Text stays in Mac Roman here, where byte 0x8E is an accented e.
    // Ids 7 and 4 have no string.
    struct Case {
        unsigned id;
        int size;
        const char* text;
    } cases[] = {
        {30000, 64, "XCMDFlash"}, {30001, 64, "XFCNStackSize"}, {30001, 5, "XFCN"},
        {1002, 64, "Caf\x8e au lait"}, {7, 64, ""}, {4, 64, ""},
    };
    for (const Case& c : cases) {
        // The filling shows that a missing id still writes an empty string and doesn't leave the
        // old text in place.
        char buffer[64] = "untouched";
        EXPECT_EQ(win::LoadString(lib, c.id, buffer, c.size), int(std::string(c.text).size())) << c.id;
        EXPECT_STREQ(buffer, c.text) << c.id;
    }
    // The same strings through the utility layer's own calls.
    ModuleHandle module = win::GetResourceModuleOf(lib);
    ASSERT_NE(module, nullptr);
    // A length byte and at most 255 characters fill 256 bytes.
    unsigned char counted[256];
    ASSERT_TRUE(LoadStringResource(counted, module, 1002));
    EXPECT_EQ(CountedMacRomanToUtf8(counted), "Caf\xc3\xa9 au lait");
    EXPECT_EQ(FindNamedResource(module, "logo", 2), 0);   // known only by name

    win::HRSRC logo = win::FindResource(lib, "logo", IntName(2));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(win::SizeofResource(lib, logo), 7u);
    Handle data = win::LoadResource(lib, logo);
    ASSERT_NE(data, nullptr);
    // Compares the first 4 of the 7 bytes. The explicit length avoids relying on a terminating
    // zero in the resource data.
    EXPECT_EQ(std::string(static_cast<const char*>(win::LockResource(data)), 4), "LOGO");
    EXPECT_TRUE(win::FreeResource(data));
    EXPECT_EQ(win::FindResource(lib, "LOGO", IntName(2)), logo);

    win::HRSRC menu = win::FindResource(lib, IntName(12), IntName(300));
    ASSERT_NE(menu, nullptr);
    // One resource answers to three names: the number 12, its text name in any case, and "#12",
    // the number written as text. Equal handles prove that it is the same entry.
    EXPECT_EQ(win::FindResource(lib, "menutable", IntName(300)), menu);
    EXPECT_EQ(win::FindResource(lib, "#12", IntName(300)), menu);
    EXPECT_EQ(win::SizeofResource(lib, menu), 3u);
    EXPECT_EQ(win::FindResource(lib, IntName(13), IntName(300)), nullptr);
    EXPECT_EQ(win::FindResource(lib, "LOGO", IntName(3)), nullptr);
    EXPECT_EQ(win::FindResource(lib, "LOGO", "BITMAP"), nullptr);   // types are numbers

    // Freed: the module stays in the registry but answers nothing.
    EXPECT_TRUE(win::FreeLibrary(lib));
    EXPECT_FALSE(LoadStringResource(counted, module, 30000));
    char buffer[16];
    EXPECT_EQ(win::LoadString(lib, 30000, buffer, sizeof buffer), 0);
    EXPECT_EQ(win::LoadResource(nullptr, logo), nullptr);
}

TEST_F(LibraryTest, ProgramStringsUseTheSameCalls) {
    // Static storage keeps the table valid for the rest of the process, whatever the registry
    // holds on to.
    static const StringResource strings[] = {{61234, "program text"}};
    AddStringTable(nullptr, strings, 1);
    char buffer[32];
    EXPECT_EQ(win::LoadString(nullptr, 61234, buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "program text");
    EXPECT_EQ(win::LoadString(win::GetModuleHandle(nullptr), 61234, buffer, sizeof buffer), 12);
    EXPECT_GT(win::GetModuleFileName(nullptr, buffer, sizeof buffer), 0);
    // This handle is not null but came from no load. It has to answer 0 rather than be taken for
    // the program or followed as a pointer.
    EXPECT_EQ(win::LoadString(reinterpret_cast<win::HINSTANCE>(&buffer), 61234, buffer, sizeof buffer), 0);
}

TEST_F(LibraryTest, LoadsAreCountedAndTheLastFreeUnloads) {
    win::HINSTANCE first = win::LoadLibrary(kExtension);
    ASSERT_FALSE(win::IsLoadError(first));
    // The counter lives inside the library, so its value tells whether the same copy is still in
    // memory: 1 and 2 across the first free, then 1 again after a real unload.
    auto count = reinterpret_cast<int (*)()>(win::GetProcAddress(first, "TestCountCalls"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 1);
    win::HINSTANCE second = win::LoadLibrary(kExtension);
    EXPECT_EQ(second, first);
    EXPECT_EQ(win::GetModuleUsage(first), 2);
    EXPECT_TRUE(win::FreeLibrary(first));
    EXPECT_EQ(win::GetModuleUsage(first), 1);
    EXPECT_EQ(count(), 2);   // still loaded: its state lives on
    char buffer[16];
    EXPECT_GT(win::LoadString(first, 30000, buffer, sizeof buffer), 0);
    EXPECT_TRUE(win::FreeLibrary(second));
    EXPECT_EQ(win::GetModuleUsage(first), 0);
    // The old handle may still be passed to these calls, which answer 0 or null. The pointer in
    // count led into the unloaded copy, so it must be fetched again before the next call.
    EXPECT_EQ(win::GetProcAddress(first, "TestCountCalls"), nullptr);

    win::HINSTANCE again = win::LoadLibrary(kExtension);
    ASSERT_FALSE(win::IsLoadError(again));
    count = reinterpret_cast<int (*)()>(win::GetProcAddress(again, "TestCountCalls"));
    EXPECT_EQ(count(), 1);   // a fresh copy after the unload
    EXPECT_GT(win::LoadString(again, 30000, buffer, sizeof buffer), 0);
}

TEST_F(LibraryTest, LoadErrorsAnswerTheirCodes) {
    TempFolder temp;
    std::string notLibrary = temp.Make("plain.DLL", "this is no shared object");
    std::string unreadable = temp.Make("locked.DLL", "x");
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    bool canStillRead = access(unreadable.c_str(), R_OK) == 0;   // as root, permissions don't stop reading
    // The code depends on how far the search gets: a missing file in an existing folder differs
    // from a missing folder, and a file that exists but is no shared object differs from a library
    // that is not acceptable.
    struct Case {
        std::string name;
        unsigned code;
    } cases[] = {
        {temp.path() + "/missing.DLL", win::kLoadErrorFileNotFound},
        {temp.path() + "/nofolder/missing.DLL", win::kLoadErrorPathNotFound},
        {"definitely-missing-library", win::kLoadErrorFileNotFound},
        {"", win::kLoadErrorFileNotFound},
        {notLibrary, win::kLoadErrorInvalidProgram},
        {kBadExtension, win::kLoadErrorInvalidLibrary},
        {unreadable, canStillRead ? win::kLoadErrorInvalidProgram : win::kLoadErrorAccessDenied},
    };
    for (const Case& c : cases) {
        win::HINSTANCE lib = win::LoadLibrary(c.name.c_str());
        EXPECT_TRUE(win::IsLoadError(lib)) << c.name;
        EXPECT_EQ(win::LoadErrorOf(lib), c.code) << c.name;
        EXPECT_FALSE(win::GetLastLoadErrorText().empty()) << c.name;
        // An error handle can be given to the other calls, which refuse it, so there is nothing to
        // release after a failed load.
        EXPECT_FALSE(win::FreeLibrary(lib));
        EXPECT_EQ(win::GetProcAddress(lib, "TestAdd"), nullptr);
    }
    EXPECT_EQ(win::LoadErrorOf(win::LoadLibrary(nullptr)), win::kLoadErrorFileNotFound);
}

TEST_F(LibraryTest, BareNamesAreFoundInTheCurrentFolderWithAnAddedExtension) {
    TempFolder temp;
    // The mixed-case name makes "slot" depend on both the added extension and a search that
    // ignores case.
    std::filesystem::copy_file(kExtension, temp.path() + "/Slot.DLL");
    std::string before = std::filesystem::current_path().string();
    std::filesystem::current_path(temp.path());
    win::HINSTANCE lib = win::LoadLibrary("slot");
    win::HINSTANCE same = win::LoadLibrary("SLOT.dll");
    // The current folder belongs to the whole process. It is restored before the first ASSERT, so
    // a failed load can't leave later tests running in the temporary folder.
    std::filesystem::current_path(before);
    ASSERT_FALSE(win::IsLoadError(lib)) << win::GetLastLoadErrorText();
    EXPECT_EQ(same, lib);
    auto add = reinterpret_cast<int (*)(int, int)>(win::GetProcAddress(lib, "TestAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(1, 1), 2);
}

}  // namespace
