// The font table and the font cache shared by every port.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/fonts.h"
#include "graphics/handle_slots.h"
#include "graphics/port_text.h"
#include "graphics/shapes.h"
#include "objects/document_graphics.h"
#include "port_test_support.h"

namespace {

using porttest::GraphicsTest;
using porttest::TestPort;

// The name comes back as a counted string: the length in byte 0, then the characters, with no
// terminator relied on. 256 bytes hold the longest length one byte can state.
std::string Name(int16_t number) {
    unsigned char counted[256];
    GetFontName(number, counted);
    return std::string(reinterpret_cast<const char*>(counted + 1), counted[0]);
}

// Looks a name up the way a caller with a table entry does, and an unknown name is appended. The
// handle is the caller's: its slot is released and then the handle freed, and the table can still
// report the name afterwards.
int16_t NumberOf(const char* name, uint8_t charSet = 0, uint8_t pitch = 0) {
    unsigned char counted[256];
    counted[0] = uint8_t(std::strlen(name));
    std::memcpy(counted + 1, name, counted[0]);
    Handle h = NewStringHandle(counted);
    const int16_t n = FontNumberByName(FontTableEntry{charSet, pitch, HandleSlot(h)});
    ReleaseHandleSlot(h);
    FreeHandle(h);
    return n;
}

class FontsTest : public GraphicsTest {};

TEST_F(FontsTest, TheNinePresetFamilies) {
    const struct {
        const char* name;
        uint8_t charSet, pitch;
    } presets[] = {{"system", 0, 0x00},      {"arial", 0, 0x22},   {"times new roman", 0, 0x12},
                   {"ms serif", 0, 0x12},    {"ms sans serif", 0, 0x22}, {"terminal", 255, 0x31},
                   {"courier new", 0, 0x31}, {"symbol", 2, 0x12},  {"wingdings", 2, 0x02}};
    ASSERT_EQ(FontTableCount(), 9);
    for (int16_t i = 0; i < 9; ++i) {
        EXPECT_EQ(Name(i), presets[i].name);
        FontTableEntry entry;
        ASSERT_TRUE(GetFontEntry(i, &entry));
        EXPECT_EQ(entry.charSet, presets[i].charSet);
        EXPECT_EQ(entry.pitchAndFamily, presets[i].pitch);
        // The name handle in a fetched entry is the caller's to clean up, slot first and then the
        // handle. A failed GetFontEntry, as for number 9 below, leaves nothing to release.
        Handle copy = SlotAs<Handle>(entry.name);
        ReleaseHandleSlot(copy);
        FreeHandle(copy);
    }
    FontTableEntry none;
    EXPECT_FALSE(GetFontEntry(9, &none));
    EXPECT_EQ(Name(40), "");
}

TEST_F(FontsTest, NamesAreFoundOrAppended) {
    EXPECT_EQ(NumberOf("Arial"), 1);   // case does not count
    EXPECT_EQ(NumberOf("Geneva", 0, 0x22), 9);
    // The pitch differs from the one given when the name was appended, yet the same number comes
    // back, so the pitch takes no part in the match.
    EXPECT_EQ(NumberOf("geneva"), 9);
    EXPECT_EQ(FontTableCount(), 10);
    const std::string longName(200, 'q');
    const int16_t n = NumberOf(longName.c_str());
    EXPECT_EQ(Name(n).size(), 127u);   // names are kept to 127 characters
}

TEST_F(FontsTest, LogicalFontsFromNumbers) {
    win::LOGFONT lf;
    MakeLogFont(2, 14, kFaceBold | kFaceUnderline, &lf);
    // A negative lfHeight asks for a character height rather than a cell height, so size 14
    // becomes -14.
    EXPECT_EQ(lf.lfHeight, -14);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfPitchAndFamily, 0x12);
    EXPECT_STREQ(lf.lfFaceName, "times new roman");
    // A number outside the table is "system".
    MakeLogFont(200, 12, kFaceItalic, &lf);
    EXPECT_STREQ(lf.lfFaceName, "system");
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfItalic, 1);
    EXPECT_EQ(lf.lfCharSet, 0);
}

