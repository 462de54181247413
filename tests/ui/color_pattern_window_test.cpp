// The colour and pattern palette: its window and children, the source's
// colours and pattern shown in the slots and the sample, picks written back
// through the source's setters (or a beep), the slot and mode buttons, the
// batch of a script run, and the application's Color/Pattern Box command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/color_model.h"
#include "ui/color_pattern_window.h"
#include "ui/color_select.h"
#include "ui/icon_select.h"
#include "ui/palette_fixture.h"
#include "ui/small_caption.h"

namespace {

// A part's model standing in for the edit target's: colours, a pattern and
// a colour mode, each setter logged and announced to its dependents.
struct FakeModel {
    // The header leads the struct because NewObject's result is cast straight to FakeModel and the
    // same pointer is later used as the receiver of sends.
    ObjectHeader header;
    uint32_t colors[4];   // fore, back, text, line
    int16_t pattern;
    int16_t mode;
};
// The setter calls in order, written as the setter's name and a number, such as "SetForeColor 35".
// A test that writes the model's fields directly leaves no entry here.
std::vector<std::string> g_sets;
// The answer CanUseColors gives. It is a global because the method gets nothing but the model, so
// SetUp has to reset it between tests.
bool g_colorsItself = false;

// The slot is a template argument because the getter's signature has no room for it: GetColor<0>
// to GetColor<3> are four functions, bound to four selectors.
template <int kSlot>
intptr_t GetColor(FakeModel* self) {
    return intptr_t(self->colors[kSlot]);
}
// Indexed by slot, so the order must match FakeModel::colors. SetColor takes from here both the
// text it logs and the selector it announces.
constexpr const char* kSetterNames[] = {"SetForeColor", "SetBackColor", "SetTextColor", "SetLineColor"};
template <int kSlot>
intptr_t SetColor(FakeModel* self, uint32_t color) {
    // The store comes before the announcement, so a dependent that reads the model while it is
    // being told finds the new colour.
    self->colors[kSlot] = color;
    // The low byte alone is logged, which is the entry's index: 0x01000023 becomes "35".
    g_sets.push_back(std::string(kSetterNames[kSlot]) + " " + std::to_string(color & 0xFF));
    Send<ChangedMethod>(self, kSelChanged, SelectorOf(kSetterNames[kSlot]), intptr_t(color));
    return 0;
}
intptr_t GetPattern(FakeModel* self) { return self->pattern; }
intptr_t SetPattern(FakeModel* self, int16_t pattern) {
    self->pattern = pattern;
    g_sets.push_back("SetPattern " + std::to_string(pattern));
    // Announced under the setter's own selector, as the colour setters do.
    Send<ChangedMethod>(self, kSelChanged, SelectorOf("SetPattern"), pattern);
    return 0;
}
intptr_t GetMode(FakeModel* self) { return self->mode; }
intptr_t CanUseColors(FakeModel*) { return g_colorsItself ? 1 : 0; }

// What the host reports as the current card view. Null unless a test sets it, and cleared again in
// TearDown because it outlives the fixture.
ObjectHandle g_cardView = nullptr;
ObjectHandle CurrentCardView() { return g_cardView; }

// A colour value that names a palette entry: the index goes in the low bits under a fixed high
// byte, so Entry(35) is 0x01000023.
constexpr ColorValue Entry(int index) { return ColorValue(0x01000000u | uint32_t(index)); }

class ColorPatternWindowTest : public palette_test::PaletteWindowTest {
protected:
    void SetUp() override {
        PaletteWindowTest::SetUp();
        g_sets.clear();
        g_colorsItself = false;
        // The host is filled in and installed before the palette is asked for below, so the
        // application can already reach CurrentCardView through it.
        host_.currentCardView = &CurrentCardView;
        SetApplicationHost(&host_);
        ClassRecord* objectClass = _GTN_GETCLASSPTR(kClassIdObject);
        // The messages the model answers. SetForeColor to SetLineColor must carry the same slot
        // number as their getters, or a pick would be stored in one slot and read from another.
        MethodBinding model[] = {
            Bind<&GetColor<0>>(SelectorOf("GetForeColor")), Bind<&GetColor<1>>(SelectorOf("GetBackColor")),
            Bind<&GetColor<2>>(SelectorOf("GetTextColor")), Bind<&GetColor<3>>(SelectorOf("GetLineColor")),
            Bind<&SetColor<0>>(SelectorOf("SetForeColor")), Bind<&SetColor<1>>(SelectorOf("SetBackColor")),
            Bind<&SetColor<2>>(SelectorOf("SetTextColor")), Bind<&SetColor<3>>(SelectorOf("SetLineColor")),
            Bind<&GetPattern>(SelectorOf("GetPattern")),    Bind<&SetPattern>(SelectorOf("SetPattern")),
            Bind<&GetMode>(SelectorOf("GetColorMode")),     Bind<&CanUseColors>(SelectorOf("CanUseColors")),
        };
        // The method count is taken from the array and the instance size from FakeModel, so a new
        // binding or field needs no second change here.
        modelClass_ = _GTN_NEWCLASS2(ClassIdOf("TCmd"), objectClass, kObjectClassDataSize, uint16_t(std::size(model)), 0,
                                     sizeof(FakeModel), 0, model, nullptr);
        ASSERT_NE(modelClass_, nullptr);
        // The palette is fetched from the application by message, so the tests look at the same
        // window that ShowColorPatternBox shows and hides.
        palette_ = static_cast<ColorPatternWindow*>(
            reinterpret_cast<ObjectHandle>(Send<intptr_t()>(TheApplication, SelectorOf("GetColorPatternWindow"))));
        // A fatal failure here keeps the test body from running with a null palette; TearDown
        // still runs.
        ASSERT_NE(palette_, nullptr);
        ASSERT_NE(palette_->tool.window, nullptr);
    }
    // The host is taken away after the base has torn down, so it stays in place for whatever that
    // step still asks. It must go before the fixture does, because the pointer given out is to a
    // member.
    void TearDown() override {
        g_cardView = nullptr;
        PaletteWindowTest::TearDown();
        SetApplicationHost(nullptr);
    }
    // Makes a model of those colours, pattern and mode the edit target's.
    FakeModel* Target(ColorValue fore, ColorValue back, ColorValue text, ColorValue line, int16_t pattern,
                      int16_t mode) {
        // All fields are filled before the model becomes the target, so the palette cannot read a
        // half-made one.
        auto* model = static_cast<FakeModel*>(NewObject(modelClass_));
        model->colors[0] = fore;
        model->colors[1] = back;
        model->colors[2] = text;
        model->colors[3] = line;
        model->pattern = pattern;
        model->mode = mode;
        SetTargetModel(model);
        return model;
    }
    // The messages are pumped after the request so that the window has been painted before a test
    // reads its pixels or clicks in it.
    void Show() {
        Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("ShowColorPatternBox"), uint8_t(1));
        win::PumpMessages();
    }
    win::HWND Child(int id) { return ColorPatternChild(palette_, id); }
    bool Visible(int id) { return win::IsWindowVisible(Child(id)) != 0; }
    // A click on the swatch of the pixel value in the colour selector.
    void PickSwatch(int pixel) {
        // The swatch's place is worked out from the palette's present mode and the selector's
        // present size, so the same call works after a mode change. The click goes to the middle
        // of the swatch, away from its edges.
        win::RECT client{};
        win::GetClientRect(Child(kColorSelectorId), &client);
        const win::RECT r = SwatchRect(SwatchGridOf(palette_->colorMode, client.right, client.bottom), pixel);
        ClickAt(Child(kColorSelectorId), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // The slots lie in one row of cells kIconCell wide; the click lands 12 pixels into the chosen
    // cell, so slot 0 is clicked at (12, 12).
    void ChooseSlot(int slot) { ClickAt(Child(kSlotSelectorId), slot * kIconCell + 12, 12); }
    win::COLORREF Pixel(int x, int y) { return PixelAt(palette_->tool.window, x, y); }
    ApplicationHost host_{};
    ClassRecord* modelClass_ = nullptr;
    ColorPatternWindow* palette_ = nullptr;
};

TEST_F(ColorPatternWindowTest, TheWindowSitsInTheFramesCornerWithItsFourChildren) {
    Show();
    win::HWND window = palette_->tool.window;
    char title[64] = {0};
    win::GetWindowText(window, title, sizeof title);
    EXPECT_STREQ(title, "Color / Pattern");
    EXPECT_NE(win::GetWindowLong(window, win::GWL_STYLE) & kSmallCaptionTop, 0u);
    win::RECT client{}, outer{}, frameClient{};
    win::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 168);
    EXPECT_EQ(client.bottom, 202);
    win::GetWindowRect(window, &outer);
    win::GetClientRect(frame_, &frameClient);
    // GetWindowRect answers in screen coordinates, so the frame's client corner is converted
    // before the two are compared. Equal values mean the palette sits flush in the bottom right
    // corner.
    win::POINT corner{frameClient.right, frameClient.bottom};
    win::ClientToScreen(frame_, &corner);
    EXPECT_EQ(outer.right, corner.x);
    EXPECT_EQ(outer.bottom, corner.y);
    // The pattern list and the colour selector share the place (2, 68) and take turns there. A
    // colour slot is selected at first, so the selector is the visible one.
    const struct {
        int id;
        int x, y;
        bool visible;
    } children[] = {{kSlotSelectorId, 2, 2, true},
                    {kPatternListId, 2, 68, false},
                    {kColorSelectorId, 2, 68, true},
                    {kModeButtonId, 126, 2, true}};
    for (const auto& c : children) {
        win::HWND child = Child(c.id);
        ASSERT_NE(child, nullptr) << c.id;
        win::RECT r{};
        win::GetWindowRect(child, &r);
        // The window's client origin on the screen is subtracted from the child's screen
        // rectangle, which gives the child's place inside the palette.
        win::POINT origin{0, 0};
        win::ClientToScreen(window, &origin);
        EXPECT_EQ(r.left - origin.x, c.x) << c.id;
        EXPECT_EQ(r.top - origin.y, c.y) << c.id;
        EXPECT_EQ(Visible(c.id), c.visible) << c.id;
    }
    // Closing hides it; the menu command's check follows.
    win::SendMessage(window, win::WM_CLOSE, 0, 0);
    EXPECT_EQ(win::IsWindowVisible(window), 0);
}

TEST_F(ColorPatternWindowTest, TheSourcesColoursPatternAndModeAreShown) {
    // Four different entries, so that a slot filled from the wrong getter would show. Pattern 3 is
    // given on purpose although it cannot be found.
    Target(Entry(35), Entry(0), Entry(210), Entry(229), 3, 1);
    Show();
    EXPECT_EQ(palette_->slotColors[0], Entry(35));
    EXPECT_EQ(palette_->slotColors[1], Entry(0));
    EXPECT_EQ(palette_->slotColors[2], Entry(210));
    EXPECT_EQ(palette_->slotColors[3], Entry(229));
    EXPECT_EQ(palette_->colorMode, 1);
    EXPECT_EQ(palette_->patternNumber, 1);   // the stack has no patterns: the first
    // The colour selector shows the foreground, the mode button 256 colours.
    EXPECT_EQ(win::SendMessage(Child(kColorSelectorId), kColorSelectGetSelection, 0, 0),
              ColorToPixelValue(Entry(35), 1) & 0xFFFF);
    EXPECT_EQ(win::SendMessage(Child(kModeButtonId), kIconSelectGetState, 0, 0), kItemAlternate);
    // The sample: the line in the line colour, the swatch in the foreground's.
    EXPECT_EQ(Pixel(100, 50), ColorToRgb(Entry(229)));
    EXPECT_EQ(Pixel(18, 48), ColorToRgb(Entry(35)));
    EXPECT_EQ(Pixel(2, 32), win::RGB(0, 0, 0));     // its frame
    // Ten pixels below the line's point the sample is white, so the line colour does not fill the
    // whole area.
    EXPECT_EQ(Pixel(100, 60), win::RGB(255, 255, 255));
}

// Follows a pick round the full circle: the click reaches the palette through the selector, the
// palette sends the selected slot's setter to the model, and the model's announcement brings the
// new colour back into slotColors.
TEST_F(ColorPatternWindowTest, APickedColourGoesToTheSourceThroughTheSlotsSetter) {
    FakeModel* model = Target(Entry(255), Entry(0), Entry(255), Entry(255), 1, 1);
    Show();
    // Slot 0 is selected from the start, so the first pick needs no ChooseSlot.
    PickSwatch(35);
    ASSERT_FALSE(g_sets.empty());
    EXPECT_EQ(g_sets.back(), "SetForeColor 35");
    EXPECT_EQ(model->colors[0], PixelValueToColor(35, 1));
    EXPECT_EQ(palette_->slotColors[0], model->colors[0]);   // announced back
    // The other three slots, with a colour different from the first pick. The log is not cleared
    // between rounds, so the last entry is the one compared.
    const struct {
        int slot;
        const char* setter;
    } slots[] = {{1, "SetBackColor 210"}, {2, "SetTextColor 210"}, {3, "SetLineColor 210"}};
    for (const auto& s : slots) {
        ChooseSlot(s.slot);
        EXPECT_EQ(palette_->selectedSlot, s.slot);
        PickSwatch(210);
        EXPECT_EQ(g_sets.back(), s.setter);
        EXPECT_EQ(palette_->slotColors[s.slot], PixelValueToColor(210, 1));
    }
    // The last round changed the line colour, and the sample's line has been redrawn with it.
    EXPECT_EQ(Pixel(100, 50), ColorToRgb(PixelValueToColor(210, 1)));
}

TEST_F(ColorPatternWindowTest, ThePatternSlotShowsThePatternListEvenWhenThereAreNoPatterns) {
    Target(Entry(255), Entry(0), Entry(255), Entry(255), 1, 1);
    Show();
    ChooseSlot(kPatternSlot);
    EXPECT_EQ(palette_->selectedSlot, kPatternSlot);
    EXPECT_TRUE(Visible(kPatternListId));
    EXPECT_FALSE(Visible(kColorSelectorId));
    // The list is shown although it has no entries: which child is visible follows the slot, not
    // the number of patterns.
    EXPECT_EQ(palette_->patternCount, 0);
    // Nothing to pick: the source is not asked.
    ClickAt(Child(kPatternListId), 12, 12);
    EXPECT_TRUE(g_sets.empty());
    // Going back to a colour slot swaps the two children again.
    ChooseSlot(0);
    EXPECT_FALSE(Visible(kPatternListId));
    EXPECT_TRUE(Visible(kColorSelectorId));
}

// No target is set, so the palette falls back to its defaults, entry 255 for the foreground and
// entry 0 for the background, and a pick has nowhere to go.
TEST_F(ColorPatternWindowTest, WithoutASourcePicksBeepAndChangeNothing) {
    Show();
    EXPECT_EQ(palette_->source, nullptr);
    EXPECT_EQ(palette_->slotColors[0], Entry(255));
    EXPECT_EQ(palette_->slotColors[1], Entry(0));
    // The count is compared with its earlier value because it keeps running. At least one more
    // beep is asked for, not an exact number.
    const int beeps = win::BeepCount();
    PickSwatch(35);
    EXPECT_GT(win::BeepCount(), beeps);
    EXPECT_EQ(palette_->slotColors[0], Entry(255));
    EXPECT_TRUE(g_sets.empty());
}

TEST_F(ColorPatternWindowTest, ASourceThatColoursItselfMustAllowAChangeOfItsInfo) {
    // A plain object is not a stored one: the change is refused.
    g_colorsItself = true;
    // The flag is set before the target and the palette's showing, so CanUseColors answers 1 from
    // the first time it is asked.
    FakeModel* model = Target(Entry(255), Entry(0), Entry(255), Entry(255), 1, 1);
    Show();
    PickSwatch(35);
    // Neither the log nor the stored colour moves, so the refusal comes before the setter is sent.
    EXPECT_TRUE(g_sets.empty());
    EXPECT_EQ(model->colors[0], Entry(255));
}

TEST_F(ColorPatternWindowTest, TheModeButtonTogglesBetween256And16ColoursAndBeepsOtherwise) {
    Target(Entry(255), Entry(0), Entry(255), Entry(255), 1, 1);
    Show();
    ClickAt(Child(kModeButtonId), 12, 12);
    // Mode 1 is the 256 colour mode and mode 3 the 16 colour one. The button's state is
    // kItemAlternate in the first and 0 in the second.
    EXPECT_EQ(palette_->colorMode, 3);
    EXPECT_EQ(win::SendMessage(Child(kModeButtonId), kIconSelectGetState, 0, 0), 0);
    ClickAt(Child(kModeButtonId), 12, 12);
    EXPECT_EQ(palette_->colorMode, 1);
    // Modes 0 and 2 have no counterpart to switch to, so the button is disabled.
    for (int16_t mode : {int16_t(0), int16_t(2)}) {
        Send<intptr_t(int16_t)>(palette_, kSelSetColorModeOfPalette, mode);
        EXPECT_EQ(win::SendMessage(Child(kModeButtonId), kIconSelectGetState, 0, 0), kItemDisabled);
        const int beeps = win::BeepCount();
        // The notification is sent straight to the palette, past the disabled button. The one beep
        // is therefore the palette's own answer, and the mode must stay as it was.
        win::SendMessage(palette_->tool.window, win::WM_COMMAND, kModeButtonId, win::MAKELPARAM(0, kIconSelectClicked));
        EXPECT_EQ(win::BeepCount(), beeps + 1) << mode;
        EXPECT_EQ(palette_->colorMode, mode);
    }
}

TEST_F(ColorPatternWindowTest, AScriptRunsColourChangeReachesThePaletteAtTheRunsEnd) {
    FakeModel* model = Target(Entry(255), Entry(0), Entry(255), Entry(255), 1, 1);
    Show();
    // This update opens the batch: changes that arrive from now on are held back from the slots.
    Send<UpdateMethod>(palette_, kSelUpdate, TheApplication, kSelOpenChanges, 0);
    // The field is written and announced by hand, so the setter is not involved and the test
    // decides when the palette hears of it.
    model->colors[0] = Entry(35);
    Send<ChangedMethod>(model, kSelChanged, SelectorOf("SetForeColor"), intptr_t(Entry(35)));
    EXPECT_EQ(palette_->slotColors[0], Entry(255));
    // The application's ResetIdleState update ends the run. The held change is shown and batchOpen
    // returns to 0.
    Send<UpdateMethod>(palette_, kSelUpdate, TheApplication, SelectorOf("ResetIdleState"), 0);
    EXPECT_EQ(palette_->slotColors[0], Entry(35));
    EXPECT_EQ(palette_->batchOpen, 0);
    // Outside a run a change shows at once; -1 is the slot's default entry.
    Send<ChangedMethod>(model, kSelChanged, SelectorOf("SetBackColor"), intptr_t(-1));
    EXPECT_EQ(palette_->slotColors[1], Entry(0));
    Send<ChangedMethod>(model, kSelChanged, SelectorOf("SetLineColor"), intptr_t(-1));
    EXPECT_EQ(palette_->slotColors[3], Entry(255));
}

TEST_F(ColorPatternWindowTest, HidingDropsTheSourceAndAHiddenPaletteIgnoresChanges) {
    FakeModel* model = Target(Entry(255), Entry(0), Entry(255), Entry(255), 1, 1);
    Show();
    EXPECT_EQ(palette_->source, static_cast<ObjectHandle>(model));
    Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("ShowColorPatternBox"), uint8_t(0));
    EXPECT_EQ(palette_->source, nullptr);
    // The update is sent to the palette directly, since it no longer has a source. A hidden
    // palette leaves its slots alone.
    Send<UpdateMethod>(palette_, kSelUpdate, TheApplication, SelectorOf("SetForeColor"), intptr_t(Entry(35)));
    EXPECT_EQ(palette_->slotColors[0], Entry(255));
    // Disabled, showing keeps it hidden until it is enabled.
    Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("EnableColorPatternBox"), uint8_t(0));
    // The request made while disabled is remembered: enabling alone shows the window, with no
    // second request, and the source is taken up again.
    Show();
    EXPECT_EQ(win::IsWindowVisible(palette_->tool.window), 0);
    Send<intptr_t(uint8_t)>(TheApplication, SelectorOf("EnableColorPatternBox"), uint8_t(1));
    EXPECT_NE(win::IsWindowVisible(palette_->tool.window), 0);
    EXPECT_EQ(palette_->source, static_cast<ObjectHandle>(model));
}

