// Draw objects on a real stack: the stored part of DOBI in known bytes,
// round trips through a saved stack and damaged parts; the defaults; every
// script property with its errors; the shapes, fills, gradients, names and
// hilite by pixel and against a golden image; hit testing with noevents
// and autohilite tracking on injected mouse calls.
//
// After a change meant to alter the drawing, regenerate the image with
//   LUMBRA_UPDATE_GOLDEN=1 build/test/tests/parts/parts_draw_object_test
// and look at it before committing it.
#include "parts/draw_object.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "graphics/clipping.h"
#include "graphics/color_model.h"
#include "parts_fixture.h"
#include "platform/gfx/surface.h"
#include "shell/component_view.h"
#include "support/golden_image.h"

namespace {

class DrawObjectTest : public parts_test::PartsFixture {
protected:
    void SetUp() override {
        parts_test::PartsFixture::SetUp();
        ASSERT_NE(DrawObjectClass, nullptr);
        ASSERT_EQ(Line("global trace"), "");
    }
    ObjectHandle Draw(PortRect rect, int16_t shape, const std::string& name = "") {
        return StyledPart(DrawObjectClass, rect, name, shape);
    }
    ObjectHandle NewInfo() { return NewHeld(DrawObjectInfoClass); }
    ObjectHandle Info(ObjectHandle part) {
        auto* info = reinterpret_cast<ObjectHandle>(Send<intptr_t(uint8_t)>(part, kSelGetInfoObject, uint8_t(1)));
        if (info != nullptr) held_.push_back(info);
        return info;
    }
    void Set(ObjectHandle part, Selector selector, int v) { Send<intptr_t(intptr_t)>(part, selector, intptr_t(v)); }
    std::string Trace() { return Line("put trace"); }
    void Listen(const std::string& object, const std::string& tag) {
        std::string s = "set the script of " + object + " to ";
        const char* messages[] = {"mouseDown", "mouseStillDown", "mouseUp"};
        // Still-downs mark without the tag.
        const char* marks[] = {"d", "s", "u"};
        for (int i = 0; i < 3; ++i) {
            if (i > 0) s += " & return & ";
            s += std::string("\"on ") + messages[i] + "\" & return & \"global trace\" & return & " +
                 "\"put \" & quote & \"" + marks[i] + (i == 1 ? "" : tag) + " \" & quote & \" after trace\" & return & \"end " +
                 messages[i] + "\"";
        }
        ASSERT_EQ(Line(s), "");
    }
    void Click(PortPoint press, PortPoint release) {
        Send<MouseMethod>(view_, kSelMouseDown, press, uint32_t(1) << 16);
        Send<MouseMethod>(view_, kSelMouseStillDown, release, 0u);
        Send<MouseMethod>(view_, kSelMouseUp, release, 0u);
    }
};

// ---- Defaults and stored parts ----------------------------------------------

TEST_F(DrawObjectTest, ANewDrawObjectHasItsDefaults) {
    ObjectHandle d = NewPart(false, DrawObjectClass, PortRect{0, 0, 0, 0});
    ASSERT_NE(d, nullptr);
    ObjectHandle info = Info(d);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(InfoClassVariables(DrawObjectInfoClass).defaultWidth, 100);
    EXPECT_EQ(InfoClassVariables(DrawObjectInfoClass).defaultHeight, 100);
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"put the style of drawobject 1", "rectangle"}, {"put the linesize of drawobject 1", "1"},
        {"put the linepattern of drawobject 1", "12"},  {"put the pattern of drawobject 1", "12"},
        {"put the linecolor of drawobject 1", "255"},   {"put the filled of drawobject 1", "false"},
        {"put the filleffect of drawobject 1", "0"},    {"put the noevents of drawobject 1", "false"},
        {"put the autoalign of drawobject 1", "false"}, {"put the autohilite of drawobject 1", "true"},
        {"put the hilite of drawobject 1", "false"},    {"put the showname of drawobject 1", "false"},
        {"put the textalign of drawobject 1", "center"}, {"put the style of drw 1", "rectangle"},
    };
    for (const auto& c : cases) EXPECT_EQ(Line(c.line), c.expected) << c.line;
    EXPECT_EQ(static_cast<DrawObjectInfo*>(info)->lineColor, kDrawDefaultLineColor);
}

