// The button view on a real card: every style drawn normal, hilited,
// disabled, with an icon and name, and in edit mode, against golden images
// and by pixel; the card view makes button views for buttons; tracking on
// injected mouse calls (check boxes, radio families, autohilite off,
// popups chosen and cancelled) with the script messages it sends.
//
// After a change meant to alter the drawing, regenerate the images with
//   LUMBRA_UPDATE_GOLDEN=1 build/test/tests/parts/parts_button_view_test
// and look at them before committing them.
#include "parts/button_view.h"

#include <cstdlib>

#include "parts/button.h"
#include "parts_fixture.h"
#include "graphics/clipping.h"
#include "platform/gfx/surface.h"
#include "support/golden_image.h"

namespace {

constexpr int kCellWidth = 64;
constexpr int kCellHeight = 48;
constexpr int16_t kButtonWidth = 58;
constexpr int16_t kButtonHeight = 42;
constexpr int16_t kIconId = 8474;   // "Another Tarn Icon" of the icon library

int32_t g_popupAnswer = -1;
PortPoint g_popupAt{0, 0};
int32_t g_popupChecked = -2;
std::vector<std::string> g_popupLines;
int32_t TestPopUp(ObjectHandle, const std::vector<std::string>& lines, PortPoint at, int32_t checked) {
    g_popupLines = lines;
    g_popupAt = at;
    g_popupChecked = checked;
    return g_popupAnswer;
}

class ButtonViewTest : public parts_test::PartsFixture {
protected:
    void SetUp() override {
        parts_test::PartsFixture::SetUp();
        ASSERT_NE(ButtonViewClass, nullptr);
        SetPopUpTextMenuProc(&TestPopUp);
        g_popupAnswer = -1;
        g_popupChecked = -2;
        ASSERT_EQ(Line("global trace"), "");
    }
    void TearDown() override {
        SetPopUpTextMenuProc(nullptr);
        parts_test::PartsFixture::TearDown();
    }
    ObjectHandle Button(PortRect rect, const std::string& name, int16_t style) {
        return StyledPart(ButtonClass, rect, name, style);
    }
    void SetEditMode(bool on) {
        Send<ChangedEditModeMethod>(view_, kSelChangedEditMode, kSelSetEditTool, intptr_t(on ? 2 : 1));
    }
    std::string Trace() { return Line("put trace"); }
    // A whole click through the card view: press, one still-down at the
    // second point, release there.
    void Click(PortPoint press, PortPoint release) {
        Send<MouseMethod>(view_, kSelMouseDown, press, uint32_t(1) << 16);
        Send<MouseMethod>(view_, kSelMouseStillDown, release, 0u);
        Send<MouseMethod>(view_, kSelMouseUp, release, 0u);
    }
    void Listen(int number) {
        // Each message appends its own word to the global trace.
        const std::string n = std::to_string(number);
        const std::string s = "set the script of button " + n +
                              " to \"on mouseDown\" & return & \"global trace\" & return & \"put \" & quote & \"d" + n +
                              " \" & quote & \" after trace\" & return & \"end mouseDown\" & return & "
                              "\"on mouseStillDown\" & return & \"global trace\" & return & \"if char -2 of trace is not "
                              "\" & quote & \"s\" & quote & \" then put \" & quote & \"s \" & quote & \" after trace\" & "
                              "return & \"end mouseStillDown\" & return & "
                              "\"on mouseUp\" & return & \"global trace\" & return & \"put \" & quote & \"u" + n +
                              " \" & quote & \" after trace\" & return & \"end mouseUp\"";
        ASSERT_EQ(Line(s), "");
    }
    uint32_t Px(int x, int y) { return Pixel(x, y); }
};

// ---- Drawing ----------------------------------------------------------------

TEST_F(ButtonViewTest, TheCardViewMakesButtonViews) {
    ObjectHandle b = Button(PortRect{10, 10, 32, 110}, "Go", kButtonGray);
    ObjectHandle view = ViewOf(b);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(_GTN_ISCLASS(view, ButtonViewClass));
    EXPECT_EQ(Send<intptr_t()>(view, kSelHasFrame), 1);
}

// Rows: normal, hilited, disabled, icon and name, edit mode; a column per style.
TEST_F(ButtonViewTest, EveryStyleMatchesItsGoldenImage) {
    const int width = 15 * kCellWidth;
    const int height = 5 * kCellHeight;
    std::vector<ObjectHandle> rows[5];
    for (int row = 0; row < 5; ++row)
        for (int16_t style = 0; style < 15; ++style) {
            const int16_t top = int16_t(row * kCellHeight + 3);
            const int16_t left = int16_t(style * kCellWidth + 3);
            ObjectHandle b = Button(PortRect{top, left, int16_t(top + kButtonHeight), int16_t(left + kButtonWidth)},
                                    "Ab", style);
            ASSERT_NE(b, nullptr);
            rows[row].push_back(b);
            if (style == kButtonPopup) {
                Line("put \"One\" & return & \"Two\" into button " + std::to_string(row * 15 + style + 1));
                Send<ButtonWordSetMethod>(b, kSelSetSelectedLine, int16_t(1));
                Send<ButtonWordSetMethod>(b, kSelSetTitleWidth, int16_t(20));
            }
            if (row == 1) SetButtonHilite(b, true);
            if (row == 2) Send<PartFlagSetMethod>(b, kSelSetEnable, uint8_t(0));
            if (row == 3) Send<ButtonIdSetMethod>(b, kSelSetIconID, uint32_t(kIconId));
        }
    MakeSurface(width, height, kWhite);
    for (int row = 0; row < 4; ++row)
        for (ObjectHandle b : rows[row]) DrawView(b);
    SetEditMode(true);
    for (ObjectHandle b : rows[4]) DrawView(b);
    SetEditMode(false);

    test_support::ExpectMatchesGolden(*gfx::DCSurface(dc_), "parts/button_styles.png", width, height);
}

TEST_F(ButtonViewTest, ShapesByPixel) {
    MakeSurface(200, 200, kMarker);
    // Opaque: the whole rectangle white, nothing framed.
    ObjectHandle opaque = Button(PortRect{0, 0, 20, 40}, "", kButtonOpaque);
    Send<ButtonFlagSetMethod>(opaque, kSelSetShowName, uint8_t(0));
    DrawView(opaque);
    EXPECT_EQ(Px(0, 0), kWhite);
    EXPECT_EQ(Px(39, 19), kWhite);
    EXPECT_EQ(Px(40, 20), kMarker);
    // Rectangle: framed in black, white inside.
    ObjectHandle rect = Button(PortRect{30, 0, 50, 40}, "", kButtonRectangle);
    Send<ButtonFlagSetMethod>(rect, kSelSetShowName, uint8_t(0));
    DrawView(rect);
    EXPECT_EQ(Px(0, 30), kBlack);
    EXPECT_EQ(Px(39, 49), kBlack);
    EXPECT_EQ(Px(20, 40), kWhite);
    // Shadow: the frame one short, the shadow line down the right from two below the top.
    ObjectHandle shadow = Button(PortRect{60, 0, 80, 40}, "", kButtonShadow);
    Send<ButtonFlagSetMethod>(shadow, kSelSetShowName, uint8_t(0));
    DrawView(shadow);
    EXPECT_EQ(Px(38, 60), kBlack);    // the frame's right edge
    EXPECT_EQ(Px(39, 61), kMarker);   // above the shadow
    EXPECT_EQ(Px(39, 62), kBlack);
    EXPECT_EQ(Px(39, 79), kBlack);
    EXPECT_EQ(Px(1, 79), kMarker);
    EXPECT_EQ(Px(2, 79), kBlack);
    // Check box: a 12-pixel box centred in the left 20; hilited, the cross.
    ObjectHandle check = Button(PortRect{90, 0, 110, 60}, "", kButtonCheckBox);
    Send<ButtonFlagSetMethod>(check, kSelSetShowName, uint8_t(0));
    DrawView(check);
    EXPECT_EQ(Px(4, 94), kBlack);     // box top-left
    EXPECT_EQ(Px(15, 105), kBlack);   // bottom-right
    EXPECT_EQ(Px(9, 99), kWhite);     // empty
    SetButtonHilite(check, true);
    DrawView(check);
    EXPECT_EQ(Px(9, 99), kBlack);     // the cross
    EXPECT_EQ(Px(10, 99), kBlack);
    // Radio: hilited, the dot.
    ObjectHandle radio = Button(PortRect{120, 0, 140, 60}, "", kButtonRadio);
    Send<ButtonFlagSetMethod>(radio, kSelSetShowName, uint8_t(0));
    DrawView(radio);
    EXPECT_EQ(Px(10, 130), kWhite);
    SetButtonHilite(radio, true);
    DrawView(radio);
    EXPECT_EQ(Px(10, 130), kBlack);
    // Hilited opaque: inverted.
    SetButtonHilite(opaque, true);
    DrawView(opaque);
    EXPECT_EQ(Px(20, 10), kBlack);
    // Oval: nothing drawn; hilited, its oval inverted.
    ObjectHandle oval = Button(PortRect{150, 100, 190, 180}, "", kButtonOval);
    Send<ButtonFlagSetMethod>(oval, kSelSetShowName, uint8_t(0));
    DrawView(oval);
    EXPECT_EQ(Px(140, 170), kMarker);
    SetButtonHilite(oval, true);
    DrawView(oval);
    EXPECT_NE(Px(140, 170), kMarker);   // the centre inverted
    EXPECT_EQ(Px(101, 151), kMarker);   // the corner outside the oval
}

TEST_F(ButtonViewTest, NamesAndIcons) {
    MakeSurface(120, 120, kWhite);
    ObjectHandle named = Button(PortRect{0, 0, 30, 100}, "WWW", kButtonTransparent);
    DrawView(named);
    int black = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) black += Px(x, y) == kBlack;
    EXPECT_GT(black, 20);   // the name is written
    // A disabled name comes out through the gray pattern: fewer of its pixels.
    MakeSurface(120, 120, kWhite);
    Send<PartFlagSetMethod>(named, kSelSetEnable, uint8_t(0));
    DrawView(named);
    int dimmed = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) dimmed += Px(x, y) == kBlack;
    EXPECT_GT(dimmed, 0);
    EXPECT_LT(dimmed, black);
    // A transparent hilited button with an icon: the icon inverted, only the name strip inverted.
    MakeSurface(120, 120, kWhite);
    ObjectHandle icon = Button(PortRect{0, 0, 60, 100}, "I", kButtonTransparent);
    Send<ButtonIdSetMethod>(icon, kSelSetIconID, uint32_t(kIconId));
    ObjectHandle held = reinterpret_cast<ObjectHandle>(Send<intptr_t()>(icon, kSelGetIcon));
    ASSERT_NE(held, nullptr);
    Release(held);
    DrawView(icon);
    int before = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) before += Px(x, y) != kWhite;
    EXPECT_GT(before, 20);   // the icon is drawn
    SetButtonHilite(icon, true);
    MakeSurface(120, 120, kWhite);
    DrawView(icon);
    EXPECT_EQ(Px(0, 0), kWhite);   // outside the strip: not inverted
}

