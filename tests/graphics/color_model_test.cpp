// The colour model: the standard palette, index maps and depth tables
// regenerated here from their rules and compared entry by entry, nearest
// colours, pixel values and the port's colour setters.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "graphics/color_model.h"
#include "graphics/drawing_port.h"
#include "port_test_support.h"

namespace {

using porttest::GraphicsTest;
using porttest::TestPort;

using Rgb = std::array<int, 3>;

// The palette by its rules: the cube with red slowest, the four ramps of the
// levels 0xFF - 0x11 L that the cube lacks, black, and the static colours.
std::array<Rgb, 256> ExpectedPalette() {
    std::array<Rgb, 256> p{};
    // The index reads as three base-6 digits, each lowering its channel by 0x33. Entry 164 is 4 *
    // 36 + 3 * 6 + 2, giving {0x33, 0x66, 0x99}. The loop stops at 214 because the cube's last
    // colour, black, is placed at 255 instead.
    for (int i = 0; i < 215; ++i) p[i] = {0xFF - 0x33 * (i / 36), 0xFF - 0x33 * (i / 6 % 6), 0xFF - 0x33 * (i % 6)};
    int k = 0;
    for (int level = 1; level < 15; ++level) {
        // Every third level is a multiple of 0x33 and already in the cube. Of the 14 levels 10
        // remain, so each ramp fills ten entries and the four together run from 215 to 254.
        if (level % 3 == 0) continue;
        const int v = 0xFF - 0x11 * level;
        p[215 + k] = {v, 0, 0};
        p[225 + k] = {0, v, 0};
        p[235 + k] = {0, 0, v};
        p[245 + k] = {v, v, v};
        ++k;
    }
    p[255] = {0, 0, 0};
    const std::pair<int, Rgb> statics[] = {
        {1, {0xFF, 0xFB, 0xF0}}, {37, {0xC0, 0xDC, 0xC0}}, {78, {0xA6, 0xCA, 0xF0}},  {89, {0x80, 0x80, 0}},
        {104, {0x80, 0, 0x80}},  {194, {0, 0x80, 0x80}},   {219, {0x80, 0, 0}},       {229, {0, 0x80, 0}},
        {239, {0, 0, 0x80}},     {247, {0xC0, 0xC0, 0xC0}}, {248, {0xA0, 0xA0, 0xA4}}, {249, {0x80, 0x80, 0x80}},
    };
    // These go in last because they overwrite cube and ramp colours. Entry 219 was the fifth red
    // of its ramp, level 7 or 0x88, and becomes 0x80.
    for (const auto& [index, rgb] : statics) p[index] = rgb;
    return p;
}

TEST(StandardPalette, EveryEntryFollowsTheRules) {
    // ColorTable256 is global and another test alters an entry, so the table is built afresh
    // before it is compared.
    BuildStandardColorTables();
    const auto expected = ExpectedPalette();
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(ColorTable256[i][c], expected[i][c]) << "entry " << i << " channel " << c;
    // The eight static colours the cube already holds.
    EXPECT_EQ(expected[5], (Rgb{0xFF, 0xFF, 0}));
    EXPECT_EQ(expected[30], (Rgb{0xFF, 0, 0xFF}));
    EXPECT_EQ(expected[35], (Rgb{0xFF, 0, 0}));
    EXPECT_EQ(expected[180], (Rgb{0, 0xFF, 0xFF}));
    EXPECT_EQ(expected[185], (Rgb{0, 0xFF, 0}));
    EXPECT_EQ(expected[210], (Rgb{0, 0, 0xFF}));
}

TEST(StandardPalette, IndexMapAndItsInverse) {
    BuildStandardColorTables();
    const int low[10] = {255, 219, 229, 89, 239, 104, 194, 247, 37, 78};
    const int high[10] = {1, 248, 249, 35, 185, 5, 210, 30, 180, 0};
    std::set<int> fixed(low, low + 10);
    fixed.insert(high, high + 10);
    std::vector<int> rest;
    for (int i = 0; i < 256; ++i)
        if (!fixed.count(i)) rest.push_back(i);
    // 256 less 20 holds only if the twenty fixed entries are all different, which the map needs in
    // order to have an inverse.
    ASSERT_EQ(rest.size(), 236u);
    for (int s = 0; s < 256; ++s) {
        // System slots 0 to 9 and 246 to 255 are the fixed ones. The slots between take the
        // remaining standard entries in rising order, so slot 10 gets entry 2, as 0 and 1 are both
        // fixed.
        const int want = s < 10 ? low[s] : s >= 246 ? high[s - 246] : rest[size_t(s - 10)];
        EXPECT_EQ(PaletteIndexMap[s], want) << "system " << s;
        EXPECT_EQ(PaletteIndexTranslation[want], s) << "standard " << want;
    }
}

// Brute-force nearest of a list, the first of equals winning.
int Nearest(const Rgb& c, const std::vector<int>& list) {
    const auto palette = ExpectedPalette();
    // The start value lies above the largest possible distance, 3 * 255 * 255 = 195075, so the
    // first entry of a list is always taken.
    int best = 0, bestD = 1 << 30;
    for (size_t i = 0; i < list.size(); ++i) {
        const Rgb& e = palette[size_t(list[i])];
        const int d = (e[0] - c[0]) * (e[0] - c[0]) + (e[1] - c[1]) * (e[1] - c[1]) + (e[2] - c[2]) * (e[2] - c[2]);
        // The strict comparison keeps the earlier of two equally near colours. The result is a
        // position in the list, not a palette index, and that position is the pixel value the
        // depth tables store.
        if (d < bestD) {
            bestD = d;
            best = int(i);
        }
    }
    return best;
}

TEST(DepthTables, EveryTableFollowsItsRule) {
    BuildStandardColorTables();
    ASSERT_TRUE(BuildDepthTables());
    const auto palette = ExpectedPalette();
    // White stands first and black second, so a one-bit pixel of 1 is black.
    const std::vector<int> mono = {0, 255};
    const std::vector<int> greys(ColorMap16A, ColorMap16A + 16), colours(ColorMap16B, ColorMap16B + 16);
    // The codes checked here behave as source * 4 + target, counting one bit, 256 colours, sixteen
    // greys and sixteen colours from 0. Code 6 = 1 * 4 + 2 thus goes from 256 colours to greys.
    // The four codes here have equal source and target and hold no table.
    for (int code : {0, 5, 10, 15}) EXPECT_EQ(DepthTable(code), nullptr) << code;
    const uint8_t* t1 = DepthTable(1);
    // One nibble of four one-bit pixels becomes four bytes, the highest bit first: n = 5 gives 0,
    // 0xFF, 0, 0xFF.
    for (int n = 0; n < 16; ++n)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(t1[n * 4 + i], (n & (8 >> i)) ? 0xFF : 0) << n;
    // A set pixel becomes 15 in both sixteen-colour targets, so one table serves them both.
    EXPECT_EQ(DepthTable(2), DepthTable(3));
    const uint8_t* t2 = DepthTable(2);
    for (int n = 0; n < 256; ++n)
        for (int i = 0; i < 4; ++i) {
            // Each output byte packs two pixels of the source byte. For n = 0x90 the first pair is
            // set, clear and the second clear, set, so the four bytes are 0xF0, 0x0F, 0, 0.
            const int hi = (n & (0x80 >> (2 * i))) ? 15 : 0, lo = (n & (0x40 >> (2 * i))) ? 15 : 0;
            EXPECT_EQ(t2[n * 4 + i], hi << 4 | lo) << n;
        }
    for (int n = 0; n < 256; ++n) {
        const Rgb c = palette[size_t(n)];
        EXPECT_EQ(DepthTable(4)[n], Nearest(c, mono)) << n;
        EXPECT_EQ(DepthTable(6)[n], Nearest(c, greys)) << n;
        EXPECT_EQ(DepthTable(7)[n], Nearest(c, colours)) << n;
        const int hi = n >> 4, lo = n & 15;
        // The rules for one four-bit source: the table codes for the one-bit, eight-bit and other
        // four-bit targets, the map from its pixel values to palette entries, and the list
        // searched for the other four-bit target.
        struct FourBit {
            int code1, code8, codeOther;
            const uint8_t* map;
            const std::vector<int>* other;
        };
        for (const FourBit& f : {FourBit{8, 9, 11, ColorMap16A, &colours}, FourBit{12, 13, 14, ColorMap16B, &greys}}) {
            const Rgb ch = palette[f.map[hi]], cl = palette[f.map[lo]];
            // A source byte holds two pixels, so the one-bit table packs two result bits into 0 to
            // 3: white then black gives 0 << 1 | 1 = 1.
            EXPECT_EQ(DepthTable(f.code1)[n], Nearest(ch, mono) << 1 | Nearest(cl, mono)) << f.code1 << ":" << n;
            EXPECT_EQ(DepthTable(f.code8)[2 * n], f.map[hi]) << n;
            EXPECT_EQ(DepthTable(f.code8)[2 * n + 1], f.map[lo]) << n;
            EXPECT_EQ(DepthTable(f.codeOther)[n], Nearest(ch, *f.other) << 4 | Nearest(cl, *f.other)) << n;
        }
        // The three zero tables describe the same test on each nibble in different shapes. For n =
        // 0x07 only the high nibble is zero: flags 2, mask 0xF0, bytes 0xFF and 0.
        EXPECT_EQ(NibbleZeroFlags[n], (hi == 0 ? 2 : 0) | (lo == 0 ? 1 : 0));
        EXPECT_EQ(NibbleZeroMask[n], (hi == 0 ? 0xF0 : 0) | (lo == 0 ? 0x0F : 0));
        EXPECT_EQ(NibbleZeroBytes[2 * n], hi == 0 ? 0xFF : 0);
        EXPECT_EQ(NibbleZeroBytes[2 * n + 1], lo == 0 ? 0xFF : 0);
    }
    FreeDepthTables();
    // Once freed, a table reads as null, so the tables must be built again before further use.
    EXPECT_EQ(DepthTable(1), nullptr);
}

struct NearestCase {
    uint8_t r, g, b;
    int entry;
};

TEST(NearestStandardIndex, ThePartsCases) {
    BuildStandardColorTables();
    // The inputs reach each part of the palette: {0x11, 0x11, 0x11} is the last grey of its ramp,
    // 254, {0x33, 0x66, 0x99} is cube entry 164 exactly, and {0x99, 0x99, 0xAA} goes to the static
    // colour 248, {0xA0, 0xA0, 0xA4}.
    const NearestCase cases[] = {
        {0xFF, 0xFF, 0xFF, 0}, {0, 0, 0, 255}, {0x11, 0x11, 0x11, 254}, {0xEE, 0, 0, 215}, {0xFF, 0xFF, 0xF0, 1},
        {0x00, 0xEE, 0xFF, 180}, {0x99, 0x99, 0xAA, 248}, {0xBB, 0xDD, 0xBB, 37}, {0x22, 0x22, 0x22, 253},
        {0, 0x11, 0, 234}, {0x33, 0x66, 0x99, 164},
    };
    for (const NearestCase& c : cases)
        EXPECT_EQ(NearestStandardIndex(RgbToRgb16(c.r, c.g, c.b)), PaletteColor(c.entry))
            << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST(NearestStandardIndex, AnExactTableColourWinsOverTheLevelRule) {
    BuildStandardColorTables();
    EXPECT_EQ(RgbBytesToColorValue(0x80, 0, 0), PaletteColor(219));
    // A static colour read from a display's system palette can differ from
    // the built-in one; the table entry still wins over the level rule.
    ColorTable256[1][0] = ColorTable256[1][1] = ColorTable256[1][2] = 0xFE;
    // The two lookups part here: NearestStandardIndex still answers white, entry 0, although entry
    // 1 now matches exactly, while RgbToColorValue finds the exact entry.
    EXPECT_EQ(NearestStandardIndex(RgbToRgb16(0xFE, 0xFE, 0xFE)), PaletteColor(0));
    EXPECT_EQ(RgbToColorValue(RgbToRgb16(0xFE, 0xFE, 0xFE)), PaletteColor(1));
    // Puts entry 1 back, since the altered table would otherwise outlive this test.
    BuildStandardColorTables();
}

TEST(PixelValues, ModesAndMaps) {
    BuildStandardColorTables();
    // A palette colour converts to its position in the mode's map, or to -1 when the map lacks it.
    // Entry 35 is at position 3 of the sixteen colours but is neither of mono's two entries.
    EXPECT_EQ(ColorToPixelValue(PaletteColor(35), kColorModeMono), -1);
    EXPECT_EQ(ColorToPixelValue(PaletteColor(35), kColorModeColor16), int32_t(PaletteColor(3)));
    EXPECT_EQ(ColorToPixelValue(PaletteColor(255), kColorModeMono), int32_t(PaletteColor(1)));
    EXPECT_EQ(ColorToPixelValue(PaletteColor(0), kColorModeMono), int32_t(PaletteColor(0)));
    EXPECT_EQ(ColorToPixelValue(PaletteColor(100), kColorModeGrey16), -1);
    EXPECT_EQ(ColorToPixelValue(PaletteColor(100), kColorMode256), int32_t(PaletteColor(100)));
    // Mono accepts a value above 1 and reads it as black.
    EXPECT_EQ(PixelValueToColor(7, kColorModeMono), PaletteColor(255));
    EXPECT_EQ(PixelValueToColor(3, kColorModeGrey16), PaletteColor(43));
    EXPECT_EQ(PixelValueToColor(3, kColorModeColor16), PaletteColor(35));
    RgbColor rgb;
    PixelValueToRgb16(0, kColorModeMono, &rgb);
    EXPECT_EQ(rgb.red, 0xFFFF);
    // The colour is laid out as 0x00BBGGRR, so red is the low byte 0x99. Each byte is repeated to
    // fill 16 bits, giving 0x9999.
    IndexColorToRgb16(0x00336699, &rgb);
    EXPECT_EQ(rgb.red, 0x9999);
    EXPECT_EQ(rgb.blue, 0x3333);
}

class ColorModesTest : public GraphicsTest {};

TEST_F(ColorModesTest, ModesOfTheDisplay) {
    EXPECT_EQ(DisplayColorMode(), kColorMode256);
    EXPECT_TRUE(IsTrueColorDisplay());
    EXPECT_NE(GetStandardPalette(), nullptr);
    // Setting up the model again for another depth changes the display mode and drops the standard
    // palette, which a 4-bit display does without.
    SetUpColorModel(4, nullptr);
    EXPECT_EQ(DisplayColorMode(), kColorModeColor16);
    EXPECT_EQ(GetStandardPalette(), nullptr);
    SetUpColorModel(1, nullptr);
    EXPECT_EQ(DisplayColorMode(), kColorModeMono);
    EXPECT_EQ(ColorCountOfMode(-1), 2);
    SetDrawingColorMode(kColorModeGrey16);
    EXPECT_EQ(GetDrawingColorMode(), kColorModeGrey16);
    EXPECT_EQ(DrawingModeBitsPerPixel(), 4);
    // A number that is no mode falls back to mono.
    SetDrawingColorMode(7);
    EXPECT_EQ(GetDrawingColorMode(), kColorModeMono);
    SetUpColorModel(32, nullptr);
    SetDrawingColorMode(kColorModeColor16);
    // The drawing mode caps what is asked for: 256 colours come down to sixteen, mono stays mono,
    // and under mono drawing even greys become mono.
    EXPECT_EQ(EffectiveColorMode(kColorMode256), kColorModeColor16);
    EXPECT_EQ(EffectiveColorMode(kColorModeMono), kColorModeMono);
    SetDrawingColorMode(kColorModeMono);
    EXPECT_EQ(EffectiveColorMode(kColorModeGrey16), kColorModeMono);
}

TEST_F(ColorModesTest, PortColoursOnEachDisplay) {
    TestPort port(8, 8, 32);
    SetPortForeColor(kPaletteBlack);
    EXPECT_EQ(GetPortForeColor(), kRgbBlack);
    SetPortBackColor(kPaletteWhite);
    EXPECT_EQ(GetPortBackColor(), kRgbWhite);
    // The same palette black was stored as kRgbBlack on the 32-bit display, but a 4-bit display
    // keeps it as kPaletteBlack.
    SetUpColorModel(4, nullptr);
    SetPortForeColor(kPaletteBlack);
    EXPECT_EQ(GetPortForeColor(), kPaletteBlack);
    // Without a palette, palette entries are stored as their RGB values.
    SetPortColors(PaletteColor(35), PaletteColor(210));
    // The first argument sets the background and the second the foreground. Entry 35 is red,
    // 0x000000FF with red in the low byte, and entry 210 is blue, 0x00FF0000.
    EXPECT_EQ(GetPortBackColor(), 0x000000FFu);
    EXPECT_EQ(GetPortForeColor(), 0x00FF0000u);
    SetUpColorModel(32, nullptr);
    // 0xFFFFFFFF leaves that colour alone, so the foreground is still the blue set before.
    SetPortColors(PaletteColor(35), 0xFFFFFFFF);
    EXPECT_EQ(GetPortBackColor(), PaletteColor(35));
    EXPECT_EQ(GetPortForeColor(), 0x00FF0000u);
    SwapPortColors();
    EXPECT_EQ(GetPortForeColor(), PaletteColor(35));
    SetPortNormalColors();
    EXPECT_EQ(GetPortForeColor(), kRgbBlack);
    EXPECT_EQ(GetPortBackColor(), kRgbWhite);
}

TEST_F(ColorModesTest, SettingTheSameColourMarksNothing) {
    TestPort port(8, 8, 32);
    // Realising the state clears the pending colour flags, so a flag seen later comes from the
    // setter just called.
    RealizePortState(0);
    EXPECT_EQ(port.port->changes & (kChangeForeColor | kChangeBackColor), 0);
    SetPortForeColor(kRgbBlack);
    EXPECT_EQ(port.port->changes & kChangeForeColor, 0);
    SetPortForeColor(PaletteColor(35));
    EXPECT_NE(port.port->changes & kChangeForeColor, 0);
}

TEST_F(ColorModesTest, PixelsReadBackAsColours) {
    TestPort port(8, 8, 32);
    port.surface().setPixel(2, 3, 0x000000FF);   // red
    // PortPoint takes the vertical coordinate first, so {3, 2} is the pixel that setPixel and
    // IsPixelSet address as x = 2, y = 3.
    EXPECT_EQ(GetPixelColor(PortPoint{3, 2}), PaletteColor(35));
    EXPECT_TRUE(IsPixelSet(2, 3));
    EXPECT_FALSE(IsPixelSet(0, 0));
    RgbColor rgb;
    GetPixelRgb(PortPoint{3, 2}, &rgb);
    // A pixel's byte goes into the high half with a zero low half, so 0xFF becomes 0xFF00, unlike
    // the repeated bytes IndexColorToRgb16 gives.
    EXPECT_EQ(rgb.red, 0xFF00);
    DeviceColorToRgb16(PaletteColor(35), &rgb);
    EXPECT_EQ(rgb.red, 0xFF00);
    EXPECT_EQ(rgb.green, 0);
    EXPECT_EQ(RgbToDeviceColor(RgbToRgb16(0xFF, 0, 0)), PaletteColor(35));
}

}  // namespace