TEST_F(ColorPatternWindowTest, TheColorPatternBoxCommandNeedsACardViewAndToggles) {
    // The record a query fills in. Its first field is the check mark, 1 while the palette is
    // visible and 0 while it is hidden.
    struct {
        int32_t first, second, state;
    } record{0, 0, -1};
    const Selector command = SelectorOf("CmdShowColorPatternBox");
    // A query's return value tells whether the command is available: 0 without a card view, 1 with
    // one.
    EXPECT_EQ(Send<CommandMethod>(TheApplication, command, kCommandQuery, 0u, static_cast<void*>(&record)), 0);
    g_cardView = TheApplication;   // any object stands for the current card view
    EXPECT_EQ(Send<CommandMethod>(TheApplication, command, kCommandQuery, 0u, static_cast<void*>(&record)), 1);
    EXPECT_EQ(record.first, 0);
    Send<CommandMethod>(TheApplication, command, kCommandPerform, 0u, static_cast<void*>(&record));
    win::PumpMessages();
    EXPECT_NE(win::IsWindowVisible(palette_->tool.window), 0);
    Send<CommandMethod>(TheApplication, command, kCommandQuery, 0u, static_cast<void*>(&record));
    EXPECT_EQ(record.first, 1);
    // The same command performed again hides the palette, since it toggles on the window's present
    // state.
    Send<CommandMethod>(TheApplication, command, kCommandPerform, 0u, static_cast<void*>(&record));
    EXPECT_EQ(win::IsWindowVisible(palette_->tool.window), 0);
}

}  // namespace