TEST_F(ButtonViewTest, EditModeFramesButtonsWithoutAnOutline) {
    MakeSurface(100, 100, kMarker);
    ObjectHandle transparent = Button(PortRect{0, 0, 20, 40}, "", kButtonTransparent);
    Send<ButtonFlagSetMethod>(transparent, kSelSetShowName, uint8_t(0));
    DrawView(transparent);
    EXPECT_EQ(Px(0, 0), kMarker);
    SetEditMode(true);
    DrawView(transparent);
    int framed = 0;
    for (int x = 0; x < 40; ++x) framed += Px(x, 0) == kBlack;
    EXPECT_GT(framed, 10);
    EXPECT_LT(framed, 40);   // gray: every other pixel
    SetEditMode(false);
}

TEST_F(ButtonViewTest, TheSelectedLineDescription) {
    ObjectHandle popup = Button(PortRect{0, 0, 20, 80}, "P", kButtonPopup);
    unsigned char text[256] = {};
    Send<intptr_t(unsigned char*)>(ViewOf(popup), kSelGetSelectedLineDesc, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "line 0");
    Send<ButtonWordSetMethod>(popup, kSelSetSelectedLine, int16_t(2));
    Send<intptr_t(unsigned char*)>(ViewOf(popup), kSelGetSelectedLineDesc, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "line 3");
}