TEST_F(DrawObjectTest, TheStoredPartInKnownBytes) {
    ObjectHandle info = NewInfo();
    const size_t start = parts_test::RecordBytes(info).size() - kDrawObjectInfoPart;
    auto* d = static_cast<DrawObjectInfo*>(info);
    d->fillEffect = 3;
    d->pattern = 0x0102;
    d->linePattern = 7;
    d->lineSize = -2;
    d->lineColor = 0x00336699;
    d->filled = 1;
    d->noEvents = 0;
    d->autoAlign = 1;
    d->autoHilite = 0;
    d->hilite = 1;
    d->showName = 1;
    const std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    ASSERT_EQ(bytes.size(), start + 20);
    const std::vector<uint8_t> part(bytes.begin() + long(start), bytes.end());
    const std::vector<uint8_t> expected = {3, 0, 2, 1, 7, 0, 0xFE, 0xFF, 0x99, 0x66, 0x33, 0x00,
                                           1, 0, 1, 0, 1, 1, 0, 0};
    EXPECT_EQ(part, expected);
    // Read back into a fresh record, byte for byte.
    ObjectHandle copy = NewInfo();
    RecordBuffer buffer{const_cast<uint8_t*>(bytes.data()), uint32_t(bytes.size())};
    ASSERT_EQ(RecordRead(copy, &buffer, 0, uint32_t(bytes.size()), false), bytes.size());
    EXPECT_EQ(parts_test::RecordBytes(copy), bytes);
    EXPECT_EQ(static_cast<DrawObjectInfo*>(copy)->lineSize, -2);
    EXPECT_EQ(static_cast<DrawObjectInfo*>(copy)->lineColor, 0x00336699u);
}

TEST_F(DrawObjectTest, ACutPartIsRefusedAndChangesNothing) {
    ObjectHandle info = NewInfo();
    std::vector<uint8_t> bytes = parts_test::RecordBytes(info);
    const size_t start = bytes.size() - kDrawObjectInfoPart;
    bytes[start + 6] = 9;   // linesize 9 in what is there
    for (size_t cut : {size_t(1), size_t(2), size_t(10), size_t(19)}) {
        ObjectHandle target = NewInfo();
        RecordBuffer buffer{bytes.data(), uint32_t(bytes.size() - cut)};
        EXPECT_EQ(RecordRead(target, &buffer, 0, uint32_t(bytes.size() - cut), false), kRecordFailed) << cut;
        EXPECT_EQ(static_cast<DrawObjectInfo*>(target)->lineSize, 1) << cut;
    }
}

TEST_F(DrawObjectTest, PropertiesSurviveASavedStack) {
    ObjectHandle d = Draw(PortRect{10, 20, 60, 120}, kDrawOval, "Blob");
    ASSERT_NE(d, nullptr);
    const char* lines[] = {
        "set the filled of drawobject 1 to true",   "set the filleffect of drawobject 1 to 5",
        "set the pattern of drawobject 1 to 22",    "set the linepattern of drawobject 1 to 3",
        "set the linesize of drawobject 1 to 6",    "set the linecolor of drawobject 1 to 17",
        "set the noevents of drawobject 1 to true", "set the autoalign of drawobject 1 to true",
        "set the autohilite of drawobject 1 to false", "set the hilite of drawobject 1 to true",
        "set the showname of drawobject 1 to true",
    };
    for (const char* line : lines) ASSERT_EQ(Line(line), "") << line;
    Reopen();
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"put the style of drawobject \"Blob\"", "oval"},   {"put the filled of drawobject 1", "true"},
        {"put the filleffect of drawobject 1", "5"},        {"put the pattern of drawobject 1", "22"},
        {"put the linepattern of drawobject 1", "3"},       {"put the linesize of drawobject 1", "6"},
        {"put the linecolor of drawobject 1", "17"},        {"put the noevents of drawobject 1", "true"},
        {"put the autoalign of drawobject 1", "true"},      {"put the autohilite of drawobject 1", "false"},
        {"put the hilite of drawobject 1", "true"},         {"put the showname of drawobject 1", "true"},
        {"put the rect of drawobject 1", "20,10,120,60"},
    };
    for (const auto& c : cases) EXPECT_EQ(Line(c.line), c.expected) << c.line;
}

