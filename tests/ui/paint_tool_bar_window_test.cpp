// The painting tools palette: its window and bar of sixteen tools, the
// pixels of its images, a click choosing the tool, the double clicks'
// actions with the tool left as it was, the zoom rule and its beeps, the
// filled look, the bar following the application and disabled for a model
// whose data may not change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parts/paint_settings.h"
#include "parts/paint_tools.h"
#include "shell/card_view.h"
#include "shell/component_view.h"
#include "ui/palette_fixture.h"
#include "ui/icon_select.h"
#include "ui/paint_tool_bar_window.h"
#include "ui/small_caption.h"

namespace {

// A command handler standing in for the painted part's view: it takes the
// commands a double click runs while `available`, and logs them.
std::vector<std::string> g_log;
bool g_available = true;

template <const char* kName>
intptr_t Command(CommandHandler*, uint16_t mode, uint32_t, void*) {
    if (!g_available) return 0;
    if (mode == kCommandPerform) g_log.emplace_back(kName);
    return 1;
}
constexpr char kSelectAll[] = "CmdSelectAll", kClear[] = "CmdClear", kBrushShape[] = "CmdBrushShape",
               kLineSize[] = "CmdChooseLineSize", kFont[] = "CmdChooseFont", kPolygon[] = "CmdPolygonShape";

class PaintToolBarWindowTest : public palette_test::PaletteWindowTest {
protected:
    void SetUp() override {
        PaletteWindowTest::SetUp();
        g_log.clear();
        g_available = true;
        ResetPaintSettingsFallback();
        MethodBinding commands[] = {
            Bind<&Command<kSelectAll>>(SelectorOf(kSelectAll)), Bind<&Command<kClear>>(SelectorOf(kClear)),
            // The dialogs' commands by the fixed selectors the menus carry.
            Bind<&Command<kBrushShape>>(kSelCmdBrushShape), Bind<&Command<kLineSize>>(kSelCmdChooseLineSize),
            Bind<&Command<kFont>>(kSelCmdChooseFont),       Bind<&Command<kPolygon>>(kSelCmdPolygonShape),
        };
        ClassRecord* handlerClass = _GTN_NEWCLASS2(ClassIdOf("TPhd"), CommandHandlerClass, kCommandHandlerClassDataSize,
                                                   uint16_t(std::size(commands)), 0, sizeof(CommandHandler), 0,
                                                   commands, nullptr);
        ASSERT_NE(handlerClass, nullptr);
        handler_ = NewObject(handlerClass);
        ASSERT_NE(handler_, nullptr);
        ActivateHandler(handler_);
        palette_ = static_cast<PaintToolBarWindow*>(
            reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetPaintBarWindow"))));
        ASSERT_NE(palette_, nullptr);
        ASSERT_NE(palette_->tool.window, nullptr);
        ASSERT_NE(palette_->bar, nullptr);
        Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("ShowPaintBar"), uint8_t(1));
        win::PumpMessages();
    }
    void TearDown() override {
        DeactivateHandler(handler_);
        Release(handler_);
        PaletteWindowTest::TearDown();
    }
    int16_t Tool() { return int16_t(Send<intptr_t()>(TheApplication, kSelGetPaintTool)); }
    void SetTool(int16_t tool) { Send<intptr_t(int16_t)>(TheApplication, kSelSetPaintTool, tool); }
    bool Filled() { return Send<intptr_t()>(TheApplication, SelectorOf("GetFilled")) != 0; }
    int Selection() { return int(win::SendMessage(palette_->bar, kIconSelectGetSelection, 0, 0)); }
    uint16_t State(int item) { return uint16_t(win::SendMessage(palette_->bar, kIconSelectGetState, win::WPARAM(item), 0)); }
    void Click(int item) { ClickAt(palette_->bar, item * kIconCell + 12, 12); }
    void DoubleClick(int item) { ClickAt(palette_->bar, item * kIconCell + 12, 12, true); }
    win::COLORREF Pixel(int x, int y) { return PixelAt(palette_->bar, x, y); }
    ObjectHandle handler_ = nullptr;
    PaintToolBarWindow* palette_ = nullptr;
};

constexpr win::COLORREF kBlack = win::RGB(0, 0, 0), kWhite = win::RGB(255, 255, 255);

TEST_F(PaintToolBarWindowTest, TheWindowIsASmallCaptionPaletteWithABarOfSixteenTools) {
    win::HWND window = palette_->tool.window;
    char title[64] = {0};
    win::GetWindowText(window, title, sizeof title);
    EXPECT_STREQ(title, "Painting Tools");
    EXPECT_NE(win::GetWindowLong(window, win::GWL_STYLE) & kSmallCaptionTop, 0u);
    EXPECT_NE(win::IsWindowVisible(window), 0);
    win::RECT client{};
    win::GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 384);
    EXPECT_EQ(client.bottom - client.top, 24);
    // At the frame's client corner, 40 pixels down.
    win::POINT origin{0, 0}, frameOrigin{0, 0};
    win::ClientToScreen(window, &origin);
    win::ClientToScreen(frame_, &frameOrigin);
    win::RECT outer{};
    win::GetWindowRect(window, &outer);
    EXPECT_EQ(outer.left, frameOrigin.x);
    EXPECT_EQ(outer.top, frameOrigin.y + 40);
    // The object keeps the window's rectangle.
    EXPECT_EQ(palette_->tool.rect.left, outer.left);
    EXPECT_EQ(palette_->tool.rect.bottom, outer.bottom);
    EXPECT_EQ(win::GetDlgCtrlID(palette_->bar), kPaintToolBarId);
    EXPECT_EQ(win::GetWindowLong(palette_->bar, win::GWL_STYLE) & kIconSelectModeMask, 0x200u);
    // Sixteen items; the application's tool (none) selected.
    EXPECT_EQ(Selection(), kToolNone);
    EXPECT_EQ(win::SendMessage(palette_->bar, kIconSelectGetState, 15, 0), 0);
    // Made once.
    EXPECT_EQ(reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetPaintBarWindow"))),
              static_cast<ObjectHandle>(palette_));
}

