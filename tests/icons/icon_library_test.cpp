// The icon library: its stable list of icon and cursor ids, its name tables
// (in their stored byte form) and that every listed picture loads.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "graphics/cursors.h"
#include "graphics/icons.h"
#include "icons/icon_library.h"
#include "icons/icon_pictures.h"
#include "platform/util/owned_memory.h"
#include "platform/util/resources.h"
#include "platform/win/headless.h"
#include "resources/graphics_images.h"
#include "support/counted.h"

using test_support::Text;

namespace {

// Each test gets a fresh headless window system with the icon library registered on top of it.
// SetUp opens the window system first and registers second; the handle it stores in module is what
// the tests pass to the resource calls.
class IconLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here ends SetUp, and gtest then skips the test body, so no test runs
        // against a library that was not registered.
        ASSERT_TRUE(win::InitWindowSystemWith("headless", 320, 240));
        module = RegisterIconLibrary();
    }
    void TearDown() override { win::ShutdownWindowSystem(); }
    std::string IconName(uint16_t id) {
        unsigned char name[256];
        return GetResourceName(module, id, kLibraryIconGroupKind, name) ? Text(name) : std::string("<none>");
    }
    ModuleHandle module = nullptr;
};

TEST_F(IconLibraryTest, TheKindsAreTheDrawingLayersKinds) {
    EXPECT_EQ(kLibraryIconGroupKind, kIconGroupResourceKind);
    EXPECT_EQ(kLibraryIconImageKind, kIconImageResourceKind);
    EXPECT_EQ(kLibraryCursorKind, kProgramCursorKind);
    // Registering a second time must give back the handle from SetUp, not a second copy of the
    // library.
    EXPECT_EQ(RegisterIconLibrary(), module);
}

TEST_F(IconLibraryTest, ThreeHundredSevenIconsAndThirtyThreeCursors) {
    EXPECT_EQ(CountModuleResources(module, kLibraryIconGroupKind), 307);
    EXPECT_EQ(CountModuleResources(module, kLibraryIconImageKind), 307);
    EXPECT_EQ(CountModuleResources(module, kLibraryCursorKind), 33);
    // Mono and colour pictures together make up the icon total: 267 + 40 = 307.
    EXPECT_EQ(kMonoIconPictureCount, 267);
    EXPECT_EQ(kColorIconPictureCount, 40);
    std::set<uint16_t> cursors;
    for (int i = 0; i < kLibraryCursorPictureCount; ++i) cursors.insert(kLibraryCursorPictures[i].id);
    std::set<uint16_t> expected;
    // Four runs of consecutive ids: 3000 to 3008, 3011 to 3018, 3021 to 3028 and 4001 to 4008, so
    // 9 + 3 * 8 = 33 cursors.
    for (int first : {3000, 3011, 3021, 4001}) {
        const int frames = first == 3000 ? 9 : 8;   // 3,000 "none" and the disk's eight
        for (int k = 0; k < frames; ++k) expected.insert(uint16_t(first + k));
    }
    EXPECT_EQ(cursors, expected);
    // Each bound starts at the opposite end of the 16-bit range, so the first id read replaces
    // both.
    uint16_t lowest = 65535, highest = 0;
    for (int i = 0; i < CountModuleResources(module, kLibraryIconGroupKind); ++i) {
        const uint16_t id = GetModuleResourceId(module, kLibraryIconGroupKind, i);
        lowest = std::min(lowest, id);
        highest = std::max(highest, id);
    }
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 32682);
}