// ---- Script properties ------------------------------------------------------

TEST_F(DrawObjectTest, PropertyLinesAndTheirErrors) {
    ASSERT_NE(Draw(PortRect{0, 0, 100, 100}, kDrawRectangle), nullptr);
    const struct {
        const char* line;
        const char* expected;
    } cases[] = {
        {"set the filled of drawobject 1 to 3", "error 63"},
        {"set the noevents of drawobject 1 to \"maybe\"", "error 63"},
        {"set the linesize of drawobject 1 to \"thick\"", "error 50"},
        {"set the pattern of drawobject 1 to \"dots\"", "error 50"},
        // No range check: kept as 16 bits.
        {"set the linesize of drawobject 1 to 70000", ""},
        {"put the linesize of drawobject 1", "4464"},
        {"set the highlight of drawobject 1 to true", ""},
        {"put the hilight of drawobject 1", "true"},
        {"put the highlite of drawobject 1", "true"},
        {"set the style of drawobject 1 to \"horizontalline\"", ""},
        {"put the style of drawobject 1", "horizontalLine"},
        {"set the style of drawobject 1 to \"squiggle\"", "error"},
        {"set the textalign of drawobject 1 to \"left\"", ""},
        {"put the textalign of drawobject 1", "left"},
        // Full justification is refused and changes nothing.
        {"set the textalign of drawobject 1 to \"aligned\"", ""},
        {"put the textalign of drawobject 1", "left"},
        {"put the linesize of drawobject 1 of line 1", "error"},
    };
    for (const auto& c : cases) {
        const std::string got = Line(c.line);
        if (std::string(c.expected) == "error")
            EXPECT_EQ(got.rfind("error", 0), 0u) << c.line << " gave " << got;
        else
            EXPECT_EQ(got, c.expected) << c.line;
    }
}

TEST_F(DrawObjectTest, EveryStyleWordRoundTrips) {
    ASSERT_NE(Draw(PortRect{0, 0, 100, 100}, kDrawRectangle), nullptr);
    const struct {
        const char* set;
        const char* read;
    } words[] = {
        {"rectangle", "rectangle"}, {"roundrect", "roundRect"}, {"oval", "oval"}, {"upline", "upLine"},
        {"downline", "downLine"}, {"horizontalline", "horizontalLine"}, {"verticalline", "verticalLine"},
    };
    for (const auto& w : words) {
        ASSERT_EQ(Line(std::string("set the style of drawobject 1 to ") + w.set), "") << w.set;
        EXPECT_EQ(Line("put the style of drawobject 1"), w.read);
        ASSERT_EQ(Line(std::string("set the style of drawobject 1 to ") + w.read), "") << w.read;
        EXPECT_EQ(Line("put the style of drawobject 1"), w.read);
    }
}

TEST_F(DrawObjectTest, SettersFollowTheRecordRule) {
    ObjectHandle d = Draw(PortRect{0, 0, 100, 100}, kDrawRectangle);
    EXPECT_EQ(Send<DrawWordSetMethod>(d, kSelSetLineSize, int16_t(1)), 0);   // unchanged
    EXPECT_EQ(Send<DrawWordSetMethod>(d, kSelSetLineSize, int16_t(3)), 1);
    EXPECT_EQ(Send<DrawFlagSetMethod>(d, kSelSetFilled, uint8_t(1)), 1);
    EXPECT_EQ(Send<DrawFlagSetMethod>(d, kSelSetFilled, uint8_t(5)), 0);      // still true
    EXPECT_EQ(Send<DrawColorSetMethod>(d, kSelSetLineColor, uint32_t(0x010000FF)), 0);
}

// ---- Drawing ----------------------------------------------------------------