TEST_F(PaintToolBarWindowTest, TheToolsAreDrawnFromTheirImagesTheSelectedOneInverted) {
    // Tool 0 is selected: its white corner shows black.
    EXPECT_EQ(Pixel(1, 1), kBlack);
    // The line tool: a diagonal from (4, 19) to (19, 4) on white.
    EXPECT_EQ(Pixel(6 * 24 + 4, 19), kBlack);
    EXPECT_EQ(Pixel(6 * 24 + 19, 4), kBlack);
    EXPECT_EQ(Pixel(6 * 24 + 4, 4), kWhite);
    // The rectangle: an outline, hollow until the filled switch is on.
    EXPECT_EQ(Pixel(10 * 24 + 4, 6), kBlack);
    EXPECT_EQ(Pixel(10 * 24 + 12, 12), kWhite);
    Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("SetFilled"), uint8_t(1));
    EXPECT_EQ(Pixel(10 * 24 + 12, 12), kBlack);
    EXPECT_EQ(Pixel(12 * 24 + 12, 12), kBlack);   // the oval's inside too
    EXPECT_EQ(Pixel(6 * 24 + 4, 4), kWhite);      // the line has no filled look
}

TEST_F(PaintToolBarWindowTest, AClickMakesTheToolTheApplicationsAndTheBarFollowsTheTool) {
    Click(kToolBrush);
    EXPECT_EQ(Tool(), kToolBrush);
    EXPECT_EQ(Selection(), kToolBrush);
    Click(kToolOval);
    EXPECT_EQ(Tool(), kToolOval);
    EXPECT_EQ(palette_->rememberedTool, kToolBrush);
    // A tool chosen elsewhere (the menu, a script) is selected on the bar.
    SetTool(kToolSpray);
    EXPECT_EQ(Selection(), kToolSpray);
    EXPECT_EQ(Pixel(7 * 24 + 1, 1), kBlack);
    EXPECT_EQ(Pixel(12 * 24 + 1, 1), kWhite);
}

TEST_F(PaintToolBarWindowTest, DoubleClicksRunTheToolsCommandsAndLeaveTheToolAsItWas) {
    const struct {
        int item;
        std::vector<std::string> commands;
        int16_t toolAfter;   // -1: the tool before the double click
    } cases[] = {
        {kToolSelect, {kSelectAll}, kToolSelect},
        {kToolLasso, {kSelectAll}, kToolLasso},
        {kToolBrush, {kBrushShape}, -1},
        {kToolEraser, {kSelectAll, kClear}, -1},
        {kToolLine, {kLineSize}, -1},
        {kToolText, {kFont}, -1},
        {kToolRegularPolygon, {kPolygon}, -1},
    };
    for (const auto& c : cases) {
        SetTool(kToolPencil);
        g_log.clear();
        const int beeps = win::BeepCount();
        DoubleClick(c.item);
        EXPECT_EQ(g_log, c.commands) << c.item;
        // Select all chooses the select tool itself; the stand-in does not.
        if (c.toolAfter != kToolSelect) {
            EXPECT_EQ(Tool(), c.toolAfter < 0 ? int16_t(kToolPencil) : c.toolAfter) << c.item;
        }
        EXPECT_EQ(win::BeepCount(), beeps) << c.item;
        EXPECT_EQ(Selection(), Tool()) << c.item;
    }
}

