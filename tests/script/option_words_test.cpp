// Option words written back as text: text styles, colour names and the
// colour modes of visual effects.
#include <gtest/gtest.h>
#include <string>

#include "script/option_words.h"
#include "script_test_support.h"

using script_test::Text;

// Words come out in order of their bits, lowest first: 9 is 1 + 8, so bold,outline. No bits at all
// gives the word plain, and 255 gives all eight words.
TEST(OptionWords, TextStyleNames) {
    struct Case { int32_t style; const char* text; };
    const Case cases[] = {
        {0, "plain"}, {1, "bold"}, {3, "bold,italic"}, {5, "bold,underline"}, {9, "bold,outline"},
        {16, "shadow"}, {32 | 64, "condense,extend"}, {128, "group"}, {255, "bold,italic,underline,outline,shadow,condense,extend,group"},
    };
    for (const Case& c : cases) {
        unsigned char counted[256];
        FormatTextStyle(c.style, counted);
        EXPECT_EQ(Text(counted), c.text) << c.style;
    }
    uint32_t count = 0;
    const OptionWord* table = TextStyleTable(&count);
    // The count must hold before table[8] is read: plain plus one word for each of eight bits
    // makes nine.
    ASSERT_EQ(count, 9u);
    EXPECT_STREQ(table[0].word, "plain");
    EXPECT_EQ(table[8].value, 128);
}

// A bare index such as 247 and the same index made by PaletteColor find the same name.
TEST(OptionWords, ColorNames) {
    struct Case { uint32_t color; bool found; const char* name; };
    const Case cases[] = {
        {PaletteColor(247), true, "lightgray"}, {247, true, "lightgray"}, {PaletteColor(249), true, "gray"},
        {PaletteColor(255), true, "black"}, {0, true, "white"}, {PaletteColor(180), true, "cyan"},
        {PaletteColor(30), true, "magenta"}, {PaletteColor(1), false, ""}, {0x00FF0000, false, ""},
    };
    for (const Case& c : cases) {
        unsigned char counted[256];
        EXPECT_EQ(GetColorName(c.color, counted), c.found) << c.color;
        // Also compared when no name is found, so GetColorName must then leave an empty string in
        // the buffer.
        EXPECT_EQ(Text(counted), c.name);
    }
    uint32_t count = 0;
    const OptionWord* table = ColorNameTable(&count);
    ASSERT_EQ(count, 21u);
    EXPECT_EQ(PaletteColor(300), 0x0100002Cu);   // 300 keeps its low byte: index 44
    int grey = 0;
    // Each spelling adds 1 only if its value is 249, so 2 means that both are present and agree.
    for (uint32_t i = 0; i < count; ++i)
        if (std::string(table[i].word) == "grey" || std::string(table[i].word) == "gray") grey += table[i].value == 249;
    EXPECT_EQ(grey, 2);
}

// A number that is no mode answers an empty string and not a null pointer, which EXPECT_STREQ
// would tell apart.
TEST(OptionWords, EffectColorModes) {
    EXPECT_STREQ(GetEffectColorsName(kEffectBlackWhite), "blackwhite");
    EXPECT_STREQ(GetEffectColorsName(kEffect256), "256");
    EXPECT_STREQ(GetEffectColorsName(kEffectGray), "gray");
    EXPECT_STREQ(GetEffectColorsName(kEffect16), "16");
    EXPECT_STREQ(GetEffectColorsName(4), "");
    EXPECT_STREQ(GetEffectColorsName(-1), "");
}