TEST_F(IconLibraryTest, NamesComeFromTheTable) {
    EXPECT_EQ(IconName(8474), "Another Tarn Icon");
    EXPECT_EQ(IconName(8475), "<none>");
    EXPECT_EQ(IconName(7017), "Large Closed Letter");
    EXPECT_EQ(IconName(7018), "<none>");
    // Id 1 does stand in the table, but with an empty name, and the lookup treats that like a
    // missing entry.
    EXPECT_EQ(IconName(1), "<none>");
    // The search ignores case: the stored name is "Another Tarn Icon".
    EXPECT_EQ(FindNamedResource(module, "another tarn icon", kLibraryIconGroupKind), 8474);
    EXPECT_NE(IconName(11645), "<none>");
    EXPECT_NE(IconName(18017), "<none>");
    unsigned char name[256];
    EXPECT_TRUE(GetResourceName(module, 3000, kLibraryCursorKind, name));
    EXPECT_EQ(Text(name), "none");
    EXPECT_FALSE(GetResourceName(module, 3002, kLibraryCursorKind, name));
    EXPECT_EQ(FindNamedResource(module, "hourglass", kLibraryCursorKind), 4001);
}

// The table starts with a two-byte count, low byte first. Each entry is a two-byte id, low byte
// first, a length byte and that many name bytes. The 291 entries leave out 16 of the 307 icons:
// 11001 to 11015 and 32108.
TEST_F(IconLibraryTest, TheIconNameTableHoldsEveryGroupButTheSixteen) {
    OwnedHandle table(LoadModuleResourceById(module, kIconNameTableId, kIconNameTableKind));
    ASSERT_TRUE(table);
    const auto* p = static_cast<const uint8_t*>(HandleData(table.get()));
    const uint32_t size = GetHandleSize(table.get());
    const int count = p[0] | (p[1] << 8);
    EXPECT_EQ(count, 291);
    uint32_t at = 2;
    int named = 0;
    std::set<uint16_t> listed;
    std::vector<std::pair<uint16_t, std::string>> first;
    for (int i = 0; i < count; ++i) {
        // The id and the length byte must lie inside the table before they are read.
        ASSERT_LE(at + 3, size);
        const uint16_t id = uint16_t(p[at] | (p[at + 1] << 8));
        const uint8_t n = p[at + 2];
        const std::string entry(reinterpret_cast<const char*>(p + at + 3), n);
        at += 3u + n;
        named += n != 0;
        listed.insert(id);
        if (i < 3) first.emplace_back(id, entry);
        EXPECT_EQ(IconName(id), n != 0 ? entry : "<none>") << id;
    }
    // Ending exactly at the size shows that the entry lengths add up and nothing trails the last
    // entry.
    EXPECT_EQ(at, size);
    EXPECT_EQ(named, 134);
    EXPECT_EQ(first, (std::vector<std::pair<uint16_t, std::string>>{{1, ""}, {2, ""}, {8474, "Another Tarn Icon"}}));
    for (uint16_t id = 11001; id <= 11015; ++id) EXPECT_EQ(listed.count(id), 0u) << id;
    EXPECT_EQ(listed.count(32108), 0u);

    OwnedHandle cursors(LoadModuleResourceById(module, kCursorNameTableId, kCursorNameTableKind));
    ASSERT_TRUE(cursors);
    const auto* c = static_cast<const uint8_t*>(HandleData(cursors.get()));
    // Same layout as the icon table: the count, then the first entry's id in bytes 2 and 3, its
    // length in byte 4 and its text from byte 5.
    EXPECT_EQ(c[0] | (c[1] << 8), 5);
    EXPECT_EQ(c[2] | (c[3] << 8), 3011);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(c + 5), c[4]), "watch");
}

TEST_F(IconLibraryTest, EveryListedIconAndCursorLoads) {
    for (int i = 0; i < CountModuleResources(module, kLibraryIconGroupKind); ++i) {
        const uint16_t id = GetModuleResourceId(module, kLibraryIconGroupKind, i);
        win::HICON icon = MakeIconFromResource(id, module, kIconWindowsImage);
        EXPECT_NE(icon, nullptr) << id;
        // Freed inside the loop, so only one icon is held at a time.
        DestroyIconIfAny(icon);
    }
    for (int i = 0; i < kLibraryCursorPictureCount; ++i) {
        win::HCURSOR cursor = LoadCursorResource(kLibraryCursorPictures[i].id, module, kLibraryCursorKind);
        EXPECT_NE(cursor, nullptr) << kLibraryCursorPictures[i].id;
    }
}

}  // namespace