// The way back from a logical font. Weight 600 is the lowest that counts as bold, so 599 does not,
// and the sign of the height is dropped. An empty face name gives -1 instead of a table number.
TEST_F(FontsTest, NumbersFromLogicalFonts) {
    win::LOGFONT lf{};
    lf.lfHeight = -18;
    lf.lfWeight = 600;
    std::strcpy(lf.lfFaceName, "Courier New");
    int16_t number, size, style;
    FontFromLogFont(lf, &number, &size, &style);
    EXPECT_EQ(number, 6);
    EXPECT_EQ(size, 18);
    EXPECT_EQ(style, kFaceBold);
    lf.lfWeight = 599;
    lf.lfItalic = 1;
    lf.lfHeight = 18;
    FontFromLogFont(lf, &number, &size, &style);
    EXPECT_EQ(size, 18);
    EXPECT_EQ(style, kFaceItalic);
    lf.lfFaceName[0] = 0;
    FontFromLogFont(lf, &number, &size, &style);
    EXPECT_EQ(number, -1);
}

// The first argument packs the font number in the low 16 bits and the style above it; the size is
// separate. Three different keys are asked for here, and the repeated one adds no entry, hence a
// count of 3.
TEST_F(FontsTest, TheCacheAnswersTheSameFontForTheSameKey) {
    win::HFONT a = GetCachedFont(1 | (uint32_t(kFaceBold) << 16), 12);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetCachedFont(1 | (uint32_t(kFaceBold) << 16), 12), a);
    EXPECT_NE(GetCachedFont(1, 12), a);
    EXPECT_NE(GetCachedFont(1 | (uint32_t(kFaceBold) << 16), 13), a);
    EXPECT_EQ(FontCacheCount(), 3);
    win::LOGFONT lf{};
    win::GetObject(a, sizeof lf, &lf);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_STREQ(lf.lfFaceName, "arial");
}

class FontDepthTest : public GraphicsTest, public ::testing::WithParamInterface<int> {};

// Sixteen ports each holding its own font selected, then a seventeenth.
TEST_P(FontDepthTest, ASeventeenthFontWhileSixteenAreInUseReusesAnEntry) {
    std::vector<std::unique_ptr<TestPort>> ports;
    for (int i = 0; i < 16; ++i) {
        ports.push_back(std::make_unique<TestPort>(40, 20, GetParam()));
        // Sizes 8 to 23 of one family give sixteen different keys, which fill the cache.
        SetPortTextStyle(TextStyleRecord{4, 0, int16_t(8 + i)});
        RealizePortFont();
    }
    // Ports give their fonts back when another becomes current, so hold all
    // sixteen in use by hand, as sixteen current ports would.
    for (int i = 0; i < 16; ++i) AdjustFontUse(nullptr, GetCachedFont(4, int16_t(8 + i)));
    EXPECT_EQ(FontCacheCount(), 16);
    {
        TestPort last(60, 20, GetParam());
        SetPortTextStyle(TextStyleRecord{1, kFaceItalic, 30});
        MovePenTo(2, 15);
        DrawTextRun(reinterpret_cast<const uint8_t*>("Ab"), 0, 2);
        EXPECT_EQ(FontCacheCount(), 16);
        ASSERT_NE(last.port->font, nullptr);
        bool existing = false;
        // These sixteen keys are already cached, so asking for them adds nothing. A match shows
        // that the port was handed one of those fonts and no entry in use was replaced.
        for (int i = 0; i < 16; ++i) existing |= GetCachedFont(4, int16_t(8 + i)) == last.port->font;
        EXPECT_TRUE(existing);
        EXPECT_GT(last.blackCount(), 0);   // text still draws
    }
    for (int i = 0; i < 16; ++i) AdjustFontUse(GetCachedFont(4, int16_t(8 + i)), nullptr);
    while (!ports.empty()) ports.pop_back();   // newest first, each putting back the one before
}

INSTANTIATE_TEST_SUITE_P(Depths, FontDepthTest, ::testing::Values(1, 32));