TEST_F(PaintToolBarWindowTest, ARefusedDoubleClickBeeps48AndKeepsTheTool) {
    g_available = false;
    for (int item : {kToolNone, kToolSelect, kToolBrush, kToolEraser, kToolLine, kToolText, kToolRegularPolygon}) {
        SetTool(kToolPencil);
        const int beeps = win::BeepCount();
        DoubleClick(item);
        EXPECT_EQ(win::BeepCount(), beeps + 1) << item;
        EXPECT_EQ(win::LastBeepType(), kRefusedItemBeep) << item;
        EXPECT_EQ(Tool(), item == kToolSelect ? kToolSelect : kToolPencil) << item;
    }
    EXPECT_TRUE(g_log.empty());
}

TEST_F(PaintToolBarWindowTest, DoubleClickingAShapeTogglesTheFilledLookOfTheShapes) {
    SetTool(kToolBrush);
    DoubleClick(kToolOval);
    EXPECT_TRUE(Filled());
    EXPECT_EQ(Tool(), kToolBrush);
    for (int item = kToolRectangle; item <= kToolPolygon; ++item)
        EXPECT_EQ(State(item), kItemAlternate) << item;
    EXPECT_EQ(State(kToolBrush), kItemSelected);
    SetTool(kToolCurve);
    Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("SetFilled"), uint8_t(1));
    EXPECT_EQ(State(kToolCurve), kItemAlternate | kItemSelected);
    DoubleClick(kToolPolygon);
    EXPECT_FALSE(Filled());
    EXPECT_EQ(Tool(), kToolCurve);
    EXPECT_EQ(State(kToolOval), 0);
    EXPECT_EQ(State(kToolCurve), kItemSelected);
}

TEST_F(PaintToolBarWindowTest, TheZoomRuleDoublesHalvesWithAltAndRefusesPastSixteen) {
    const struct {
        int16_t scale;
        bool alt;
        int16_t zoomed;
    } cases[] = {{1, false, 2}, {4, false, 8}, {8, false, 16}, {16, false, 0},
                 {16, true, 8}, {2, true, 1},  {1, true, 0}};
    for (const auto& c : cases) EXPECT_EQ(PaintBarZoomScale(c.scale, c.alt), c.zoomed) << c.scale << " " << c.alt;
    // Without a card window to zoom the double click is a refused zoom.
    SetTool(kToolBrush);
    const int beeps = win::BeepCount();
    DoubleClick(kToolPencil);
    EXPECT_EQ(win::BeepCount(), beeps + 1);
    EXPECT_EQ(win::LastBeepType(), kRefusedZoomBeep);
    EXPECT_EQ(Tool(), kToolBrush);
}

TEST_F(PaintToolBarWindowTest, TheBarIsDisabledForAModelWhoseDataMayNotChange) {
    EXPECT_NE(win::IsWindowEnabled(palette_->bar), 0);
    // A plain object's data can never be changed.
    SetTargetModel(NewObject(_GTN_GETCLASSPTR(kClassIdObject)));
    EXPECT_EQ(win::IsWindowEnabled(palette_->bar), 0);
    // A disabled bar takes no clicks.
    SetTool(kToolPencil);
    Click(kToolBrush);
    EXPECT_EQ(Tool(), kToolPencil);
}

TEST_F(PaintToolBarWindowTest, WhileAScriptRunsTheBarWaitsForTheRunsEnd) {
    Send<UpdateMethod>(palette_, kSelUpdate, TheApplication, kSelOpenChanges, 0);
    SetTool(kToolBucket);
    EXPECT_EQ(Selection(), kToolNone);
    Send<UpdateMethod>(palette_, kSelUpdate, TheApplication, SelectorOf("ResetIdleState"), 0);
    EXPECT_EQ(Selection(), kToolBucket);
    EXPECT_EQ(palette_->refreshPending, 0);
}

TEST_F(PaintToolBarWindowTest, ClosingHidesThePaletteAndThePaintToolShowsIt) {
    win::SendMessage(palette_->tool.window, win::WM_CLOSE, 0, 0);
    EXPECT_EQ(win::IsWindowVisible(palette_->tool.window), 0);
    EXPECT_EQ(palette_->tool.visible, 0);
    // Choosing the paint tool shows it again where it was; browsing hides it.
    const PortRect before = palette_->tool.rect;
    Send<intptr_t(int16_t)>(TheApplication, kSelSetEditTool, int16_t(1));
    EXPECT_NE(win::IsWindowVisible(palette_->tool.window), 0);
    EXPECT_EQ(palette_->tool.rect.left, before.left);
    EXPECT_EQ(palette_->tool.rect.top, before.top);
    Send<intptr_t(int16_t)>(TheApplication, kSelSetEditTool, int16_t(0));
    EXPECT_EQ(win::IsWindowVisible(palette_->tool.window), 0);
    // Disabled, showing keeps it hidden until enabled.
    Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("EnablePaintBar"), uint8_t(0));
    Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("ShowPaintBar"), uint8_t(1));
    EXPECT_EQ(win::IsWindowVisible(palette_->tool.window), 0);
    Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("EnablePaintBar"), uint8_t(1));
    EXPECT_NE(win::IsWindowVisible(palette_->tool.window), 0);
}

}  // namespace