TEST_F(DrawObjectTest, TheLineEndsOfEachLineShape) {
    const PortRect r{0, 0, 100, 100};
    PortPoint from{}, to{};
    ASSERT_TRUE(DrawLineEnds(kDrawDownLine, r, 4, &from, &to));
    EXPECT_EQ(from.v, 0);
    EXPECT_EQ(from.h, 0);
    EXPECT_EQ(to.v, 96);
    EXPECT_EQ(to.h, 96);
    ASSERT_TRUE(DrawLineEnds(kDrawUpLine, r, 4, &from, &to));
    EXPECT_EQ(from.v, 96);
    EXPECT_EQ(from.h, 0);
    EXPECT_EQ(to.v, 0);
    EXPECT_EQ(to.h, 96);
    ASSERT_TRUE(DrawLineEnds(kDrawHorizontalLine, r, 4, &from, &to));
    EXPECT_EQ(from.v, 48);
    EXPECT_EQ(to.v, 48);
    EXPECT_EQ(to.h, 96);
    ASSERT_TRUE(DrawLineEnds(kDrawVerticalLine, r, 4, &from, &to));
    EXPECT_EQ(from.h, 48);
    EXPECT_EQ(to.v, 96);
    EXPECT_FALSE(DrawLineEnds(kDrawOval, r, 4, &from, &to));
}

TEST_F(DrawObjectTest, TheDefaultIsABlackOnePixelFrame) {
    MakeSurface(120, 120, kMarker);
    ObjectHandle d = Draw(PortRect{0, 0, 100, 100}, kDrawRectangle);
    DrawView(d);
    EXPECT_EQ(Pixel(0, 0), kBlack);
    EXPECT_EQ(Pixel(99, 0), kBlack);
    EXPECT_EQ(Pixel(0, 99), kBlack);
    EXPECT_EQ(Pixel(99, 99), kBlack);
    EXPECT_EQ(Pixel(1, 1), kMarker);    // not filled: what was there stays
    EXPECT_EQ(Pixel(50, 50), kMarker);
    EXPECT_EQ(Pixel(100, 100), kMarker);
}

TEST_F(DrawObjectTest, ADownLineOfSizeFourRunsToNinetySix) {
    MakeSurface(120, 120, kMarker);
    ObjectHandle d = Draw(PortRect{0, 0, 100, 100}, kDrawDownLine);
    Set(d, kSelSetLineSize, 4);
    DrawView(d);
    EXPECT_EQ(Pixel(0, 0), kBlack);
    EXPECT_EQ(Pixel(3, 3), kBlack);
    EXPECT_EQ(Pixel(50, 50), kBlack);
    EXPECT_EQ(Pixel(99, 99), kBlack);   // the pen's corner at (96, 96)
    EXPECT_EQ(Pixel(99, 0), kMarker);
    EXPECT_EQ(Pixel(0, 99), kMarker);
}

// One shape drawn with its settings, then pixels checked (to be the colour,
// or with `differs`, anything but it).
struct ShapeSetting {
    Selector selector;
    int value;
};
struct ShapePixel {
    int x, y;
    uint32_t color;
    bool differs = false;
};
struct ShapeCase {
    const char* what;
    PortRect rect;
    int16_t shape;
    std::vector<ShapeSetting> settings;
    std::vector<ShapePixel> pixels;
};

TEST_F(DrawObjectTest, EachShapeByPixel) {
    MakeSurface(240, 240, kMarker);
    const ShapeCase cases[] = {
        {"a filled oval: black inside, untouched in the corners", PortRect{0, 0, 40, 40}, kDrawOval,
         {{kSelSetFilled, 1}}, {{20, 20, kBlack}, {1, 1, kMarker}}},
        {"a filled rectangle in white (pattern 1) framed in black", PortRect{0, 50, 40, 90}, kDrawRectangle,
         {{kSelSetFilled, 1}, {kSelSetRectPattern, 1}}, {{70, 20, kWhite}, {50, 0, kBlack}}},
        {"a rounded rectangle leaves its corners", PortRect{0, 100, 40, 140}, kDrawRoundRect,
         {{kSelSetFilled, 1}, {kSelSetRectPattern, 1}}, {{100, 0, kMarker}, {120, 0, kBlack}, {120, 20, kWhite}}},
        {"a line through the middle", PortRect{50, 0, 90, 40}, kDrawHorizontalLine, {},
         {{0, 69, kBlack}, {39, 69, kBlack}, {20, 60, kMarker}}},
        {"a line down the middle", PortRect{50, 50, 90, 90}, kDrawVerticalLine, {},
         {{69, 50, kBlack}, {69, 89, kBlack}, {60, 70, kMarker}}},
        {"a line up from the bottom-left: the line colour does not colour it", PortRect{50, 100, 90, 140}, kDrawUpLine,
         {{kSelSetLineColor, 0x000000FF}}, {{100, 89, kBlack}, {139, 50, kBlack}, {100, 50, kMarker}}},
        {"a rectangle's frame takes the line colour", PortRect{100, 0, 140, 40}, kDrawRectangle,
         {{kSelSetLineColor, 0x000000FF}, {kSelSetLineSize, 3}},
         {{1, 101, kMarker, true}, {1, 101, kBlack, true}, {3, 103, kMarker}}},
        {"a rectangle's frame takes the line pattern", PortRect{100, 50, 140, 90}, kDrawRectangle,
         {{kSelSetLinePattern, 1}}, {{50, 100, kWhite}}},
    };
    for (const ShapeCase& c : cases) {
        ObjectHandle shape = Draw(c.rect, c.shape);
        ASSERT_NE(shape, nullptr) << c.what;
        for (const ShapeSetting& setting : c.settings) Set(shape, setting.selector, setting.value);
        DrawView(shape);
        for (const ShapePixel& p : c.pixels) {
            if (p.differs)
                EXPECT_NE(Pixel(p.x, p.y), p.color) << c.what << " at " << p.x << "," << p.y;
            else
                EXPECT_EQ(Pixel(p.x, p.y), p.color) << c.what << " at " << p.x << "," << p.y;
        }
    }
}

