// Text in the port: measuring with the tab stop, chunks of 256, space
// extra, fitting, clipping and drawing tabs as gaps, on 1- and 32-bit ports.
#include <gtest/gtest.h>

#include <string>

#include "graphics/clipping.h"
#include "graphics/fonts.h"
#include "graphics/port_text.h"
#include "graphics/shapes.h"
#include "port_test_support.h"

namespace {

using porttest::PortDepthTest;
using porttest::TestPort;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int32_t Measure(const std::string& s) { return MeasureTextRun(Bytes(s), uint32_t(s.size()) << 16); }

// Columns holding ink between two x positions.
int InkColumns(const TestPort& t, int from, int to) {
    int n = 0;
    for (int x = from; x < to; ++x) {
        bool ink = false;
        for (int y = 0; y < t.surface().height(); ++y) ink |= t.black(x, y);
        n += ink;
    }
    return n;
}

TEST_P(PortDepthTest, TextStateRoundTrips) {
    TestPort t(8, 8, GetParam());
    SetPortTextStyle(TextStyleRecord{1, kFaceBold, 12});
    TextStyleRecord style;
    GetPortTextStyle(&style);
    EXPECT_EQ(style.font, 1);
    EXPECT_EQ(style.face, kFaceBold);
    EXPECT_EQ(style.size, 12);
    SetPortTextMode(kModeBic);
    EXPECT_EQ(GetPortTextMode(), kModeBic);
    EXPECT_FALSE(TextOptionQuery());
}

TEST_P(PortDepthTest, ATabMeasuresToTheNextStopOf18) {
    TestPort t(8, 8, GetParam());
    SetPortTextStyle(TextStyleRecord{4, 0, 12});
    const int32_t x = Measure("x");
    ASSERT_GT(x, 0);
    ASSERT_LT(x, 18);
    EXPECT_EQ(Measure("x\t"), 18);
    EXPECT_EQ(Measure("\tx"), 18 + x);
    EXPECT_EQ(Measure("\t\t"), 36);
    EXPECT_EQ(MeasureString(reinterpret_cast<const unsigned char*>("\x02x\t")), 18);
    EXPECT_EQ(MeasureTextRun(Bytes("ab\tx"), 2 | (2u << 16)), 18 + x);   // offset 2, count 2
}

TEST_P(PortDepthTest, ATabInTheSecondChunkExpandsFromThatChunksStart) {
    TestPort t(8, 8, GetParam());
    SetPortTextStyle(TextStyleRecord{4, 0, 12});
    const std::string first(256, 'i');
    const int32_t firstWidth = Measure(first);
    EXPECT_EQ(Measure(first + "\tx"), firstWidth + 18 + Measure("x"));
}

TEST_P(PortDepthTest, SpaceExtraWidensEverySpace) {
    TestPort t(8, 8, GetParam());
    SetPortTextStyle(TextStyleRecord{4, 0, 12});
    const int32_t plain = Measure("a b c");
    SetPortSpaceExtra(3 << 16);
    EXPECT_EQ(Measure("a b c"), plain + 6);
    SetPortSpaceExtra(0x8000);   // half a pixel each: 0.5 + 2 × 0.5 rounds to 1
    EXPECT_EQ(Measure("a b c"), plain + 1);
}

TEST_P(PortDepthTest, FitTextToWidthCountsWholeCharactersAndTellsTheNearerEnd) {
    TestPort t(8, 8, GetParam());
    SetPortTextStyle(TextStyleRecord{6, 0, 12});   // a fixed-pitch face
    const std::string text = "abcdefghij";
    const int32_t w = Measure("a");
    ASSERT_GT(w, 2);
    int32_t n = -1;
    EXPECT_FALSE(FitTextToWidth(Bytes(text), 10, 0, &n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(FitTextToWidth(Bytes(text), 0, 100, &n));
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(FitTextToWidth(Bytes(text), 10, 100 * w, &n));
    EXPECT_EQ(n, 10);
    // Exactly four characters wide: four fit, and the width is nearer the fourth's end.
    FitTextToWidth(Bytes(text), 10, 4 * w, &n);
    EXPECT_EQ(n, 4);
    // Just past the middle of the fifth: four fit; the fifth's end is nearer.
    EXPECT_TRUE(FitTextToWidth(Bytes(text), 10, 4 * w + (w + 1) / 2 + 1, &n));
    EXPECT_EQ(n, 4);
    // Just into the fifth: four fit; the fourth's end is nearer.
    EXPECT_FALSE(FitTextToWidth(Bytes(text), 10, 4 * w + 1, &n));
    EXPECT_EQ(n, 4);
    // Less than one character: none fit.
    FitTextToWidth(Bytes(text), 10, w - 1, &n);
    EXPECT_EQ(n, 0);
}

TEST_P(PortDepthTest, DrawnTextMovesThePenByItsWidth) {
    TestPort t(120, 30, GetParam());
    SetPortTextStyle(TextStyleRecord{4, 0, 12});
    MovePenTo(5, 20);
    const std::string text = "Hello";
    DrawTextRun(Bytes(text), 0, int32_t(text.size()));
    PortPoint at;
    GetPortPenLocation(&at);
    EXPECT_EQ(at.h, 5 + Measure(text));
    EXPECT_EQ(at.v, 20);
    EXPECT_GT(t.blackCount(), 10);
    // Ink lies above the baseline and right of the start.
    for (int y = 22; y < 30; ++y)
        for (int x = 0; x < 120; ++x) EXPECT_FALSE(t.black(x, y)) << x << "," << y;
    EXPECT_EQ(InkColumns(t, 0, 5), 0);
}

TEST_P(PortDepthTest, ATabIsDrawnAsTheGapItMeasures) {
    TestPort t(120, 30, GetParam());
    SetPortTextStyle(TextStyleRecord{4, 0, 12});
    MovePenTo(0, 20);
    const std::string text = "\tI";
    DrawTextRun(Bytes(text), 0, 2);
    EXPECT_EQ(InkColumns(t, 0, 18), 0);   // no glyph where the tab was
    EXPECT_GT(InkColumns(t, 18, 18 + Measure("I") + 1), 0);
    PortPoint at;
    GetPortPenLocation(&at);
    EXPECT_EQ(at.h, 18 + Measure("I"));
}

TEST_P(PortDepthTest, SpaceExtraMovesTheRunsApart) {
    TestPort t(200, 30, GetParam());
    SetPortTextStyle(TextStyleRecord{4, 0, 12});
    const std::string text = "I I";
    MovePenTo(0, 20);
    DrawTextRun(Bytes(text), 0, 3);
    PortPoint plain;
    GetPortPenLocation(&plain);
    t.clear();
    SetPortSpaceExtra(10 << 16);
    MovePenTo(0, 20);
    DrawTextRun(Bytes(text), 0, 3);
    PortPoint wide;
    GetPortPenLocation(&wide);
    EXPECT_EQ(wide.h, plain.h + 10);
    EXPECT_EQ(Measure(text), wide.h);
}

TEST_P(PortDepthTest, TextRightOfTheClipIsNotDrawnAndThePenStays) {
    TestPort t(60, 30, GetParam());
    SetPortTextStyle(TextStyleRecord{4, 0, 12});
    PushAndSetClipRect(PortRect{0, 0, 30, 20});
    MovePenTo(15, 20);
    DrawTextRun(Bytes("WW"), 0, 2);
    PortPoint at;
    GetPortPenLocation(&at);
    EXPECT_GT(at.h, 20);   // inside the clip: drawn, pen moved, ink cut at the clip
    EXPECT_EQ(InkColumns(t, 20, 60), 0);
    EXPECT_GT(InkColumns(t, 15, 20), 0);
    t.clear();
    MovePenTo(21, 20);
    DrawTextRun(Bytes("WW"), 0, 2);
    GetPortPenLocation(&at);
    EXPECT_EQ(at.h, 21);   // right of the clip box: nothing, and the pen stays
    EXPECT_EQ(t.blackCount(), 0);
    PopClip();
}

TEST_P(PortDepthTest, TheTranslatorSeesEveryChunk) {
    TestPort t(8, 8, GetParam());
    static int calls = 0;
    calls = 0;
    SetTextTranslator([](const uint8_t* s, uint8_t* d, int n) {
        ++calls;
        for (int i = 0; i < n; ++i) d[i] = s[i] == 'Q' ? 'i' : s[i];
    });
    SetPortTextStyle(TextStyleRecord{4, 0, 12});
    EXPECT_EQ(Measure("QQQ"), Measure("iii"));
    const std::string long600(600, 'Q');
    calls = 0;
    Measure(long600);
    EXPECT_EQ(calls, 3);
    SetTextTranslator(nullptr);
}

TEST_P(PortDepthTest, MetricsOfTheFontAndOfAStyle) {
    TestPort t(8, 8, GetParam());
    SetPortTextStyle(TextStyleRecord{1, 0, 24});
    TextMetricsRecord m{};
    GetPortFontMetrics(&m);
    EXPECT_GT(m.ascent, 12);
    EXPECT_GT(m.descent, 0);
    TextStyleSpec spec{2, 0, 12, 0, 0, 0, 0, 0};
    MeasureTextStyle(&spec);
    EXPECT_GT(spec.lineHeight, 10);
    EXPECT_GT(spec.ascent, 6);
    EXPECT_LT(spec.ascent, spec.lineHeight);
    TextStyleRecord style;
    GetPortTextStyle(&style);
    EXPECT_EQ(style.size, 24);   // the port's style is back
    int16_t overhang[1] = {-1};
    GetFontOverhang(overhang);
    EXPECT_GE(overhang[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, PortDepthTest, ::testing::Values(1, 32));

}  // namespace