// ---- Tracking ---------------------------------------------------------------

TEST_F(ButtonViewTest, APushButtonHilitesWhileHeldAndSendsItsMessages) {
    ObjectHandle b = Button(PortRect{0, 0, 20, 60}, "Go", kButtonGray);
    Listen(1);
    Send<MouseMethod>(view_, kSelMouseDown, PortPoint{10, 10}, uint32_t(1) << 16);
    EXPECT_TRUE(ButtonHilite(b));
    Send<MouseMethod>(view_, kSelMouseStillDown, PortPoint{50, 100}, 0u);
    EXPECT_FALSE(ButtonHilite(b));   // dragged out
    Send<MouseMethod>(view_, kSelMouseStillDown, PortPoint{10, 10}, 0u);
    EXPECT_TRUE(ButtonHilite(b));
    Send<MouseMethod>(view_, kSelMouseUp, PortPoint{10, 10}, 0u);
    EXPECT_FALSE(ButtonHilite(b));
    EXPECT_EQ(Trace(), "d1 s s u1 ");   // a still-down at each point
}

TEST_F(ButtonViewTest, ACheckBoxTogglesOnlyOnAReleaseInside) {
    ObjectHandle b = Button(PortRect{0, 0, 20, 60}, "Check", kButtonCheckBox);
    Listen(1);
    Click(PortPoint{10, 10}, PortPoint{10, 10});
    EXPECT_TRUE(ButtonHilite(b));
    EXPECT_EQ(Trace(), "d1 s u1 ");
    ASSERT_EQ(Line("put empty into trace"), "");
    // Dragged out before the release: the old hilite, and no mouseUp.
    Click(PortPoint{10, 10}, PortPoint{60, 150});
    EXPECT_TRUE(ButtonHilite(b));
    EXPECT_EQ(Trace(), "d1 s ");
    ASSERT_EQ(Line("put empty into trace"), "");
    Click(PortPoint{10, 10}, PortPoint{12, 12});
    EXPECT_FALSE(ButtonHilite(b));
    EXPECT_EQ(Trace(), "d1 s u1 ");
}

