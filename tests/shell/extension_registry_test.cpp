// The extension registry: libraries of every kind loaded from the one
// extension folder in scan order, initialised in passes by their class
// requirements, each freed once; the failures that end start-up; a stack's
// own library and its names read on first use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "extension_test_support.h"
#include "objects/dictionary.h"
#include "support/counted.h"
#include "platform/util/handles.h"
#include "resources/program_strings.h"
#include "runtime/korvin.h"
#include "script/registries.h"
#include "shell/class_table.h"
#include "shell/extension_registry.h"
#include "shell/external_commands.h"

namespace {

using ext_test::ExtensionFolder;
using ext_test::Symbol;
using test_support::Text;

// Runs the extension registry through whole start-ups. Tests put built libraries into folder_
// under chosen names, load them, initialise them, and compare the entries, class records and
// module handles that result. The libraries log the calls they get, and the tests read those logs
// through exported symbols. The registry, class table, alert callback and stack library source are
// shared by the process, so the fixture sets them before each test and undoes them afterwards.
std::vector<std::string> g_alerts;
void CollectAlert(const std::string& message) { g_alerts.push_back(message); }

constexpr ClassId Id(char a, char b, char c, char d) { return LUMBRA_CLASS_ID(a, b, c, d); }

class ExtensionRegistryTest : public ::testing::Test {
protected:
    // The class table is emptied first, so registration does not depend on what ran before. A
    // fatal failure here skips the test body, but TearDown still runs.
    void SetUp() override {
        FreeAllClasses();
        ForgetBuiltinClasses();
        ASSERT_EQ(RegisterBuiltinClasses(), 0);
        RegisterProgramStrings();   // the alert's text is string 365
        g_alerts.clear();
        // Set before anything is loaded, so that load failures land in g_alerts.
        SetExtensionAlert(&CollectAlert);
        ASSERT_EQ(CreateExtensionRegistry(), 0);
    }
    // Extensions go first, while the class table and the script engine still stand.
    void TearDown() override {
        FreeExtensions();
        SetExtensionAlert(nullptr);
        // The source set by the stack library test returns a handle which that test has already
        // freed, so it must not stay in place.
        SetStackLibrarySource(nullptr);
        ShutdownScriptEngine();
        FreeAllClasses();
        ForgetBuiltinClasses();
    }
    std::vector<uint32_t> Flags() const {
        std::vector<uint32_t> flags;
        for (int32_t i = 0; i < ExtensionEntryCount(); ++i) flags.push_back(GetExtensionRegistry()[i].flags);
        return flags;
    }
    // As a member it is built before SetUp and destroyed after TearDown, so the folder outlives
    // the libraries loaded from it.
    ExtensionFolder folder_;
};

TEST_F(ExtensionRegistryTest, AMissingOrEmptyFolderLeavesAnEmptyRegistry) {
    folder_.Name(folder_.root() + "/no-such-folder");
    EXPECT_EQ(LoadExtensions(), 0);
    EXPECT_EQ(ExtensionEntryCount(), 0);
    EXPECT_EQ(InitExtensions(), 0);
    // With no drawing procedures loaded there is no dictionary at all, rather than an empty one.
    EXPECT_EQ(GetXDrawProcDictionary(), nullptr);
    folder_.Name(folder_.folder());
    EXPECT_EQ(LoadExtensions(), 0);
    EXPECT_EQ(ExtensionEntryCount(), 0);
    EXPECT_TRUE(g_alerts.empty());
}

TEST_F(ExtensionRegistryTest, TheFolderIsTheSettingsOneOrTheOneBesideTheProgram) {
    EXPECT_EQ(GetExtensionDirectory(), folder_.folder());
    // A relative folder would depend on where the program was started.
    folder_.Name("relative/ext");
    EXPECT_EQ(GetExtensionDirectory(), win::GetProgramFolder() + "/TARNDLL");
    folder_.Name("");
    EXPECT_EQ(GetExtensionDirectory(), win::GetProgramFolder() + "/TARNDLL");
}

TEST_F(ExtensionRegistryTest, EveryKindLoadsInScanOrderAndInitialisesInPasses) {
    // The leading letters fix the order that the flags below are checked in.
    folder_.Add(EXT_TEST_CLASSES, "a_classes.TDC");
    folder_.Add(EXT_TEST_COMMANDS, "b_commands.dll");
    folder_.Add(EXT_TEST_PLAIN, "c_nothing.dll");   // no entry, no names: freed without a word
    folder_.Add(EXT_TEST_PLAIN, "d_plain.sm");
    folder_.Add(EXT_TEST_XDRAW, "e_draw.xdt");
    folder_.AddText("f_broken.tdc", "not a library");
    folder_.AddText("notes.txt", "ignored");
    ASSERT_EQ(LoadExtensions(), 0);

    // The class entries of a library stand before its main entry.
    const uint32_t kClass = LUMBRA_ENTRY_CLASS;
    // Seven files give six entries: four from a_classes, one from b_commands and one from
    // d_plain.sm. The drawing library is held by its dictionary instead. The last two entries have
    // no entry function to call, so they count as initialised from the start.
    EXPECT_EQ(Flags(), (std::vector<uint32_t>{kClass, kClass, kClass, 0,
                                              LUMBRA_ENTRY_INITIALISED | LUMBRA_ENTRY_EXTERNAL_LIBRARY,
                                              LUMBRA_ENTRY_INITIALISED}));
    EXPECT_EQ(g_alerts, std::vector<std::string>{"Can't load Software Slot Extension: f_broken.tdc"});
    win::HINSTANCE classes = win::GetModuleHandle("a_classes.TDC");
    ASSERT_NE(classes, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(GetExtensionRegistry()[i].library, classes);
    // Four entries share the module but hold one reference between them, so a single free must
    // unload it.
    EXPECT_EQ(win::GetModuleUsage(classes), 1);
    EXPECT_EQ(win::GetModuleHandle("c_nothing.dll"), nullptr);
    EXPECT_NE(win::GetModuleHandle("d_plain.sm"), nullptr);
    // A waits for B, which stands after it: A is made in the second pass.
    EXPECT_NE(GetExtensionRegistry()[0].first, nullptr);

    ASSERT_EQ(InitExtensions(), 0);
    const int* codes = Symbol<int>(classes, "ext_test_codes");
    const int* count = Symbol<int>(classes, "ext_test_code_count");
    ASSERT_NE(codes, nullptr);
    // In the first pass A is put off because B is not registered, then B, C and the main entry (M)
    // run. The second pass finds B and makes A.
    EXPECT_EQ(std::string(codes, codes + *count), "BCMA");
    for (uint32_t flags : Flags()) EXPECT_NE(flags & LUMBRA_ENTRY_INITIALISED, 0u);
    // The requirement pointers are null again once A is made and its post-requisite C has been
    // found.
    EXPECT_EQ(GetExtensionRegistry()[0].first, nullptr);
    EXPECT_EQ(GetExtensionRegistry()[0].second, nullptr);
    ClassRecord* a = _GTN_GETCLASSPTR(Id('X', 't', 'A', '_'));
    ASSERT_NE(a, nullptr);
    // The class record keeps the handle of the library that created it.
    EXPECT_EQ(a->reserved, reinterpret_cast<uintptr_t>(classes));

    // The drawing procedures, by folded name, each called once with 0.
    void* procedures = GetXDrawProcDictionary();
    ASSERT_NE(procedures, nullptr);
    XDrawProcValue one{}, two{};
    // The library spells its names DrawOne and drawTWO, and the keys are lower case. The literal
    // is split because the hex escape would otherwise swallow the d that follows it.
    EXPECT_GE(DictFind(procedures, reinterpret_cast<const unsigned char*>("\x07" "drawone"), &one), 0);
    EXPECT_GE(DictFind(procedures, reinterpret_cast<const unsigned char*>("\x07" "drawtwo"), &two), 0);
    win::HINSTANCE draw = win::GetModuleHandle("e_draw.xdt");
    EXPECT_EQ(one.library != nullptr, two.library == nullptr);   // one name holds the library
    EXPECT_EQ(one.library != nullptr ? one.library : two.library, draw);
    // Each once, in the dictionary's key order.
    std::string keyOrder;
    // The expected log is built from the dictionary itself, so the test does not depend on how
    // keys are sorted.
    for (int16_t i = 0; i < DictUsedItems(procedures); ++i) {
        unsigned char key[256];
        DictGetNthItem(procedures, i, key, nullptr);
        keyOrder += Text(key) == "drawone" ? '1' : '2';
    }
    const int* drawCodes = Symbol<int>(draw, "ext_test_codes");
    EXPECT_EQ(std::string(drawCodes, drawCodes + *Symbol<int>(draw, "ext_test_code_count")), keyOrder);
    EXPECT_EQ(keyOrder.size(), 2u);

    // Four entries, one library, freed once.
    FreeExtensions();
    EXPECT_EQ(win::GetModuleHandle("a_classes.TDC"), nullptr);
    EXPECT_EQ(win::GetModuleHandle("b_commands.dll"), nullptr);
    EXPECT_EQ(win::GetModuleHandle("d_plain.sm"), nullptr);
    EXPECT_EQ(win::GetModuleHandle("e_draw.xdt"), nullptr);
    EXPECT_EQ(GetExtensionRegistry(), nullptr);
    EXPECT_EQ(GetXDrawProcDictionary(), nullptr);
}

// A library to load alone and the number InitExtensions must answer for it.
struct FailureCase {
    const char* library;
    int32_t answer;
};

class InitFailureTest : public ExtensionRegistryTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InitFailureTest, EndsStartUpWithItsNumber) {
    folder_.Add(GetParam().library, "only.tdc");
    // Loading succeeds without an alert in these cases; the fault shows only when the classes are
    // made.
    ASSERT_EQ(LoadExtensions(), 0);
    EXPECT_TRUE(g_alerts.empty());
    EXPECT_EQ(InitExtensions(), GetParam().answer);
}

// The mutual pair can never start, because each class waits for the other. The null class entry
// answers zero when asked to create. The last library makes its class, but the class named as its
// post-requisite is nowhere to be found.
INSTANTIATE_TEST_SUITE_P(Cases, InitFailureTest,
                         ::testing::Values(FailureCase{EXT_TEST_MUTUAL, kExtensionRequirementsUnmet},
                                           FailureCase{EXT_TEST_NULLCLASS, kExtensionClassNotCreated},
                                           FailureCase{EXT_TEST_POSTBAD, kExtensionPostRequisiteMissing}));

TEST_F(ExtensionRegistryTest, AddingChecksTheEntryFunction) {
    // A null entry function is refused before anything is added, so the count stays 0.
    EXPECT_EQ(AddClassEntryExtension(nullptr, nullptr), kExtensionNullEntry);
    EXPECT_EQ(AddEntryExtension(nullptr, nullptr), kExtensionNullEntry);
    EXPECT_EQ(ExtensionEntryCount(), 0);
    EXPECT_EQ(LoadSlotLibrary(folder_.folder() + "/missing.dll"), kExtensionLoadFailed);
    // Only full paths are loaded: a bare name would be looked for elsewhere.
    EXPECT_EQ(LoadSlotLibrary("b_commands.dll"), kExtensionLoadFailed);
}

TEST_F(ExtensionRegistryTest, AStackLibraryIsLoadedBesideTheStackAndReadOnFirstUse) {
    folder_.Add(EXT_TEST_COMMANDS, "Home.DLL");
    const std::string stack = folder_.folder() + "/Home.stk";
    unsigned char path[256];
    // The path is a counted string: the length goes in the first byte, so it can be at most 255.
    path[0] = uint8_t(stack.size());
    std::memcpy(path + 1, stack.data(), stack.size());
    Handle record = LoadStackLibrary(path, true);
    ASSERT_NE(record, nullptr);
    LumbraStackLibrary* library = StackLibraryRecord(record);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(library->library, nullptr);
    EXPECT_EQ(library->flags, 0u);   // nothing is read yet

    // Static because a lambda that becomes a plain function pointer cannot capture a local
    // variable.
    static Handle held = nullptr;
    held = record;
    SetStackLibrarySource([](ObjectHandle) { return held; });
    // Only its address is used, to stand for a stack; the source above ignores which object it is
    // given.
    int stackObject = 0;
    const auto* name = reinterpret_cast<const unsigned char*>("\x05" "xecho");
    LumbraExternalRoutine command = FindExternalHandler(&stackObject, name, false);
    LumbraExternalRoutine function = FindExternalHandler(&stackObject, name, true);
    EXPECT_NE(command, nullptr);
    EXPECT_EQ(command, function);   // one export, both forms
    // The first lookup read the whole name table, which lists xEcho both as a command and as a
    // function.
    EXPECT_EQ(library->flags,
              LUMBRA_ENTRY_NAMES_LOADED | LUMBRA_ENTRY_HAS_COMMANDS | LUMBRA_ENTRY_HAS_FUNCTIONS);
    EXPECT_EQ(FindExternalHandler(&stackObject, reinterpret_cast<const unsigned char*>("\x04" "none"), false),
              nullptr);
    // The record is gone after this, so library and held must not be read again.
    FreeStackLibrary(record);
    EXPECT_EQ(win::GetModuleHandle("Home.DLL"), nullptr);

    // A stack without a path of its own brings no library.
    EXPECT_EQ(LoadStackLibrary(reinterpret_cast<const unsigned char*>("\x08" "Home.stk"), true), nullptr);
    const std::string missing = folder_.folder() + "/None.stk";
    // The same buffer now names a stack with no library beside it, which gives null and no record
    // to free.
    path[0] = uint8_t(missing.size());
    std::memcpy(path + 1, missing.data(), missing.size());
    EXPECT_EQ(LoadStackLibrary(path, true), nullptr);
    FreeStackLibrary(nullptr);
}

}  // namespace
