// The library's frame: its string table, the error reporter and the import table.
#include <gtest/gtest.h>

#include "platform/util/resources.h"
#include "stackdb/keva.h"
#include "stackdb/keva_constants.h"
#include "stackdb/codec_imports.h"
#include "stackdb/dialog_double.h"
#include "stackdb/keva_test_support.h"

using namespace keva_test;

namespace {

// Each row reports a code and then reads back the code, the module and the text. Nothing is
// cleared between rows, so a report must fully replace the one before: after 200, reporting 201
// has to change both the code and the text.
TEST(KevaLibrary, ErrorTextsComeFromTheLibrarysTable) {
    struct Case {
        int16_t error;
        const char* text;
    };
    const Case cases[] = {
        {200, "no memory"},       {201, "can't create stack"},   {202, "can't open stack"},
        {203, "can't close stack"}, {204, "file not found"},     {205, "no access permission"},
        {206, "disk full"},       {207, "write error"},          {208, "read error"},
        {209, "can't lock file"}, {210, "can't unlock file"},    {211, "not a stack"},
        {212, "bad stack"},       {213, "entry not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        _GTN_REPORTSTACKERROR(c.error);
        EXPECT_EQ(GetUtilityError(), c.error);
        EXPECT_EQ(GetUtilityErrorModule(), KevaModule());
        Counted text{};
        EXPECT_TRUE(GetUtilityErrorText(text.data()));
        EXPECT_EQ(S(text.data()), c.text);
    }
    // A cancelled password dialog has no text: the program shows nothing.
    _GTN_REPORTSTACKERROR(kErrPasswordCancelled);
    // The number is written out beside the constant, so a changed constant fails here. The code is
    // still recorded as the last error even though its text lookup answers false.
    EXPECT_EQ(GetUtilityError(), 214);
    Counted text{};
    EXPECT_FALSE(GetUtilityErrorText(text.data()));
    ClearError();
}

TEST(KevaLibrary, OtherTexts) {
    struct Case {
        uint16_t id;
        const char* text;
    };
    const Case cases[] = {
        {129, "Please type the current user password:"},
        {130, "Type new user password:"},
        {131, "Please type current author's password:"},
        {132, "Type new author's password:"},
        {133, "Confirm new password:"},
        {134, "Password invalid, please try again."},
        {135, "Lumbra 3.0 Stack"},
        {150, "Passwords cannot be transferred between stack types.  Please retype password(s)."},
    };
    // The ids are looked up directly, with no error reported first, and the texts are compared
    // whole, double spaces included.
    for (const Case& c : cases) {
        Counted text{};
        EXPECT_TRUE(LoadKevaString(text.data(), c.id));
        EXPECT_EQ(S(text.data()), c.text);
    }
}

TEST(KevaLibrary, ModuleIsRegisteredAtLoadAndAfterTheListWasEmptied) {
    bool found = false;
    // Counting starts at 1, so a module at index 0 would not satisfy this test.
    for (int i = 1; i < GetResourceModuleCount(); ++i) {
        if (std::string(GetResourceModuleName(GetResourceModule(i))) == "KEVA") found = true;
    }
    EXPECT_TRUE(found);
    // With the list emptied, the report and the text lookup below work only if the library puts
    // its module back by itself.
    FreeResourceModules();
    _GTN_REPORTSTACKERROR(kErrDiskFull);
    Counted text{};
    EXPECT_TRUE(GetUtilityErrorText(text.data()));
    EXPECT_EQ(S(text.data()), "disk full");
    ClearError();
}

// Not called: the test only compares its address.
void Alert(const unsigned char*) {}

TEST(KevaLibrary, ImportTableIsCopied) {
    KevaWindow owner = nullptr;
    KevaImportTable table{};
    table.scriptAlert = &Alert;
    table.ownerWindow = &owner;
    _GTN_SETKEVAIMPORTS(&table);
    // Changed after the call, so the next check fails if the library kept a pointer to the
    // caller's struct.
    table.scriptAlert = nullptr;
    EXPECT_EQ(KevaImports().scriptAlert, &Alert);
    EXPECT_EQ(KevaImports().ownerWindow, &owner);
    // A null table clears the entries rather than leaving the previous ones in force.
    _GTN_SETKEVAIMPORTS(nullptr);
    EXPECT_EQ(KevaImports().scriptAlert, nullptr);
}

TEST(KevaLibrary, CodecReachesTheLibraryThroughTheTable) {
    _GTN_SETKEVAIMPORTS(nullptr);
    InstallCodecImports();
    const KevaImportTable& imports = KevaImports();
    ASSERT_NE(imports.compressBlock, nullptr);
    std::vector<uint8_t> text(600);
    // The phrase is 22 characters long and repeats 27 times, plus 6 characters, in the 600 bytes.
    // The repeats are what the compressor can shorten.
    for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t("card background stack "[i % 22]);
    Handle packed = imports.compressBlock(text.data(), text.size(), kCodecMethodLzss);
    ASSERT_NE(packed, nullptr);
    EXPECT_LT(GetHandleSize(packed), text.size());
    std::vector<uint8_t> back(text.size());
    size_t written = 0;
    EXPECT_EQ(imports.expandBlock(static_cast<const uint8_t*>(HandleData(packed)), GetHandleSize(packed),
                                  back.data(), back.size(), kCodecMethodLzss, &written),
              kCodecOk);
    EXPECT_EQ(back, text);
    // The compressed handle belongs to the caller, which frees it once the bytes are expanded.
    FreeHandle(packed);
    {
        // The dialog double keeps the codec entries and gives the table back.
        DialogDouble dialogs;
        EXPECT_EQ(KevaImports().compressBlock, imports.compressBlock);
        EXPECT_NE(KevaImports().modalDialogBoxParam, nullptr);
    }
    // The double has just gone out of scope: its dialog entry must be gone while the codec entries
    // stay.
    EXPECT_EQ(KevaImports().modalDialogBoxParam, nullptr);
    EXPECT_NE(KevaImports().compressBlock, nullptr);
    _GTN_SETKEVAIMPORTS(nullptr);
}

}  // namespace