TEST_F(DrawObjectTest, AGradientFillsOnlyRectanglesOnDeepScreens) {
    MakeSurface(240, 120, kMarker);
    ObjectHandle rect = Draw(PortRect{0, 0, 100, 100}, kDrawRectangle);
    Set(rect, kSelSetFilled, 1);
    Set(rect, kSelSetFillEffect, 3);
    ASSERT_EQ(Line("set the backcolor of drawobject 1 to 255"), "");
    ASSERT_EQ(Line("set the forecolor of drawobject 1 to 0"), "");
    DrawView(rect);
    // Colours change across the fill: not one flat pattern.
    std::set<uint32_t> colors;
    for (int x = 2; x < 98; x += 4)
        for (int y = 2; y < 98; y += 4) colors.insert(Pixel(x, y));
    EXPECT_GT(colors.size(), 4u);
    // A rounded rectangle with the same effect takes its pattern.
    ObjectHandle round = Draw(PortRect{0, 120, 100, 220}, kDrawRoundRect);
    Set(round, kSelSetFilled, 1);
    Set(round, kSelSetFillEffect, 3);
    DrawView(round);
    EXPECT_EQ(Pixel(170, 50), kBlack);
    EXPECT_EQ(Pixel(150, 20), kBlack);
    // In black and white the rectangle takes its pattern too.
    const int mode = GetDrawingColorMode();
    SetDrawingColorMode(0);
    DrawView(rect);
    SetDrawingColorMode(mode);
    // Pattern 12 is all fore colour, here palette entry 0, white.
    EXPECT_EQ(Pixel(50, 50), kWhite);
    EXPECT_EQ(Pixel(20, 80), kWhite);
    EXPECT_EQ(Pixel(90, 10), kWhite);
}

TEST_F(DrawObjectTest, NameAndHiliteAreDrawnLast) {
    MakeSurface(120, 120, kWhite);
    ObjectHandle d = Draw(PortRect{0, 0, 100, 100}, kDrawRectangle, "Mm");
    Set(d, kSelSetShowName, 1);
    DrawView(d);
    int inked = 0;
    for (int x = 30; x < 70; ++x)
        for (int y = 40; y < 60; ++y) inked += Pixel(x, y) == kBlack ? 1 : 0;
    EXPECT_GT(inked, 10);
    Set(d, kSelSetShowName, 0);
    Set(d, kSelSetHilite, 1);
    MakeSurface(120, 120, kWhite);
    DrawView(d);
    EXPECT_EQ(Pixel(50, 50), kBlack);   // inverted inside
    EXPECT_EQ(Pixel(0, 0), kWhite);     // and the frame with it
}