// Looking a font up does not count as using it, so all sixteen entries here are free and the
// seventeenth key takes one over. The count stays at 16, and the new font is found again under its
// own key.
TEST_F(FontsTest, AFreeEntryIsTakenOverWhenTheCacheIsFull) {
    for (int i = 0; i < 16; ++i) GetCachedFont(4, int16_t(8 + i));
    EXPECT_EQ(FontCacheCount(), 16);
    win::HFONT fresh = GetCachedFont(2, 40);
    EXPECT_EQ(FontCacheCount(), 16);
    EXPECT_EQ(GetCachedFont(2, 40), fresh);
    EXPECT_EQ(FontUseCount(fresh), 0);
}

TEST_F(FontsTest, ReleasingUnusedFontsKeepsTheSelectedOnes) {
    TestPort t(40, 20, 32);
    SetPortTextStyle(TextStyleRecord{1, 0, 14});
    RealizePortFont();
    win::HFONT held = t.port->font;
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(FontUseCount(held), 1);
    // These two are fetched but never selected, so their use count is 0 and ReleaseUnusedFonts
    // drops them. The port's own font has one use and survives, still fit to draw with.
    GetCachedFont(2, 14);
    GetCachedFont(3, 14);
    EXPECT_EQ(FontCacheCount(), 3);
    ReleaseUnusedFonts();
    EXPECT_EQ(FontCacheCount(), 1);
    EXPECT_EQ(FontUseCount(held), 1);
    MovePenTo(0, 15);
    DrawTextRun(reinterpret_cast<const uint8_t*>("A"), 0, 1);
    EXPECT_GT(t.blackCount(), 0);
    // Another current port gives the use back.
    {
        TestPort other(8, 8, 32);
        EXPECT_EQ(FontUseCount(held), 0);
    }
}

// The flag records that a setter changed something, not that the style differs from the realised
// one. Going from 14 to 15 and back therefore leaves it set, and RealizePortFont then gets the
// same font from the cache. A real change of style moves the port's use to the new font, leaving
// the first with 0.
TEST_F(FontsTest, APortReselectsOnlyWhenItsStyleChanged) {
    TestPort t(8, 8, 32);
    SetPortTextStyle(TextStyleRecord{1, 0, 14});
    RealizePortFont();
    win::HFONT first = t.port->font;
    SetPortTextSize(14);
    EXPECT_FALSE(t.port->fontChanged);
    SetPortTextSize(15);
    SetPortTextSize(14);
    EXPECT_TRUE(t.port->fontChanged);
    RealizePortFont();
    EXPECT_EQ(t.port->font, first);
    SetPortTextFace(kFaceBold);
    RealizePortFont();
    EXPECT_NE(t.port->font, first);
    EXPECT_EQ(FontUseCount(first), 0);
}

// A stored description is the character set, the pitch and family, the name's length and then its
// characters. Reading one back goes through the font table: the unknown name is appended as number
// 9, and the same description gives 9 again.
TEST_F(FontsTest, TheDocumentsReachTheTableThroughTheirEntries) {
    uint8_t stored[kFontDescriptionSize];
    StoreFontDescription(6, stored);
    EXPECT_EQ(stored[0], 0);
    EXPECT_EQ(stored[1], 0x31);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(stored + 3), stored[2]), "courier new");
    const uint8_t newFace[] = {0, 0x12, 7, 'P', 'a', 'l', 'a', 't', 'i', 'n'};
    uint8_t description[kFontDescriptionSize] = {};
    std::memcpy(description, newFace, sizeof newFace);
    const int16_t n = FontNumberFromDescription(description);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(Name(n), "Palatin");
    EXPECT_EQ(FontNumberFromDescription(description), 9);
    EXPECT_EQ(DrawingColorMode(), kColorMode256);
    int16_t height = 0, ascent = 0;
    MeasureTextStyle(1, 0, 12, &height, &ascent);
    EXPECT_GT(height, 10);
    EXPECT_GT(ascent, 6);
}

}  // namespace