TEST_F(ButtonViewTest, ARadioFamilyKeepsOneHilited) {
    ObjectHandle a = Button(PortRect{0, 0, 20, 60}, "A", kButtonRadio);
    ObjectHandle b = Button(PortRect{30, 0, 50, 60}, "B", kButtonRadio);
    ObjectHandle c = Button(PortRect{60, 0, 80, 60}, "C", kButtonRadio);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(Line("set the family of button " + std::to_string(i) + " to 1"), "");
    Click(PortPoint{10, 10}, PortPoint{10, 10});
    EXPECT_TRUE(ButtonHilite(a));
    EXPECT_FALSE(ButtonHilite(b));
    Click(PortPoint{40, 10}, PortPoint{40, 10});
    EXPECT_FALSE(ButtonHilite(a));
    EXPECT_TRUE(ButtonHilite(b));
    EXPECT_FALSE(ButtonHilite(c));
    // Clicking the hilited one leaves it hilited and the others alone.
    Click(PortPoint{40, 10}, PortPoint{40, 10});
    EXPECT_TRUE(ButtonHilite(b));
    EXPECT_FALSE(ButtonHilite(a));
    // Released outside: nothing changes.
    Click(PortPoint{70, 10}, PortPoint{150, 150});
    EXPECT_FALSE(ButtonHilite(c));
    EXPECT_TRUE(ButtonHilite(b));
}

TEST_F(ButtonViewTest, WithoutAutohiliteNoHiliteChangesButTheMessagesCome) {
    ObjectHandle b = Button(PortRect{0, 0, 20, 60}, "Go", kButtonRectangle);
    ASSERT_EQ(Line("set the autohilite of button 1 to false"), "");
    Listen(1);
    Send<MouseMethod>(view_, kSelMouseDown, PortPoint{10, 10}, uint32_t(1) << 16);
    EXPECT_FALSE(ButtonHilite(b));
    Send<MouseMethod>(view_, kSelMouseStillDown, PortPoint{10, 10}, 0u);
    Send<MouseMethod>(view_, kSelMouseUp, PortPoint{10, 10}, 0u);
    EXPECT_FALSE(ButtonHilite(b));
    EXPECT_EQ(Trace(), "d1 s u1 ");
}

TEST_F(ButtonViewTest, APopupChoosesAndCancels) {
    ObjectHandle p = Button(PortRect{20, 30, 40, 130}, "Pick", kButtonPopup);
    ASSERT_EQ(Line("put \"Red\" & return & \"Green\" & return & \"Blue\" into button 1"), "");
    Listen(1);
    // Cancelled: mousedown only, the selected line unchanged.
    g_popupAnswer = -1;
    Send<MouseMethod>(view_, kSelMouseDown, PortPoint{25, 40}, uint32_t(1) << 16);
    Send<MouseMethod>(view_, kSelMouseUp, PortPoint{25, 40}, 0u);
    EXPECT_EQ(Trace(), "d1 ");
    EXPECT_EQ(ButtonSelectedLine(p), -1);
    EXPECT_EQ(g_popupLines, (std::vector<std::string>{"Red", "Green", "Blue"}));
    // Without a title the menu opens 1 inside the top-left corner.
    EXPECT_EQ(g_popupAt.v, 21);
    EXPECT_EQ(g_popupAt.h, 31);
    EXPECT_EQ(g_popupChecked, -1);
    // Chosen: the line becomes the selected line and mouseUp is sent.
    ASSERT_EQ(Line("put empty into trace"), "");
    ASSERT_EQ(Line("set the titlewidth of button 1 to 40"), "");
    g_popupAnswer = 2;
    Send<MouseMethod>(view_, kSelMouseDown, PortPoint{25, 40}, uint32_t(1) << 16);
    Send<MouseMethod>(view_, kSelMouseUp, PortPoint{25, 40}, 0u);
    EXPECT_EQ(Trace(), "d1 u1 ");
    EXPECT_EQ(ButtonSelectedLine(p), 2);
    EXPECT_EQ(g_popupAt.h, 71);
    EXPECT_EQ(Line("put the selectedtext of button 1"), "Blue");
    g_popupAnswer = -1;
    Send<MouseMethod>(view_, kSelMouseDown, PortPoint{25, 40}, uint32_t(1) << 16);
    EXPECT_EQ(g_popupChecked, 2);   // the current choice is checked
}

}  // namespace