TEST_F(DrawObjectTest, TheShapesMatchTheirGoldenImage) {
    constexpr int kCell = 56;
    MakeSurface(7 * kCell, 2 * kCell, kWhite);
    for (int16_t shape = 0; shape < 7; ++shape) {
        const int16_t left = int16_t(shape * kCell + 3);
        ObjectHandle plain = Draw(PortRect{3, left, 53, int16_t(left + 50)}, shape, "Ab");
        Set(plain, kSelSetLineSize, 2);
        Set(plain, kSelSetShowName, 1);
        DrawView(plain);
        ObjectHandle fancy = Draw(PortRect{int16_t(kCell + 3), left, int16_t(kCell + 53), int16_t(left + 50)}, shape);
        Set(fancy, kSelSetFilled, 1);
        Set(fancy, kSelSetRectPattern, int16_t(14 + shape));
        Set(fancy, kSelSetLinePattern, int16_t(3 + shape));
        Set(fancy, kSelSetLineSize, 3);
        if (shape == kDrawRectangle) {
            Set(fancy, kSelSetFillEffect, 5);
            Set(fancy, kSelSetLineColor, 0x010000E3);
        }
        if (shape == kDrawOval) Set(fancy, kSelSetHilite, 1);
        DrawView(fancy);
    }
    test_support::ExpectMatchesGolden(*gfx::DCSurface(dc_), "parts/draw_shapes.png", 7 * kCell, 2 * kCell);
}

// ---- Mouse ------------------------------------------------------------------

TEST_F(DrawObjectTest, TheCardViewMakesDrawObjectViews) {
    ObjectHandle d = Draw(PortRect{0, 0, 50, 50}, kDrawOval);
    ObjectHandle view = ViewOf(d);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(_GTN_ISCLASS(view, DrawObjectViewClass));
}

TEST_F(DrawObjectTest, AutohiliteTracksTheMouse) {
    ObjectHandle d = Draw(PortRect{10, 10, 60, 60}, kDrawRectangle);
    Listen("drawobject 1", "1");
    ObjectHandle view = ViewOf(d);
    Send<MouseMethod>(view, kSelMouseDown, PortPoint{20, 20}, uint32_t(1) << 16);
    EXPECT_EQ(Line("put the hilite of drawobject 1"), "true");
    Send<MouseMethod>(view, kSelMouseStillDown, PortPoint{100, 100}, 0u);
    EXPECT_EQ(Line("put the hilite of drawobject 1"), "false");
    Send<MouseMethod>(view, kSelMouseStillDown, PortPoint{30, 30}, 0u);
    EXPECT_EQ(Line("put the hilite of drawobject 1"), "true");
    Send<MouseMethod>(view, kSelMouseUp, PortPoint{30, 30}, 0u);
    EXPECT_EQ(Line("put the hilite of drawobject 1"), "false");
    EXPECT_EQ(Trace(), "d1 s s u1 ");
    // Released outside: no mouseup.
    ASSERT_EQ(Line("put empty into trace"), "");
    Click(PortPoint{20, 20}, PortPoint{100, 100});
    EXPECT_EQ(Trace(), "d1 s ");
    // Without autohilite the hilite stays as it is.
    ASSERT_EQ(Line("set the autohilite of drawobject 1 to false"), "");
    Click(PortPoint{20, 20}, PortPoint{20, 20});
    EXPECT_EQ(Line("put the hilite of drawobject 1"), "false");
}

TEST_F(DrawObjectTest, NoeventsLetsTheClickThrough) {
    ObjectHandle field = NewPart(false, ButtonClass, PortRect{10, 10, 60, 60}, "Under");
    ASSERT_NE(field, nullptr);
    ObjectHandle d = Draw(PortRect{0, 0, 80, 80}, kDrawRectangle);
    ASSERT_NE(d, nullptr);
    Listen("button 1", "b");
    Listen("drawobject 1", "o");
    Click(PortPoint{20, 20}, PortPoint{20, 20});
    EXPECT_EQ(Trace(), "do s uo ");
    ASSERT_EQ(Line("put empty into trace"), "");
    ASSERT_EQ(Line("set the noevents of drawobject 1 to true"), "");
    Click(PortPoint{20, 20}, PortPoint{20, 20});
    EXPECT_EQ(Trace(), "db s ub ");
    EXPECT_EQ(Send<HitTestMethod>(ViewOf(d), kSelHitTest, PortPoint{20, 20}, int16_t(0)), 0);
}

}  // namespace
