/*
 * Checks the registry that maps module names to handles and holds string tables and binary
 * resources for each module, and the hook that receives message texts. A test adds or finds a
 * module by name, fills it, then reads entries back by number or name. The registry outlives a
 * test, so each test uses module names of its own and the count is compared with its earlier
 * value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/util/handles.h"
#include "platform/util/resources.h"

namespace {

std::string Text(const unsigned char* counted) {
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

TEST(Resources, ModulesAreFoundByNameIgnoringCase) {
    int before = GetResourceModuleCount();
    ModuleHandle icons = AddResourceModule("IconLib");
    EXPECT_NE(icons, nullptr);
    EXPECT_EQ(AddResourceModule("ICONLIB"), icons);
    EXPECT_EQ(AddResourceModule("iconlib"), icons);
    EXPECT_EQ(GetResourceModuleCount(), before + 1);
    // Index 0 is counted although it answers null, so the count before adding is also the new
    // module's index.
    EXPECT_EQ(GetResourceModule(before), icons);
    EXPECT_EQ(GetResourceModule(0), nullptr);
    EXPECT_EQ(GetResourceModule(before + 1), nullptr);
    EXPECT_EQ(GetResourceModule(-1), nullptr);
    // The spelling from the first call is kept; later calls in other cases only find the module.
    EXPECT_STREQ(GetResourceModuleName(icons), "IconLib");
}

TEST(Resources, StringsAreLookedUpPerModuleAndLaterEntriesWin) {
    static const StringResource first[] = {{1, "one"}, {2, "two"}};
    static const StringResource second[] = {{2, "second two"}, {3, ""}};
    ModuleHandle m = AddResourceModule("strings-test");
    AddStringTable(m, first, 2);
    AddStringTable(m, second, 2);
    struct Case {
        uint16_t id;
        bool found;
        const char* text;
    };
    // Number 2 is in both tables and the later one wins. Number 3 is found but empty, so only the
    // return value tells it from the absent 4.
    const Case cases[] = {{1, true, "one"}, {2, true, "second two"}, {3, true, ""}, {4, false, ""}};
    for (const auto& c : cases) {
        // The nonzero length byte shows that a failed lookup really writes an empty string.
        unsigned char out[256] = {42};
        EXPECT_EQ(LoadStringResource(out, m, c.id), c.found) << c.id;
        EXPECT_EQ(Text(out), c.text) << c.id;
    }
    unsigned char out[256];
    EXPECT_FALSE(LoadStringResource(out, AddResourceModule("strings-test-other"), 1));
}

TEST(Resources, ClearedModulesKeepTheirHandleAndCanBeFilledAgain) {
    static const StringResource strings[] = {{7, "seven"}};
    static const StringResource later[] = {{8, "eight"}};
    static const unsigned char bytes[] = {1, 2, 3};
    ModuleHandle m = AddResourceModule("cleared-test");
    AddStringTable(m, strings, 1);
    AddModuleResource(m, 5, 100, "Named", bytes, sizeof bytes);
    ClearResourceModule(m);
    unsigned char out[256];
    EXPECT_FALSE(LoadStringResource(out, m, 7));
    // The loader takes number before kind, while AddModuleResource takes kind before number: this
    // is number 100 of kind 5.
    EXPECT_EQ(LoadModuleResourceById(m, 100, 5), nullptr);
    EXPECT_EQ(CountModuleResources(m, 5), 0);
    // Clearing removes the contents but not the module, so handles held elsewhere stay usable.
    EXPECT_EQ(AddResourceModule("CLEARED-TEST"), m);
    AddStringTable(m, later, 1);
    EXPECT_TRUE(LoadStringResource(out, m, 8));
    EXPECT_EQ(Text(out), "eight");
}

TEST(Resources, LongStringsAreCutTo255Characters) {
    static const std::string longText(300, 'x');
    static const StringResource table[] = {{9, longText.c_str()}};
    ModuleHandle m = AddResourceModule("strings-long");
    AddStringTable(m, table, 1);
    unsigned char out[256];
    ASSERT_TRUE(LoadStringResource(out, m, 9));
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(Text(out), std::string(255, 'x'));
}

TEST(Resources, NamedResourcesGiveCopiesByNameOrNumber) {
    ModuleHandle m = AddResourceModule("named-test");
    const uint8_t arrow[] = {1, 2, 3, 4};
    const uint8_t hand[] = {9, 8};
    AddModuleResource(m, 1, 128, "Arrow", arrow, sizeof arrow);
    AddModuleResource(m, 1, 129, "Hand", hand, sizeof hand);
    AddModuleResource(m, 9, 128, "Other kind", hand, sizeof hand);

    struct Case {
        const char* name;
        uint16_t kind;
        std::vector<uint8_t> bytes;   // empty: absent
    };
    // A name starting with # is read as a number, and anything but a whole nonzero number after it
    // finds nothing. Numbers are separate for each kind: 128 is Arrow in kind 1 and other data in
    // kind 9.
    const Case cases[] = {
        {"Arrow", 1, {1, 2, 3, 4}}, {"aRRow", 1, {1, 2, 3, 4}}, {"#129", 1, {9, 8}},
        {"#128", 9, {9, 8}},        {"Arrow", 9, {}},           {"Missing", 1, {}},
        {"#0", 1, {}},              {"#12x", 1, {}},            {"#", 1, {}},
    };
    for (const auto& c : cases) {
        Handle h = LoadModuleResource(m, c.name, c.kind);
        if (c.bytes.empty()) {
            EXPECT_EQ(h, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(h, nullptr) << c.name;
        ASSERT_EQ(GetHandleSize(h), c.bytes.size());
        EXPECT_EQ(std::memcmp(HandleData(h), c.bytes.data(), c.bytes.size()), 0);
        // A loaded handle belongs to the caller, who has to free it.
        FreeHandle(h);
    }
    // The registry keeps its own copy: changing a loaded handle changes nothing.
    Handle h = LoadModuleResourceById(m, 128, 1);
    static_cast<uint8_t*>(HandleData(h))[0] = 77;
    FreeHandle(h);
    h = LoadModuleResourceById(m, 128, 1);
    EXPECT_EQ(static_cast<uint8_t*>(HandleData(h))[0], 1);
    FreeHandle(h);
    EXPECT_EQ(LoadModuleResource(nullptr, "Arrow", 1), nullptr);
}

TEST(Resources, NamesAndNumbersAnswerEachOther) {
    ModuleHandle m = AddResourceModule("names-test");
    const uint8_t b[] = {0};
    AddModuleResource(m, 1003, 1, "Busy", b, 1);
    AddModuleResource(m, 1003, 2, nullptr, b, 1);
    AddModuleResource(m, 1003, 1, "Watch", b, 1);   // replaces number 1
    EXPECT_EQ(FindNamedResource(m, "watch", 1003), 1);
    // Replacing number 1 also dropped its old name, and the count further down stays at 2.
    EXPECT_EQ(FindNamedResource(m, "Busy", 1003), 0);
    EXPECT_EQ(FindNamedResource(m, "watch", 1002), 0);
    unsigned char name[256];
    EXPECT_TRUE(GetResourceName(m, 1, 1003, name));
    EXPECT_EQ(Text(name), "Watch");
    // Number 2 exists but was added without a name; like the absent number 3, it answers false,
    // here with an empty name.
    EXPECT_FALSE(GetResourceName(m, 2, 1003, name));
    EXPECT_EQ(name[0], 0);
    EXPECT_FALSE(GetResourceName(m, 3, 1003, name));
    EXPECT_EQ(CountModuleResources(m, 1003), 2);
    EXPECT_EQ(GetModuleResourceId(m, 1003, 0), 1);
    EXPECT_EQ(GetModuleResourceId(m, 1003, 1), 2);
    // An index outside the list gives 0, which therefore cannot serve as a real number.
    EXPECT_EQ(GetModuleResourceId(m, 1003, 2), 0);
    EXPECT_EQ(GetModuleResourceId(m, 1003, -1), 0);
}

std::vector<std::string> shown;
void CaptureMessage(const unsigned char* counted) { shown.push_back(Text(counted)); }

TEST(Resources, MessagesGoToTheHook) {
    shown.clear();
    MessageTextHook old = SetMessageTextHook(CaptureMessage);
    const unsigned char message[] = {5, 'h', 'e', 'l', 'l', 'o'};
    ShowMessageText(message);
    // Null must reach the hook as an empty counted string, because CaptureMessage reads the length
    // byte without checking the pointer.
    ShowMessageText(nullptr);
    // The old hook goes back before the ASSERT below, which could leave the test early.
    EXPECT_EQ(SetMessageTextHook(old), CaptureMessage);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "hello");
    EXPECT_EQ(shown[1], "");
}

}  // namespace
